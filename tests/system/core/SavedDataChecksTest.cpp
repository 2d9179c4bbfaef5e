// Saved system data that do not fit the object's class change nothing: a discrete state that
// its property refuses leaves every state as it was, and port counts that contradict the
// class's own are refused. Counts that a load brings serve the restored set-up only: release
// and the next set-up ask the class again.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>

#include "AuthoringTestNames.hpp"
#include "MessageAssertions.hpp"
#include "SystemInterfaceTestSupport.hpp"

namespace {

using namespace testing_support::authoring_names;
using systeminterface_test::call;

constexpr const char* kTyped = "t.saveddata.TypedStates";
constexpr const char* kFixed = "t.saveddata.FixedPorts";
constexpr const char* kCountsOutputs = "t.saveddata.CountsOutputs";
constexpr const char* kVarargin = "t.saveddata.Varargin";
constexpr const char* kStrictOutputs = "t.saveddata.StrictOutputs";
constexpr std::int32_t kNotFixed = sysobj::SysObj::kNotFixed;
constexpr double kLargest = std::numeric_limits<std::int32_t>::max();

int outputQuestions = 0;

Method protectedMethod(const char* name) {
    return Method(name).in("obj").access(qcos::kAccessProtected);
}

// getNumInputsImpl or getNumOutputsImpl answering `n`.
Method countAnswer(const char* name, double n) {
    return protectedMethod(name).out("n").body(
        [n](Call& c) { c.setOut(0, qxCreateDoubleScalar(n)); });
}

class SavedDataChecks : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ClassDef typed(kTyped);
        typed.inherits("quarn.System");
        for (const char* name : {"S1", "S2", "S3"}) {
            typed.property(Prop(name)
                               .type("double scalar")
                               .defaultValue(qxCreateDoubleScalar(0))
                               .attr("DiscreteState"));
        }
        typed.property(Prop("Held").setAccess(qcos::kAccessProtected).attr("DiscreteState"))
            .define();
        // stepImpl(obj, u) -> y: one input and one output, fixed by the class.
        ClassDef(kFixed).inherits("quarn.System").method(systeminterface_test::gainStep()).define();
        ClassDef(kCountsOutputs)
            .inherits("quarn.System")
            .method(protectedMethod("stepImpl").in("u").out("a").out("b").body([](Call& c) {
                c.setOut(0, qxCreateDoubleScalar(1));
                c.setOut(1, qxCreateDoubleScalar(2));
            }))
            .method(countAnswer("getNumOutputsImpl", 1))
            .define();
        ClassDef(kVarargin)
            .inherits("quarn.System")
            .method(protectedMethod("stepImpl").varargin().body([](Call&) {}))
            .method(countAnswer("getNumInputsImpl", 1))
            .define();
        ClassDef(kStrictOutputs)
            .inherits("quarn.System")
            .attr("StrictDefaults")
            .method(protectedMethod("stepImpl").in("u").varargout().body([](Call& c) {
                c.setOut(0, qxCreateDoubleScalar(1));
            }))
            .method(countAnswer("getNumOutputsImpl", 1))
            .method(protectedMethod("isOutputComplexityLockedImpl")
                        .in("index")
                        .out("flag")
                        .body([](Call& c) {
                            ++outputQuestions;
                            c.setOut(0, qxCreateLogicalScalar(false));
                        }))
            .define();
    }

    // A protected method of the object called from inside the class `className`.
    static matrix::unique_array callInside(const char* className, const char* name,
                                           const qxArray* object, int nOut,
                                           const std::vector<const qxArray*>& more = {}) {
        std::vector<const qxArray*> args{object};
        args.insert(args.end(), more.begin(), more.end());
        return call(name, args, systeminterface_test::ownClient(className), nOut);
    }

    // The system data a fresh object of the class saves: the state library's fields only.
    static matrix::unique_array freshSystemData(const char* className) {
        const matrix::unique_array object = systeminterface_test::construct(className);
        return callInside(className, "saveSystemObjectData", object.get(), 1);
    }

    static void setNumber(qxArray* s, const char* field, double v) {
        qxSetField(s, 0, field, qxCreateDoubleScalar(v));
    }

    static void load(const char* className, const qxArray* object, const qxArray* data) {
        callInside(className, "loadSystemObjectData", object, 0, {data});
    }

    // The run state that a refused load must leave as it was.
    struct RunState {
        bool locked;
        std::int32_t stage;
        std::int32_t fixedInputs;
        std::int32_t outputs;
        std::int32_t paramInputs;
        bool operator==(const RunState& o) const {
            return locked == o.locked && stage == o.stage && fixedInputs == o.fixedInputs &&
                   outputs == o.outputs && paramInputs == o.paramInputs;
        }
    };
    static RunState runState(const sysobj::SysObj& s) {
        return RunState{s.isLocked(), s.setupStage, s.numFixedInputs, s.numOutputs,
                        s.numParamInputs};
    }
};

