// Source-set policies around author code: a method that releases or deletes its object while it
// computes a paired value, a method answer declared as a raw scalar, sets of a method-fed
// property when the method is off or a call is open, and an object whose step takes no fixed
// inputs reading and copying an input-fed property.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/HostFunctions.hpp>
#include <host/Warnings.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

#include "CustomPropertySetTestSupport.hpp"
#include "SourceSetTestSupport.hpp"
#include "attributes/SourceSets.hpp"
#include "core/FlagGuard.hpp"
#include "core/InputCache.hpp"

namespace {

using namespace propertyset_test::names;
using namespace sourceset_test;

constexpr const char* kReleasing = "t.sourceset.authorcall.Releasing";
constexpr const char* kReleasingNontunable = "t.sourceset.authorcall.ReleasingNontunable";
constexpr const char* kTyped = "t.sourceset.authorcall.TypedAnswer";
constexpr const char* kNoInputs = "t.sourceset.authorcall.NoFixedInputs";

// What the author methods do and saw.
struct Script {
    const char* lifeCycleCall = "release"; // what computeOffset calls on its object first
    int computeCalls = 0;
    double gainInStep = -1;
};
Script script;

// computeOffset(obj): calls the scripted life-cycle method on its own object, then answers 7.
Method releasingCompute() {
    return Method("computeOffset").in("obj").out("offset").body([](Call& c) {
        ++script.computeCalls;
        qxArray* in[1] = {c.in(0)};
        host::callMethod(script.lifeCycleCall, 0, nullptr, 1, in);
        c.setOut(0, qxCreateDoubleScalar(7));
    });
}

class SourceSetAuthorCall : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        gainClass(kReleasing).method(releasingCompute()).define();
        ClassDef(kReleasingNontunable)
            .inherits("quarn.System")
            .property(Prop("Offset").defaultValue(qxCreateDoubleScalar(0)).attr("Nontunable"))
            .property(sourceSetProperty("OffsetSet",
                                        {"PropertyOrMethod", "OffsetComputed", "computeOffset"}))
            .property(controlProperty("OffsetComputed", true))
            .method(releasingCompute())
            .define();
        // The answer is declared a raw scalar.
        gainClass(kTyped)
            .method(
                Method("computeOffset").in("obj").out("offset", "double scalar").body([](Call& c) {
                    c.setOut(0, qxCreateDoubleScalar(7));
                }))
            .define();
        // stepImpl(obj) -> Gain: no fixed inputs, so the gain's input is the call's first.
        gainClass(kNoInputs)
            .method(Method("stepImpl")
                        .in("obj")
                        .out("y")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            const matrix::unique_array g(
                                c.self()->getPropertyArray("Gain", c.definitionContext()));
                            script.gainInStep = qxGetScalar(g.get());
                            c.setOut(0, qxDuplicateArray(g.get()));
                        }))
            .define();
    }
    void SetUp() override {
        host::warnings().clear();
        script = Script();
    }
};

TEST_F(SourceSetAuthorCall, AMethodThatReleasesOrDeletesItsObjectStillGivesItsValue) {
    for (const char* lifeCycleCall : {"release", "delete"}) {
        SCOPED_TRACE(lifeCycleCall);
        const std::int64_t liveBefore = qxLiveArrayCount();
        {
            script = Script();
            script.lifeCycleCall = lifeCycleCall;
            Object obj(kReleasing);
            obj.set("OffsetComputed", logical(true).get());
            callObjectOnly(obj, "setup");
            ASSERT_TRUE(obj.sysObj().isLocked());
            // The release empties the policy cache while the policy computing Offset runs.
            EXPECT_EQ(read(obj, "Offset"), 7.0);
            EXPECT_EQ(script.computeCalls, 1);
            EXPECT_FALSE(obj.sysObj().isLocked());
            EXPECT_EQ(obj.storedScalar("Offset"), 7.0);
            // Unlocked now: a read gives the stored value without computing it.
            EXPECT_EQ(read(obj, "Offset"), 7.0);
            EXPECT_EQ(script.computeCalls, 1);
        }
        EXPECT_EQ(qxLiveArrayCount(), liveBefore);
    }
}

