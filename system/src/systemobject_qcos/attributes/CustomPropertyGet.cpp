// The custom property get of System classes and the release of what it hands out. A read runs:
//   inactive properties -> generated code -> tunable-read guard -> state managers -> source-set
//   policies of paired properties -> storage.
// A state property's value comes from its state manager only while the manager holds it; a
// state the manager never set (or one that lives in its property) is read from the storage. The
// release makes the same decision, so that a value is freed the way it was made.
#include "attributes/CustomPropertyGet.hpp"

#include <string>

#include <qcos/COSDataType.hpp>
#include <qcos/COSProp.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <sysobj/SysObj.hpp>

#include "attributes/CustomPropertySet.hpp"
#include "attributes/PropertyAccessOrigin.hpp"
#include "attributes/SourceSets.hpp"
#include "core/CatalogMessages.hpp"
#include "core/FrameworkClassNames.hpp"
#include "core/ImplCalls.hpp"
#include "core/Instance.hpp"
#include "core/MetaRecords.hpp"
#include "core/PropertyValues.hpp"
#include "core/StateProperties.hpp"

namespace soqcos {

namespace {

// The state manager that holds the value of the state property, with the state's index; no
// manager for a property that is not a state, for a property-backed discrete state and for a
// state that the manager never set. The get and the release both ask this.
struct HeldState {
    sysobj::StateManager* manager = nullptr;
    int index = -1;
};

HeldState heldStateOf(sysobj::SysObj& sysObj, const impl::MetaProperty& record,
                      const qcos::COSPropInfo& info) {
    sysobj::StateManager* manager = nullptr;
    if (record.DiscreteState) {
        if (!isPropertyBackedState(&sysObj, &info)) {
            manager = &sysObj.discreteStates();
        }
    } else if (record.ContinuousState) {
        manager = &sysObj.continuousStates();
    }
    if (manager == nullptr) {
        return {};
    }
    const int index = manager->getStateIndexForQCOS(info.getName());
    if (index < 0 ||
        manager->getStateSpecification(index).kind != sysobj::StateSpecification::kManagerHeld) {
        return {};
    }
    return {manager, index};
}

// Inactive state and source-set properties are read without a warning.
bool warnsWhenInactive(const impl::MetaProperty* record) {
    return record == nullptr || (!isStateProperty(*record) && !isSourceSetProperty(*record));
}

// The value that the object's generated code holds for the property.
qcos::COSValue readFromGeneratedCode(const sysobj::SysObj& sysObj, const qcos::COSPropInfo& info) {
    const matrix::unique_array name(qxCreateString(info.getName()));
    qxSetArrayScope(name.get(), qxSCOPE_NORMAL);
    const qcos::COSValue in[] = {qcos::COSValue(sysObj.generatedCodeHandle),
                                 qcos::COSValue(name.get())};
    qcos::COSValue out[1];
    int nOut = 1;
    if (!omCallMethod(frameworkClass::SysQex(), "SM_get", qcos::COSGetPublicClient(), nOut, out, 2,
                      in, false)) {
        sysObjHandleError(QUARN::system::methodNotFound(std::string("SM_get")),
                          frameworkClass::SysQex().str(), true);
    }
    return inPropertyRepresentation(info, nOut >= 1 ? out[0].array() : nullptr);
}

} // namespace

qcos::COSValue customGetProperty(const qcos::COSClient* client, qcos::COSInterfacePtr& object,
                                 qcos::COSInterfacePtr& property) {
    impl::Instance* instance = getImplInstance(object);
    if (instance == nullptr || instance->getSysObj() == nullptr) {
        // No run-time state to answer from: the stored value.
        return qcos::COSCustomMetaClass::getPropertyValue(object.get(), property.get());
    }
    sysobj::SysObj& sysObj = *instance->getSysObj();
    const qcos::COSPropInfo& info = *qcos::cosiToProp(property.get());
    const impl::MetaProperty* record = getCustomMetaPropertyState(property);

    if (isAccessFromOutside(sysObj, client) && warnsWhenInactive(record)) {
        warnIfInactiveProperty(*instance, info);
    }
    if (sysObj.isCompiled()) {
        return readFromGeneratedCode(sysObj, info);
    }
    if (record == nullptr) {
        return qcos::COSCustomMetaClass::getPropertyValue(object.get(), property.get());
    }
    if (!record->Nontunable && sysObj.tunableReadGuard != 0) {
        sysObjHandleError(QUARN::system::invalidTunableReadAccess(std::string(info.getName())),
                          true);
    }
    const HeldState held = heldStateOf(sysObj, *record, info);
    if (held.manager != nullptr) {
        return inPropertyRepresentation(info, held.manager->getState(held.index));
    }
    if (isSourceSetPairedProperty(record, instance->getMetaClass())) {
        return getPairedPropertyValue(*instance, *record);
    }
    return qcos::COSCustomMetaClass::getPropertyValue(object.get(), property.get());
}

void releaseCustomPropertyValue(const qcos::COSClient*, qcos::COSInterfacePtr& object,
                                qcos::COSInterfacePtr& property, qcos::COSValue value) {
    const qcos::COSPropInfo& info = *qcos::cosiToProp(property.get());
    impl::Instance* instance = getImplInstance(object);
    const impl::MetaProperty* record = getCustomMetaPropertyState(property);
    // A raw scalar owns nothing; a value of the storage goes back through the storage.
    if (qcos::rawScalarTypeOf(info) != nullptr || instance == nullptr ||
        instance->getSysObj() == nullptr || record == nullptr ||
        heldStateOf(*instance->getSysObj(), *record, info).manager == nullptr) {
        qcos::COSCustomMetaClass::releasePropertyValue(object.get(), property.get(), value);
        return;
    }
    // A state manager's value is a duplicate that the get handed over.
    qxDestroyArray(value.array());
}

} // namespace soqcos