// ---- discrete states ----

// System data with field "DiscreteState" holding S1..S3 and Held; `bad` (when given) holds a
// 1-by-3 double instead of its scalar.
matrix::unique_array typedStates(double base, const std::string& bad = {}) {
    matrix::unique_array s = []() {
        const matrix::unique_array object = systeminterface_test::construct(kTyped);
        return call("saveSystemObjectData", {object.get()}, systeminterface_test::ownClient(kTyped),
                    1);
    }();
    matrix::unique_array states(qxCreateStructMatrix(1, 1, {"S1", "S2", "S3", "Held"}));
    double v = base;
    for (const char* name : {"S1", "S2", "S3", "Held"}) {
        qxSetField(states.get(), 0, name,
                   name == bad ? qxCreateDoubleMatrix(1, 3) : qxCreateDoubleScalar(v));
        v += 1;
    }
    qxAddField(s.get(), "DiscreteState");
    qxSetField(s.get(), 0, "DiscreteState", states.release());
    return s;
}

// Each state's value as the object holds it: S1..S3 in their properties, Held in the manager.
std::vector<double> stateValues(const qxArray* object) {
    std::vector<double> values;
    qcos::COSInterface* self = systeminterface_test::objectOf(object);
    for (const char* name : {"S1", "S2", "S3"}) {
        const matrix::unique_array v(
            self->getPropertyArray(name, systeminterface_test::ownClient(kTyped)));
        values.push_back(qxGetScalar(v.get()));
    }
    const sysobj::StateManager& states = systeminterface_test::sysObjOf(object).discreteStates();
    const matrix::unique_array held(states.getState(states.getStateIndexForQCOS("Held")));
    values.push_back(held != nullptr ? qxGetScalar(held.get()) : -1.0);
    return values;
}

std::vector<int> stateKinds(const qxArray* object) {
    const sysobj::StateManager& states = systeminterface_test::sysObjOf(object).discreteStates();
    std::vector<int> kinds;
    for (std::size_t i = 0; i < states.size(); ++i) {
        kinds.push_back(states.getStateSpecification(static_cast<int>(i)).kind);
    }
    return kinds;
}

TEST_F(SavedDataChecks, AStateItsPropertyRefusesLeavesEveryStateAsItWas) {
    const matrix::unique_array object = systeminterface_test::construct(kTyped);
    const matrix::unique_array first = typedStates(1);
    load(kTyped, object.get(), first.get());
    ASSERT_EQ(stateValues(object.get()), (std::vector<double>{1, 2, 3, 4}));
    const std::vector<int> kinds = stateKinds(object.get());
    // The states are restored in the manager's order, which the test does not fix: each one in
    // turn is the refused one, so that states before and after it are covered.
    for (const char* bad : {"S1", "S2", "S3"}) {
        SCOPED_TRACE(bad);
        const matrix::unique_array data = typedStates(11, bad);
        const std::int64_t live = qxLiveArrayCount();
        const resource_core::BaseMsgID msg =
            testing_support::raisedMessage([&] { load(kTyped, object.get(), data.get()); });
        EXPECT_EQ(msg.id(), "quarnhost:sysobj:invalidSavedData");
        ASSERT_FALSE(msg.arguments.empty());
        EXPECT_EQ(msg.arguments[0], testing_support::str(std::string("DiscreteState.") + bad));
        EXPECT_EQ(stateValues(object.get()), (std::vector<double>{1, 2, 3, 4}))
            << "no state keeps a value of the refused load";
        EXPECT_EQ(stateKinds(object.get()), kinds);
        EXPECT_EQ(systeminterface_test::sysObjOf(object.get()).stateWrite, 0);
        EXPECT_EQ(qxLiveArrayCount(), live);
    }
    const matrix::unique_array good = typedStates(21);
    load(kTyped, object.get(), good.get());
    EXPECT_EQ(stateValues(object.get()), (std::vector<double>{21, 22, 23, 24}))
        << "the object still loads";
}

