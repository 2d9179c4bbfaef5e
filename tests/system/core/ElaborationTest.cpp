// elaborate on a class without the Propagates mixin: one real step with the example inputs, the
// input and output information it gives, and the object unlocked again on every way out.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/om.hpp>

#include "MessageAssertions.hpp"
#include "StepTestSupport.hpp"

namespace step_test {
namespace {

using testing_support::str;
using Args = std::vector<resource_core::MessageArgument>;
using Log = std::vector<std::string>;

constexpr const char* kTwoIn = "t.elaborate.TwoIn";
constexpr const char* kVarargout = "t.elaborate.Varargout";
constexpr const char* kVarargin = "t.elaborate.Varargin";

// What stepImpl, setupImpl and releaseImpl of kTwoIn do beyond logging; cleared by the fixture.
struct Actions {
    std::function<void()> setup;
    std::function<void()> step;
    std::function<void()> release;
};
Actions& actions() {
    static Actions a;
    return a;
}

void run(const std::function<void()>& action) {
    if (action) {
        action();
    }
}

// How many outputs stepImpl of kVarargout gives.
int& givenOutputs() {
    static int n = 2;
    return n;
}

void defineClasses() {
    static bool defined = false;
    if (defined) {
        return;
    }
    defined = true;
    // stepImpl(obj, u, v) -> (u + v, u): the sum depends on both inputs.
    ClassDef(kTwoIn)
        .inherits("quarn.System")
        .method(
            Method("setupImpl").in("obj").varargin().access(qcos::kAccessProtected).body([](Call&) {
                callLog().push_back("setupImpl");
                run(actions().setup);
            }))
        .method(logged("releaseImpl", [](Call&) { run(actions().release); }))
        .method(Method("stepImpl")
                    .in("obj")
                    .in("u")
                    .in("v")
                    .out("y")
                    .out("z")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) {
                        callLog().push_back("stepImpl");
                        run(actions().step);
                        c.setOut(0,
                                 qxCreateDoubleScalar(qxGetScalar(c.in(1)) + qxGetScalar(c.in(2))));
                        if (c.nargout() > 1) {
                            c.setOut(1, qxDuplicateArray(c.in(1)));
                        }
                    }))
        .define();
    // stepImpl(obj, varargin) -> y, the number of inputs it was given.
    ClassDef(kVarargin)
        .inherits("quarn.System")
        .method(Method("stepImpl")
                    .in("obj")
                    .varargin()
                    .out("y")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) { c.setOut(0, qxCreateDoubleScalar(c.nargin() - 1)); }))
        .define();
    // A variable output list without getNumOutputsImpl.
    ClassDef(kVarargout)
        .inherits("quarn.System")
        .method(Method("stepImpl")
                    .in("obj")
                    .in("u")
                    .varargout()
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) {
                        const int n = std::min(givenOutputs(), std::max(c.nargout(), 1));
                        for (int k = 0; k < n; ++k) {
                            c.setOut(k, qxCreateDoubleScalar(10 + k));
                        }
                    }))
        .define();
}

struct Elaborated {
    int nOut = 0;
    matrix::unique_array inputInfo;
    matrix::unique_array outputInfo;
};

// elaborate(obj, inputs...) called from the class itself, which has the access the method allows.
Elaborated elaborate(const Object& o, const char* className, const std::vector<qxArray*>& inputs,
                     int nOut = 2) {
    std::vector<qxArray*> in{o.array()};
    in.insert(in.end(), inputs.begin(), inputs.end());
    qxArray* out[2] = {nullptr, nullptr};
    host::callMethod("elaborate", nOut, out, static_cast<int>(in.size()), in.data(),
                     qcos::COSClass::getClassInterface(className)->getDefinitionContext());
    Elaborated e;
    e.nOut = nOut;
    e.inputInfo.reset(out[0]);
    e.outputInfo.reset(out[1]);
    return e;
}

class Elaboration : public ::testing::Test {
protected:
    void SetUp() override {
        defineClasses();
        callLog().clear();
        actions() = Actions{};
        givenOutputs() = 2;
    }
    void TearDown() override { actions() = Actions{}; }
    Arrays arrays;
};

