// saveSystemObjectData, loadSystemObjectData and getSaveLoadNotImplementedWarnStatus: a saved
// object loaded into a fresh one steps on from where the first stopped; older saves load;
// corrupt saved data is refused with nothing changed.
#include <cstdint>
#include <functional>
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
using systeminterface_test::stepValue;
using systeminterface_test::summingStep;

constexpr const char* kSummer = "t.sysdata.Summer";
constexpr const char* kHidden = "t.sysdata.HiddenData";
constexpr const char* kAllPublic = "t.sysdata.AllPublic";
constexpr const char* kScaled = "t.sysdata.Scaled";
int scaledSetups = 0;

// A gain from its property or, with GainFromInput, from a second step input (a source set).
void defineScaled() {
    const matrix::unique_array kind(qxCreateString("PropertyOrInput"));
    const matrix::unique_array control(qxCreateString("GainFromInput"));
    qxArray* args[2] = {kind.get(), control.get()};
    ClassDef(kScaled)
        .inherits("quarn.System")
        .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(2)))
        .property(Prop("GainSet")
                      .defaultValue(host::construct("quarn.system.SourceSet", 2, args))
                      .setAccess(qcos::kAccessExtendedPrivate))
        .property(Prop("GainFromInput")
                      .defaultValue(qxCreateLogicalScalar(false))
                      .attr("Nontunable")
                      .attr("Logical"))
        .method(
            Method("setupImpl").in("obj").varargin().access(qcos::kAccessProtected).body([](Call&) {
                ++scaledSetups;
            }))
        .method(systeminterface_test::gainStep())
        .define();
}

class SystemObjectData : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ClassDef(kSummer)
            .inherits("quarn.System")
            .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(1)))
            .property(Prop("Count").setAccess(qcos::kAccessProtected).attr("DiscreteState"))
            .method(summingStep())
            .define();
        defineScaled();
        ClassDef(kAllPublic).inherits("quarn.System").property(Prop("Level")).define();
        ClassDef(kHidden)
            .inherits("quarn.System")
            .property(Prop("Secret").access(qcos::kAccessProtected))
            .define();
    }

    static const qcos::COSClient* inside() { return systeminterface_test::ownClient(kSummer); }

    // A protected method of the object called from inside its class, for `nOut` outputs.
    static matrix::unique_array callInside(const char* name, const qxArray* object, int nOut,
                                           const std::vector<const qxArray*>& more = {}) {
        std::vector<const qxArray*> args{object};
        args.insert(args.end(), more.begin(), more.end());
        return call(name, args, inside(), nOut);
    }

    static double countOf(const qxArray* object) {
        const matrix::unique_array states = call("getDiscreteState", {object});
        return qxGetScalar(qxGetField(states.get(), 0, "Count"));
    }

    // A Summer with Gain 10 stepped with 1 and 2 (Count 3).
    static matrix::unique_array steppedSummer() {
        matrix::unique_array object = systeminterface_test::construct(kSummer);
        const matrix::unique_array ten(qxCreateDoubleScalar(10));
        qxSetPropertyShared(object.get(), 0, "Gain", ten.get());
        EXPECT_EQ(stepValue(object.get(), 1), 10);
        EXPECT_EQ(stepValue(object.get(), 2), 30);
        return object;
    }

    // The framework's load of both structs into `object`, as the host-language load does it.
    static void load(const qxArray* object, const qxArray* objectData, const qxArray* systemData) {
        const matrix::unique_array wasLocked(qxCreateLogicalScalar(true));
        callInside("loadObjectImpl", object, 0, {objectData, wasLocked.get()});
        callInside("loadSystemObjectData", object, 0, {systemData});
        const bool locked = qxIsLogicalScalarTrue(qxGetField(objectData, 0, "SaveLockedData"));
        const matrix::unique_array flag(qxCreateLogicalScalar(locked));
        qxArray* in[2] = {const_cast<qxArray*>(object), flag.get()};
        host::callMethod("restoreLockStatus", 0, nullptr, 2, in);
    }
};