// ---- port counts ----

TEST_F(SavedDataChecks, SavedCountsThatContradictTheClassAreRefusedAndChangeNothing) {
    struct Case {
        const char* className;
        const char* field;
        double saved;
        bool refused;
    };
    const Case cases[] = {
        {kFixed, "NumFixedInputs", 5, true},
        {kFixed, "NumFixedInputs", 0, true},
        {kFixed, "NumFixedInputs", kLargest, true},
        {kFixed, "NumFixedInputs", 1, false},
        {kFixed, "NumFixedInputs", kNotFixed, false},
        {kFixed, "NumOutputs", kLargest, true},
        {kFixed, "NumOutputs", 0, true},
        {kFixed, "NumOutputs", 1, false},
        {kFixed, "NumOutputs", kNotFixed, false},
        // A class that counts its outputs may use fewer than its step method declares.
        {kCountsOutputs, "NumOutputs", 1, false},
        {kCountsOutputs, "NumOutputs", 3, true},
        // Where the step method fixes nothing, the class's own count is not known here.
        {kVarargin, "NumFixedInputs", 3, false},
        // Parameter inputs come from source sets: a class without them has none.
        {kFixed, "NumParamInputs", 2, true},
        {kFixed, "NumParamInputs", kLargest, true},
        {kFixed, "NumParamInputs", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + c.field + " " + std::to_string(c.saved));
        const matrix::unique_array data = freshSystemData(c.className);
        qxSetField(data.get(), 0, "Locked", qxCreateLogicalScalar(true));
        setNumber(data.get(), c.field, c.saved);
        const matrix::unique_array object = systeminterface_test::construct(c.className);
        sysobj::SysObj& sysObj = systeminterface_test::sysObjOf(object.get());
        const RunState before = runState(sysObj);
        if (c.refused) {
            const resource_core::BaseMsgID msg = testing_support::raisedMessage(
                [&] { load(c.className, object.get(), data.get()); });
            EXPECT_EQ(msg.id(), "quarnhost:sysobj:invalidSavedData");
            ASSERT_FALSE(msg.arguments.empty());
            EXPECT_EQ(msg.arguments[0], testing_support::str(c.field));
            EXPECT_TRUE(runState(sysObj) == before) << "nothing changed";
        } else {
            load(c.className, object.get(), data.get());
            EXPECT_TRUE(sysObj.isLocked());
            const std::string field = c.field;
            const std::int32_t restored = field == "NumOutputs"       ? sysObj.numOutputs
                                          : field == "NumParamInputs" ? sysObj.numParamInputs
                                                                      : sysObj.numFixedInputs;
            EXPECT_EQ(restored, static_cast<std::int32_t>(c.saved));
        }
        sysObj.restoringLockStatus = 0;
    }
}

