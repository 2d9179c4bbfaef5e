// Per-class and per-property records: creation, lookups, registration and the merge of
// superclass property tables.
#include "core/MetaRecords.hpp"

#include <new>

#include "core/FrameworkClassNames.hpp"

namespace soqcos {

namespace {

// Every field but the plug-in data, which the copy starts without.
std::unique_ptr<impl::MetaProperty> copyWithoutPluginData(const impl::MetaProperty& from) {
    auto copy = std::make_unique<impl::MetaProperty>();
    copy->sourceSetBits = from.sourceSetBits;
    copy->propertyInterface = from.propertyInterface;
    copy->propertyName = from.propertyName;
    copy->owner = from.owner;
    copy->Nontunable = from.Nontunable;
    copy->ConstrainedSet = from.ConstrainedSet;
    copy->Logical = from.Logical;
    copy->PositiveInteger = from.PositiveInteger;
    copy->DiscreteState = from.DiscreteState;
    copy->ContinuousState = from.ContinuousState;
    copy->constrainedSetType = from.constrainedSetType;
    copy->isConstrainingSet = from.isConstrainingSet;
    copy->constrainingSet = from.constrainingSet;
    return copy;
}

// Records of the class's superclasses that have one, in declared order.
std::vector<impl::MetaClass*> superclassRecords(const impl::MetaClass& record) {
    std::vector<impl::MetaClass*> records;
    const qcos::COSClass* cls = qcos::COSClassPtrHelper::getObject(record.classInterface);
    if (cls == nullptr) {
        return records;
    }
    for (qcos::COSClass* super : cls->getSuperclasses()) {
        if (impl::MetaClass* superRecord = getCustomMetaClass(qcos::COSInterfacePtr(super, 2))) {
            records.push_back(superRecord);
        }
    }
    return records;
}

} // namespace

namespace impl {
MetaClass::~MetaClass() = default;
} // namespace impl

bool MetaProperty::isBoolean() const { return record_->Logical; }

bool MetaProperty::isNontunable() const { return record_->Nontunable; }

MetaProperty MetaClass::getProperty(const std::string& name) const {
    impl::MetaProperty* found = record_ != nullptr ? findPropertyState(*record_, name) : nullptr;
    return impl::HandleAccess::makeMetaProperty(found);
}

StoredPropertyValue::StoredPropertyValue(const impl::Instance& instance,
                                         const impl::MetaProperty& property)
    : object_(instance.getObjectInterface()), property_(property.propertyInterface) {
    if (object_ && property_) {
        value_ = qcos::COSCustomMetaClass::getPropertyValue(object_.get(), property_.get());
    }
}

StoredPropertyValue::~StoredPropertyValue() {
    if (object_ && property_) {
        qcos::COSCustomMetaClass::releasePropertyValue(object_.get(), property_.get(), value_);
    }
}

impl::MetaClass* createMetaClassImpl(qcos::COSInterface* classObject) {
    auto* record = new (std::nothrow) impl::MetaClass();
    if (record == nullptr) {
        return nullptr;
    }
    record->classInterface = qcos::COSInterfacePtr(classObject, 2);
    if (const qcos::COSClass* cls = qcos::cosiToClass(classObject)) {
        record->className = cls->getNameID();
    }
    return record;
}

void deleteMetaClassImpl(impl::MetaClass* record) { delete record; }

impl::MetaProperty* createMetaPropertyImpl(qcos::COSInterfacePtr property) {
    auto record = std::make_unique<impl::MetaProperty>();
    property.setReferenceType(2);
    record->propertyInterface = std::move(property);
    return record.release();
}

void deleteMetaPropertyImpl(impl::MetaProperty* record) { delete record; }

impl::MetaClass* getCustomMetaClass(const qcos::COSInterfacePtr& classInterface) {
    const qcos::COSClass* cls = qcos::COSClassPtrHelper::getObject(classInterface);
    if (cls == nullptr || !(cls->isA(frameworkClass::SystemInterface()) ||
                            cls->isA(frameworkClass::SystemAttributes()))) {
        return nullptr;
    }
    auto* state =
        static_cast<MetaClassState*>(cls->getObjectData(frameworkClass::SysObjCustomMetaClass()));
    return state != nullptr ? state->metaClass.get() : nullptr;
}

impl::MetaClass* getCustomMetaClassByName(const qcos::COSNameID& classID) {
    return getCustomMetaClass(qcos::COSInterfacePtr(qcos::COSClass::getClassInterface(classID), 2));
}

impl::MetaClass* getCustomMetaClassFromClassInfo(const qcos::COSClass* cls) {
    return cls != nullptr ? getCustomMetaClassByName(cls->getNameID()) : nullptr;
}

impl::MetaProperty* getCustomMetaPropertyState(const qcos::COSInterfacePtr& property) {
    const qcos::COSInterface* member = property.get();
    const qcos::COSClass* metaProperty = member != nullptr ? member->getClass() : nullptr;
    if (metaProperty == nullptr || !metaProperty->isA(frameworkClass::CustomMetaProp())) {
        return nullptr;
    }
    auto* state =
        static_cast<MetaPropertyState*>(member->getObjectData(frameworkClass::CustomMetaProp()));
    return state != nullptr ? state->metaProperty.get() : nullptr;
}

impl::MetaProperty* findPropertyState(const impl::MetaClass& record, const qcos::COSNameID& name) {
    auto it = record.propertyStates.find(name);
    return it != record.propertyStates.end() ? it->second : nullptr;
}

impl::MetaProperty* findPropertyState(const impl::MetaClass& record, const std::string& name) {
    return findPropertyState(record, qcos::COSNameID(name));
}

impl::PropertyStateRange getPropertyStateRange(const impl::MetaClass& record) {
    return {record.ownPropertyStates.begin(), record.ownPropertyStates.end()};
}

impl::PropertyStateMap copyOwnPropertyStates(const impl::MetaClass& record) {
    return record.ownPropertyStates;
}

void registerPropertyState(impl::MetaClass& record, impl::MetaProperty& property) {
    const qcos::COSPropInfo* info = propInfoOf(property);
    if (info != nullptr) {
        property.propertyName = qcos::COSNameID(info->getName());
    }
    property.owner = &record;
    // emplace keeps an entry already present under that name.
    record.ownPropertyStates.emplace(property.propertyName, &property);
}

impl::MetaProperty* addPropertyState(impl::MetaClass& record, const qcos::COSNameID& name) {
    impl::MetaProperty* inherited = findPropertyState(record, name);
    if (inherited == nullptr) {
        return nullptr; // nothing of that name to copy
    }
    if (inherited->owner == &record) {
        return inherited; // the class's own record, or the copy an earlier call made
    }
    record.propertyStateCopies.push_back(copyWithoutPluginData(*inherited));
    impl::MetaProperty* copy = record.propertyStateCopies.back().get();
    registerPropertyState(record, *copy);
    record.propertyStates.erase(name);
    record.propertyStates.emplace(name, copy);
    return copy;
}

void mergeSuperclassPropertyTables(impl::MetaClass& record) {
    const std::vector<impl::MetaClass*> supers = superclassRecords(record);
    record.propertyStates = record.ownPropertyStates;
    for (const impl::MetaClass* super : supers) {
        // insert keeps an entry already present: own records and earlier superclasses win.
        record.propertyStates.insert(super->propertyStates.begin(), super->propertyStates.end());
        record.sourceSetBits |= super->sourceSetBits;
    }
}

} // namespace soqcos