TEST_F(Elaboration, RunsOneStepAndReportsEveryPort) {
    const Object o(kTwoIn);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        callLog().clear();
        const Elaborated e = elaborate(o, kTwoIn, {arrays.scalar(2), arrays.scalar(3)});
        EXPECT_EQ(callLog(), (Log{"setupImpl", "stepImpl", "releaseImpl"}));
        EXPECT_FALSE(o.sysObj().isLocked());

        ASSERT_TRUE(qxIsStruct(e.inputInfo.get()));
        ASSERT_EQ(qxGetNumberOfElements(e.inputInfo.get()), 2u) << "one element per input";
        for (std::size_t k = 0; k < 2; ++k) {
            const qxArray* feedthrough = qxGetField(e.inputInfo.get(), k, "DirectFeedthrough");
            EXPECT_TRUE(qxIsLogicalScalar(feedthrough));
            EXPECT_FALSE(qxIsLogicalScalarTrue(feedthrough)) << "as set-up recorded it";
            EXPECT_EQ(qxGetScalar(qxGetField(e.inputInfo.get(), k, "DataRate")), 1.0);
        }
        ASSERT_NE(e.outputInfo, nullptr);
        ASSERT_EQ(qxGetNumberOfElements(e.outputInfo.get()), 2u) << "one element per output";
        EXPECT_EQ(qxGetScalar(qxGetField(e.outputInfo.get(), 0, "Value")), 5.0);
        EXPECT_EQ(qxGetScalar(qxGetField(e.outputInfo.get(), 1, "Value")), 2.0);
        EXPECT_EQ(qxGetScalar(qxGetField(e.outputInfo.get(), 1, "DataRate")), 1.0);
    }
}

// The caller's room holds max(nOutArgs, 1) results: a caller that asks for fewer than two gets
// inputInfo alone, in a room of one (a heap array, so that a write past it is a sanitizer
// report), and the outputInfo not handed out is destroyed.
TEST_F(Elaboration, ResultsFitTheCallersRoom) {
    for (const int asked : {0, 1, 2}) {
        SCOPED_TRACE(asked);
        const Object o(kTwoIn);
        const qcos::COSValue in[3] = {qcos::COSValue(o.array()), qcos::COSValue(arrays.scalar(2)),
                                      qcos::COSValue(arrays.scalar(3))};
        const std::int64_t before = qxLiveArrayCount();
        {
            std::vector<qcos::COSValue> room(static_cast<std::size_t>(std::max(asked, 1)));
            int nOut = asked;
            ASSERT_TRUE(
                omCallMethod(qcos::COSNameID(kTwoIn), "elaborate",
                             qcos::COSClass::getClassInterface(kTwoIn)->getDefinitionContext(),
                             nOut, room.data(), 3, in, false));
            EXPECT_EQ(nOut, std::max(asked, 1));
            const matrix::unique_array inputInfo(room[0].array());
            ASSERT_TRUE(qxIsStruct(inputInfo.get()));
            EXPECT_GE(qxGetFieldNumber(inputInfo.get(), "DirectFeedthrough"), 0)
                << "the first result is inputInfo";
            EXPECT_EQ(qxGetNumberOfElements(inputInfo.get()), 2u);
            if (asked == 2) {
                const matrix::unique_array outputInfo(room[1].array());
                ASSERT_TRUE(qxIsStruct(outputInfo.get()));
                EXPECT_EQ(qxGetScalar(qxGetField(outputInfo.get(), 0, "Value")), 5.0);
            }
        }
        EXPECT_EQ(qxLiveArrayCount(), before);
        EXPECT_FALSE(o.sysObj().isLocked());
        EXPECT_EQ(callLog().back(), "releaseImpl");
    }
}

TEST_F(Elaboration, LockedObjectIsRefused) {
    const Object o(kTwoIn);
    o.step({arrays.scalar(1), arrays.scalar(2)});
    callLog().clear();
    qxArray* u = arrays.scalar(1);
    const std::int64_t before = qxLiveArrayCount();
    const resource_core::BaseMsgID msg = testing_support::raisedMessage([&] {
        elaborate(o, kTwoIn, {u, u});
    });
    EXPECT_EQ(msg.id(), "QUARN:system:notUnlocked");
    EXPECT_EQ(msg.arguments, (Args{str("elaborate")}));
    EXPECT_TRUE(callLog().empty());
    EXPECT_TRUE(o.sysObj().isLocked());
    EXPECT_EQ(qxLiveArrayCount(), before);
}

