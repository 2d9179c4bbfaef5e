// Property infos: the description of one property to the class-object system.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <qcos/COSClient.hpp>
#include <qcos/COSDataType.hpp>
#include <qcos/COSValue.hpp>
#include <qcos/HostAllocated.hpp>

namespace qcos {

class COSInterface;
class COSDataType;

// Bits of a property's attribute word.
enum PropertyFlags : unsigned {
    kPropAbstract = 0x001,
    kPropConstant = 0x002,  // value fixed by the class definition
    kPropHidden = 0x004,    // not shown by displays and property listings
    kPropTransient = 0x008, // not saved
    kPropStatic = 0x010,
    kPropDependent = 0x020,   // no storage: the value comes from a get method
    kPropNonCopyable = 0x040, // not copied by copy operations
    kPropNoAbortSet = 0x080,  // a set with an equal value still counts as a set
    kPropNoGetListeners = 0x100,
    kPropNoSetListeners = 0x200,
    kPropNoInspect = 0x400,
    kPropNeverAmbiguous = 0x800, // a partial name match never counts as ambiguous
};

// Describes one property. Values handed out by getValue are new and owned by the caller
// (release them through the property's data type, or COSInterface::releasePropertyValue).
// setValue and setValueWithConversion do not take ownership of the value they are given.
class COSPropInfo : public HostAllocated {
public:
    virtual ~COSPropInfo() = default;

    virtual const char* getName() const = 0;
    virtual const char* getDescription() const { return ""; }
    virtual const char* getDetailedDescription() const { return nullptr; }
    // The factory default, owned by the property info (null when there is none).
    virtual COSValue getFactoryDefault() const { return {}; }
    // The declared type; null means "any".
    virtual COSDataType* getDataType() const { return nullptr; }
    virtual int getMemberGetAccess() const { return kAccessPublic; }
    virtual std::vector<std::string> getExtendedGetAccess() const { return {}; }
    virtual int getMemberSetAccess() const { return kAccessPublic; }
    virtual std::vector<std::string> getExtendedSetAccess() const { return {}; }
    virtual bool isSealed() const { return false; }
    virtual bool hasInternalDefault() const { return false; }
    virtual bool isInitAllowed() const { return true; }
    virtual bool isDefaultAllowed() const { return true; }
    virtual bool isResetAllowed() const { return true; }
    virtual bool isAbstract() const { return (flags() & kPropAbstract) != 0; }
    virtual bool isTransient() const { return (flags() & kPropTransient) != 0; }
    virtual bool isCopyAllowed() const { return (flags() & kPropNonCopyable) == 0; }
    virtual bool isWarnOnCopyError() const { return false; }
    virtual bool isListenerGetAllowed() const { return (flags() & kPropNoGetListeners) == 0; }
    virtual bool isListenerSetAllowed() const { return (flags() & kPropNoSetListeners) == 0; }
    virtual bool isInspectAllowed() const { return (flags() & kPropNoInspect) == 0; }
    virtual bool isAbortSet() const { return (flags() & kPropNoAbortSet) == 0; }
    virtual bool isVisible() const { return (flags() & kPropHidden) == 0; }
    virtual bool isNeverAmbiguous() const { return (flags() & kPropNeverAmbiguous) != 0; }
    virtual int getPartialMatchPriority() const { return 0; }
    virtual bool isStatic() const { return (flags() & kPropStatic) != 0; }
    virtual bool isDependent() const { return (flags() & kPropDependent) != 0; }
    virtual bool isConstant() const { return (flags() & kPropConstant) != 0; }
    virtual bool isGrandfathered() const { return false; }
    virtual bool isWeakReference() const { return false; }
    // Value operations on an object. The defaults keep the value in the object's storage.
    virtual COSValue getValue(COSInterface* object) const;
    virtual void setValueWithConversion(COSInterface* object, COSValue value) const;
    virtual void setValue(COSInterface* object, COSValue value) const;
    // The value as the property keeps it, bypassing the host-language get and set methods of
    // the class (the access of COSCustomMetaClass::getPropertyValue / setPropertyValue). By
    // default the value operations above.
    virtual COSValue getStoredValue(COSInterface* object) const { return getValue(object); }
    virtual void setStoredValue(COSInterface* object, COSValue value) const {
        setValueWithConversion(object, value);
    }
    // Whether the class gives the property a host-language set (get) method. An assignment (a
    // read) through COSInterface::setPropertyValue (getPropertyValue) then runs that method; its
    // own store (read) of the same property on the same object goes on to the custom hook, or to
    // setStoredValue (getStoredValue) when the property has none.
    virtual bool hasSetMethod() const { return false; }
    virtual bool hasGetMethod() const { return false; }
    virtual bool canContainInterfaces() const { return true; }
    virtual bool isDestructible() const { return false; }
    virtual std::vector<std::string> getInterfaces() const { return {}; }
    virtual std::vector<const qxArray*> getQNArrays() const { return {}; }

