// Answers and hooks of the framework's class infos.
#include "core/ClassInfos.hpp"

#include <sysobj/SysObj.hpp>

#include "attributes/ClassValidation.hpp"
#include "attributes/CustomMetaClass.hpp"
#include "attributes/CustomPropertyGet.hpp"
#include "attributes/CustomPropertySet.hpp"
#include "attributes/MemberConfiguration.hpp"
#include "attributes/ObjectDisplay.hpp"
#include "attributes/SystemAttributesClass.hpp"
#include "core/FrameworkClassNames.hpp"
#include "core/Instance.hpp"
#include "core/MetaRecords.hpp"
#include "core/SystemImplClass.hpp"
#include "core/SystemInterfaceClass.hpp"

namespace soqcos {

namespace {
qcos::COSNameID systemAttributesClassID;
} // namespace

qcos::COSNameID getSystemAttributesClassID() { return systemAttributesClassID; }

// ---- CommonCI and CustomMetaDataCI ----
bool CommonCI::canOtherClassContainThisClass(const char*) const { return true; }

bool CommonCI::canThisClassContainOtherClass(const char*) const { return true; }

void* CommonCI::createInstanceData(qcos::COSInterface*) { return nullptr; }

void CommonCI::destroyInstanceData(qcos::COSInterface*, void*) {}

qcos::COSNameID CustomMetaDataCI::getCustomMetaClassID() const {
    return frameworkClass::SysObjCustomMetaClass();
}

// ---- SystemImpl ----
void AuthorSystemImplCI::defineClass(qcos::COSClass* builder,
                                     const qcos::COSClient* definitionContext) {
    storeDefinitionArguments(builder, definitionContext);
    defineSystemImplClass(*this, builder);
}

// ---- SystemInterface ----
UserSystemInterfaceCI::~UserSystemInterfaceCI() = default;

void UserSystemInterfaceCI::defineClass(qcos::COSClass* builder,
                                        const qcos::COSClient* definitionContext) {
    storeDefinitionArguments(builder, definitionContext);
    setSystemInterfaceClassID(builder->getNameID());
    defineSystemInterfaceMembers(*this, builder);
}

void* UserSystemInterfaceCI::createInstanceData(qcos::COSInterface* object) {
    // Kept by the class-object system under systemInterfaceClassID; freed by the destroy hook.
    return createSystemInterfaceInstance(object);
}

void UserSystemInterfaceCI::destroyInstanceData(qcos::COSInterface*, void* data) {
    delete static_cast<Instance*>(data);
}

void UserSystemInterfaceCI::updateInstance(void* data) {
    if (auto* instance = static_cast<Instance*>(data)) {
        updateSystemInterfaceInstance(*instance);
    }
}

// ---- SysObjCustomMetaClass ----
void CustomMetaClassCI::defineClass(qcos::COSClass* builder, const qcos::COSClient*) {
    defineMetaClassAttributes(builder);
}

void* CustomMetaClassCI::createInstanceData(qcos::COSInterface* classObject) {
    return createMetaClassState(classObject);
}

void CustomMetaClassCI::destroyInstanceData(qcos::COSInterface* classObject, void* data) {
    destroyMetaClassState(classObject, static_cast<MetaClassState*>(data));
}

qcos::COSNameID CustomMetaClassCI::getMetaPropertyClassID() const {
    return frameworkClass::CustomMetaProp();
}

void CustomMetaClassCI::validateClassDefinition(qcos::COSClass* builder) {
    soqcos::validateClassDefinition(builder);
}

void CustomMetaClassCI::configureClassMembers(qcos::COSClass* builder) {
    soqcos::configureClassMembers(builder);
}

void CustomMetaClassCI::customSetProperty(const qcos::COSClient* client,
                                          qcos::COSInterfacePtr& object,
                                          qcos::COSInterfacePtr& property, qcos::COSValue value) {
    soqcos::customSetProperty(client, object, property, value);
}

qcos::COSValue CustomMetaClassCI::customGetProperty(const qcos::COSClient* client,
                                                    qcos::COSInterfacePtr& object,
                                                    qcos::COSInterfacePtr& property) {
    return soqcos::customGetProperty(client, object, property);
}

void CustomMetaClassCI::releaseCustomPropertyValue(const qcos::COSClient* client,
                                                   qcos::COSInterfacePtr& object,
                                                   qcos::COSInterfacePtr& property,
                                                   qcos::COSValue value) {
    soqcos::releaseCustomPropertyValue(client, object, property, value);
}

// ---- CustomMetaProp ----
void CustomMetaPropCI::defineClass(qcos::COSClass* builder, const qcos::COSClient*) {
    defineMetaPropertyAttributes(builder);
}

void* CustomMetaPropCI::createInstanceData(qcos::COSInterface* propertyObject) {
    return createMetaPropertyState(propertyObject);
}

void CustomMetaPropCI::destroyInstanceData(qcos::COSInterface* propertyObject, void* data) {
    destroyMetaPropertyState(propertyObject, static_cast<MetaPropertyState*>(data));
}

// ---- SystemAttributes ----
void SystemAttributesCI::defineClass(qcos::COSClass* builder,
                                     const qcos::COSClient* definitionContext) {
    storeDefinitionArguments(builder, definitionContext);
    systemAttributesClassID = builder->getNameID();
    defineSystemAttributesMembers(*this, builder);
}

void* SystemAttributesCI::createInstanceData(qcos::COSInterface*) {
    // Kept by the class-object system under the SystemAttributes class ID; freed by the destroy
    // hook.
    return new DisplayState();
}

void SystemAttributesCI::destroyInstanceData(qcos::COSInterface*, void* data) {
    delete static_cast<DisplayState*>(data);
}

// ---- mixins ----
void MixinCI::defineClass(qcos::COSClass* builder, const qcos::COSClient* definitionContext) {
    storeDefinitionArguments(builder, definitionContext);
}

} // namespace soqcos
