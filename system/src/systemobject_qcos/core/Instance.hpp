// The implementation of a System object's Instance and the plug-in data store that components
// use to attach typed data to an object or a property record.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include <foundation/except.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/COSValue.hpp>
#include <soqcos/Instance.hpp>
#include <sysobj/SysObj.hpp>

namespace soqcos {

// Number of slots of an object's method cache (one per author method the framework calls).
constexpr int kMethodCacheSlots = 62;

namespace detail {

// An entry of a plug-in data store; `type()` names the type of the held data.
class PluginDataInterface {
public:
    PluginDataInterface() = default;
    PluginDataInterface(const PluginDataInterface&) = delete;
    PluginDataInterface& operator=(const PluginDataInterface&) = delete;
    virtual ~PluginDataInterface() = default;
    virtual const std::type_info& type() const = 0;
};

// Holds one T by value.
template <class T> class PluginDataHolder final : public PluginDataInterface {
public:
    template <class... Args>
    explicit PluginDataHolder(Args&&... args) : data_(std::forward<Args>(args)...) {}
    const std::type_info& type() const override { return typeid(T); }
    T& data() { return data_; }

private:
    T data_;
};

// Thrown when a store entry holds another type than the one asked for. Carries no text.
class BadPluginDataCast
    : public foundation::core::except::Exception<foundation::core::except::IInternalException,
                                                 std::exception> {
public:
    BadPluginDataCast() = default;
    ~BadPluginDataCast() override;
    foundation::core::except::IException* clone() const override;
    [[noreturn]] void rethrow() const override;
};

} // namespace detail

// The keys of the plug-in data stores, each named for the data it holds. An object's store and
// a property record's store are separate key spaces.
enum ObjectDataKey : std::int32_t {
    kObjectDynamicEnumerationsKey = 0, // the manager of the object's dynamic enumerations
    kObjectSourceSetPoliciesKey = 1,   // the object's source-set policy cache
    kObjectInputCacheKey = 2,          // the input cache of the open author call
    kObjectDataKeyCount
};
enum PropertyDataKey : std::int32_t {
    kPropertyEnumerationDataKey = 0,  // the property's dynamic-enumeration data
    kPropertySourceSetPairedKey = 1,  // the source sets the property is the paired property of
    kPropertySourceSetControlKey = 2, // the source sets the property controls
    kPropertyDataKeyCount
};
static_assert(kObjectDataKeyCount == 3 && kPropertyDataKeyCount == 3,
              "a new plug-in data key gets its name in the table above");

// Typed data under small integer keys; owns its entries. Not locked: every call arrives on the
// host's thread.
class PluginDataStore {
public:
    PluginDataStore() = default;
    PluginDataStore(const PluginDataStore&) = delete;
    PluginDataStore& operator=(const PluginDataStore&) = delete;
    PluginDataStore(PluginDataStore&&) = default;
    PluginDataStore& operator=(PluginDataStore&&) = default;

    // The data held by `entry`; throws BadPluginDataCast when it holds another type.
    template <class T> static T* cast(detail::PluginDataInterface* entry) {
        assert(entry != nullptr && "cast of a missing entry");
        if (entry->type() != typeid(T)) {
            throw detail::BadPluginDataCast();
        }
        return &static_cast<detail::PluginDataHolder<T>*>(entry)->data();
    }

    // Null when the key is absent; BadPluginDataCast when its entry holds another type.
    template <class T> T* find(std::int32_t key) const {
        auto it = entries_.find(key);
        return it == entries_.end() ? nullptr : cast<T>(it->second.get());
    }

    // The data under `key`, made from `args` when the key is absent.
    template <class T, class... Args> T* getOrCreate(std::int32_t key, Args&&... args) {
        if (T* found = find<T>(key)) {
            return found;
        }
        return emplace<T>(key, std::forward<Args>(args)...);
    }

    // Inserts new data under a key the caller has just found absent.
    template <class T, class... Args> T* emplace(std::int32_t key, Args&&... args) {
        auto holder = std::make_unique<detail::PluginDataHolder<T>>(std::forward<Args>(args)...);
        auto [it, inserted] = entries_.emplace(key, std::move(holder));
        assert(inserted && "emplace on a key that is present");
        return cast<T>(it->second.get());
    }

