// The NondirectCore class: its method table, the per-object cache, the default bodies and the
// block diagram's calls of the two halves.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <soqcos/Nondirect.hpp>

#include "NondirectTestSupport.hpp"
#include "ScalarAnswerMethods.hpp"

namespace soqcos::nondirect_test {
namespace {

struct MethodExpectation {
    const char* name;
    bool isProtected;
    bool isSealed;
    bool isHidden;
    bool hasOutputs;
};

// Listed in declaration order, because the test pairs entry i with the class's own method i. A
// method added or moved in the class needs the same change here.
const MethodExpectation kMethods[] = {
    {"output", false, true, true, true},
    {"update", false, true, true, false},
    {"isInputDirectFeedthroughImpl", true, false, false, true},
    {"stepImpl", true, true, false, true},
    {"outputImpl", true, false, false, true},
    {"updateImpl", true, false, false, false},
};

TEST_F(NondirectTest, ClassDeclaresItsMethodsInOrderWithTheirAttributes) {
    const qcos::COSClass* cls =
        qcos::COSClass::getClassInterface("quarn.system.mixin.NondirectCore");
    const std::vector<qcos::COSInterface*>& members = cls->getOwnMethods();
    // Must stop the test on a mismatch, since the loop indexes the table with the member's
    // position.
    ASSERT_EQ(members.size(), std::size(kMethods));
    for (std::size_t i = 0; i < members.size(); ++i) {
        const MethodExpectation& e = kMethods[i];
        SCOPED_TRACE(e.name);
        const qcos::COSMethodInfo* m = qcos::cosiToMethod(members[i]);
        EXPECT_STREQ(m->getName(), e.name);
        EXPECT_EQ(m->getMemberAccess() == qcos::kAccessProtected, e.isProtected);
        EXPECT_EQ(m->isSealed(), e.isSealed);
        EXPECT_EQ(!m->isVisible(), e.isHidden);
        EXPECT_FALSE(m->isAbstract()) << "every method has a body an object can run";
        const qcos::COSMethodSignature* sig = m->getSignature();
        ASSERT_NE(sig, nullptr);
        EXPECT_TRUE(sig->endsInVarargin());
        // Output counts are open-ended: a method that returns something ends in varargout, while
        // update and updateImpl declare none.
        EXPECT_EQ(sig->endsInVarargout(), e.hasOutputs);
    }
    EXPECT_TRUE(cls->derivesFrom(qcos::COSNameID("handle")));
    EXPECT_EQ(getNondirectClassID(), qcos::COSNameID("quarn.system.mixin.NondirectCore"));
    EXPECT_TRUE(derivesFromNondirect(qcos::COSClass::getClassInterface(kDelay)));
    EXPECT_FALSE(derivesFromNondirect(qcos::COSClass::getClassInterface("quarn.System")));
    EXPECT_FALSE(derivesFromNondirect(nullptr));
}

TEST_F(NondirectTest, CacheIsFilledOnFirstUseAndEmptiedByARedefinition) {
    // Run twice under one class name while an object of that class is alive, which is what makes
    // the cached method pointers go stale.
    const auto define = [](double answer) {
        ClassDef("t.nd.Redefined")
            .inherits("quarn.System")
            .inherits("quarn.system.mixin.Nondirect")
            .method(testing_support::answeringScalar(
                Method("outputImpl").in("obj").in("u").out("y"), answer))
            .define();
    };
    define(1);
    const Object o("t.nd.Redefined");
    // Construction alone looks up no method; the slots are filled by the calls that follow.
    for (const qcos::COSMethodInfo* slot : o.cache().slots) {
        EXPECT_EQ(slot, nullptr);
    }
    EXPECT_EQ(o.output(0), 1.0);
    o.update(0);
    const qcos::COSMethodInfo* output = o.cache()[NondirectSlot::outputImpl];
    ASSERT_NE(output, nullptr);
    EXPECT_STREQ(output->getName(), "outputImpl");
    EXPECT_STREQ(o.cache()[NondirectSlot::updateImpl]->getName(), "updateImpl");
    EXPECT_STREQ(o.cache()[NondirectSlot::isInputDirectFeedthroughImpl]->getName(),
                 "isInputDirectFeedthroughImpl");
    EXPECT_EQ(o.output(0), 1.0);
    // Compares the pointers, not the names: the second output call must find the same method
    // record in the slot.
    EXPECT_EQ(o.cache()[NondirectSlot::outputImpl], output) << "reused";

    // The redefinition has to empty the slots of the existing object as well. A slot left over
    // would still point at the method that answers 1, where the new one answers 2.
    define(2);
    for (const qcos::COSMethodInfo* slot : o.cache().slots) {
        EXPECT_EQ(slot, nullptr);
    }
    EXPECT_EQ(o.output(0), 2.0) << "the new outputImpl";
}

TEST_F(NondirectTest, MethodsOnAnObjectWithoutSystemDataAreInternalErrors) {
    // Inherits the mixin without quarn.System, so its objects carry no system data for the methods
    // to work on.
    ClassDef("t.nd.NotASystem").inherits("quarn.system.mixin.Nondirect").define();
    const matrix::unique_array object(host::construct("t.nd.NotASystem"));
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    for (const char* name : {"output", "update", "stepImpl", "outputImpl"}) {
        SCOPED_TRACE(name);
        qcos::COSValue out[1];
        int nOut = 0;
        const qcos::COSValue in[2] = {qcos::COSValue(object.get()), qcos::COSValue(u.get())};
        EXPECT_THROW(mixinMethod(name)->invoke(qcos::COSGetPublicClient(), nOut, out, 2, in),
                     foundation::core::except::InternalError);
    }
    int nOut = 0;
    // With zero inputs there is not even an object to read, and the null pointers must not be
    // touched. The block calls raise the same kind of error as the methods above.
    EXPECT_THROW(nondirectCallOutputImpl(nOut, nullptr, 0, nullptr),
                 foundation::core::except::InternalError);
    EXPECT_THROW(nondirectCallUpdateImpl(nOut, nullptr, 0, nullptr),
                 foundation::core::except::InternalError);
}

TEST_F(NondirectTest, DefaultFeedthroughAnswersFalseForEachOutputAndOneWhenNoneIsAsked) {
    const Object o(kDefaults);
    for (const int asked : {0, 1, 3}) {
        SCOPED_TRACE(asked);
        qcos::COSValue out[3];
        int nOut = asked;
        const qcos::COSValue in[1] = {o.value()};
        // Invoked through its method record, which runs the default body for the public client
        // although the method is protected.
        mixinMethod("isInputDirectFeedthroughImpl")
            ->invoke(qcos::COSGetPublicClient(), nOut, out, 1, in);
        // Asking for 0 outputs still yields one flag, as a call without an assigned result does; 1
        // and 3 yield as many as asked.
        EXPECT_EQ(nOut, asked == 0 ? 1 : asked);
        for (int i = 0; i < nOut; ++i) {
            const matrix::unique_array flag(out[i].array());
            EXPECT_TRUE(qxIsLogicalScalar(flag.get()));
            EXPECT_FALSE(qxIsLogicalScalarTrue(flag.get()));
        }
    }
}

TEST_F(NondirectTest, DefaultFeedthroughIsAskedAtSetupOfAClassThatDoesNotAnswerIt) {
    ClassDef("t.nd.DefaultFeedthrough")
        .inherits("quarn.System")
        .inherits("quarn.system.mixin.Nondirect")
        .method(delayOutput())
        .method(delayUpdate())
        .define();
    const Object o("t.nd.DefaultFeedthrough");
    // The delay's output comes from the state before the update, so the first step with 3 answers
    // 0. The step also sets the object up, which records one feedthrough flag, 0, for its single
    // output.
    EXPECT_EQ(o.step(3), 0.0);
    EXPECT_EQ(o.sysObj().directFeedthrough, (std::vector<std::uint8_t>{0}));
}

// ---- the block diagram's calls ----

struct BlockCall {
    // The object comes first, then the inputs, as the block calls expect. The arrays are borrowed:
    // the test's own unique_array objects must outlive this list, and nothing here destroys them.
    std::vector<qcos::COSValue> in;
    explicit BlockCall(const Object& o, const std::vector<const qxArray*>& inputs) {
        in.push_back(o.value());
        for (const qxArray* a : inputs) {
            in.emplace_back(const_cast<qxArray*>(a));
        }
    }
};

TEST_F(NondirectTest, BlockCallsRunEachHalfWithoutTheParameterInputs) {
    const Object o(kDelay);
    o.step(5);
    // Set after the step, which passes u alone. From here on the last input counts as a parameter,
    // so of the object, u and -1 the author's method gets the first two.
    o.sysObj().numParamInputs = 1;
    o.sysObj().inSystemBlock = 1;
    std::vector<std::uint8_t> during;
    script()["outputImpl"] = [&during](Call& c) {
        // Records the input count and the two flags while the method is running, since both flags
        // are back at 0 once the call returns.
        during = {static_cast<std::uint8_t>(c.nargin()), sysObjOf(c).inImplCall,
                  sysObjOf(c).tunableWriteGuard};
        c.setOut(0, qxCreateDoubleScalar(delayState()[c.self()]));
    };
    const matrix::unique_array u(qxCreateDoubleScalar(8));
    const matrix::unique_array parameter(qxCreateDoubleScalar(-1));
    const BlockCall call(o, {u.get(), parameter.get()});
    qcos::COSValue out[1];
    int nOut = 1;
    nondirectCallOutputImpl(nOut, out, 3, call.in.data());
    const matrix::unique_array y(out[0].array());
    EXPECT_EQ(nOut, 1);
    // The output half reads the state left by step(5) and doesn't store the 8; that is left to the
    // update call below.
    EXPECT_EQ(scalarOf(y.get()), 5.0);
    EXPECT_EQ(during, (std::vector<std::uint8_t>{2, 1, 1})) << "object and u; the flags raised";
    EXPECT_EQ(o.sysObj().inImplCall, 0);
    EXPECT_EQ(o.sysObj().tunableWriteGuard, 0);

    int none = 0;
    nondirectCallUpdateImpl(none, nullptr, 3, call.in.data());
    // The state is now u's 8, not the parameter's -1. It is keyed by the object's interface
    // pointer, the same key the scripted output uses through c.self().
    EXPECT_EQ(delayState()[o.impl().getObjectInterface().get()], 8.0);
    EXPECT_EQ(o.sysObj().inImplCall, 0);
}

TEST_F(NondirectTest, BlockOutputCallProcessesChangedTunablesFirst) {
    const Object o(kDelay);
    o.step(5);
    const matrix::unique_array gain(qxCreateDoubleScalar(3));
    o.impl().getObjectInterface()->setPropertyArray("Gain", gain.get());
    // Taken after the step and the property write, so the comparison covers just what the block
    // call logs.
    const std::size_t start = callLog().size();
    const matrix::unique_array u(qxCreateDoubleScalar(8));
    const BlockCall call(o, {u.get()});
    qcos::COSValue out[1];
    int nOut = 1;
    nondirectCallOutputImpl(nOut, out, 2, call.in.data());
    qxDestroyArray(out[0].array());
    // The order matters: the new Gain is validated, then processed, and then outputImpl runs, so
    // the output is computed with the tuned value already taken in.
    EXPECT_EQ(std::vector<std::string>(callLog().begin() + static_cast<std::ptrdiff_t>(start),
                                       callLog().end()),
              (std::vector<std::string>{"validatePropertiesImpl", "processTunedPropertiesImpl",
                                        "outputImpl"}));
}

TEST_F(NondirectTest, BlockCallsPassTheAuthorsErrorOnWithTheFlagsRestored) {
    const Object o(kDelay);
    o.step(5);
    o.sysObj().inSystemBlock = 1;
    for (const char* half : {"outputImpl", "updateImpl"}) {
        SCOPED_TRACE(half);
        script()[half] = [](Call& c) {
            // Sets an output before throwing, so the call is left holding an array that the caller
            // never receives and that it must destroy itself.
            c.setOut(0, qxCreateDoubleScalar(1));
            throw foundation::core::except::InternalError("the author's half failed");
        };
        const matrix::unique_array u(qxCreateDoubleScalar(8));
        const BlockCall call(o, {u.get()});
        qcos::COSValue out[1];
        int nOut = 1;
        // Counted once u exists, so the array set before the throw is the one that would show up
        // here.
        const std::int64_t before = qxLiveArrayCount();
        EXPECT_THROW((std::string(half) == "outputImpl"
                          ? nondirectCallOutputImpl(nOut, out, 2, call.in.data())
                          : nondirectCallUpdateImpl(nOut, out, 2, call.in.data())),
                     foundation::core::except::InternalError);
        EXPECT_EQ(qxLiveArrayCount(), before);
        EXPECT_TRUE(out[0].isNull());
        EXPECT_EQ(o.sysObj().inImplCall, 0);
        // The guard was seen at 1 inside outputImpl in a block call with the same block flag set,
        // so 0 here means it was lowered on the error path too.
        EXPECT_EQ(o.sysObj().tunableWriteGuard, 0);
    }
}

} // namespace
} // namespace soqcos::nondirect_test
