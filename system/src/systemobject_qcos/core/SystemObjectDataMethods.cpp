// Bodies of the system-data methods: the state library's saved struct extended with the
// source-set data and the property-backed discrete states, and its checked load.
#include "core/SystemObjectDataMethods.hpp"

#include <cstdint>
#include <memory>
#include <string>

#include <qx/qxArray.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <sysobj/SysObj.hpp>

#include "attributes/SourceSets.hpp"
#include "core/CallLayer.hpp"
#include "core/LockMode.hpp"
#include "core/MetaRecords.hpp"
#include "core/MethodInfo.hpp"
#include "core/StateProperties.hpp"
#include "core/ValueChecks.hpp"

namespace soqcos {

namespace {

constexpr const char* kSystemBlockField = "isInQUARNSystemBlock";
constexpr const char* kDiscreteStateField = "DiscreteState";
// The set-up stage from which the object has source-set data and discrete states to save.
constexpr std::int32_t kInputValidationStage = 8;

// (obj, <"any">) -> (<"any">)
std::unique_ptr<qcos::COSMethodSignature> objectAndDataToAny() {
    auto signature = createObjectOnlySignature();
    signature->addInput("any");
    signature->addOutput("any");
    return signature;
}

class UserSaveSystemObjectDataMI final
    : public SignedSystemInterfaceMI<createObjectToStructSignature> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        impl::Instance& instance = oneAnswerObjectOf(nOutArgs, nInArgs, inArgs);
        const sysobj::SysObj& sysObj = *instance.getSysObj();
        matrix::unique_array saved(sysObj.saveAsqxArray());
        if (sysObj.setupStage >= kInputValidationStage) {
            saveSourceSetData(instance, saved.get());
            saveDiscreteStateField(&instance, definitionContext(), saved.get());
        }
        outArgs[0] = qcos::COSValue(saved.release());
    }
};

// Saved data come from outside: the library's own fields are checked before anything changes.
// "DiscreteState", when present, is empty or a 1-by-1 struct.
void checkLibraryFields(const qxArray* saved) {
    if (qxIsEmpty(saved)) {
        return;
    }
    if (!qxIsStruct(saved) || qxGetNumberOfElements(saved) != 1) {
        sysobj::SysObj::errorAboutSavedData("the saved data", "a 1-by-1 struct");
    }
    if (qxGetFieldNumber(saved, kDiscreteStateField) >= 0) {
        const qxArray* states = qxGetField(saved, 0, kDiscreteStateField);
        if (states == nullptr ||
            !(qxIsEmpty(states) || (qxIsStruct(states) && qxGetNumberOfElements(states) == 1))) {
            sysobj::SysObj::errorAboutSavedData(kDiscreteStateField, "empty or a 1-by-1 struct");
        }
    }
}

// The port counts the class fixes, against which saved counts are checked: the step method's
// declared numbers of inputs (without the object) and of outputs, where they are fixed. A class
// that counts its own outputs may use fewer than its step method declares.
sysobj::SysObj::PortCountRange savedInputRange(const impl::MetaClass* record) {
    sysobj::SysObj::PortCountRange range;
    if (record != nullptr && impl::isFixedCount(record->stepNumInputs)) {
        range.lowest = range.highest = record->stepNumInputs - 1;
    }
    return range;
}

sysobj::SysObj::PortCountRange savedOutputRange(const impl::MetaClass* record) {
    sysobj::SysObj::PortCountRange range;
    if (record != nullptr && impl::isFixedCount(record->stepNumOutputs)) {
        range.highest = record->stepNumOutputs;
        if (!record->hasGetNumOutputsImpl) {
            range.lowest = record->stepNumOutputs;
        }
    }
    return range;
}

// Parameter inputs come from the class's source sets: a class without them has none, and no
// saved count may give it some (nothing else would ever take them away again).
sysobj::SysObj::PortCountRange savedParamInputRange(const impl::MetaClass* record) {
    sysobj::SysObj::PortCountRange range;
    if (record != nullptr && !hasSourceSets(*record)) {
        range.lowest = range.highest = 0;
    }
    return range;
}