TEST_F(Elaboration, ObjectIsUnlockedAfterEveryFailure) {
    struct Case {
        const char* name = "";
        Actions actions;
        bool internal = false; // the first error is an internal one
    };
    const auto fail = [](const char* text) {
        return [text] { throw foundation::core::except::InternalError(text); };
    };
    // A user error of the host: a class that does not exist.
    const auto failUser = [] { qxDestroyArray(host::construct("t.elaborate.Missing")); };
    const Case cases[] = {
        {"setupImpl, a user error", {failUser, nullptr, nullptr}, false},
        {"stepImpl, a user error", {nullptr, failUser, nullptr}, false},
        {"stepImpl, an internal error", {nullptr, fail("step"), nullptr}, true},
        {"stepImpl and then releaseImpl", {nullptr, failUser, fail("release")}, false},
        {"releaseImpl after success", {nullptr, nullptr, failUser}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Object o(kTwoIn);
        actions() = c.actions;
        qxArray* u = arrays.scalar(1);
        const std::int64_t before = qxLiveArrayCount();
        if (c.internal) {
            EXPECT_THROW(elaborate(o, kTwoIn, {u, u}), foundation::core::except::InternalError);
        } else {
            const std::string id = testing_support::raisedID([&] { elaborate(o, kTwoIn, {u, u}); });
            EXPECT_EQ(id, "quarnhost:cos:undefinedClass") << "the first error";
        }
        actions() = Actions{};
        EXPECT_FALSE(o.sysObj().isLocked());
        EXPECT_EQ(qxLiveArrayCount(), before);
        EXPECT_EQ(o.sysObj().inImplCall, 0);
    }
}

// The outputs reported are those the step produced, however many the count said.
TEST_F(Elaboration, OutputInfoHoldsTheOutputsProduced) {
    for (const int produced : {1, 2}) {
        SCOPED_TRACE(produced);
        givenOutputs() = produced;
        const Object o(kVarargout);
        qxArray* u = arrays.scalar(1);
        const std::int64_t before = qxLiveArrayCount();
        {
            const Elaborated e = elaborate(o, kVarargout, {u});
            ASSERT_NE(e.outputInfo, nullptr);
            EXPECT_EQ(qxGetNumberOfElements(e.outputInfo.get()), 1u)
                << "one output asked of the step";
            EXPECT_EQ(qxGetScalar(qxGetField(e.outputInfo.get(), 0, "Value")), 10.0);
            EXPECT_EQ(qxGetNumberOfElements(e.inputInfo.get()), 1u);
        }
        EXPECT_EQ(qxLiveArrayCount(), before);
        EXPECT_FALSE(o.sysObj().isLocked());
    }
}

// A step with variable inputs reports the inputs set-up fixed and the parameter inputs besides
// (which are not passed to stepImpl); a step with a fixed list reports its fixed inputs alone.
TEST_F(Elaboration, InputInfoOfVariableInputsCountsTheParameterInputs) {
    struct Case {
        const char* className;
        bool addsParameterInputs;
        double stepped; // what stepImpl answered
    };
    for (const Case& c : {Case{kVarargin, true, 2.0}, Case{kTwoIn, false, 5.0}}) {
        SCOPED_TRACE(c.className);
        const Object o(c.className);
        o.sysObj().numParamInputs = 1;
        const Elaborated e =
            elaborate(o, c.className, {arrays.scalar(2), arrays.scalar(3), arrays.scalar(4)});
        ASSERT_NE(e.outputInfo, nullptr);
        EXPECT_EQ(qxGetScalar(qxGetField(e.outputInfo.get(), 0, "Value")), c.stepped)
            << "the parameter input is not passed to stepImpl";
        const std::int32_t fixed = o.sysObj().numFixedInputs;
        ASSERT_GE(fixed, 0);
        EXPECT_EQ(qxGetNumberOfElements(e.inputInfo.get()),
                  static_cast<std::size_t>(c.addsParameterInputs ? fixed + 1 : fixed));
    }
}

TEST_F(Elaboration, OnlyTheListedClassesMayCallIt) {
    const Object o(kTwoIn);
    qxArray* in[3] = {o.array(), arrays.scalar(1), arrays.scalar(1)};
    qxArray* out[2] = {nullptr, nullptr};
    EXPECT_ANY_THROW(host::callMethod("elaborate", 2, out, 3, in));
    EXPECT_EQ(out[0], nullptr);
    EXPECT_TRUE(callLog().empty());
}

} // namespace
} // namespace step_test
