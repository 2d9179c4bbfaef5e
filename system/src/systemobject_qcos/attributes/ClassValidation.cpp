// The class-definition check of the custom meta-class: forbidden class and property
// definitions, registration of the property records, custom set and get, and the overrides of
// release, reset and isLocked for author classes.
#include "attributes/ClassValidation.hpp"

#include <string>

#include <foundation/except.hpp>
#include <sysobj/ErrorHandling.hpp>

#include "core/CatalogMessages.hpp"
#include "core/ClassInfos.hpp"
#include "core/CommonPI.hpp"
#include "core/FrameworkClassNames.hpp"
#include "core/MetaRecords.hpp"
#include "core/MethodCache.hpp"
#include "core/OverrideMI.hpp"

namespace soqcos {

namespace {

// A class may take its sample time from one of the two mixins, never from both.
void checkSampleTimeMixins(const qcos::COSClass* builder) {
    const qcos::COSNameID& sampleTime = frameworkClass::SampleTimeMixin();
    const qcos::COSNameID& sampleTimeInternal = frameworkClass::SampleTimeInternalMixin();
    if (builder->isA(sampleTime) && builder->isA(sampleTimeInternal)) {
        sysObjHandleError(
            QUARN::system::cannotInheritFromBothClasses(sampleTime.str(), sampleTimeInternal.str()),
            true);
    }
}

// False only for a built-in property info that asks to keep the class-object system's own set.
bool wantsCustomSet(const qcos::COSPropInfo* info) {
    const auto* builtIn = dynamic_cast<const CommonPIBase*>(info);
    return builtIn == nullptr || builtIn->ownFlag() != 0;
}

// "quarn.system.SystemInterface": all of its properties are nontunable.
void registerSystemInterfaceProperties(qcos::COSClass* builder, impl::MetaClass& record) {
    for (qcos::COSInterface* member : builder->getOwnProperties()) {
        impl::MetaProperty* property = getCustomMetaPropertyState(member);
        if (property == nullptr) {
            continue; // not declared with the custom meta-property: nothing to keep
        }
        property->Nontunable = true;
        registerPropertyState(record, *property);
        if (wantsCustomSet(qcos::cosiToProp(member))) {
            qcos::COSCustomMetaClass::turnOnCustomSet(builder, member);
        }
    }
}

// The public release, reset and isLocked of the System interface, shown on the author's class
// according to the Impl methods it defines. The builder owns them once added.
void addOverride(qcos::COSClass* builder, qcos::COSMethodInfo* (*create)(qcos::COSClass*)) {
    qcos::COSMethodInfo* info = create(builder);
    if (info == nullptr) {
        throw foundation::core::except::bad_alloc();
    }
    builder->addMethodInfo(info);
}

void addUserOverrides(qcos::COSClass* builder) {
    addOverride(builder, createUserReleaseOverrideMI);
    addOverride(builder, createUserResetOverrideMI);
    addOverride(builder, createUserIsLockedOverrideMI);
}

// The attribute rules of one custom property; raises the first one it breaks.
void checkPropertyAttributes(const impl::MetaProperty& property, const qcos::COSPropInfo& info) {
    const std::string name = info.getName();
    if (property.Logical && property.PositiveInteger) {
        sysObjHandleError(QUARN::system::attributeMismatch(name), true);
    }
    if ((property.Logical || property.PositiveInteger) && info.isDependent()) {
        const std::string attribute = property.Logical ? "Logical" : "PositiveInt";
        sysObjHandleError(QUARN::system::mustNotBeDependent(attribute, name), true);
    }
    if (!isStateProperty(property)) {
        return;
    }
    const std::string attribute = stateAttributeName(property);
    if (info.getMemberGetAccess() != qcos::kAccessPublic) {
        sysObjHandleError(QUARN::system::stateInvalidAccess(attribute, name), true);
    }
    if (property.Nontunable || info.isDependent() || info.isAbstract() || info.isStatic() ||
        info.isTransient()) {
        sysObjHandleError(QUARN::system::stateInvalidProperties(attribute, name), true);
    }
    if (property.DiscreteState && property.ContinuousState) {
        sysObjHandleError(QUARN::system::stateDiscreteContinuous(name), true);
    }
}

// Public sets go through the custom set (tunability, source sets); state properties are also
// read through the custom get; Logical and PositiveInteger values are checked on every set.
void switchOnCustomAccess(qcos::COSClass* builder, qcos::COSInterface* member,
                          const impl::MetaProperty& property, const qcos::COSPropInfo& info) {
    const bool state = isStateProperty(property);
    if (state) {
        qcos::COSCustomMetaClass::turnOnCustomGet(builder, member);
    }
    if (info.getMemberSetAccess() == qcos::kAccessPublic || state || property.Logical ||
        property.PositiveInteger) {
        qcos::COSCustomMetaClass::turnOnCustomSet(builder, member);
    }
}

void checkCustomProperties(qcos::COSClass* builder, impl::MetaClass& record) {
    for (qcos::COSInterface* member : builder->getOwnProperties()) {
        // No record: another meta-property, with the class-object system's own get and set.
        impl::MetaProperty* property = getCustomMetaPropertyState(member);
        const qcos::COSPropInfo* info = qcos::cosiToProp(member);
        if (property == nullptr || info == nullptr) {
            continue;
        }
        registerPropertyState(record, *property);
        checkPropertyAttributes(*property, *info);
        switchOnCustomAccess(builder, member, *property, *info);
    }
}

} // namespace

void validateClassDefinition(qcos::COSClass* builder) {
    checkSampleTimeMixins(builder);
    impl::MetaClass* record = getCustomMetaClassFromClassInfo(builder);
    if (record == nullptr) {
        return; // not a System class: no record to fill
    }
    // The framework's own classes, known by their full names: an author class may well be
    // called "SystemInterface" or "SystemProp" in its own package.
    const qcos::COSNameID classID = builder->getNameID();
    if (classID == frameworkClass::SystemInterface()) {
        registerSystemInterfaceProperties(builder, *record);
        return;
    }
    if (classID == frameworkClass::SystemProp()) {
        return;
    }
    if (classID != getSystemClassID() && builder->isA(getSystemClassID())) {
        addUserOverrides(builder);
    }
    checkCustomProperties(builder, *record);
}

} // namespace soqcos
