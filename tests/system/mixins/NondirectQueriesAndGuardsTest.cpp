// An object with the Nondirect mixin: the feedthrough question answered by its author, what the
// author may not do while it answers, output and update of an object without inputs, the guard
// of tunable properties around the halves of a step in the System block, and the format check of
// a strict object's outputs.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <host/HostFunctions.hpp>

#include "NondirectTestSupport.hpp"

namespace soqcos::nondirect_test {
namespace {

// A counter: outputImpl(obj) gives the count, updateImpl(obj) counts one up.
constexpr const char* kCounter = "t.nd.Counter";
// A unit delay with strict defaults.
constexpr const char* kStrictDelay = "t.nd.StrictDelay";
// A pass-through with a discrete state "Ds" (a property read through the library's get).
constexpr const char* kStatePassThrough = "t.nd.StatePassThrough";

void defineLocalClasses() {
    static bool defined = false;
    if (defined) {
        return;
    }
    defined = true;
    {
        ClassDef def(kCounter);
        def.inherits("quarn.System").inherits("quarn.system.mixin.Nondirect");
        withLifeCycle(def)
            .method(
                logged(Method("outputImpl").in("obj").out("y"),
                       [](Call& c) { c.setOut(0, qxCreateDoubleScalar(delayState()[c.self()])); }))
            .method(logged(Method("updateImpl").in("obj"),
                           [](Call& c) { delayState()[c.self()] += 1.0; }))
            .define();
    }
    {
        ClassDef def(kStrictDelay);
        def.inherits("quarn.System")
            .inherits("quarn.system.mixin.Nondirect")
            .attr("StrictDefaults");
        withLifeCycle(def)
            .method(delayOutput())
            .method(delayUpdate())
            .method(feedthroughAnswer(false))
            .define();
    }
    {
        ClassDef def(kStatePassThrough);
        def.inherits("quarn.System").inherits("quarn.system.mixin.Nondirect");
        withLifeCycle(def)
            .property(Prop("Ds").attr("DiscreteState"))
            .method(delayOutput())
            .method(delayUpdate())
            .method(feedthroughAnswer(true))
            .define();
    }
}

class NondirectQueries : public NondirectTest {
protected:
    void SetUp() override {
        NondirectTest::SetUp();
        defineLocalClasses();
    }
};

qcos::COSInterface* objectOf(const Object& o) { return o.impl().getObjectInterface().get(); }

// The message `f` raised inside an author's method, "" when it raised none.
std::string raisedInside(const std::function<void()>& f) {
    try {
        f();
    } catch (const foundation::core::except::IMsgIDException& e) {
        return e.getMessageID().id();
    }
    return "";
}

TEST_F(NondirectQueries, FeedthroughAskedForNoOutputGivesTheAuthorsOneAnswer) {
    for (const auto& [className, direct] : {std::pair{kPassThrough, true}, {kDelay, false}}) {
        SCOPED_TRACE(className);
        const Object o(className);
        const std::vector<matrix::unique_array> flags = o.call("isInputDirectFeedthrough", 0);
        ASSERT_NE(flags[0], nullptr) << "one answer, as a class without the mixin gives";
        ASSERT_TRUE(qxIsLogicalScalar(flags[0].get()));
        EXPECT_EQ(qxIsLogicalScalarTrue(flags[0].get()), direct);
        EXPECT_FALSE(o.sysObj().isLocked());
    }
}

// While the author answers the feedthrough question it may neither read a tunable property (a
// state is one) nor release its object; both are open again afterwards.
TEST_F(NondirectQueries, TheFeedthroughAnswerMayNotReadTunablesNorRelease) {
    const Object o(kStatePassThrough);
    std::string readRefusal;
    std::string releaseRefusal;
    script()["isInputDirectFeedthroughImpl"] = [&](Call& c) {
        readRefusal =
            raisedInside([&] { matrix::unique_array ds(c.self()->getPropertyArray("Ds")); });
        releaseRefusal = raisedInside([&] {
            qxArray* self = o.array.get();
            host::callMethod("release", 0, nullptr, 1, &self);
        });
        c.setOut(0, qxCreateLogicalScalar(true));
    };
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    const std::vector<matrix::unique_array> flags =
        o.call("isInputDirectFeedthrough", 1, {u.get()});
    EXPECT_TRUE(qxIsLogicalScalarTrue(flags[0].get()));
    EXPECT_EQ(readRefusal, "QUARN:system:invalidTunableReadAccess");
    EXPECT_EQ(releaseRefusal, "QUARN:system:invalidCallToRelease");

    const matrix::unique_array ds(objectOf(o)->getPropertyArray("Ds"));
    EXPECT_NE(ds, nullptr);
    qxArray* self = o.array.get();
    host::callMethod("release", 0, nullptr, 1, &self);
}

TEST_F(NondirectQueries, OutputAndUpdateOfAnObjectWithoutInputsTakeTheObjectAlone) {
    const Object o(kCounter);
    EXPECT_EQ(scalarOf(o.call("output", 1)[0].get()), 0.0);
    EXPECT_TRUE(o.sysObj().isLocked());
    o.call("update", 0);
    o.call("update", 0);
    EXPECT_EQ(scalarOf(o.call("output", 1)[0].get()), 2.0);
    EXPECT_EQ(scalarOf(o.call("step", 1)[0].get()), 2.0);
    EXPECT_EQ(scalarOf(o.call("output", 1)[0].get()), 3.0);
}

TEST_F(NondirectQueries, OutputAndUpdateOfALockedDelayGivenTheObjectAloneAreRefused) {
    const Object o(kDelay);
    o.step(1);
    const std::size_t logged = callLog().size();
    for (const auto& [method, nOut] : {std::pair{"output", 1}, {"update", 0}}) {
        SCOPED_TRACE(method);
        const resource_core::BaseMsgID msg =
            raisedWithoutLeak([&, m = method, n = nOut] { o.call(m, n); });
        EXPECT_EQ(msg.id(), "quarnhost:sysobj:wrongNumInputs");
        EXPECT_EQ(msg.arguments, (Args{str(kDelay), str("outputImpl"), num(1), num(0)}));
    }
    EXPECT_EQ(callLog().size(), logged) << "no author method ran";
}

// Inside the System block the sealed stepImpl keeps the public tunable properties from both
// halves, on the step that sets the object up and on later ones; the block may write them again
// once the step is over.
TEST_F(NondirectQueries, InTheBlockNeitherHalfOfAStepMayWriteATunable) {
    const Object o(kDelay);
    o.sysObj().inSystemBlock = 1;
    std::vector<std::string> refusals;
    const auto writeGain = [&refusals](Call& c) {
        const matrix::unique_array three(qxCreateDoubleScalar(3));
        refusals.push_back(raisedInside([&] { c.self()->setPropertyArray("Gain", three.get()); }));
    };
    script()["outputImpl"] = [&writeGain](Call& c) {
        writeGain(c);
        c.setOut(0, qxCreateDoubleScalar(0));
    };
    script()["updateImpl"] = writeGain;
    for (const int stepNumber : {1, 2}) {
        SCOPED_TRACE(stepNumber);
        refusals.clear();
        o.step(1);
        EXPECT_EQ(refusals, (std::vector<std::string>{"QUARN:system:invalidTunableModAccess",
                                                      "QUARN:system:invalidTunableModAccess"}));
        EXPECT_EQ(o.sysObj().tunableWriteGuard, 0);
    }
    const matrix::unique_array two(qxCreateDoubleScalar(2));
    objectOf(o)->setPropertyArray("Gain", two.get());
    const matrix::unique_array gain(objectOf(o)->getPropertyArray("Gain"));
    EXPECT_EQ(scalarOf(gain.get()), 2.0);
}

// A strict object's outputs keep the formats of its first output once locked; a plain one's
// may change.
TEST_F(NondirectQueries, StrictOutputRefusesAnAnswerOfAnotherFormat) {
    const Object strict(kStrictDelay);
    EXPECT_EQ(strict.output(1), 0.0);
    struct Change {
        const char* what;
        qxArray* (*make)();
        const char* key;
    };
    const Change changes[] = {
        {"a row",
         [] {
             return row({1, 2});
         },
         "quarnhost:sysobj:outputSpecificationChanged"},
        {"a complex scalar", [] { return qxCreateDoubleMatrix(1, 1, qxCOMPLEX); },
         "quarnhost:sysobj:outputComplexityChanged"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        script()["outputImpl"] = [&change](Call& c) { c.setOut(0, change.make()); };
        const resource_core::BaseMsgID msg = raisedWithoutLeak([&] { strict.output(1); });
        EXPECT_EQ(msg.id(), change.key);
        EXPECT_EQ(msg.arguments, (Args{str(kStrictDelay), num(1)}));

        const Object plain(kDelay);
        plain.output(1);
        const std::vector<matrix::unique_array> y =
            plain.call("output", 1, {matrix::unique_array(qxCreateDoubleScalar(1)).get()});
        ASSERT_NE(y[0], nullptr) << "a plain object's output may change its format";
    }
}

} // namespace
} // namespace soqcos::nondirect_test