TEST_F(SavedDataChecks, ReleaseForgetsSavedCountsSoThatTheNextSetupAsksTheClass) {
    const matrix::unique_array data = freshSystemData(kVarargin);
    qxSetField(data.get(), 0, "Locked", qxCreateLogicalScalar(true));
    setNumber(data.get(), "NumFixedInputs", 3);
    const matrix::unique_array object = systeminterface_test::construct(kVarargin);
    sysobj::SysObj& sysObj = systeminterface_test::sysObjOf(object.get());
    load(kVarargin, object.get(), data.get());
    sysObj.restoringLockStatus = 0;
    ASSERT_EQ(sysObj.numFixedInputs, 3);

    call("release", {object.get()}, qcos::COSGetPublicClient(), 0);
    EXPECT_EQ(sysObj.numFixedInputs, kNotFixed) << "the saved count went with the release";
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    call("step", {object.get(), u.get()}, qcos::COSGetPublicClient(), 0);
    EXPECT_TRUE(sysObj.isLocked());
    EXPECT_EQ(sysObj.numFixedInputs, 1) << "the class's count";

    call("release", {object.get()}, qcos::COSGetPublicClient(), 0);
    EXPECT_EQ(sysObj.numFixedInputs, 1) << "a count the class gave stays after release";
}

TEST_F(SavedDataChecks, ASetupAfterAnUnlockedLoadAsksTheClassForItsCounts) {
    const matrix::unique_array data = freshSystemData(kStrictOutputs);
    setNumber(data.get(), "NumOutputs", 5);
    const matrix::unique_array object = systeminterface_test::construct(kStrictOutputs);
    sysobj::SysObj& sysObj = systeminterface_test::sysObjOf(object.get());
    load(kStrictOutputs, object.get(), data.get());
    sysObj.restoringLockStatus = 0;
    ASSERT_EQ(sysObj.numOutputs, 5);
    ASSERT_FALSE(sysObj.isLocked());

    outputQuestions = 0;
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    const matrix::unique_array y = call("step", {object.get(), u.get()});
    EXPECT_EQ(qxGetScalar(y.get()), 1.0);
    EXPECT_EQ(sysObj.numOutputs, 1) << "the class's count";
    EXPECT_EQ(outputQuestions, 1) << "one question per output the class counts";
}

TEST_F(SavedDataChecks, ALockedStateMustHoldTheOutputCountOfAClassThatCountsItsOwn) {
    // The step method fixes no number of outputs: the class's own answer (1) is the count.
    for (const double saved : {kLargest, 2.0, 0.0}) {
        SCOPED_TRACE(saved);
        const matrix::unique_array data = freshSystemData(kStrictOutputs);
        qxSetField(data.get(), 0, "Locked", qxCreateLogicalScalar(true));
        setNumber(data.get(), "NumOutputs", saved);
        const matrix::unique_array object = systeminterface_test::construct(kStrictOutputs);
        sysobj::SysObj& sysObj = systeminterface_test::sysObjOf(object.get());
        const RunState before = runState(sysObj);
        const resource_core::BaseMsgID msg =
            testing_support::raisedMessage([&] { load(kStrictOutputs, object.get(), data.get()); });
        sysObj.restoringLockStatus = 0;
        EXPECT_EQ(msg.id(), "quarnhost:sysobj:invalidSavedData");
        ASSERT_FALSE(msg.arguments.empty());
        EXPECT_EQ(msg.arguments[0], testing_support::str("NumOutputs"));
        EXPECT_TRUE(runState(sysObj) == before) << "nothing changed";
    }

    const matrix::unique_array data = freshSystemData(kStrictOutputs);
    qxSetField(data.get(), 0, "Locked", qxCreateLogicalScalar(true));
    setNumber(data.get(), "NumOutputs", 1);
    const matrix::unique_array object = systeminterface_test::construct(kStrictOutputs);
    sysobj::SysObj& sysObj = systeminterface_test::sysObjOf(object.get());
    load(kStrictOutputs, object.get(), data.get());
    sysObj.restoringLockStatus = 0;
    EXPECT_TRUE(sysObj.isLocked());
    EXPECT_EQ(sysObj.numOutputs, 1);
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    const matrix::unique_array y = call("step", {object.get(), u.get()});
    EXPECT_EQ(qxGetScalar(y.get()), 1.0) << "the loaded object steps with the class's count";
}

} // namespace
