// Bodies of the SystemInterface life-cycle methods: release, reset, isLocked, delete,
// restoreLockStatus, validateProperties and the constructor method.
#include "core/LifeCycleMethods.hpp"

#include <memory>
#include <string>
#include <vector>

#include <qcos/om.hpp>
#include <sysobj/ErrorHandling.hpp>

#include "attributes/SourceSets.hpp"
#include "core/CallLayer.hpp"
#include "core/CatalogMessages.hpp"
#include "core/FlagGuard.hpp"
#include "core/HostCalls.hpp"
#include "core/ImplCalls.hpp"
#include "core/MetaRecords.hpp"
#include "core/MethodCache.hpp"
#include "core/MethodInfo.hpp"
#include "core/OverrideMI.hpp"
#include "core/StateProperties.hpp"
#include "core/ValueChecks.hpp"

namespace soqcos {

using soqcos::detail::SaveAndRestore;

namespace {

// (obj, "flag" : logical scalar) -> ()
std::unique_ptr<qcos::COSMethodSignature> restoreLockStatusSignature() {
    auto signature = createObjectOnlySignature();
    signature->addInput("logical scalar", "flag");
    return signature;
}

using ObjectOnlyMI = SignedSystemInterfaceMI<createObjectOnlySignature>;

// A method of the table whose description is the help text `helpText()` gives.
template <auto makeSignature, const char* (*helpText)()>
class DescribedMI : public SignedSystemInterfaceMI<makeSignature> {
public:
    using SignedSystemInterfaceMI<makeSignature>::SignedSystemInterfaceMI;
    const char* getDescription() const override { return helpText(); }
};

// An object that runs generated code: calls its entry `name` with the generated-code handle in
// place of the object, and answers true. Any other object: calls nothing and answers false.
bool callGeneratedCode(const sysobj::SysObj& sysObj, const char* name, int& nOutArgs,
                       qcos::COSValue* outArgs, int nInArgs, const qcos::COSValue* inArgs) {
    if (!sysObj.isCompiled()) {
        return false;
    }
    std::vector<qcos::COSValue> args(inArgs, inArgs + nInArgs);
    args[0] = qcos::COSValue(sysObj.generatedCodeHandle);
    callHostFunction(nOutArgs, outArgs, nInArgs, args.data(), name);
    return true;
}

// ---- method infos ----

class UserSystemInterfaceMI final : public SystemInterfaceMI {
public:
    UserSystemInterfaceMI(const CommonCI& owner, const SystemInterfaceMethodRow& row)
        : SystemInterfaceMI(owner, row) {
        // No declared inputs: the host hands a constructor the object under construction as an
        // extra input 0.
        auto signature = newSignature();
        const qcos::COSClass* cls = owner.definingClass();
        signature->addOutput(cls != nullptr ? cls->getFullName().c_str() : "any", "obj");
        setSignature(std::move(signature));
    }

    // Records the class name and the class's StrictDefaults attribute in the SysObj. Writes no
    // output: the class-object system returns the constructed object.
    void invoke(const qcos::COSClient*, int&, qcos::COSValue*, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
        sysobj::SysObj* sysObj = instance.getSysObj();
        sysObj->setClassName(qxGetClassName(inArgs[0].array()));
        const impl::MetaClass* record = instance.getMetaClass();
        sysObj->setStrictDefaultConstraints(record != nullptr && record->strictDefaults);
    }
};

class UserResetMI final : public DescribedMI<createObjectOnlySignature, resetHelpText> {
public:
    using DescribedMI::DescribedMI;

    // Refused while a property set or read asks the object's isInactiveProperty. Generated code
    // resets through "resetQex"; a locked object runs the author's resetImpl; an unlocked one is
    // not reset.
    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
        sysobj::SysObj* sysObj = instance.getSysObj();
        // The set-up's own reset runs while the set-up is marked running: only the inactivity
        // query refuses a reset.
        if (sysObj->setupOrReleaseRunning == sysobj::SysObj::kInactivityQueryRunning) {
            sysObj->checkNoSetupOrReleaseRunning("reset");
        }
        if (!callGeneratedCode(*sysObj, "resetQex", nOutArgs, outArgs, nInArgs, inArgs) &&
            sysObj->isLocked()) {
            impl::callResetImpl(instance, inArgs[0]);
        }
    }
};

class UserReleaseMI final : public DescribedMI<createObjectOnlySignature, releaseHelpText> {
public:
    using DescribedMI::DescribedMI;

