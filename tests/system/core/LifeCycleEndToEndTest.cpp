// A System object used from end to end as its user uses it: property sets between steps, refused
// changes, release and a new set-up, and errors raised from inside author methods.
#include <gtest/gtest.h>

#include <qcos/COSClass.hpp>

#include "MessageAssertions.hpp"
#include "StepTestSupport.hpp"

namespace {

using host::authoring::Call;
using host::authoring::Method;
using host::authoring::Prop;
using step_test::callLog;
using testing_support::raisedID;
using testing_support::raisedMessage;
using testing_support::str;

using Log = std::vector<std::string>;

// No definition context is passed, so this is a set from outside the class, as a user makes it.
void setProperty(const step_test::Object& o, const char* name, qxArray* value) {
    omGetArrayElement(o.array(), 0)->setPropertyArray(name, value);
}

// The array that getPropertyArray returns belongs to the caller, and unique_array destroys it once
// the scalar is read.
double propertyValue(const step_test::Object& o, const char* name) {
    matrix::unique_array v(omGetArrayElement(o.array(), 0)->getPropertyArray(name));
    return qxGetScalar(v.get());
}

class LifeCycleEndToEnd : public ::testing::Test {
protected:
    // Only Window is added here, with default 3. The Gain that the tests set on this class comes
    // from loggingClass.
    static void SetUpTestSuite() {
        step_test::loggingClass("t.e2e.Plain")
            .property(Prop("Window").defaultValue(qxCreateDoubleScalar(3)).attr("Nontunable"))
            .define();
    }
    // The log is shared by all tests of the program that use it, so each test has to start from an
    // empty one.
    void SetUp() override { callLog().clear(); }
    step_test::Arrays arrays;
};

TEST_F(LifeCycleEndToEnd, TunableSetBetweenStepsIsProcessedOnceBeforeTheNextStep) {
    step_test::Object o("t.e2e.Plain");
    o.step({arrays.scalar(1)});
    // The first step logs the whole set-up. Clearing it leaves just what the property change adds
    // to the second step.
    callLog().clear();
    setProperty(o, "Gain", arrays.scalar(5));
    o.step({arrays.scalar(1)});
    EXPECT_EQ(callLog(), (Log{"validatePropertiesImpl", "processTunedPropertiesImpl", "stepImpl"}));
    callLog().clear();
    // With no new set in between, the third step logs only stepImpl, so the pending change must
    // have been cleared by the step before.
    o.step({arrays.scalar(1)});
    EXPECT_EQ(callLog(), (Log{"stepImpl"})) << "processed once only";
}

TEST_F(LifeCycleEndToEnd, NontunableChangeIsRefusedWhileLockedAndAllowedAfterRelease) {
    step_test::Object o("t.e2e.Plain");
    o.step({arrays.scalar(1)});
    // The first step locked the object, so the set raises an error. Window still reads 3
    // afterwards, not the refused 4.
    auto msg = raisedMessage([&] { setProperty(o, "Window", arrays.scalar(4)); });
    EXPECT_EQ(msg.id(), "quarnhost:sysobj:nontunablePropertyLocked");
    EXPECT_EQ(propertyValue(o, "Window"), 3.0) << "the value is kept";

    callLog().clear();
    o.call("release", 0);
    EXPECT_EQ(callLog(), (Log{"releaseImpl"}));
    EXPECT_FALSE(o.sysObj().isLocked());
    setProperty(o, "Window", arrays.scalar(4));
    EXPECT_EQ(propertyValue(o, "Window"), 4.0);

    callLog().clear();
    // Release puts the object back to its state before the first step, so validation, set-up and
    // reset run again ahead of stepImpl, and the lock returns.
    o.step({arrays.scalar(1)});
    EXPECT_EQ(callLog(), (Log{"validatePropertiesImpl", "validateInputsImpl", "setupImpl",
                              "resetImpl", "stepImpl"}))
        << "the next step sets up and resets again";
    EXPECT_TRUE(o.sysObj().isLocked());
}

TEST_F(LifeCycleEndToEnd, ResetAndIsLockedLockedAndUnlocked) {
    step_test::Object o("t.e2e.Plain");
    auto isLocked = [&] {
        std::vector<qxArray*> out = o.call("isLocked", 1);
        // The output array is owned by the caller and is destroyed when the lambda returns.
        matrix::unique_array flag(out[0]);
        return qxGetScalar(flag.get()) != 0.0;
    };
    EXPECT_FALSE(isLocked());
    // The object has not been set up yet, so there is no state to reset and the call returns
    // without an error.
    o.call("reset", 0);
    EXPECT_EQ(callLog(), Log{}) << "reset of an unlocked object runs no resetImpl";
    o.step({arrays.scalar(1)});
    EXPECT_TRUE(isLocked());
    callLog().clear();
    o.call("reset", 0);
    EXPECT_EQ(callLog(), (Log{"resetImpl"}));
    EXPECT_TRUE(isLocked()) << "reset keeps the object locked";
}

TEST_F(LifeCycleEndToEnd, ReleaseFromInsideStepImplIsRefusedAndTheObjectStaysUsable) {
    step_test::loggingClass("t.e2e.ReleasesInStep", Method("stepImpl")
                                                        .in("obj")
                                                        .in("u")
                                                        .out("y")
                                                        .access(qcos::kAccessProtected)
                                                        .body([](Call& c) {
                                                            qxArray* in[1] = {c.in(0)};
                                                            qxArray* out[1] = {nullptr};
                                                            // The error raised by this call leaves the body, so
                                                            // the output below is never set and the step fails
                                                            // with the ID of the refused release.
                                                            host::callMethod("release", 0, out, 1,
                                                                             in);
                                                            c.setOut(0, qxDuplicateArray(c.in(1)));
                                                        }))
        .define();
    step_test::Object o("t.e2e.ReleasesInStep");
    // The snapshot is taken before the step so that the comparison at the end shows that the flags
    // raised around stepImpl were lowered again on the error path.
    const step_test::FlagSnapshot before(o.sysObj());
    EXPECT_EQ(raisedID([&] { o.step({arrays.scalar(1)}); }), "QUARN:system:invalidCallToRelease");
    EXPECT_TRUE(o.sysObj().isLocked()) << "set up before stepImpl ran";
    EXPECT_EQ(step_test::FlagSnapshot(o.sysObj()), before);
}

TEST_F(LifeCycleEndToEnd, PropertySetInsideValidatePropertiesIsRefused) {
    step_test::ClassDef("t.e2e.SetsInValidate")
        .inherits("quarn.System")
        .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(1)))
        .method(step_test::logged("validatePropertiesImpl",
                                  [](Call& c) {
                                      matrix::unique_array two(qxCreateDoubleScalar(2));
                                      // The set uses the definition context of the class itself,
                                      // so it is refused for being made inside
                                      // validatePropertiesImpl, not for lack of access.
                                      c.self()->setPropertyArray("Gain", two.get(),
                                                                 c.definitionContext());
                                  }))
        .method(step_test::copyingStep())
        .define();
    step_test::Object o("t.e2e.SetsInValidate");
    const step_test::FlagSnapshot before(o.sysObj());
    EXPECT_EQ(raisedID([&] { o.step({arrays.scalar(1)}); }), "QUARN:system:invalidSetConstMethod");
    // Validation runs ahead of set-up, so this failure leaves the object unlocked, unlike an error
    // in stepImpl. Gain keeps its default of 1.
    EXPECT_FALSE(o.sysObj().isLocked());
    EXPECT_EQ(propertyValue(o, "Gain"), 1.0);
    EXPECT_EQ(step_test::FlagSnapshot(o.sysObj()), before);
}

} // namespace
