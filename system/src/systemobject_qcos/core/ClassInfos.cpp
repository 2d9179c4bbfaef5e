// Answers and hooks of the framework's class infos.
#include "core/ClassInfos.hpp"

#include <sysobj/SysObj.hpp>

#include "attributes/ClassValidation.hpp"
#include "attributes/CustomMetaClass.hpp"
#include "attributes/CustomPropertyGet.hpp"
#include "attributes/CustomPropertySet.hpp"
#include "attributes/MemberConfiguration.hpp"
#include "core/Instance.hpp"
#include "core/MetaRecords.hpp"
#include "core/SystemImplClass.hpp"
#include "core/SystemInterfaceClass.hpp"

namespace soqcos {

namespace {
constexpr const char* kCustomMetaClassName = "quarn.system.SysObjCustomMetaClass";
constexpr const char* kCustomMetaPropName = "quarn.system.CustomMetaProp";
qcos::COSNameID systemAttributesClassID;
} // namespace

qcos::COSNameID getSystemAttributesClassID() { return systemAttributesClassID; }

// ---- CommonCI ----
bool CommonCI::canOtherClassContainThisClass(const char* other) const {
    (void)other;
    return true;
}

bool CommonCI::canThisClassContainOtherClass(const char* other) const {
    (void)other;
    return true;
}

// ---- SystemImpl ----
void AuthorSystemImplCI::defineClass(qcos::COSClass* builder,
                                     const qcos::COSClient* definitionContext) {
    storeDefinitionArguments(builder, definitionContext);
    defineSystemImplClass(*this, builder);
}

void* AuthorSystemImplCI::createInstanceData(qcos::COSInterface* object) {
    (void)object;
    return nullptr;
}

void AuthorSystemImplCI::destroyInstanceData(qcos::COSInterface* object, void* data) {
    (void)object;
    (void)data;
}

// ---- SystemInterface ----
UserSystemInterfaceCI::~UserSystemInterfaceCI() = default;

qcos::COSNameID UserSystemInterfaceCI::getCustomMetaClassID() const {
    return qcos::COSNameID(kCustomMetaClassName);
}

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

void UserSystemInterfaceCI::destroyInstanceData(qcos::COSInterface* object, void* data) {
    (void)object;
    delete static_cast<Instance*>(data);
}

void UserSystemInterfaceCI::updateInstance(void* data) {
    if (auto* instance = static_cast<Instance*>(data)) {
        updateSystemInterfaceInstance(*instance);
    }
}

// ---- SysObjCustomMetaClass ----
void CustomMetaClassCI::defineClass(qcos::COSClass* builder,
                                    const qcos::COSClient* definitionContext) {
    (void)definitionContext;
    defineMetaClassAttributes(builder);
}

void* CustomMetaClassCI::createInstanceData(qcos::COSInterface* classObject) {
    return createMetaClassState(classObject);
}

void CustomMetaClassCI::destroyInstanceData(qcos::COSInterface* classObject, void* data) {
    destroyMetaClassState(classObject, static_cast<MetaClassState*>(data));
}

qcos::COSNameID CustomMetaClassCI::getMetaPropertyClassID() const {
    return qcos::COSNameID(kCustomMetaPropName);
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
void CustomMetaPropCI::defineClass(qcos::COSClass* builder,
                                   const qcos::COSClient* definitionContext) {
    (void)definitionContext;
    defineMetaPropertyAttributes(builder);
}

void* CustomMetaPropCI::createInstanceData(qcos::COSInterface* propertyObject) {
    return createMetaPropertyState(propertyObject);
}

void CustomMetaPropCI::destroyInstanceData(qcos::COSInterface* propertyObject, void* data) {
    destroyMetaPropertyState(propertyObject, static_cast<MetaPropertyState*>(data));
}

// ---- SystemAttributes ----
qcos::COSNameID SystemAttributesCI::getCustomMetaClassID() const {
    return qcos::COSNameID(kCustomMetaClassName);
}

void SystemAttributesCI::defineClass(qcos::COSClass* builder,
                                     const qcos::COSClient* definitionContext) {
    storeDefinitionArguments(builder, definitionContext);
    systemAttributesClassID = builder->getNameID();
}

void* SystemAttributesCI::createInstanceData(qcos::COSInterface* object) {
    (void)object;
    return nullptr;
}

void SystemAttributesCI::destroyInstanceData(qcos::COSInterface* object, void* data) {
    (void)object;
    (void)data;
}

// ---- mixins ----
void MixinCI::defineClass(qcos::COSClass* builder, const qcos::COSClient* definitionContext) {
    storeDefinitionArguments(builder, definitionContext);
}

void* MixinCI::createInstanceData(qcos::COSInterface* object) {
    (void)object;
    return nullptr;
}

void MixinCI::destroyInstanceData(qcos::COSInterface* object, void* data) {
    (void)object;
    (void)data;
}

} // namespace soqcos
