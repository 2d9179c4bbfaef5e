// Tests of the calls the life cycle refuses: setup and step of an object from inside its own
// set-up or release, the SystemInterface bodies called on an object that has no System object
// data, the forwarding of an override to a method that is not there, and a restoreLockStatus
// body called without its flag.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <soqcos/StepCall.hpp>

#include "LoggedCallTest.hpp"
#include "MessageAssertions.hpp"
#include "core/OverrideMI.hpp"

namespace step_test {
namespace {

constexpr const char* kRefused = "quarnhost:sysobj:callDuringSetupOrRelease";

// ---- setup and step inside the object's own set-up or release ----

// Where the nested call is made: the author method, and how the outer call reaches it.
struct NestedCase {
    const char* label;
    const char* method;  // the author method that makes the nested call
    const char* nested;  // "setup" or "step"
    bool outerIsRelease; // false: the first step of the object
    const char* running; // what the refusal names as running
};

const NestedCase kNestedCases[] = {
    {"StepInValidatePropertiesImpl", "validatePropertiesImpl", "step", false, "setup"},
    {"SetupInValidatePropertiesImpl", "validatePropertiesImpl", "setup", false, "setup"},
    {"StepInValidateInputsImpl", "validateInputsImpl", "step", false, "setup"},
    {"StepInSetupImpl", "setupImpl", "step", false, "setup"},
    {"SetupInSetupImpl", "setupImpl", "setup", false, "setup"},
    {"StepInResetImpl", "resetImpl", "step", false, "setup"},
    {"StepInMutabilityQueryOfFirstStep", "isInputSizeMutableImpl", "step", false, "setup"},
    {"StepInReleaseImpl", "releaseImpl", "step", true, "release"},
    {"SetupInReleaseImpl", "releaseImpl", "setup", true, "release"},
};

class NestedLifeCycleCalls : public ::testing::TestWithParam<NestedCase> {
protected:
    void SetUp() override { callLog().clear(); }
};

TEST_P(NestedLifeCycleCalls, AreRefusedAndTheObjectIsSetUpOnceOrLeftReleased) {
    const NestedCase& param = GetParam();
    static std::string armed;
    static std::string nested;
    armed = param.method;
    nested = param.nested;
    // An author method that logs its name and, when it is the armed one, calls `nested` of its
    // own object once (with one input).
    const auto author = [](const std::string& name, bool query, bool varargin) {
        Method m(name);
        m.in("obj").access(qcos::kAccessProtected);
        if (query) {
            m.in("index").out("flag");
        } else if (varargin) {
            m.varargin();
        }
        m.body([name, query](Call& c) {
            callLog().push_back(name);
            if (query) {
                c.setOut(0, qxCreateLogicalScalar(true));
            }
            if (name == armed) {
                armed.clear(); // one nested call only
                qxArray* u = qxCreateDoubleScalar(1);
                qxArray* in[2] = {c.in(0), u};
                qxArray* out[1] = {nullptr};
                try {
                    host::callMethod(nested.c_str(), 0, out, 2, in);
                } catch (...) {
                    qxDestroyArray(u);
                    qxDestroyArray(out[0]);
                    throw;
                }
                qxDestroyArray(u);
                qxDestroyArray(out[0]);
            }
        });
        return m;
    };
    const std::string className = std::string("t.lifecycle.Nested") + param.label;
    ClassDef(className)
        .inherits("quarn.System")
        .method(author("validatePropertiesImpl", false, false))
        .method(author("validateInputsImpl", false, true))
        .method(author("setupImpl", false, true))
        .method(author("resetImpl", false, false))
        .method(author("releaseImpl", false, false))
        .method(author("isInputSizeMutableImpl", true, false))
        .method(copyingStep())
        .define();
    Object obj(className.c_str());
    Arrays a;
    if (param.outerIsRelease) {
        const std::string keep = armed;
        armed.clear();
        obj.step({a.scalar(1)});
        ASSERT_TRUE(obj.sysObj().isLocked());
        armed = keep;
    }
    callLog().clear();
    qxArray* u = a.scalar(1);
    const std::int64_t live = qxLiveArrayCount();
    const FlagSnapshot before(obj.sysObj());
    const resource_core::BaseMsgID msg = raisedMessage([&] {
        if (param.outerIsRelease) {
            obj.call("release", 0);
        } else {
            obj.step({u});
        }
    });
    EXPECT_EQ(msg.id(), kRefused);
    EXPECT_EQ(msg.arguments, (Args{str(className), str(param.nested), str(param.running)}));
    EXPECT_EQ(qxLiveArrayCount(), live);
    EXPECT_TRUE(FlagSnapshot(obj.sysObj()) == before);
    EXPECT_EQ(obj.sysObj().setupOrReleaseRunning, 0);
    const auto count = [](const std::string& name) {
        int n = 0;
        for (const std::string& entry : callLog()) {
            n += entry == name ? 1 : 0;
        }
        return n;
    };
    EXPECT_LE(count("setupImpl"), 1) << "no second set-up inside the first";
    EXPECT_LE(count("resetImpl"), 1);
    if (param.outerIsRelease) {
        EXPECT_FALSE(obj.sysObj().isLocked()) << "the release leaves the object released";
    } else if (std::string(param.method) != "resetImpl") {
        EXPECT_FALSE(obj.sysObj().isLocked()) << "a failed set-up leaves the object unlocked";
    }

    // The refusal ends with the call: the object is set up again by its next step.
    callLog().clear();
    EXPECT_EQ(obj.step({a.scalar(1)}), 1);
    EXPECT_TRUE(obj.sysObj().isLocked());
    EXPECT_EQ(count("stepImpl"), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, NestedLifeCycleCalls, ::testing::ValuesIn(kNestedCases),
                         [](const ::testing::TestParamInfo<NestedCase>& info) {
                             return std::string(info.param.label);
                         });

// ---- bodies called on an object that has no System object data ----

const qcos::COSMethodInfo* systemInterfaceMethod(const char* name) {
    qcos::COSClass* cls = qcos::COSClass::getClassInterface("quarn.system.SystemInterface");
    return cls != nullptr ? qcos::cosiToMethod(cls->findMethodMember(name)) : nullptr;
}

TEST(ObjectWithoutSystemData, IsAnInternalErrorInEveryBuild) {
    ClassDef("t.lifecycle.PlainHandle").define();
    const matrix::unique_array plain(host::construct("t.lifecycle.PlainHandle"));
    ASSERT_NE(plain, nullptr);
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    const qcos::COSValue in[2] = {qcos::COSValue(plain.get()), qcos::COSValue(u.get())};
    for (const char* name : {"setup", "step", "isLocked", "reset", "release", "delete"}) {
        SCOPED_TRACE(name);
        const qcos::COSMethodInfo* method = systemInterfaceMethod(name);
        ASSERT_NE(method, nullptr);
        qcos::COSValue out[1];
        int nOut = 0;
        EXPECT_THROW(method->invoke(qcos::COSGetPublicClient(), nOut, out, 2, in),
                     foundation::core::except::InternalError);
        EXPECT_TRUE(out[0].isNull());
    }
    qcos::COSValue out[1];
    int nOut = 1;
    EXPECT_THROW(soqcos::callStepImpl(nOut, out, 2, in), foundation::core::except::InternalError);
    EXPECT_THROW(soqcos::callStepImpl(nOut, out, 0, in), foundation::core::except::InternalError);
}

TEST(ForwardedOverride, ToAMethodThatIsNotThereFailsInsteadOfSucceeding) {
    loggingClass("t.lifecycle.ForwardTarget").define();
    Object obj("t.lifecycle.ForwardTarget");
    const soqcos::OverrideMI forward("noSuchLifeCycleMethod", nullptr);
    const qcos::COSValue in[1] = {qcos::COSValue(obj.array())};
    qcos::COSValue out[1];
    int nOut = 0;
    EXPECT_THROW(forward.invoke(qcos::COSGetPublicClient(), nOut, out, 1, in),
                 foundation::core::except::InternalError);
    EXPECT_TRUE(out[0].isNull());
}

// ---- restoreLockStatus without its flag ----

TEST(RestoreLockStatusBody, CalledWithoutTheFlagIsRefusedBeforeAnythingChanges) {
    loggingClass("t.lifecycle.RestoreLock").define();
    Object obj("t.lifecycle.RestoreLock");
    obj.sysObj().restoringLockStatus = 1;
    obj.sysObj().internalUpdate = 1;
    const qcos::COSMethodInfo* restore = systemInterfaceMethod("restoreLockStatus");
    ASSERT_NE(restore, nullptr);
    const qcos::COSValue in[1] = {qcos::COSValue(obj.array())};
    qcos::COSValue out[1];
    int nOut = 0;
    const resource_core::BaseMsgID msg =
        raisedMessage([&] { restore->invoke(qcos::COSGetPublicClient(), nOut, out, 1, in); });
    EXPECT_EQ(msg.id(), "quarnhost:sysobj:notEnoughInputs");
    EXPECT_EQ(msg.arguments,
              (Args{str("t.lifecycle.RestoreLock"), str("restoreLockStatus"), num(1), num(0)}));
    EXPECT_EQ(obj.sysObj().restoringLockStatus, 1);
    EXPECT_EQ(obj.sysObj().internalUpdate, 1);
    EXPECT_FALSE(obj.sysObj().isLocked());
    obj.sysObj().restoringLockStatus = 0;
    obj.sysObj().internalUpdate = 0;
}

} // namespace
} // namespace step_test