// A locked saved state of a class that counts its own outputs where its step method fixes
// none: the step sizes its outputs by the saved count, so that count must be the class's own
// answer (asked after the rest of the load, as set-up asks it). A different count raises
// "quarnhost:sysobj:invalidSavedData" naming "NumOutputs"; an equal one is the class's from now on.
void checkSavedOutputCountWithClass(impl::Instance& instance, qcos::COSValue obj) {
    const impl::MetaClass* record = instance.getMetaClass();
    sysobj::SysObj& sysObj = *instance.getSysObj();
    if (record == nullptr || !record->hasGetNumOutputsImpl ||
        impl::isFixedCount(record->stepNumOutputs) || !sysObj.isLocked() ||
        !impl::isFixedCount(sysObj.numOutputs)) {
        return;
    }
    const std::int32_t saved = sysObj.numOutputs;
    const int counted = impl::callGetNumOutputsImpl(instance, obj);
    if (counted != saved) {
        sysobj::SysObj::errorAboutSavedData("NumOutputs", std::to_string(counted) +
                                                              " (the count of the object's class)");
    }
}

class UserLoadSystemObjectDataMI final : public SignedSystemInterfaceMI<objectAndDataToAny> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    // The restoring-lock-status flag is set here and stays set, also after a failure: the
    // object's restoreLockStatus clears it. Any other failure leaves the object as it was.
    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        requireInputAfterObject(nInArgs, inArgs, "loadSystemObjectData");
        impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
        sysobj::SysObj& sysObj = *instance.getSysObj();
        sysObj.restoringLockStatus = 1;
        const qxArray* saved = inArgs[1].array();
        checkLibraryFields(saved);

        // What the load may change, kept to be put back when a later step fails.
        const matrix::unique_array before(sysObj.saveAsqxArray());
        const std::uint8_t systemBlockBefore = sysObj.inSystemBlock;
        SourceSetPolicyBackup policiesBefore(instance);
        const sysobj::SysObj::PortCountsToForget countsToForgetBefore = sysObj.portCountsToForget();
        matrix::unique_array leftOver;
        try {
            const impl::MetaClass* record = instance.getMetaClass();
            sysObj.restoreFromqxArray(saved, savedInputRange(record), savedOutputRange(record),
                                      savedParamInputRange(record));
            if (qxIsEmpty(saved)) {
                nOutArgs = 0;
                return;
            }
            loadSourceSetData(instance, saved);
            const qxArray* inBlock = qxGetField(saved, 0, kSystemBlockField);
            sysObj.inSystemBlock = !qxIsEmpty(inBlock) && qxIsLogicalScalarTrue(inBlock) ? 1 : 0;
            leftOver.reset(loadDiscreteStateField(&instance, definitionContext(), saved));
            checkSavedOutputCountWithClass(instance, inArgs[0]);
        } catch (...) {
            sysObj.restoreFromqxArray(before.get());
            sysObj.markPortCountsToForget(countsToForgetBefore);
            sysObj.inSystemBlock = systemBlockBefore;
            policiesBefore.restore();
            throw;
        }
        if (nOutArgs == 1) {
            outArgs[0] = qcos::COSValue(leftOver.release());
        } else {
            nOutArgs = 0;
        }
    }
};

class GetSaveLoadNotImplementedWarnStatusMI final
    : public SignedSystemInterfaceMI<createObjectToLogicalFlagSignature> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        const impl::MetaClass* record =
            systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod).getMetaClass();
        if (nOutArgs == 0) {
            nOutArgs = 1;
        }
        outArgs[0] =
            qcos::COSValue::fromBool(record != nullptr && record->saveLoadNotImplementedWarn);
    }
};

} // namespace

CommonMI* createUserSaveSystemObjectDataMI(const CommonCI& owner,
                                           const SystemInterfaceMethodRow& row) {
    return createTableMI<UserSaveSystemObjectDataMI>(owner, row);
}
CommonMI* createUserLoadSystemObjectDataMI(const CommonCI& owner,
                                           const SystemInterfaceMethodRow& row) {
    return createTableMI<UserLoadSystemObjectDataMI>(owner, row);
}
CommonMI* createGetSaveLoadNotImplementedWarnStatusMI(const CommonCI& owner,
                                                      const SystemInterfaceMethodRow& row) {
    return createTableMI<GetSaveLoadNotImplementedWarnStatusMI>(owner, row);
}

} // namespace soqcos
