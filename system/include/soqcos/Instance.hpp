// The exported per-object handle of a System object and how to find it from an object.
#pragma once

#include <memory>
#include <string>

#include <qcos/COSClass.hpp>
#include <soqcos/Export.hpp>
#include <soqcos/MetaClass.hpp>
#include <sysobj/SysObj.hpp>
#include <vqboost/vqboost.hpp>

namespace soqcos {

namespace impl {
class Instance;
}

// One per System object, made by the object's create hook. Owns the implementation (and with
// it the object's SysObj, method cache and plug-in data) and optional local information that a
// host component attaches to the object.
class SOQCOS_EXPORT Instance {
public:
    // Takes the SysObj and builds the implementation for `object`. Errors of the class-object
    // system propagate; nothing is left allocated (the SysObj is destroyed).
    Instance(std::unique_ptr<sysobj::SysObj>&& sysObj, qcos::COSInterface* object);
    // Takes over the other's implementation (the other's becomes null); the local information
    // is copied (the other keeps its own).
    Instance(Instance&& other); // NOLINT(performance-noexcept-move-constructor): copies
    // Destroys the current implementation and takes over the other's; copies the other's local
    // information. Self-assignment leaves the Instance unchanged.
    Instance& operator=(Instance&& other); // NOLINT(performance-noexcept-move-constructor)
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    ~Instance();

    qcos::COSClass* getCOSClass() const;
    // The class name ID held by the class record (the object's class when it has no record).
    qcos::COSNameID getCOSClassID() const;
    qcos::COSInterfacePtr getCOSInstance() const;
    MetaClass getMetaClass() const;
    sysobj::SysObj* getSysObj() const;
    void setIsInQUARNSystemBlock(bool inBlock);
    vqboost::any getLocalInfo() const;
    void setLocalInfo(vqboost::any info);

    // Null only after the implementation was moved away.
    impl::Instance* getImpl() const { return impl_.get(); }

private:
    std::unique_ptr<impl::Instance> impl_;
    vqboost::any localInfo_;
};

// The Instance of a System object; null for null and for an object that is not a System object.
SOQCOS_EXPORT Instance* getInstance(qcos::COSInterface* object);
SOQCOS_EXPORT Instance* getInstance(const qcos::COSInterfacePtr& object);

// The fully qualified class name held in the Instance's class record (the object's class name
// when it has none; "" for null).
SOQCOS_EXPORT std::string getClassName(const Instance* instance);

} // namespace soqcos
