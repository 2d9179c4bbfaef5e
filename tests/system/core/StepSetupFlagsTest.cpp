// What author code may do on the step road: inside the System block a public tunable property
// may not be written by stepImpl after the step's own set-up; the release before a new set-up
// and the set-up's input questions refuse a release of the object.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/HostFunctions.hpp>

#include "LoggedCallTest.hpp"
#include "MessageAssertions.hpp"

namespace step_test {
namespace {

class StepSetupFlags : public LoggedCallTest {};

bool writeGain = false;

// "Gain" as the object stores it.
double gainOf(const Object& obj) {
    const matrix::unique_array gain(
        obj.instance().getObjectInterface()->getPropertyArray("Gain", qcos::COSGetPublicClient()));
    return qxGetScalar(gain.get());
}

// The id of the error that release(obj) raises from inside an author method; "" when the
// release went through.
std::string releaseFromInside(Call& c) {
    qxArray* in[1] = {c.in(0)};
    try {
        host::callMethod("release", 0, nullptr, 1, in);
    } catch (const foundation::core::except::IMsgIDException& e) {
        return e.getMessageID().id();
    }
    return {};
}

TEST_F(StepSetupFlags, InTheBlockStepImplMayNotWriteATunableAfterTheStepsOwnSetup) {
    loggingClass("t.stepflags.Writer",
                 Method("stepImpl")
                     .in("obj")
                     .in("u")
                     .out("y")
                     .access(qcos::kAccessProtected)
                     .body([](Call& c) {
                         if (writeGain) {
                             const matrix::unique_array two(qxCreateDoubleScalar(2));
                             c.self()->setPropertyArray("Gain", two.get(), c.definitionContext());
                         }
                         c.setOut(0, qxDuplicateArray(c.in(1)));
                     }))
        .define();
    Object obj("t.stepflags.Writer");
    obj.sysObj().inSystemBlock = 1;
    Arrays a;
    writeGain = true;
    const resource_core::BaseMsgID afterSetup = raisedMessage([&] { obj.step({a.scalar(1)}); });
    EXPECT_EQ(afterSetup.id(), "QUARN:system:invalidTunableModAccess");
    EXPECT_EQ(afterSetup.arguments, (Args{str("Gain")}));
    EXPECT_TRUE(obj.sysObj().isLocked()) << "the set-up before it stands";
    EXPECT_EQ(gainOf(obj), 1.0);
    EXPECT_EQ(obj.sysObj().tunableWriteGuard, 0);

    // A step of the locked object that does not set it up leaves the writes open.
    EXPECT_EQ(obj.step({a.scalar(1)}), 1);
    EXPECT_EQ(gainOf(obj), 2.0);
    writeGain = false;
    obj.sysObj().inSystemBlock = 0;
}

TEST_F(StepSetupFlags, TheReleaseBeforeANewSetupRefusesAReleaseFromReleaseImpl) {
    static std::vector<std::string> refusals;
    static std::vector<int> implFlags;
    refusals.clear();
    implFlags.clear();
    ClassDef("t.stepflags.Resetup")
        .inherits("quarn.System")
        .method(loggedVar("setupImpl"))
        .method(
            Method("stepImpl").in("obj").varargin().access(qcos::kAccessProtected).body([](Call&) {
                callLog().push_back("stepImpl");
            }))
        .method(Method("releaseImpl").in("obj").access(qcos::kAccessProtected).body([](Call& c) {
            callLog().push_back("releaseImpl");
            implFlags.push_back(soqcos::getImplInstance(c.self())->getSysObj()->inImplCall);
            refusals.push_back(releaseFromInside(c));
        }))
        .define();
    Object obj("t.stepflags.Resetup");
    Arrays a;
    obj.step({a.scalar(1)}, 0);
    callLog().clear();
    // Another number of inputs: the object is released and set up again on this step.
    obj.step({a.scalar(1), a.scalar(2)}, 0);
    EXPECT_EQ(callLog(), (Log{"releaseImpl", "setupImpl", "stepImpl"}));
    EXPECT_EQ(implFlags, (std::vector<int>{1})) << "releaseImpl runs as an Impl method";
    EXPECT_EQ(refusals, (std::vector<std::string>{"QUARN:system:invalidCallToRelease"}));
    EXPECT_TRUE(obj.sysObj().isLocked());
    EXPECT_EQ(obj.sysObj().inImplCall, 0) << "the flag is back to its value before the step";
}

TEST_F(StepSetupFlags, TheInputSizeQuestionRefusesAReleaseFromInsideIt) {
    static std::vector<std::string> refusals;
    refusals.clear();
    loggingClass("t.stepflags.SizeQuestion")
        .method(Method("isInputSizeMutableImpl")
                    .in("obj")
                    .in("index")
                    .out("flag")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) {
                        refusals.push_back(releaseFromInside(c));
                        c.setOut(0, qxCreateLogicalScalar(true));
                    }))
        .define();
    for (const char* call : {"setup", "step"}) {
        SCOPED_TRACE(call);
        refusals.clear();
        Object obj("t.stepflags.SizeQuestion");
        Arrays a;
        for (qxArray* out : obj.call(call, 0, {a.scalar(1)})) {
            qxDestroyArray(out);
        }
        ASSERT_FALSE(refusals.empty());
        for (const std::string& id : refusals) {
            EXPECT_EQ(id, "QUARN:system:invalidCallToRelease");
        }
        EXPECT_TRUE(obj.sysObj().isLocked()) << "the set-up went on";
        EXPECT_EQ(obj.sysObj().inImplCall, 0);
        EXPECT_EQ(obj.sysObj().inQueryCall, 0);
    }
}

} // namespace
} // namespace step_test
