// The data types "PositiveInteger" and "NonnegativeInteger" and their conversion from "any".
#pragma once

#include <cstdint>

#include <qcos/COSDataType.hpp>
#include <qx/qxArray.hpp>

namespace soqcos {

// A type whose values are host arrays. Constructing one adds the conversion from "any" to its
// name; destroying it removes that conversion again unless the repository holds a type of the
// name (a replacement).
class SysObjDataType : public qcos::COSDataType {
public:
    explicit SysObjDataType(const char* name);
    ~SysObjDataType() override;

    const char* getCTypeName() const override { return cType_.c_str(); }
    const char* getName() const override { return name_.c_str(); }
    const char* getText1() const override { return text1_.c_str(); }
    const char* getText2() const override { return text2_.c_str(); }
    const char* getText3() const override { return text3_.c_str(); }
    int getKindCode() const override { return 7; }
    const char* getDescription() const override { return "System object type"; }
    int getStorageCode() const override { return 0; }
    bool isEqual(qcos::COSValue a, qcos::COSValue b) const override;
    bool isEqualWithEqualNaNs(qcos::COSValue a, qcos::COSValue b) const override;
    int compare(qcos::COSValue a, qcos::COSValue b) const override;
    std::size_t getSizeInBytes(qcos::COSValue value) const override;
    qcos::COSValue copyForSharing(qcos::COSValue value) const override;
    qcos::COSValue prepareForContainment(qcos::COSValue value) const override;
    void destroyValue(qcos::COSValue value) const override;
    void destroyExternalValue(qcos::COSValue value) const override;
    bool isScalarValued() const override { return false; }
    const void* getElementType() const override { return nullptr; }
    bool isArrayValued() const override { return true; }
    int getNumNonSingletonDims(qcos::COSValue value) const override;

protected:
    qxArray* cachedDefault_ = nullptr; // owned; made on the first request

private:
    qcos::COSString name_;
    qcos::COSString cType_{"qxArray *"};
    qcos::COSString text1_;
    qcos::COSString text2_;
    qcos::COSString text3_;
};

// Integers from a lower bound to 2147483647, held as real numeric scalars.
class SysObjLowerBoundedIntegerValueDataType final : public SysObjDataType {
public:
    SysObjLowerBoundedIntegerValueDataType(const char* name, std::int32_t lowerBound)
        : SysObjDataType(name), lowerBound_(lowerBound) {}
    // The double scalar equal to the bound, the same (persistent) array on every request.
    // "QUARN:system:outOfMemory" when it cannot be made.
    qcos::COSValue getDefaultValue() override;
    // When invalid and `raise`: "QUARN:system:mustBeLowerBoundedIntInput" (the bound).
    bool validate(qcos::COSValue value, bool raise) const override;
    std::int32_t lowerBound() const { return lowerBound_; }

private:
    std::int32_t lowerBound_;
};

// Conversion from "any" to the named type. With no value it gives the type's empty default.
class SysObjAnyMC final : public qcos::COSTypeConversion {
public:
    explicit SysObjAnyMC(const char* targetName) : targetName_(targetName) {}
    qcos::COSValue convert(qcos::COSValue value) override;
    qcos::COSValue copy(qcos::COSValue value) override;

private:
    qxArray* emptyDefault();

    qcos::COSNameID targetName_;
    std::int32_t classID_ = -1; // built-in class ID of the target, once resolved
    bool targetIsObjectClass_ = false;
};

// Equality of two values; `nanUnequal` makes NaN unequal to NaN. Null counts as a 0-by-0 double.
// With the host's dispatcher, its "isequal" (or "isequalwithequalnans") decides: an error of the
// call, or an answer that is NaN or of magnitude below one, means unequal.
bool valuesEqual(const qxArray* a, const qxArray* b, bool nanUnequal);

// The first step of destroying a value handed out in external form: an array that is not shared
// is converted back to the external form in place (a shared one is left as it is). Null is
// allowed.
void convertBackToExternalForm(qxArray* a);

// Adds `type` to the repository (which takes its reference); a type of that name is replaced.
void registerGlobalType(qcos::COSDataType* type);
// "PositiveInteger" (from 1), then "NonnegativeInteger" (from 0).
void registerDataTypes();
// Removes both types (and with them their conversions from "any").
void unregisterDataTypes();

} // namespace soqcos
