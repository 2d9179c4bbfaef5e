// Tests of the SysObj records made at set-up: input mutability, empty inputs, direct
// feedthrough, multirate and dimension modes, states kept for restoring, propagation phase.
#include <sysobj/SysObj.hpp>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <qcos/COSValue.hpp>
#include <qx/qxArray.hpp>

#include "MessageAssertions.hpp"

namespace {

using sysobj::SysObj;
using testing_support::num;
using testing_support::raisedMessage;

// The three per-input records, reached the same way.
struct SpecRecord {
    const char* name;
    void (SysObj::*set)(int, bool);
    bool (SysObj::*get)(int) const;
};

const SpecRecord kSpecRecords[] = {
    {"size", &SysObj::setInputSizeMutable, &SysObj::isInputSizeMutable},
    {"complexity", &SysObj::setInputComplexityMutable, &SysObj::isInputComplexityMutable},
    {"data type", &SysObj::setInputDataTypeMutable, &SysObj::isInputDataTypeMutable},
};

TEST(SysObjSpecLocking, InitialValueFollowsStrictAndIsTheDefaultOutsideTheRecords) {
    for (const SpecRecord& r : kSpecRecords) {
        SysObj s;
        EXPECT_TRUE((s.*r.get)(0)) << r.name << ": mutable before any initialisation";

        s.initSpecLockingFlags(2, 3, false);
        EXPECT_EQ(s.getNumSpecLockingInputs(), 2) << r.name;
        EXPECT_EQ(s.getNumSpecLockingOutputs(), 3) << r.name;
        EXPECT_TRUE((s.*r.get)(1)) << r.name;
        EXPECT_TRUE((s.*r.get)(7)) << r.name << ": outside the records";

        s.initSpecLockingFlags(2, 0, true);
        EXPECT_FALSE((s.*r.get)(0)) << r.name << ": strict inputs start fixed";
        EXPECT_FALSE((s.*r.get)(7)) << r.name;
        EXPECT_FALSE((s.*r.get)(-1)) << r.name;
    }
}

TEST(SysObjSpecLocking, SettersWriteOneInputAndExtendWithTheDefault) {
    for (const SpecRecord& r : kSpecRecords) {
        SysObj s;
        s.initSpecLockingFlags(1, 1, false);
        (s.*r.set)(0, false);
        (s.*r.set)(3, false);
        EXPECT_FALSE((s.*r.get)(0)) << r.name;
        EXPECT_TRUE((s.*r.get)(1)) << r.name << ": filled with the default";
        EXPECT_TRUE((s.*r.get)(2)) << r.name;
        EXPECT_FALSE((s.*r.get)(3)) << r.name;
        EXPECT_EQ(s.getNumSpecLockingInputs(), 4) << r.name;
        (s.*r.set)(-1, false);
        EXPECT_EQ(s.getNumSpecLockingInputs(), 4) << r.name << ": a negative index is ignored";
    }
}

TEST(SysObjSpecLocking, TheThreeRecordsAreIndependent) {
    SysObj s;
    s.initSpecLockingFlags(1, 0, false);
    s.setInputSizeMutable(0, false);
    EXPECT_FALSE(s.isInputSizeMutable(0));
    EXPECT_TRUE(s.isInputComplexityMutable(0));
    EXPECT_TRUE(s.isInputDataTypeMutable(0));
}

TEST(SysObjSpecLocking, NegativeCountsGiveEmptyRecords) {
    SysObj s;
    s.initSpecLockingFlags(-4, -1, false);
    EXPECT_EQ(s.getNumSpecLockingInputs(), 0);
    EXPECT_EQ(s.getNumSpecLockingOutputs(), 0);
    s.initFeedthroughFlags(SysObj::kNotFixed, true);
    EXPECT_TRUE(s.directFeedthrough.empty());
}

TEST(SysObjSpecLocking, EmptyInputIsRefusedUnlessEmptyInputsAreAllowed) {
    const matrix::unique_array object(qxCreateDoubleScalar(0));
    const matrix::unique_array full(qxCreateDoubleScalar(1));
    const matrix::unique_array empty(qxCreateDoubleMatrix(0, 0, qxREAL));
    const qcos::COSValue args[] = {object.get(), full.get(), empty.get()};

    SysObj s;
    s.setClassName("t.speclocking.Owner");
    EXPECT_NO_THROW(s.validateEmptyInputs(args, 1)) << "only the first input is checked";
    try {
        s.validateEmptyInputs(args, 2);
        ADD_FAILURE() << "an empty input must be refused";
    } catch (const foundation::core::except::IMsgIDException& e) {
        EXPECT_EQ(e.getMessageID().id(), "quarnhost:sysobj:emptyInputNotAllowed");
        EXPECT_EQ(e.getMessageID().arguments,
                  (std::vector<resource_core::MessageArgument>{num(2)}));
        EXPECT_EQ(e.getClassName(), "t.speclocking.Owner");
    }

    s.emptyAllowedStatus = 1;
    EXPECT_NO_THROW(s.validateEmptyInputs(args, 2));
}

TEST(SysObjSpecLocking, RawScalarInputsAreNotEmpty) {
    const qcos::COSValue args[] = {qcos::COSValue(), qcos::COSValue::fromDouble(0.0),
                                   qcos::COSValue::fromBool(false)};
    SysObj s;
    EXPECT_NO_THROW(s.validateEmptyInputs(args, 2));
}

TEST(SysObjSpecLocking, FeedthroughFlagsAreInitialisedAndWrittenPerInput) {
    SysObj s;
    s.initFeedthroughFlags(2, true);
    EXPECT_EQ(s.directFeedthrough, (std::vector<std::uint8_t>{1, 1}));
    s.setInputDirectFeedthrough(0, false);
    s.setInputDirectFeedthrough(3, true);
    EXPECT_EQ(s.directFeedthrough, (std::vector<std::uint8_t>{0, 1, 0, 1}));
    EXPECT_FALSE(s.isInputDirectFeedthrough(0));
    EXPECT_TRUE(s.isInputDirectFeedthrough(3));
    EXPECT_FALSE(s.isInputDirectFeedthrough(9));
    s.initFeedthroughFlags(1, false);
    EXPECT_EQ(s.directFeedthrough, (std::vector<std::uint8_t>{0}));
}

TEST(SysObjSpecLocking, MultirateInitialisationMakesTheObjectSingleRate) {
    SysObj s;
    s.multirate = 1;
    s.initMultirateFlags(2, 1);
    EXPECT_EQ(s.multirate, 0);
    EXPECT_FALSE(s.isInputMultirate(0));
    EXPECT_FALSE(s.isInputMultirate(1));
    EXPECT_FALSE(s.isOutputMultirate(0));
    EXPECT_FALSE(s.isOutputMultirate(5));
}

TEST(SysObjSpecLocking, DimsModesFollowTheSizeMutability) {
    SysObj s;
    s.initSpecLockingFlags(3, 2, false);
    s.setInputSizeMutable(0, false);
    s.setInputSizeMutable(2, false);
    s.initDimsModeFlags(3, 2);
    EXPECT_EQ(s.getInputDimsMode(1), 0) << "fixed after initialisation";
    s.setDimsModeFlags(3, 2);
    EXPECT_EQ(s.getInputDimsMode(0), 0);
    EXPECT_EQ(s.getInputDimsMode(1), 1);
    EXPECT_EQ(s.getInputDimsMode(2), 0);
    EXPECT_EQ(s.getOutputDimsMode(0), 1) << "an input of variable size makes outputs variable";
    EXPECT_EQ(s.getOutputDimsMode(1), 1);

    s.setInputSizeMutable(1, false);
    s.initDimsModeFlags(3, 2);
    s.setDimsModeFlags(3, 2);
    EXPECT_EQ(s.getInputDimsMode(1), 0);
    EXPECT_EQ(s.getOutputDimsMode(0), 0) << "no variable input, no variable output";
    EXPECT_EQ(s.getOutputDimsMode(4), -1) << "not yet known outside the records";
}

TEST(SysObjSpecLocking, KeptStatesAreWrittenBackOnceAndThenForgotten) {
    SysObj s;
    s.discreteStates().setStateNames({"a", "b"});
    EXPECT_FALSE(s.hasStatesToRestore());
    s.restoreStates(); // nothing kept: nothing happens

    matrix::unique_array value(qxCreateDoubleScalar(4));
    s.keepStateForRestore(1, value.get());
    s.keepStateForRestore(0, value.get());
    qxGetPr(value.get())[0] = 9; // a copy was kept
    s.keepStateForRestore(0, nullptr);
    EXPECT_TRUE(s.hasStatesToRestore());

    s.restoreStates();
    EXPECT_FALSE(s.hasStatesToRestore());
    const matrix::unique_array a(s.discreteStates().getState(0));
    const matrix::unique_array b(s.discreteStates().getState(1));
    EXPECT_EQ(a, nullptr) << "the value kept for state 0 was dropped";
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(qxGetScalar(b.get()), 4.0);
}

TEST(SysObjSpecLocking, RestoreOfAnInvalidStateRaisesOnceAndForgetsTheRest) {
    SysObj s;
    s.discreteStates().setStateNames({"a"});
    const matrix::unique_array value(qxCreateDoubleScalar(1));
    s.keepStateForRestore(5, value.get());
    const resource_core::BaseMsgID msg = raisedMessage([&] { s.restoreStates(); });
    EXPECT_EQ(msg.id(), "quarnhost:sysobj:invalidStateIndex");
    EXPECT_FALSE(s.hasStatesToRestore());
    EXPECT_NO_THROW(s.restoreStates());
}

TEST(SysObjSpecLocking, PropagationPhaseStartsAtZero) {
    SysObj s;
    EXPECT_EQ(s.getPropagationPhase(), 0);
    s.setPropagationPhase(2);
    EXPECT_EQ(s.getPropagationPhase(), 2);
}

} // namespace
