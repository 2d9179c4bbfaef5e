// Tests of the System object's run-time record: initial values, tunable bookkeeping, block flag.
#include <sysobj/SysObj.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <qx/qxArray.hpp>

#include "MessageAssertions.hpp"

namespace {

using sysobj::SysObj;

TEST(SysObj, StartsUnlockedWithCountsNotFixedAndEveryFlagClear) {
    SysObj s;
    EXPECT_EQ(SysObj::kNotFixed, static_cast<std::int32_t>(0x80000000u));
    EXPECT_EQ(s.numFixedInputs, SysObj::kNotFixed);
    EXPECT_EQ(s.numOutputs, SysObj::kNotFixed);
    EXPECT_EQ(s.numParamInputs, 0);
    EXPECT_EQ(s.setupStage, 0);
    EXPECT_EQ(s.propertySetOrigin, 0);
    EXPECT_FALSE(s.isLocked());
    EXPECT_FALSE(s.isCompiled());
    EXPECT_TRUE(s.isAuthoredSystemObject());
    EXPECT_FALSE(s.getStrictDefaultConstraints());
    EXPECT_FALSE(s.isTunablePropertyDataTypeMutable());
    EXPECT_FALSE(s.isDiscreteStateSpecificationMutable());
    EXPECT_FALSE(s.getForceRequireStateResetOnDimChange());
    EXPECT_LT(s.currentTime, 0.0) << "no time set yet";
    EXPECT_EQ(s.ticksUntilNextHit, 0u);
    EXPECT_TRUE(s.directFeedthrough.empty());
    EXPECT_TRUE(s.sampleTimeExclusions.empty());
    EXPECT_EQ(s.discreteStates().size(), 0u);
    EXPECT_EQ(s.continuousStates().size(), 0u);

    const std::uint8_t SysObj::*const flags[] = {
        &SysObj::inImplCall,          &SysObj::inQueryCall,        &SysObj::inPortCountCall,
        &SysObj::inSystemBlock,       &SysObj::blockCacheKeep,     &SysObj::tunableWriteGuard,
        &SysObj::tunableReadGuard,    &SysObj::internalUpdate,     &SysObj::stateWrite,
        &SysObj::restoringLockStatus, &SysObj::strictDefaults,     &SysObj::legacyLockMode,
        &SysObj::tunablesChanged,     &SysObj::inputSizeChanged,   &SysObj::inputSpecsPending,
        &SysObj::multirate,           &SysObj::maskFlag,           &SysObj::inputsAreVarargin,
        &SysObj::outputsAreVarargout, &SysObj::outputCheckMode,    &SysObj::inNondirectStep,
        &SysObj::runtimeGlobals,      &SysObj::emptyAllowedStatus, &SysObj::setupOrReleaseRunning,
    };
    for (std::size_t i = 0; i < sizeof flags / sizeof flags[0]; ++i) {
        EXPECT_EQ(s.*flags[i], 0) << "flag number " << i;
    }
}

TEST(SysObj, DestroysItsGeneratedCodeHandle) {
    const std::int64_t live = qxLiveArrayCount();
    {
        SysObj s;
        s.generatedCodeHandle = qxCreateDoubleScalar(1.0);
        EXPECT_TRUE(s.isCompiled());
    }
    EXPECT_EQ(qxLiveArrayCount(), live) << "the handle is owned by the SysObj";
}

TEST(SysObj, DiscreteStateNamesComeFromTheDiscreteManager) {
    SysObj s;
    s.discreteStates().setStateNames({"z1", "z2"});
    s.continuousStates().setStateNames({"x"});
    EXPECT_EQ(s.getDiscreteStateNames(), (std::vector<std::string>{"z1", "z2"}));
}

TEST(SysObj, MarkingOneTunableSetsSummaryFlagAndOnlyThatName) {
    SysObj s;
    s.setPublicTunableNames({"Gain", "Offset"});
    s.setTunableParamHasChanged("Gain");
    EXPECT_EQ(s.tunablesChanged, 1);
    EXPECT_TRUE(s.getTunableParamHasChanged("Gain"));
    EXPECT_FALSE(s.getTunableParamHasChanged("Offset"));

    s.setTunableParamHasChanged("Gain", false);
    EXPECT_FALSE(s.getTunableParamHasChanged("Gain"));
    EXPECT_EQ(s.tunablesChanged, 1) << "unmarking one name leaves the summary flag";
}

TEST(SysObj, ClearingTunableChangesClearsEveryName) {
    SysObj s;
    s.setPublicTunableNames({"Gain", "Offset"});
    s.setTunableParamHasChanged("Gain");
    s.setTunableParamHasChanged("Offset");
    s.setTunableParamsHaveChanged(false);
    EXPECT_EQ(s.tunablesChanged, 0);
    EXPECT_FALSE(s.getTunableParamHasChanged("Gain"));
    EXPECT_FALSE(s.getTunableParamHasChanged("Offset"));

    s.setTunableParamsHaveChanged(true);
    EXPECT_EQ(s.tunablesChanged, 1);
    EXPECT_FALSE(s.getTunableParamHasChanged("Gain")) << "the summary flag marks no name";
}

TEST(SysObj, UnknownTunableNameIsNeverReportedChanged) {
    SysObj s;
    s.setPublicTunableNames({"Gain"});
    s.setTunableParamHasChanged("Other");
    EXPECT_FALSE(s.getTunableParamHasChanged("Other"));
    EXPECT_EQ(s.tunablesChanged, 1);
}

TEST(SysObj, NewTunableNameListForgetsEarlierMarks) {
    SysObj s;
    s.setPublicTunableNames({"Gain"});
    s.setTunableParamHasChanged("Gain");
    s.setPublicTunableNames({"Gain", "Offset"});
    EXPECT_FALSE(s.getTunableParamHasChanged("Gain"));
    EXPECT_EQ(s.getPublicTunableNames(), (std::vector<std::string>{"Gain", "Offset"}));
}

TEST(SysObj, SystemBlockFlagFunctionsWorkThroughFunctionPointersAndAcceptNull) {
    bool (*isIn)(SysObj*) = &SysObj::isInQUARNSystemBlock;
    void (*setIn)(SysObj*, bool) = &SysObj::setIsInQUARNSystemBlock;
    SysObj s;
    EXPECT_FALSE(isIn(&s));
    setIn(&s, true);
    EXPECT_EQ(s.inSystemBlock, 1);
    EXPECT_TRUE(isIn(&s));
    setIn(&s, false);
    EXPECT_EQ(s.inSystemBlock, 0);

    EXPECT_FALSE(isIn(nullptr));
    setIn(nullptr, true); // ignored
}

// setup and step are refused while the object's own set-up or release runs; the error names the
// class, the method refused and what runs.
TEST(SysObj, SetupAndStepAreRefusedWhileASetupOrReleaseRuns) {
    using testing_support::str;
    using Args = std::vector<resource_core::MessageArgument>;
    struct Case {
        std::uint8_t running;
        const char* method;
        const char* named; // "" when nothing is refused
    };
    const Case cases[] = {
        {0, "step", ""},
        {SysObj::kSetupRunning, "step", "setup"},
        {SysObj::kSetupRunning, "setup", "setup"},
        {SysObj::kReleaseRunning, "step", "release"},
        {SysObj::kReleaseRunning, "setup", "release"},
        {SysObj::kInactivityQueryRunning, "step", "isInactiveProperty"},
        {SysObj::kInactivityQueryRunning, "reset", "isInactiveProperty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.named);
        SysObj s;
        s.setClassName("t.Nested");
        s.setupOrReleaseRunning = c.running;
        if (std::string(c.named).empty()) {
            EXPECT_NO_THROW(s.checkNoSetupOrReleaseRunning(c.method));
            continue;
        }
        try {
            s.checkNoSetupOrReleaseRunning(c.method);
            ADD_FAILURE() << "expected a refusal";
        } catch (const foundation::core::except::IMsgIDException& e) {
            const resource_core::BaseMsgID& msg = e.getMessageID();
            EXPECT_EQ(msg.id(), "quarnhost:sysobj:callDuringSetupOrRelease");
            EXPECT_EQ(msg.arguments, (Args{str("t.Nested"), str(c.method), str(c.named)}));
            EXPECT_EQ(e.getClassName(), "t.Nested");
        }
    }
}

// A body that reads more inputs than it was given is refused with the counts.
TEST(SysObj, TooFewInputsForABodyAreRefusedWithTheCounts) {
    using testing_support::num;
    using testing_support::str;
    using Args = std::vector<resource_core::MessageArgument>;
    EXPECT_NO_THROW(SysObj::checkEnoughInputs("t.C", "restoreLockStatus", 1, 1));
    EXPECT_NO_THROW(SysObj::checkEnoughInputs("t.C", "restoreLockStatus", 1, 3));
    try {
        SysObj::checkEnoughInputs("t.C", "restoreLockStatus", 1, 0);
        ADD_FAILURE() << "expected a refusal";
    } catch (const foundation::core::except::IMsgIDException& e) {
        const resource_core::BaseMsgID& msg = e.getMessageID();
        EXPECT_EQ(msg.id(), "quarnhost:sysobj:notEnoughInputs");
        EXPECT_EQ(msg.arguments, (Args{str("t.C"), str("restoreLockStatus"), num(1), num(0)}));
    }
}

} // namespace
