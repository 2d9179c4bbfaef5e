// Objects of the class-object system: references, per-object data, property storage and access.
#include "Registry.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include <foundation/except.hpp>
#include <host/HostFunctions.hpp>
#include <host/Warnings.hpp>
#include <qcos/COSDataType.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

namespace qcos {

namespace except = foundation::core::except;

void hostError(const char* key, std::vector<resource_core::MessageArgument> args) {
    except::throwHostError(resource_core::BaseMsgID("quarnhost:cos", key, std::move(args)));
}

// ---- allocation of the descriptions the class-object system keeps ----
void* HostAllocated::operator new(std::size_t size) {
    void* p = std::malloc(size);
    if (p == nullptr) {
        throw except::bad_alloc();
    }
    return p;
}

void HostAllocated::operator delete(void* p) noexcept { std::free(p); }

COSMethodSignature* COSMethodSignature::createMethodSignature() {
    struct Concrete : COSMethodSignature {};
    return except::translateAllocFailure([] { return new Concrete(); });
}

bool isRawScalarType(const char* typeName) {
    // Most type names ("any", class names) are told apart by their first character.
    if (typeName == nullptr || (typeName[0] != 'd' && typeName[0] != 'l')) {
        return false;
    }
    return std::strcmp(typeName, "double scalar") == 0 ||
           std::strcmp(typeName, "logical scalar") == 0;
}

const COSDataType* rawScalarTypeOf(const COSPropInfo& info) {
    const COSDataType* type = info.getDataType();
    return type != nullptr && isRawScalarType(type->getName()) ? type : nullptr;
}

qxArray* rawScalarToArray(const char* typeName, COSValue value) {
    return std::strcmp(typeName, "double scalar") == 0 ? qxCreateDoubleScalar(value.scalarDouble())
                                                       : qxCreateLogicalScalar(value.scalarBool());
}

COSValue arrayToRawScalar(const char* typeName, const qxArray* array) {
    const double d =
        array != nullptr && qxGetNumberOfElements(array) > 0 ? qxGetScalar(array) : 0.0;
    return std::strcmp(typeName, "double scalar") == 0 ? COSValue::fromDouble(d)
                                                       : COSValue::fromBool(d != 0.0);
}

// ---- clients ----
const COSClient* COSGetPublicClient() {
    static const COSClient publicClient;
    return &publicClient;
}

bool COSIsProtectedClient(const COSClient* client, const COSNameID& classID) {
    return client != nullptr && client->contextClass() != nullptr &&
           client->contextClass()->isA(classID);
}

bool hasAccess(const COSClient* client, int access, const std::vector<std::string>& extended,
               const COSClass* definer) {
    if (access == kAccessPublic) {
        return true;
    }
    const COSClass* ctx = client != nullptr ? client->contextClass() : nullptr;
    if (ctx == nullptr || access == kAccessNone) {
        return false;
    }
    const bool related =
        definer != nullptr && (ctx->isA(definer->getNameID()) || definer->isA(ctx->getNameID()));
    auto listed = [&] {
        return std::any_of(extended.begin(), extended.end(),
                           [&](const std::string& n) { return ctx->isA(COSNameID(n)); });
    };
    switch (access) {
    case kAccessProtected:
        return related;
    case kAccessPrivate:
        return ctx == definer;
    case kAccessExtended:
        return related || listed();
    case kAccessExtendedPrivate:
        return ctx == definer || listed();
    default:
        return false;
    }
}

// ---- COSInterface ----
COSInterface::COSInterface(COSKind kind, COSClass* cls) : kind_(kind), class_(cls) {}

COSInterface::~COSInterface() {
    for (auto& [name, stored] : storage_) {
        if (!stored.isRawScalar) {
            qxDestroyArray(stored.value.array());
        }
    }
}

void* COSInterface::getObjectData(const COSNameID& classID) const {
    for (const auto& [id, data] : objectData_) {
        if (id == classID) {
            return data;
        }
    }
    return nullptr;
}

void COSInterface::setObjectData(const COSNameID& classID, void* data) {
    for (auto& entry : objectData_) {
        if (entry.first == classID) {
            entry.second = data;
            return;
        }
    }
    objectData_.emplace_back(classID, data);
}

COSInterface* COSInterface::findProperty(const char* name) const {
    return class_ != nullptr ? class_->findPropertyMember(name) : nullptr;
}

COSValue COSInterface::storageGet(const COSNameID& property, bool isRawScalar) const {
    auto it = storage_.find(property);
    if (it == storage_.end()) {
        return {};
    }
    if (isRawScalar || it->second.isRawScalar) {
        return it->second.value;
    }
    return COSValue(qxCreateSharedCopy(it->second.value.array()));
}

void COSInterface::storageSet(const COSNameID& property, COSValue value, bool isRawScalar) {
    COSValue copy = isRawScalar ? value : COSValue(qxCreateSharedCopy(value.array()));
    auto it = storage_.find(property);
    if (it != storage_.end()) {
        if (!it->second.isRawScalar) {
            qxDestroyArray(it->second.value.array());
        }
        it->second = Stored{copy, isRawScalar};
    } else {
        storage_.emplace(property, Stored{copy, isRawScalar});
    }
}

bool COSInterface::storageHas(const COSNameID& property) const {
    return storage_.count(property) != 0;
}

namespace {

COSCustomMetaClass* customMetaOf(const COSInterface* object) {
    COSClass* cls = object->getClass();
    COSClass* meta = cls != nullptr ? cls->getMetaClass() : nullptr;
    COSClassInfo* info = meta != nullptr ? meta->getClassInfo() : nullptr;
    return dynamic_cast<COSCustomMetaClass*>(info);
}

const char* typeNameOf(const COSPropInfo* pi) {
    COSDataType* t = pi->getDataType();
    return t != nullptr ? t->getName() : "any";
}

std::string classNameOf(const COSClass* cls) {
    return cls != nullptr ? cls->getFullName() : std::string();
}

COSPropInfo* checkedProp(COSInterface* property) {
    COSPropInfo* pi = cosiToProp(property);
    if (pi == nullptr) {
        hostError("noSuchProperty", {std::string("?"), std::string("?")});
    }
    return pi;
}

// The custom meta-class of `object` with the references to the object and the property that
// its hooks take (not owning ones); empty when the object's class has no custom meta-class.
struct CustomHookTarget {
    COSCustomMetaClass* meta = nullptr;
    COSInterfacePtr object;
    COSInterfacePtr property;
};
std::optional<CustomHookTarget> customHookTarget(COSInterface* object, COSInterface* property) {
    COSCustomMetaClass* meta = customMetaOf(object);
    if (meta == nullptr) {
        return std::nullopt;
    }
    return CustomHookTarget{meta, COSInterfacePtr(object, 2), COSInterfacePtr(property, 2)};
}

// The set and get methods of properties that run now, innermost last: each with its object,
// its property and the client of the access that ran it. Entries are only compared, never
// followed, so an accessor that frees its object leaves nothing behind but its own entry, which
// its scope removes.
enum class AccessorKind { Set, Get };
struct RunningAccessor {
    const COSInterface* object;
    const COSInterface* property;
    AccessorKind kind;
    const COSClient* client;
};

std::vector<RunningAccessor>& runningAccessors() {
    static auto* running = new std::vector<RunningAccessor>();
    return *running;
}

// The client of the access whose accessor of `kind` for `property` runs on `object` now; empty
// when none runs, so that the access runs the accessor.
std::optional<const COSClient*>
runningAccessorClient(const COSInterface* object, const COSInterface* property, AccessorKind kind) {
    const std::vector<RunningAccessor>& running = runningAccessors();
    for (auto it = running.rbegin(); it != running.rend(); ++it) {
        if (it->object == object && it->property == property && it->kind == kind) {
            return it->client;
        }
    }
    return std::nullopt;
}

// Marks an accessor running for as long as the scope lives (scopes nest: the last one made is
// the first to go, also when an exception passes).
class RunningAccessorScope {
public:
    RunningAccessorScope(const COSInterface* object, const COSInterface* property,
                         AccessorKind kind, const COSClient* client) {
        runningAccessors().push_back(RunningAccessor{object, property, kind, client});
    }
    RunningAccessorScope(const RunningAccessorScope&) = delete;
    RunningAccessorScope& operator=(const RunningAccessorScope&) = delete;
    ~RunningAccessorScope() { runningAccessors().pop_back(); }
};

} // namespace

COSValue COSInterface::getPropertyValue(const COSClient* client, COSInterface* property) {
    COSPropInfo* pi = checkedProp(property);
    COSClass* definer = cosiClassOfMember(property);
    const int access = pi->getMemberGetAccess();
    if (access != kAccessPublic &&
        !hasAccess(client, access, pi->getExtendedGetAccess(), definer)) {
        hostError("propertyGetAccessDenied",
                  {std::string(pi->getName()), definer ? definer->getFullName() : std::string()});
    }
    // A read runs the class's get method; the method's own read of the property takes the place
    // of the host's read and reaches the custom hook as the outer read would have.
    std::optional<const COSClient*> outer;
    if (pi->hasGetMethod()) {
        outer = runningAccessorClient(this, property, AccessorKind::Get);
        if (!outer) {
            const RunningAccessorScope running(this, property, AccessorKind::Get, client);
            return pi->getValue(this);
        }
    }
    if (COSCustomMetaClass::isCustomGetOn(property)) {
        if (auto hook = customHookTarget(this, property)) {
            return hook->meta->customGetProperty(outer.value_or(client), hook->object,
                                                 hook->property);
        }
    }
    return outer ? pi->getStoredValue(this) : pi->getValue(this);
}

void COSInterface::releasePropertyValue(const COSClient* client, COSInterface* property,
                                        COSValue value) {
    COSPropInfo* pi = checkedProp(property);
    if (COSCustomMetaClass::isCustomGetOn(property)) {
        if (auto hook = customHookTarget(this, property)) {
            hook->meta->releaseCustomPropertyValue(client, hook->object, hook->property, value);
            return;
        }
    }
    if (!isRawScalarType(typeNameOf(pi))) {
        qxDestroyArray(value.array());
    }
}

void COSInterface::setPropertyValue(const COSClient* client, COSInterface* property,
                                    COSValue value) {
    COSPropInfo* pi = checkedProp(property);
    COSClass* definer = cosiClassOfMember(property);
    // A public property needs no check (and no copy of the list of classes with extended access).
    const int access = pi->getMemberSetAccess();
    if (access != kAccessPublic &&
        !hasAccess(client, access, pi->getExtendedSetAccess(), definer)) {
        hostError("propertySetAccessDenied", {std::string(pi->getName()), classNameOf(definer)});
    }
    if (pi->isConstant()) {
        hostError("constantProperty", {std::string(pi->getName()), classNameOf(definer)});
    }
    COSDataType* t = pi->getDataType();
    // A text naming a member of the property's enumeration class stands for that member.
    const matrix::unique_array member(
        t != nullptr ? enumerationMemberFromText(t, value, pi->getName()) : nullptr);
    if (member) {
        value = COSValue(member.get());
    }
    if (t != nullptr) {
        t->validate(value, true);
    }
    // An assignment runs the class's set method with the value; the method's own store of the
    // property takes the place of the host's store: it reaches the custom hook with the client
    // of the assignment, so the hook judges it as that assignment (an outside set stays one).
    std::optional<const COSClient*> outer;
    if (pi->hasSetMethod()) {
        outer = runningAccessorClient(this, property, AccessorKind::Set);
        if (!outer) {
            const RunningAccessorScope running(this, property, AccessorKind::Set, client);
            pi->setValueWithConversion(this, value);
            return;
        }
    }
    if (COSCustomMetaClass::isCustomSetOn(property)) {
        if (auto hook = customHookTarget(this, property)) {
            hook->meta->customSetProperty(outer.value_or(client), hook->object, hook->property,
                                          value);
            return;
        }
    }
    if (outer) {
        pi->setStoredValue(this, value);
        return;
    }
    pi->setValueWithConversion(this, value);
}

qxArray* COSInterface::getPropertyArray(const char* name, const COSClient* client) {
    COSInterface* property = findProperty(name);
    if (property == nullptr) {
        hostError("noSuchProperty", {std::string(name), std::string(cosClassNameOf(this))});
    }
    COSPropInfo* pi = cosiToProp(property);
    COSValue v = getPropertyValue(client, property);
    const char* type = typeNameOf(pi);
    if (!isRawScalarType(type)) {
        return v.array(); // the caller owns the value handed out
    }
    qxArray* a = rawScalarToArray(type, v);
    releasePropertyValue(client, property, v);
    return a;
}

void COSInterface::setPropertyArray(const char* name, const qxArray* value,
                                    const COSClient* client) {
    COSInterface* property = findProperty(name);
    if (property == nullptr) {
        hostError("noSuchProperty", {std::string(name), std::string(cosClassNameOf(this))});
    }
    COSPropInfo* pi = cosiToProp(property);
    COSDataType* t = pi->getDataType();
    if (t == nullptr) {
        setPropertyValue(client, property, COSValue(const_cast<qxArray*>(value)));
        return;
    }
    // A text naming a member of the property's enumeration class stands for that member.
    const matrix::unique_array member(
        enumerationMemberFromText(t, COSValue(const_cast<qxArray*>(value)), pi->getName()));
    COSValue converted =
        t->convertValue(COSValue(const_cast<qxArray*>(member ? member.get() : value)));
    try {
        setPropertyValue(client, property, converted);
    } catch (...) {
        t->releaseConvertedValue(converted);
        throw;
    }
    t->releaseConvertedValue(converted);
}

// A request only marks the deletion under way: the object counts as deleted once its delete
// has run or the host has destroyed it, so a delete in progress still sees it undeleted.
void COSInterface::requestDeletion(const COSClient* /*client*/) {
    if (deleting_ || deleted_) {
        return;
    }
    deleting_ = true;
}

// ---- references ----
namespace {

void issueDeleteFailure(const COSClass* cls, const std::string& errorID) noexcept {
    try {
        host::warnings().issue(resource_core::BaseMsgID("quarnhost:cos", "deleteFailed",
                                                        {cls->getFullName(), errorID}));
    } catch (...) {
        // no room even for the warning: the destruction goes on regardless
    }
}

// Calls the delete method of a handle object, if its class has one and it has not run yet. An
// error it raises cannot propagate out of a release: it becomes a warning, and the destruction
// goes on.
void runDeleteMethodBeforeDestruction(COSInterface* object) noexcept {
    COSClass* cls = object->getClass();
    if (object->isDeleted() || cls == nullptr || !cls->isHandle() ||
        cls->findMethodMember("delete") == nullptr) {
        return;
    }
    try {
        matrix::unique_array self(qxCreateObjectArray(cls->getFullName(), {object}));
        qxArray* in[1] = {self.get()};
        host::callMethod("delete", 0, nullptr, 1, in, COSGetPublicClient());
    } catch (const except::IMsgIDException& e) {
        issueDeleteFailure(cls, e.getMessageID().id());
    } catch (...) {
        issueDeleteFailure(cls, std::string());
    }
}

} // namespace

void cosRetain(COSInterface* object) noexcept {
    if (object != nullptr) {
        ++object->refs_;
    }
}

void cosRelease(COSInterface* object) noexcept {
    if (object == nullptr) {
        return;
    }
    if (--object->refs_ > 0 || object->kind_ != COSKind::Object) {
        return;
    }
    Registry& r = registry();
    if (r.liveObjects.erase(object) == 0) {
        return; // not a host-made plain object (or already being destroyed)
    }
    // As a host destroys a handle object: its delete method runs first (it may release what
    // the object holds). The array made for the call holds a reference of its own; its release
    // finds the object no longer live and leaves it alone.
    runDeleteMethodBeforeDestruction(object);
    if (object->refs_ > 0) {
        r.liveObjects.insert(object); // its delete kept a reference: the object stays
        return;
    }
    object->deleted_ = true;
    runDestroyHooks(object);
    delete object;
}

bool cosIsA(const COSInterface* object, const char* className) {
    return object != nullptr && object->getClass() != nullptr &&
           object->getClass()->isA(COSNameID(className));
}

const char* cosClassNameOf(const COSInterface* object) {
    if (object == nullptr || object->getClass() == nullptr) {
        return "";
    }
    return object->getClass()->getNameID().c_str();
}

COSInterfacePtr::COSInterfacePtr(COSInterface* p, int referenceType) : p_(p), type_(referenceType) {
    if (type_ == 1) {
        cosRetain(p_);
    }
}
COSInterfacePtr::COSInterfacePtr(const COSInterfacePtr& o) : p_(o.p_), type_(o.type_) {
    if (type_ == 1) {
        cosRetain(p_);
    }
}
COSInterfacePtr::COSInterfacePtr(COSInterfacePtr&& o) noexcept : p_(o.p_), type_(o.type_) {
    o.p_ = nullptr;
}
COSInterfacePtr& COSInterfacePtr::operator=(const COSInterfacePtr& o) {
    if (this != &o) {
        COSInterfacePtr copy(o);
        *this = std::move(copy);
    }
    return *this;
}
COSInterfacePtr& COSInterfacePtr::operator=(COSInterfacePtr&& o) noexcept {
    if (this != &o) {
        release();
        p_ = o.p_;
        type_ = o.type_;
        o.p_ = nullptr;
    }
    return *this;
}
COSInterfacePtr::~COSInterfacePtr() { release(); }

void COSInterfacePtr::setReferenceType(int type) {
    if (type == type_) {
        return;
    }
    if (type == 1) {
        cosRetain(p_);
    }
    COSInterface* old = p_;
    int oldType = type_;
    type_ = type;
    if (oldType == 1) {
        cosRelease(old); // an owning reference given up; the object may go
    }
}

void COSInterfacePtr::release() {
    COSInterface* p = p_;
    p_ = nullptr;
    if (type_ == 1) {
        cosRelease(p);
    }
}

COSClass* COSClassPtrHelper::getObject(const COSInterfacePtr& p) { return cosiToClass(p.get()); }

// ---- COSPropInfo defaults: the value lives in the object's storage ----
const COSNameID& COSPropInfo::storageName() const {
    if (!storageNameKnown_) {
        storageName_ = COSNameID(getName());
        storageNameKnown_ = true;
    }
    return storageName_;
}

COSValue COSPropInfo::getValue(COSInterface* object) const {
    return object->storageGet(storageName(), isRawScalarType(typeNameOf(this)));
}
void COSPropInfo::setValueWithConversion(COSInterface* object, COSValue value) const {
    setValue(object, value);
}
void COSPropInfo::setValue(COSInterface* object, COSValue value) const {
    object->storageSet(storageName(), value, isRawScalarType(typeNameOf(this)));
}

COSPropT::COSPropT(const COSNameID& definingClass, const char* name, const char* dataTypeName,
                   COSValue defaultValue, int getAccess, int setAccess, unsigned flags,
                   const char* description)
    : definingClass_(definingClass), name_(name),
      dataTypeName_(dataTypeName ? dataTypeName : "any"), default_(defaultValue),
      getAccess_(getAccess), setAccess_(setAccess), flags_(flags),
      description_(description ? description : "") {}

COSPropT::~COSPropT() {
    if (!isRawScalarType(dataTypeName_.c_str())) {
        qxDestroyArray(default_.array());
    }
}

COSDataType* COSPropT::getDataType() const {
    if (dataTypeName_ == "any") {
        return nullptr;
    }
    return type_.get(dataTypeName_.c_str());
}

// ---- custom meta-class services ----
namespace {
struct MemberFlags {
    bool customSet = false;
    bool customGet = false;
};
std::unordered_map<const COSInterface*, MemberFlags>& memberFlags() {
    static auto* m = new std::unordered_map<const COSInterface*, MemberFlags>();
    return *m;
}
bool rawProperty(const COSInterface* property) {
    const COSPropInfo* pi = cosiToProp(property);
    return pi != nullptr && isRawScalarType(typeNameOf(pi));
}
} // namespace

void COSCustomMetaClass::turnOnCustomSet(COSClass* /*builder*/, COSInterface* property) {
    memberFlags()[property].customSet = true;
}
void COSCustomMetaClass::turnOnCustomGet(COSClass* /*builder*/, COSInterface* property) {
    memberFlags()[property].customGet = true;
}
bool COSCustomMetaClass::isCustomSetOn(const COSInterface* property) {
    auto& m = memberFlags();
    auto it = m.find(property);
    return it != m.end() && it->second.customSet;
}
bool COSCustomMetaClass::isCustomGetOn(const COSInterface* property) {
    auto& m = memberFlags();
    auto it = m.find(property);
    return it != m.end() && it->second.customGet;
}
COSValue COSCustomMetaClass::getPropertyValue(COSInterface* object, COSInterface* property) {
    return cosiToProp(property)->getStoredValue(object);
}
void COSCustomMetaClass::setPropertyValue(COSInterface* object, COSInterface* property,
                                          COSValue value) {
    cosiToProp(property)->setStoredValue(object, value);
}
void COSCustomMetaClass::releasePropertyValue(COSInterface* /*object*/, COSInterface* property,
                                              COSValue value) {
    if (!rawProperty(property)) {
        qxDestroyArray(value.array());
    }
}

} // namespace qcos
