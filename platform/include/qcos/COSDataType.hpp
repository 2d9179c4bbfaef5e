// Data types, conversions between them and the type repository.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <qcos/COSValue.hpp>
#include <qcos/HostAllocated.hpp>

namespace qcos {

// True when values of this type name are held as the raw scalar in a COSValue.
bool isRawScalarType(const char* typeName);

// A type that values of properties and method arguments can be declared with. Reference counted:
// the repository holds one reference to each registered type; the last release destroys it.
class COSDataType : public HostAllocated {
public:
    virtual ~COSDataType() = default;

    virtual const char* getCTypeName() const = 0;
    virtual const char* getName() const = 0;
    virtual const char* getText1() const { return ""; }
    virtual const char* getText2() const { return ""; }
    virtual const char* getText3() const { return ""; }
    virtual bool isPossibleValuesFinite() const { return false; }
    virtual std::vector<COSValue> getPossibleValues() const { return {}; }
    // The type's default value, owned by the type (do not destroy).
    virtual COSValue getDefaultValue() = 0;
    virtual int getKindCode() const { return 0; }
    virtual const char* getDescription() const { return ""; }
    virtual int getStorageCode() const { return 0; }
    // Whether `value` is a valid value of the type; when invalid and `raise`, throws the type's
    // error instead of returning false.
    virtual bool validate(COSValue value, bool raise) const = 0;
    virtual bool isEqual(COSValue a, COSValue b) const = 0;
    virtual bool isEqualWithEqualNaNs(COSValue a, COSValue b) const = 0;
    virtual bool isIdentical(COSValue a, COSValue b) const { return a.bits() == b.bits(); }
    // 0 when equal, else non-zero.
    virtual int compare(COSValue a, COSValue b) const = 0;
    virtual std::size_t getSizeInBytes(COSValue value) const = 0;
    // New values owned by the caller.
    virtual COSValue copyForSharing(COSValue value) const = 0;
    virtual COSValue prepareForContainment(COSValue value) const = 0;
    virtual void destroyValue(COSValue value) const = 0;
    virtual void destroyExternalValue(COSValue value) const = 0;
    virtual std::size_t getHashCode(COSValue value) const {
        return static_cast<std::size_t>(value.bits());
    }
    virtual bool isScalarValued() const { return false; }
    virtual void getReference() { ++refs_; }
    // Drops a reference; the last one destroys the type.
    virtual void releaseReference();
    virtual std::vector<std::string> getInterfaces() const { return {}; }
    virtual const void* getElementType() const { return nullptr; }
    virtual bool isArrayValued() const { return true; }
    virtual int getNumNonSingletonDims(COSValue value) const = 0;
    // Converts a value given as an array (any class) to this type's representation: for the
    // scalar types the raw scalar, else a new array. Throws when the value does not convert.
    virtual COSValue convertValue(COSValue arrayValue) const { return copyForSharing(arrayValue); }
    // Releases what convertValue returned.
    virtual void releaseConvertedValue(COSValue converted) const { destroyValue(converted); }

    int referenceCount() const { return refs_; }

private:
    int refs_ = 0;
};

// Converts values of one type to another.
class COSTypeConversion : public HostAllocated {
public:
    virtual ~COSTypeConversion() = default;
    // A new value owned by the caller.
    virtual COSValue convert(COSValue value) = 0;
    virtual COSValue copy(COSValue value) = 0;
};

// The repository's type of one name as last looked up: kept while the repository's generation
// is unchanged; a name not found is looked up again on the next request.
class COSTypeCache {
public:
    COSDataType* get(const char* name) const;

private:
    mutable COSDataType* type_ = nullptr;
    mutable std::uint64_t generation_ = 0; // 0: nothing kept
};

// The global repository of data types by name. It also knows the host's own types ("any",
// "double", "double scalar", "logical", "logical scalar", "struct", "struct scalar", "char",
// "asciiString", "string" (string arrays of any size) and "<class name> scalar" for object
// classes).
class COSTypeRepository {
public:
    // The type of that name, or null. The repository keeps its own reference.
    static COSDataType* getType(const char* name);
    // Adds a type (the repository takes one reference). A type of the same name is replaced.
    static void addGlobalType(COSDataType* type);
    // Removes the type of that name and drops the repository's reference.
    static void removeGlobalType(const COSNameID& name);
    // A number that changes whenever a type is added, replaced or removed: a type pointer kept
    // from getType stays valid while the number is the same.
    static std::uint64_t generation();
    // Conversions are owned by the repository until removed; removeConversion hands ownership
    // back to the caller.
    static void addConversion(const char* from, const char* to, COSTypeConversion* conversion);
    static COSTypeConversion* getConversion(const char* from, const char* to);
    static COSTypeConversion* removeConversion(const char* from, const char* to);
};

} // namespace qcos