    bool contains(std::int32_t key) const { return entries_.count(key) != 0; }
    // Destroys the data under `key`; false when there was none.
    bool erase(std::int32_t key) { return entries_.erase(key) != 0; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

private:
    std::unordered_map<std::int32_t, std::unique_ptr<detail::PluginDataInterface>> entries_;
};

// Typed access to one key of a store that keeps the pointer it found: the first get() creates
// the data when absent (from `args`), later calls return the kept pointer.
template <class T> class PluginDataAccessor {
public:
    PluginDataAccessor(PluginDataStore& store, std::int32_t key) : store_(store), key_(key) {}
    template <class... Args> T* get(Args&&... args) {
        if (cached_ == nullptr) {
            cached_ = store_.getOrCreate<T>(key_, std::forward<Args>(args)...);
        }
        return cached_;
    }

private:
    PluginDataStore& store_;
    std::int32_t key_;
    T* cached_ = nullptr;
};

namespace impl {

struct MetaClass;

// State of one System object: its SysObj, method cache, references to the object and its class,
// the class record and the object's plug-in data.
class Instance {
public:
    // Builds the implementation for `object` and takes the SysObj. On an exception the steps
    // already done are undone and the SysObj is destroyed.
    Instance(std::unique_ptr<sysobj::SysObj> sysObj, qcos::COSInterface* object);
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    // Releases the class and object references, destroys the SysObj and then the plug-in data.
    ~Instance();

    PluginDataStore& pluginData() { return pluginData_; }
    sysobj::SysObj* getSysObj() const { return sysObj_.get(); }
    // The first of kMethodCacheSlots slots.
    const qcos::COSMethodInfo** getMethodCache() { return methodCache_.data(); }
    // Empties every slot of the method cache.
    void resetMethodCache();
    const qcos::COSInterfacePtr& getObjectInterface() const { return objectInterface_; }
    const qcos::COSInterfacePtr& getClassInterface() const { return classInterface_; }
    // Null when the object's class has no class record.
    MetaClass* getMetaClass() const { return metaClass_; }
    // Looks the object's class and its class record up again (after a redefinition).
    void refreshClass();

private:
    // Member order gives the destruction order.
    PluginDataStore pluginData_;
    std::unique_ptr<sysobj::SysObj> sysObj_;
    // Held in place: an object's short life makes no block for it.
    std::array<const qcos::COSMethodInfo*, kMethodCacheSlots> methodCache_{};
    qcos::COSInterfacePtr objectInterface_;
    qcos::COSInterfacePtr classInterface_;
    MetaClass* metaClass_ = nullptr;
};

} // namespace impl

// The class name ID of "quarn.system.SystemInterface": the key under which the class-object
// system keeps every System object's Instance. Set by that class's define hook.
extern qcos::COSNameID systemInterfaceClassID;
void setSystemInterfaceClassID(const qcos::COSNameID& id);

// The implementation of the object's Instance; null when the object is not a System object.
impl::Instance* getImplInstance(const qcos::COSInterfacePtr& object);
// The fully qualified class name used in messages ("" for null).
std::string getImplClassName(const impl::Instance* instance);

// Finding the Instance a call runs on, for every entry of the library: the methods of its
// classes and mixins and the exported calls the block makes directly (which pass no argument
// check of the host's call entry). Each refusal is a fault of the caller and raises
// foundation::core::except::InternalError "<call> was called without a System object".
//
// The implementation of the handle `inst`; a null handle, or one without System object data,
// is refused.
impl::Instance& systemObjectOf(Instance* inst, const char* call);
// The System object of inArgs[0]; no arguments (nInArgs below 1 or null inArgs), or a first
// argument that is not a System object (no array, another value, an object of another class),
// is refused. Found from the plain pointer: no reference to the object is taken and dropped.
impl::Instance& systemObjectOf(int nInArgs, const qcos::COSValue* inArgs, const char* call);

} // namespace soqcos