TEST_F(SystemObjectData, AnObjectNeverSetUpSavesOnlyTheStateLibraryFields) {
    const matrix::unique_array object = systeminterface_test::construct(kSummer);
    const matrix::unique_array saved = callInside("saveSystemObjectData", object.get(), 1);
    ASSERT_TRUE(qxIsStruct(saved.get()));
    EXPECT_GE(qxGetFieldNumber(saved.get(), "Locked"), 0);
    EXPECT_EQ(qxGetFieldNumber(saved.get(), "SourceSet"), -1);
    EXPECT_EQ(qxGetFieldNumber(saved.get(), "DiscreteState"), -1);
}

TEST_F(SystemObjectData, ALoadedObjectStepsOnFromWhereTheSavedOneStopped) {
    const matrix::unique_array source = steppedSummer();
    const matrix::unique_array objectData = callInside("saveObjectImpl", source.get(), 1);
    const matrix::unique_array systemData = callInside("saveSystemObjectData", source.get(), 1);
    ASSERT_GE(qxGetFieldNumber(systemData.get(), "DiscreteState"), 0);

    const matrix::unique_array fresh = systeminterface_test::construct(kSummer);
    sysobj::SysObj& sysObj = systeminterface_test::sysObjOf(fresh.get());
    load(fresh.get(), objectData.get(), systemData.get());
    EXPECT_TRUE(sysObj.isLocked()) << "the lock state came back";
    EXPECT_EQ(sysObj.restoringLockStatus, 0) << "restoreLockStatus ended the restoring";
    EXPECT_EQ(countOf(fresh.get()), 3) << "the discrete state came back";
    EXPECT_EQ(stepValue(fresh.get(), 4), 70) << "Gain 10, Count 3 + 4";
    EXPECT_EQ(stepValue(source.get(), 4), 70) << "the saved one gives the same";
}

TEST_F(SystemObjectData, SourceSetDataTravelWithTheSystemData) {
    const matrix::unique_array source = systeminterface_test::construct(kScaled);
    const matrix::unique_array yes(qxCreateLogicalScalar(true));
    qxSetPropertyShared(source.get(), 0, "GainFromInput", yes.get());
    const auto stepWithGain = [](const qxArray* object, double u, double gain) {
        const matrix::unique_array a(qxCreateDoubleScalar(u));
        const matrix::unique_array b(qxCreateDoubleScalar(gain));
        const matrix::unique_array y = call("step", {object, a.get(), b.get()});
        return qxGetScalar(y.get());
    };
    EXPECT_EQ(stepWithGain(source.get(), 3, 4), 12) << "the gain comes from the second input";
    const qcos::COSClient* context = systeminterface_test::ownClient(kScaled);
    const matrix::unique_array objectData = call("saveObjectImpl", {source.get()}, context);
    const matrix::unique_array systemData = call("saveSystemObjectData", {source.get()}, context);
    EXPECT_GE(qxGetFieldNumber(systemData.get(), "SourceSet"), 0);

    const matrix::unique_array fresh = systeminterface_test::construct(kScaled);
    const matrix::unique_array wasLocked(qxCreateLogicalScalar(true));
    qxArray* loadObject[3] = {fresh.get(), objectData.get(), wasLocked.get()};
    host::callMethod("loadObjectImpl", 0, nullptr, 3, loadObject, context);
    qxArray* loadSystem[2] = {fresh.get(), systemData.get()};
    host::callMethod("loadSystemObjectData", 0, nullptr, 2, loadSystem, context);
    qxArray* restore[2] = {fresh.get(), wasLocked.get()};
    host::callMethod("restoreLockStatus", 0, nullptr, 2, restore);
    scaledSetups = 0;
    EXPECT_EQ(stepWithGain(fresh.get(), 5, 6), 30) << "the loaded object takes its gain input";
    EXPECT_EQ(scaledSetups, 0) << "and steps on without a new set-up";
}

TEST_F(SystemObjectData, AnOlderSaveWithASourceSetMapLoads) {
    const matrix::unique_array source = steppedSummer();
    const matrix::unique_array objectData = callInside("saveObjectImpl", source.get(), 1);
    const matrix::unique_array systemData = callInside("saveSystemObjectData", source.get(), 1);
    if (qxGetFieldNumber(systemData.get(), "SourceSet") >= 0) {
        qxSetField(systemData.get(), 0, "SourceSet", nullptr);
    }
    ASSERT_GE(qxAddField(systemData.get(), "SourceSetMap"), 0);
    qxSetField(systemData.get(), 0, "SourceSetMap", qxCreateDoubleMatrix(0, 0));
    const matrix::unique_array fresh = systeminterface_test::construct(kSummer);
    load(fresh.get(), objectData.get(), systemData.get());
    EXPECT_EQ(countOf(fresh.get()), 3);
    EXPECT_EQ(stepValue(fresh.get(), 1), 40);
}