    // The attribute word (PropertyFlags).
    virtual unsigned flags() const { return 0; }

protected:
    // The name under which the default value operations keep the value in the object's
    // storage: getName() interned on first use (a property's name does not change).
    const COSNameID& storageName() const;

private:
    mutable COSNameID storageName_;
    mutable bool storageNameKnown_ = false;
};

// The declared type of a property whose values are held as raw scalars ("double scalar",
// "logical scalar"); null for a property whose values are arrays.
const COSDataType* rawScalarTypeOf(const COSPropInfo& info);

// A property with its attributes given at construction; the value lives in the object.
class COSPropT : public COSPropInfo {
public:
    // `defaultValue` is in the representation of `dataTypeName` (a raw scalar for the scalar
    // types, else an array that the property info takes over).
    COSPropT(const COSNameID& definingClass, const char* name, const char* dataTypeName,
             COSValue defaultValue, int getAccess, int setAccess, unsigned flags,
             const char* description);
    ~COSPropT() override;

    const char* getName() const override { return name_.c_str(); }
    const char* getDescription() const override { return description_.c_str(); }
    COSValue getFactoryDefault() const override { return default_; }
    COSDataType* getDataType() const override;
    int getMemberGetAccess() const override { return getAccess_; }
    int getMemberSetAccess() const override { return setAccess_; }
    unsigned flags() const override { return flags_; }
    const COSNameID& definingClassID() const { return definingClass_; }
    const std::string& dataTypeName() const { return dataTypeName_; }

private:
    COSNameID definingClass_;
    std::string name_;
    std::string dataTypeName_;
    COSValue default_;
    int getAccess_;
    int setAccess_;
    unsigned flags_;
    std::string description_;
    COSTypeCache type_;
};

// A property whose value is kept by a state object: the per-object data that the create hook of
// the class `classID` returned for the object. Reads call the getter, writes the setter.
template <class State, class T> class COSPropCPPT : public COSPropT {
public:
    using Getter = T (*)(const State&);
    using Setter = void (*)(State&, T);

    COSPropCPPT(const COSNameID& classID, const char* name, const char* dataTypeName, int getAccess,
                int setAccess, unsigned flags, const char* description, Getter getter,
                Setter setter, Setter plainSetter)
        : COSPropT(classID, name, dataTypeName, COSValue(), getAccess, setAccess, flags,
                   description),
          getter_(getter), setter_(setter), plainSetter_(plainSetter) {}

    COSValue getValue(COSInterface* object) const override;
    void setValueWithConversion(COSInterface* object, COSValue value) const override;
    void setValue(COSInterface* object, COSValue value) const override;

private:
    State* stateOf(COSInterface* object) const;
    Getter getter_;
    Setter setter_;
    Setter plainSetter_;
};

} // namespace qcos
