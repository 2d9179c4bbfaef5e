// Tests of setup called directly: what it records, the warning on a locked object, and the
// counts and flags it leaves.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Warnings.hpp>

#include "MessageAssertions.hpp"
#include "StepTestSupport.hpp"

namespace step_test {
namespace {

using testing_support::str;
using Log = std::vector<std::string>;

// Each test defines a logging class, constructs one object of it and calls setup by name, then
// compares the shared call log, the host's recorded warnings and the fields of the object's SysObj
// with what is expected. The log and the warning list outlive a single test, so both are emptied
// before each one. A refused call is caught with raisedMessage, so that the test can go on to look
// at the state the object was left in.
class SetupSequence : public ::testing::Test {
protected:
    void SetUp() override {
        callLog().clear();
        host::warnings().clear();
    }
};

TEST_F(SetupSequence, SetupLocksWithoutResetAndRecordsTheInputs) {
    loggingClass("t.setupsequence.Setup").define();
    Object obj("t.setupsequence.Setup");
    Arrays a;
    obj.call("setup", 0, {a.matrix(2, 3)});
    // The whole log is compared, so an extra logged call fails the test just as a missing one or a
    // changed order does.
    EXPECT_EQ(callLog(), (Log{"validatePropertiesImpl", "validateInputsImpl", "setupImpl"}));
    const sysobj::SysObj& s = obj.sysObj();
    EXPECT_TRUE(s.isLocked());
    EXPECT_EQ(s.numFixedInputs, 1);
    EXPECT_EQ(s.numOutputs, 1);
    EXPECT_EQ(s.setupStage, 8);
    ASSERT_EQ(s.getNumCachedInputSpecs(), 1);
    EXPECT_EQ(s.getCachedInputSpec(0)->className, "double");
    EXPECT_EQ(s.getCachedInputSpec(0)->dims, (std::vector<std::size_t>{2, 3}));
    EXPECT_TRUE(std::isinf(s.impulseResponseLength)) << "the default answer";
    EXPECT_EQ(s.inImplCall, 0);
    EXPECT_EQ(s.internalUpdate, 0);
    EXPECT_EQ(s.inQueryCall, 0);
}

TEST_F(SetupSequence, SetupOnALockedObjectWarnsReleasesAndSetsUpAgain) {
    loggingClass("t.setupsequence.Again").define();
    Object obj("t.setupsequence.Again");
    Arrays a;
    obj.step({a.scalar(1)});
    // The step has locked the object and logged its own calls; dropping them leaves only what the
    // second setup does.
    callLog().clear();
    obj.call("setup", 0, {a.scalar(1)});
    // Has to stop the test on a wrong count, because the next line takes element 0.
    ASSERT_EQ(host::warnings().recorded().size(), 1u);
    const resource_core::BaseMsgID& warning = host::warnings().recorded()[0];
    EXPECT_EQ(warning.id(), "QUARN:system:setupCalledWhenLocked");
    EXPECT_EQ(warning.arguments,
              (std::vector<resource_core::MessageArgument>{str("t.setupsequence.Again")}));
    EXPECT_EQ(callLog(),
              (Log{"releaseImpl", "validatePropertiesImpl", "validateInputsImpl", "setupImpl"}));
    EXPECT_TRUE(obj.sysObj().isLocked());
}

TEST_F(SetupSequence, ImpulseResponseLengthIsCheckedAndKept) {
    struct Case {
        const char* name;
        double value;
        bool valid;
    };
    // 0 and 12 are whole and not negative, so they pass; 1.5 is refused for its fraction and -1
    // for its sign. Each row names its own class because the answer is built into the class.
    const Case cases[] = {
        {"t.setupsequence.Irl0", 0, true},
        {"t.setupsequence.Irl12", 12, true},
        {"t.setupsequence.IrlHalf", 1.5, false},
        {"t.setupsequence.IrlNeg", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied into a local that the lambda captures by value, since the body belongs to the
        // class definition and is run later by setup.
        const double value = c.value;
        loggingClass(c.name)
            .method(Method("getImpulseResponseLengthImpl")
                        .in("obj")
                        .out("n")
                        .access(qcos::kAccessProtected)
                        .body([value](Call& call) { call.setOut(0, qxCreateDoubleScalar(value)); }))
            .define();
        Object obj(c.name);
        Arrays a;
        if (c.valid) {
            obj.call("setup", 0, {a.scalar(1)});
            EXPECT_EQ(obj.sysObj().impulseResponseLength, c.value);
            EXPECT_TRUE(obj.sysObj().isLocked());
        } else {
            const resource_core::BaseMsgID msg =
                testing_support::raisedMessage([&] { obj.call("setup", 0, {a.scalar(1)}); });
            EXPECT_EQ(msg.id(), "QUARN:system:invalidImpulseResponseLength");
            EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{
                                         str("getImpulseResponseLengthImpl"), str("2^31")}));
            // The refused answer must not leave the object half set up: it stays unlocked and the
            // flags raised around the author's call are down again.
            EXPECT_FALSE(obj.sysObj().isLocked());
            EXPECT_EQ(obj.sysObj().inImplCall, 0);
            EXPECT_EQ(obj.sysObj().internalUpdate, 0);
        }
    }
}

TEST_F(SetupSequence, CellInputIsRefused) {
    loggingClass("t.setupsequence.Cell").define();
    Object obj("t.setupsequence.Cell");
    Arrays a;
    const resource_core::BaseMsgID msg = testing_support::raisedMessage(
        [&] { obj.call("setup", 0, {a.keep(qxCreateCellMatrix(1, 1))}); });
    EXPECT_EQ(msg.id(), "quarnhost:sysobj:invalidInputType");
    EXPECT_EQ(msg.arguments,
              (std::vector<resource_core::MessageArgument>{testing_support::num(1), str("cell")}));
    EXPECT_FALSE(obj.sysObj().isLocked());
}

} // namespace
} // namespace step_test