TEST_F(SystemObjectData, LoadingNothingRestoresNothingAndGivesNoOutput) {
    const matrix::unique_array object = systeminterface_test::construct(kSummer);
    sysobj::SysObj& sysObj = systeminterface_test::sysObjOf(object.get());
    sysObj.inSystemBlock = 1;
    const qcos::COSMethodInfo* method =
        qcos::cosiToMethod(qcos::COSClass::getClassInterface("quarn.system.SystemInterface")
                               ->findMethodMember("loadSystemObjectData"));
    const matrix::unique_array empty(qxCreateDoubleMatrix(0, 0));
    int nOut = 1;
    qcos::COSValue out[1];
    const qcos::COSValue in[2] = {qcos::COSValue(object.get()), qcos::COSValue(empty.get())};
    method->invoke(inside(), nOut, out, 2, in);
    EXPECT_EQ(nOut, 0);
    EXPECT_TRUE(out[0].isNull());
    EXPECT_EQ(sysObj.inSystemBlock, 1) << "the in-System-block flag keeps its value";
    EXPECT_EQ(sysObj.restoringLockStatus, 1) << "cleared by restoreLockStatus, not here";
    sysObj.inSystemBlock = 0;
    sysObj.restoringLockStatus = 0;
}

TEST_F(SystemObjectData, TheSystemBlockFieldDecidesTheFlag) {
    const matrix::unique_array source = systeminterface_test::construct(kSummer);
    struct Case {
        const char* label;
        std::function<qxArray*()> value; // null maker: no field
        std::uint8_t expected;
    };
    const std::vector<Case> cases = {
        {"no field", nullptr, 0},
        {"true", [] { return qxCreateLogicalScalar(true); }, 1},
        {"false", [] { return qxCreateLogicalScalar(false); }, 0},
        {"empty", [] { return qxCreateLogicalMatrix(0, 0); }, 0},
        {"a double 1", [] { return qxCreateDoubleScalar(1); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        matrix::unique_array data = callInside("saveSystemObjectData", source.get(), 1);
        if (c.value) {
            qxAddField(data.get(), "isInQUARNSystemBlock");
            qxSetField(data.get(), 0, "isInQUARNSystemBlock", c.value());
        }
        const matrix::unique_array object = systeminterface_test::construct(kSummer);
        sysobj::SysObj& sysObj = systeminterface_test::sysObjOf(object.get());
        sysObj.inSystemBlock = 1 - c.expected;
        const matrix::unique_array left =
            callInside("loadSystemObjectData", object.get(), 1, {data.get()});
        EXPECT_EQ(sysObj.inSystemBlock, c.expected);
        EXPECT_TRUE(qxIsEmpty(left.get())) << "no saved state was left over";
        sysObj.inSystemBlock = 0;
    }
}

TEST_F(SystemObjectData, CorruptSavedDataIsRefusedAndChangesNothing) {
    const matrix::unique_array source = steppedSummer();
    struct Case {
        const char* label;
        std::function<qxArray*(const qxArray* saved)> corrupt; // a new array from the good one
        std::string field;
    };
    const auto edited = [](const char* field, const std::function<qxArray*()>& value) {
        return [field, value](const qxArray* saved) {
            qxArray* copy = qxDuplicateArray(saved);
            qxSetField(copy, 0, field, value ? value() : nullptr);
            return copy;
        };
    };
    const std::vector<Case> cases = {
        {"not a struct", [](const qxArray*) { return qxCreateDoubleScalar(3); }, "the saved data"},
        {"a 1-by-2 struct", [](const qxArray*) { return qxCreateStructMatrix(1, 2, {"Locked"}); },
         "the saved data"},
        {"Locked missing", edited("Locked", nullptr), "Locked"},
        {"Locked a char", edited("Locked", [] { return qxCreateString("yes"); }), "Locked"},
        {"SetupStage out of range", edited("SetupStage", [] { return qxCreateDoubleScalar(-8); }),
         "SetupStage"},
        {"NumOutputs a fraction", edited("NumOutputs", [] { return qxCreateDoubleScalar(0.5); }),
         "NumOutputs"},
        {"InputSpecs a double", edited("InputSpecs", [] { return qxCreateDoubleScalar(1); }),
         "InputSpecs"},
        {"DiscreteState a cell", edited("DiscreteState", [] { return qxCreateCellMatrix(1, 1); }),
         "DiscreteState"},
        {"DiscreteState a 1-by-2 struct",
         edited("DiscreteState", [] { return qxCreateStructMatrix(1, 2, {"Count"}); }),
         "DiscreteState"},
    };
    const matrix::unique_array good = callInside("saveSystemObjectData", source.get(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const matrix::unique_array bad(c.corrupt(good.get()));
        const matrix::unique_array object = systeminterface_test::construct(kSummer);
        sysobj::SysObj& sysObj = systeminterface_test::sysObjOf(object.get());
        sysObj.inSystemBlock = 1;
        const std::int64_t before = qxLiveArrayCount();
        const resource_core::BaseMsgID msg = raisedMessage(
            [&] { callInside("loadSystemObjectData", object.get(), 1, {bad.get()}); });
        EXPECT_EQ(msg.id(), "quarnhost:sysobj:invalidSavedData");
        ASSERT_FALSE(msg.arguments.empty());
        EXPECT_EQ(msg.arguments[0], str(c.field));
        EXPECT_EQ(qxLiveArrayCount(), before);
        EXPECT_FALSE(sysObj.isLocked());
        EXPECT_EQ(sysObj.setupStage, 0);
        EXPECT_EQ(sysObj.getNumCachedInputSpecs(), 0);
        EXPECT_EQ(sysObj.inSystemBlock, 1);
        EXPECT_EQ(countOf(object.get()), 0) << "no state was loaded";
        sysObj.inSystemBlock = 0;
    }
}

TEST_F(SystemObjectData, ARefusedStateValueLeavesTheStateLibraryAsItWas) {
    const matrix::unique_array source = steppedSummer();
    matrix::unique_array data = callInside("saveSystemObjectData", source.get(), 1);
    qxSetField(qxGetField(data.get(), 0, "DiscreteState"), 0, "Count", qxCreateCellMatrix(1, 1));
    const matrix::unique_array object = systeminterface_test::construct(kSummer);
    sysobj::SysObj& sysObj = systeminterface_test::sysObjOf(object.get());
    const std::int64_t before = qxLiveArrayCount();
    EXPECT_EQ(raisedMessage([&] {
                  callInside("loadSystemObjectData", object.get(), 1, {data.get()});
              }).id(),
              "QUARN:system:unsupportedStateValueDiscrete");
    EXPECT_FALSE(sysObj.isLocked()) << "the restored run state was put back";
    EXPECT_EQ(sysObj.getNumCachedInputSpecs(), 0);
    EXPECT_EQ(qxLiveArrayCount(), before);
}

TEST_F(SystemObjectData, TheWarnStatusFollowsTheClassRecord) {
    struct Case {
        const char* className;
        bool warn;
    };
    for (const Case& c : {Case{kAllPublic, false}, Case{kHidden, true}}) {
        const matrix::unique_array object = systeminterface_test::construct(c.className);
        const matrix::unique_array flag =
            call("getSaveLoadNotImplementedWarnStatus", {object.get()});
        ASSERT_TRUE(qxIsLogicalScalar(flag.get())) << c.className;
        EXPECT_EQ(qxIsLogicalScalarTrue(flag.get()), c.warn) << c.className;
    }
}

TEST_F(SystemObjectData, SystemDataMethodsAreProtected) {
    const matrix::unique_array object = systeminterface_test::construct(kSummer);
    qxArray* in[1] = {object.get()};
    qxArray* out[1] = {nullptr};
    EXPECT_EQ(raisedMessage([&] { host::callMethod("saveSystemObjectData", 1, out, 1, in); }).id(),
              "quarnhost:cos:methodAccessDenied");
}

} // namespace