TEST_F(SourceSetAuthorCall, ANontunableValueComputedByAReleasingMethodIsComputedAfterTheNextSetup) {
    Object obj(kReleasingNontunable);
    callObjectOnly(obj, "setup");
    EXPECT_EQ(read(obj, "Offset"), 7.0);
    EXPECT_FALSE(obj.sysObj().isLocked());
    // The policy that ran was let go by the release: the one the next set-up builds has not
    // retrieved its value yet.
    script.lifeCycleCall = "getNumInputs";
    callObjectOnly(obj, "setup");
    const int before = script.computeCalls;
    EXPECT_EQ(read(obj, "Offset"), 7.0);
    EXPECT_EQ(script.computeCalls, before + 1);
    EXPECT_EQ(read(obj, "Offset"), 7.0);
    EXPECT_EQ(script.computeCalls, before + 1); // once per lock
    callObjectOnly(obj, "release");
}

TEST_F(SourceSetAuthorCall, AnAnswerDeclaredDoubleScalarIsReadByThatType) {
    const std::int64_t liveBefore = qxLiveArrayCount();
    {
        Object obj(kTyped);
        obj.set("OffsetComputed", logical(true).get());
        callObjectOnly(obj, "setup");
        EXPECT_EQ(read(obj, "Offset"), 7.0);
        EXPECT_EQ(obj.storedScalar("Offset"), 7.0);
        EXPECT_EQ(obj.storedClass("Offset"), "double");
        callObjectOnly(obj, "release");
    }
    EXPECT_EQ(qxLiveArrayCount(), liveBefore);
}

TEST_F(SourceSetAuthorCall, AMethodFedPropertyIsSetWhenItsMethodIsOffOrACallIsOpen) {
    Object obj(kTyped);
    // The method is off: an ordinary property.
    obj.set("Offset", 3);
    EXPECT_EQ(obj.storedScalar("Offset"), 3.0);
    obj.set("OffsetComputed", logical(true).get());
    // The method is on: refused from outside, stored while a call is open.
    obj.set("Offset", 4);
    EXPECT_EQ(obj.storedScalar("Offset"), 3.0);
    EXPECT_TRUE(propertyset_test::onlyWarning(
        "QUARN:system:cannotSetNonDefMethodSourceSetPairedProperty", {str("Offset")}));
    host::warnings().clear();
    const qcos::COSValue args[] = {qcos::COSValue(const_cast<qxArray*>(obj.array()))};
    {
        const soqcos::impl::InputCacheBracket bracket(obj.impl(), 1, args);
        obj.set("Offset", 5);
    }
    EXPECT_EQ(obj.storedScalar("Offset"), 5.0);
    EXPECT_TRUE(host::warnings().recorded().empty());
}

TEST_F(SourceSetAuthorCall, WithoutFixedInputsTheGainIsTheCallsFirstInput) {
    Object obj(kNoInputs);
    obj.set("GainFromInput", logical(true).get());
    EXPECT_EQ(numInputs(obj), 1);
    EXPECT_EQ(step(obj, {5}), 5.0);
    EXPECT_EQ(script.gainInStep, 5.0);
    EXPECT_EQ(obj.storedScalar("Gain"), 2.0); // read from the call, not copied
    callObjectOnly(obj, "release");
}

TEST_F(SourceSetAuthorCall, WithoutFixedInputsTheSystemBlockCopiesTheCallsFirstInput) {
    Object obj(kNoInputs);
    obj.set("GainFromInput", logical(true).get());
    // Inside the System block the input is copied into the property before stepImpl runs, also
    // on the first step after a release (whose set-up does not count the inputs again).
    const soqcos::detail::SaveAndRestore block(obj.sysObj().inSystemBlock, std::uint8_t{1});
    for (const double gain : {6.0, 8.0}) {
        EXPECT_EQ(step(obj, {gain}), gain);
        EXPECT_EQ(obj.storedScalar("Gain"), gain);
        EXPECT_EQ(script.gainInStep, gain);
        EXPECT_EQ(step(obj, {gain + 1}), gain + 1);
        EXPECT_EQ(obj.storedScalar("Gain"), gain + 1);
        callObjectOnly(obj, "release");
    }
}

} // namespace