    // Refused while an author Impl method runs. Otherwise unlocks the object: generated code
    // through "releaseQex", else the author's releaseImpl and the clean-up. The object stays
    // unlocked when a step after the unlock fails.
    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
        sysobj::SysObj* sysObj = instance.getSysObj();
        if (sysObj->inImplCall != 0) {
            sysObjHandleError(QUARN::system::invalidCallToRelease(), true);
        }
        if (callGeneratedCode(*sysObj, "releaseQex", nOutArgs, outArgs, nInArgs, inArgs)) {
            sysObj->setLocked(false);
            return;
        }
        if (sysObj->isLocked()) {
            releaseLocked(instance, inArgs[0]);
        }
    }

private:
    void releaseLocked(impl::Instance& instance, qcos::COSValue obj) const {
        sysobj::SysObj* sysObj = instance.getSysObj();
        // While the release runs, setup and step of the object are refused.
        SaveAndRestore releaseRunning(sysObj->setupOrReleaseRunning,
                                      sysobj::SysObj::kReleaseRunning);
        sysObj->setLocked(false);
        // Restored in reverse order: the mutability first, then the force-reset setting.
        SaveAndRestore forceReset(*sysObj, &sysobj::SysObj::getForceRequireStateResetOnDimChange,
                                  &sysobj::SysObj::setForceRequireStateResetOnDimChange, true);
        SaveAndRestore stateSpecMutable(
            *sysObj, &sysobj::SysObj::isDiscreteStateSpecificationMutable,
            &sysobj::SysObj::setIsDiscreteStateSpecificationMutable, true);
        impl::callReleaseImpl(instance, obj);
        clearPropertyBackedDiscreteStates(&instance, definitionContext());
        invalidateSourceSetPolicyCache(instance);
        sysObj->cleanup();
        sysObj->cleanupVarsize();
    }
};

class UserDeleteMI final : public ObjectOnlyMI {
public:
    using ObjectOnlyMI::ObjectOnlyMI;

    // Requests the deletion (unless it is under way) and releases the object through its own
    // release (unless it is deleted already).
    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int,
                const qcos::COSValue* inArgs) const override {
        qcos::COSInterface* object = omGetArrayElement(inArgs[0].array(), 0);
        if (object == nullptr) {
            return;
        }
        if (!object->isDeletionUnderWay()) {
            object->requestDeletion(qcos::COSGetPublicClient());
        }
        if (!object->isDeleted()) {
            // The element itself, not the live one: the object may already be on its way out.
            impl::Instance* instance = getImplInstance(object);
            if (instance == nullptr) {
                throw foundation::core::except::InternalError(
                    "delete was called on an object without System object data");
            }
            callCachedMethod<MethodSlot::release>(instance, nOutArgs, outArgs, 1, inArgs,
                                                  "release");
        }
    }
};

class UserIsLockedMI final : public DescribedMI<createIsLockedSignature, isLockedHelpText> {
public:
    using DescribedMI::DescribedMI;

    // Always gives the lock status, also when no output is asked for.
    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        const bool locked =
            systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod).getSysObj()->isLocked();
        if (nOutArgs == 0) {
            nOutArgs = 1;
        }
        outArgs[0] = qcos::COSValue(qxCreateLogicalScalar(locked));
    }
};

class UserRestoreLockStatusMI final : public SignedSystemInterfaceMI<restoreLockStatusSignature> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    // Ends the restoring of the lock status; the lock changes only inside a library update.
    void invoke(const qcos::COSClient*, int&, qcos::COSValue*, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        // The flag is read below: a call without it is refused before anything changes.
        requireInputAfterObject(nInArgs, inArgs, "restoreLockStatus");
        sysobj::SysObj* sysObj =
            systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod).getSysObj();
        sysObj->restoringLockStatus = 0;
        if (sysObj->internalUpdate != 0) {
            sysObj->internalUpdate = 0;
            sysObj->setLocked(inArgs[1].scalarBool());
        }
    }
};

class UserValidatePropertiesMI final : public ObjectOnlyMI {
public:
    using ObjectOnlyMI::ObjectOnlyMI;

    // The author's validatePropertiesImpl (generated code: "validatePropertiesQex"), on locked
    // and unlocked objects alike.
    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        markInputsNotReusable(nInArgs, inArgs);
        impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
        sysobj::SysObj* sysObj = instance.getSysObj();
        if (!callGeneratedCode(*sysObj, "validatePropertiesQex", nOutArgs, outArgs, nInArgs,
                               inArgs)) {
            impl::callValidatePropertiesImpl(instance, inArgs[0]);
        }
    }
};

} // namespace

CommonMI* createUserSystemInterfaceMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return createTableMI<UserSystemInterfaceMI>(owner, row);
}
CommonMI* createUserResetMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return createTableMI<UserResetMI>(owner, row);
}
CommonMI* createUserReleaseMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return createTableMI<UserReleaseMI>(owner, row);
}
CommonMI* createUserDeleteMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return createTableMI<UserDeleteMI>(owner, row);
}
CommonMI* createUserIsLockedMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return createTableMI<UserIsLockedMI>(owner, row);
}
CommonMI* createUserRestoreLockStatusMI(const CommonCI& owner,
                                        const SystemInterfaceMethodRow& row) {
    return createTableMI<UserRestoreLockStatusMI>(owner, row);
}
CommonMI* createUserValidatePropertiesMI(const CommonCI& owner,
                                         const SystemInterfaceMethodRow& row) {
    return createTableMI<UserValidatePropertiesMI>(owner, row);
}

} // namespace soqcos
