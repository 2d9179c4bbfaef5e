// The per-object Instance of a System object and how it is found from an object.
#include "core/Instance.hpp"

#include <string>

#include <qcos/om.hpp>

#include "core/MetaRecords.hpp"

namespace soqcos {

// Finds the Instance of a System object through the object data kept under this ID, and answers
// class questions from it. The public Instance is a handle that owns its implementation and
// carries a copyable local value; once the implementation has been moved out, its getters give
// null or empty results. Lookups run from object to handle to implementation, and systemObjectOf
// turns a gap on that path into an InternalError. Until a non-empty ID is set, getInstance finds
// nothing.
qcos::COSNameID systemInterfaceClassID;

void setSystemInterfaceClassID(const qcos::COSNameID& id) { systemInterfaceClassID = id; }

namespace detail {

BadPluginDataCast::~BadPluginDataCast() = default;

foundation::core::except::IException* BadPluginDataCast::clone() const {
    return new BadPluginDataCast(*this);
}

// Throws by the concrete type, so a handler for BadPluginDataCast still matches when the call
// comes through the IException base.
void BadPluginDataCast::rethrow() const { throw *this; }

} // namespace detail

namespace impl {

// The object reference must be in place before refreshClass runs, because the class and its record
// are looked up from it.
Instance::Instance(std::unique_ptr<sysobj::SysObj> sysObj, qcos::COSInterface* object)
    : sysObj_(std::move(sysObj)), objectInterface_(object, 2) {
    // Members already built are destroyed in reverse order when this throws.
    refreshClass();
}

Instance::~Instance() = default;

void Instance::resetMethodCache() { methodCache_.fill(nullptr); }

void Instance::refreshClass() {
    qcos::COSInterface* object = objectInterface_.get();
    qcos::COSClass* cls = object != nullptr ? object->getClass() : nullptr;
    // Looked up by name ID instead of keeping the object's own class pointer, so the reference
    // follows whatever class now answers to that name.
    qcos::COSClass* current =
        cls != nullptr ? qcos::COSClass::getClassInterface(cls->getNameID()) : nullptr;
    // Prepared in a local, so the member is replaced only once the new reference has its type.
    qcos::COSInterfacePtr classInterface(current);
    classInterface.setReferenceType(2);
    classInterface_ = std::move(classInterface);
    // Must follow the assignment above, or the record would belong to the previous class. The
    // method cache is not touched here; resetMethodCache empties it.
    metaClass_ = getCustomMetaClass(classInterface_);
}

} // namespace impl

Instance::Instance(std::unique_ptr<sysobj::SysObj>&& sysObj, qcos::COSInterface* object)
    : impl_(std::make_unique<impl::Instance>(std::move(sysObj), object)) {}

// The local information is copied before the implementation moves: a failed copy leaves the
// other Instance with its implementation.
// NOLINTNEXTLINE(performance-noexcept-move-constructor,performance-move-constructor-init)
Instance::Instance(Instance&& other) : localInfo_(other.localInfo_) {
    impl_ = std::move(other.impl_);
}

// The copy of the local information can throw: the moves are not noexcept.
// NOLINTNEXTLINE(performance-noexcept-move-constructor)
Instance& Instance::operator=(Instance&& other) {
    if (this == &other) {
        return *this;
    }
    vqboost::any info = other.localInfo_; // copied first: a failed copy changes nothing
    impl_ = std::move(other.impl_);
    // The old local value leaves with `info` at the end of the scope, after the new implementation
    // is in place.
    localInfo_.swap(info);
    return *this;
}

Instance::~Instance() {
    // Dropped first, so the destructor of the held value runs while the implementation still
    // exists.
    localInfo_ = vqboost::any();
    impl_.reset();
}

qcos::COSClass* Instance::getCOSClass() const {
    return impl_ ? qcos::COSClassPtrHelper::getObject(impl_->getClassInterface()) : nullptr;
}

// Prefers the name in the class record, then the name ID of the referenced class, and gives an
// empty ID when neither is there.
qcos::COSNameID Instance::getCOSClassID() const {
    if (!impl_) {
        return {};
    }
    if (const impl::MetaClass* record = impl_->getMetaClass()) {
        return record->className;
    }
    const qcos::COSClass* cls = getCOSClass();
    return cls != nullptr ? cls->getNameID() : qcos::COSNameID();
}

qcos::COSInterfacePtr Instance::getCOSInstance() const {
    return impl_ ? impl_->getObjectInterface() : qcos::COSInterfacePtr();
}

MetaClass Instance::getMetaClass() const {
    // A moved-from handle and a class without a record both reach makeMetaClass as null.
    return impl::HandleAccess::makeMetaClass(impl_ ? impl_->getMetaClass() : nullptr);
}

sysobj::SysObj* Instance::getSysObj() const { return impl_ ? impl_->getSysObj() : nullptr; }

void Instance::setIsInQUARNSystemBlock(bool inBlock) {
    sysobj::SysObj::setIsInQUARNSystemBlock(getSysObj(), inBlock);
}

vqboost::any Instance::getLocalInfo() const { return localInfo_; }

void Instance::setLocalInfo(vqboost::any info) { localInfo_ = std::move(info); }

Instance* getInstance(qcos::COSInterface* object) {
    if (object == nullptr || systemInterfaceClassID.isEmpty()) {
        return nullptr;
    }
    // Only the SystemInterface create hook stores data under this key: the object's Instance.
    return static_cast<Instance*>(object->getObjectData(systemInterfaceClassID));
}

Instance* getInstance(const qcos::COSInterfacePtr& object) { return getInstance(object.get()); }

// Null comes back in two cases: the object has no Instance, or its Instance has lost its
// implementation to a move.
impl::Instance* getImplInstance(const qcos::COSInterfacePtr& object) {
    Instance* instance = getInstance(object.get());
    return instance != nullptr ? instance->getImpl() : nullptr;
}

// Chooses in the same order as getCOSClassID: class record first, then the referenced class.
std::string getImplClassName(const impl::Instance* instance) {
    if (instance == nullptr) {
        return {};
    }
    if (const impl::MetaClass* record = instance->getMetaClass()) {
        return record->className.str();
    }
    const qcos::COSClass* cls = qcos::COSClassPtrHelper::getObject(instance->getClassInterface());
    return cls != nullptr ? cls->getFullName() : std::string();
}

std::string getClassName(const Instance* instance) {
    return instance != nullptr ? getImplClassName(instance->getImpl()) : std::string();
}

namespace {

// The call name opens the message: "step" gives "step was called without a System object".
[[noreturn]] void refuseWithoutSystemObject(const char* call) {
    throw foundation::core::except::InternalError(std::string(call) +
                                                  " was called without a System object");
}

} // namespace

impl::Instance& systemObjectOf(Instance* inst, const char* call) {
    if (inst == nullptr || inst->getImpl() == nullptr) {
        refuseWithoutSystemObject(call);
    }
    return *inst->getImpl();
}

impl::Instance& systemObjectOf(int nInArgs, const qcos::COSValue* inArgs, const char* call) {
    // Tested before inArgs[0] is read.
    if (nInArgs < 1 || inArgs == nullptr) {
        refuseWithoutSystemObject(call);
    }
    // Only element 0 of the first argument is looked at. A null element needs no test here, since
    // getInstance answers null for it.
    Instance* handle = getInstance(omGetLiveArrayElement(inArgs[0].array(), 0));
    if (handle == nullptr || handle->getImpl() == nullptr) {
        refuseWithoutSystemObject(call);
    }
    return *handle->getImpl();
}

} // namespace soqcos
