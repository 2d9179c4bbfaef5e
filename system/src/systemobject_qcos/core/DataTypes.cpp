// The data types "PositiveInteger" and "NonnegativeInteger": validation, default value, value
// operations, registration and the conversion from "any".
#include "core/DataTypes.hpp"

#include <cmath>
#include <memory>
#include <new>

#include <foundation/except.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>
#include <sysobj/ErrorHandling.hpp>

#include "core/CatalogMessages.hpp"
#include "core/ValueChecks.hpp"

namespace soqcos {

namespace {

constexpr const char* kAnyTypeName = "any";

// The host function's answer; an error of the call counts as unequal. The answer is read as a
// double and decided there, as its truncation toward zero would be: a magnitude of at least one
// means equal, and NaN (no number at all) means unequal. Converting it to an integer type first
// would be undefined for NaN and for answers beyond that type's range.
bool callEqualityFunction(const char* name, const qxArray* a, const qxArray* b) {
    qxArray* in[2] = {const_cast<qxArray*>(a), const_cast<qxArray*>(b)};
    qxArray* out[1] = {nullptr};
    try {
        host::callFunction(name, 1, out, 2, in);
    } catch (...) {
        return false;
    }
    const matrix::unique_array result(out[0]);
    const double answer = qxGetScalar(result.get());
    return std::fabs(answer) >= 1.0; // false for NaN
}

} // namespace

bool valuesEqual(const qxArray* a, const qxArray* b, bool nanUnequal) {
    matrix::unique_array emptyA(a == nullptr ? qxCreateDoubleMatrix(0, 0) : nullptr);
    matrix::unique_array emptyB(b == nullptr ? qxCreateDoubleMatrix(0, 0) : nullptr);
    const qxArray* x = a != nullptr ? a : emptyA.get();
    const qxArray* y = b != nullptr ? b : emptyB.get();
    const char* function = nanUnequal ? "isequal" : "isequalwithequalnans";
    if (host::isDispatcherAvailable() && host::hasFunction(function)) {
        return callEqualityFunction(function, x, y);
    }
    return qxAreMatricesEqualNanOptional(x, y, nanUnequal);
}

// ---- SysObjDataType ----
SysObjDataType::SysObjDataType(const char* name) : name_(name) {
    auto conversion = std::make_unique<SysObjAnyMC>(name);
    // The repository owns the conversion from here on.
    qcos::COSTypeRepository::addConversion(kAnyTypeName, name, conversion.release());
}

SysObjDataType::~SysObjDataType() {
    qxDestroyArray(cachedDefault_);
    if (qcos::COSTypeRepository::getType(name_.c_str()) == nullptr) {
        // Handed back by the repository: ours to delete.
        delete qcos::COSTypeRepository::removeConversion(kAnyTypeName, name_.c_str());
    }
}

bool SysObjDataType::isEqual(qcos::COSValue a, qcos::COSValue b) const {
    return valuesEqual(a.array(), b.array(), true);
}

bool SysObjDataType::isEqualWithEqualNaNs(qcos::COSValue a, qcos::COSValue b) const {
    return valuesEqual(a.array(), b.array(), false);
}

int SysObjDataType::compare(qcos::COSValue a, qcos::COSValue b) const {
    return isEqual(a, b) ? 0 : 2;
}

std::size_t SysObjDataType::getSizeInBytes(qcos::COSValue value) const {
    return value.array() != nullptr ? qxGetNumberOfBytes(value.array()) : 0;
}

qcos::COSValue SysObjDataType::copyForSharing(qcos::COSValue value) const {
    return value.array() != nullptr
               ? qcos::COSValue(qxCreateSharedCopyNotOnArrayList(value.array()))
               : qcos::COSValue();
}

qcos::COSValue SysObjDataType::prepareForContainment(qcos::COSValue value) const {
    return value.array() != nullptr ? qcos::COSValue(qcosConvertArrayToInternal(value.array(), 1))
                                    : qcos::COSValue();
}

void SysObjDataType::destroyValue(qcos::COSValue value) const { qxDestroyArray(value.array()); }

void convertBackToExternalForm(qxArray* a) {
    if (a != nullptr && !qxIsShared(a)) {
        qxConvertToExternalInPlace(a);
    }
}

void SysObjDataType::destroyExternalValue(qcos::COSValue value) const {
    qxArray* a = value.array();
    convertBackToExternalForm(a);
    qxDestroyArray(a);
}

int SysObjDataType::getNumNonSingletonDims(qcos::COSValue value) const {
    const qxArray* a = value.array();
    if (a == nullptr) {
        return 2;
    }
    int count = 0;
    for (std::size_t d : qxGetDimensions(a)) {
        count += d != 1 ? 1 : 0;
    }
    return count;
}

// ---- SysObjLowerBoundedIntegerValueDataType ----
qcos::COSValue SysObjLowerBoundedIntegerValueDataType::getDefaultValue() {
    if (cachedDefault_ == nullptr) {
        try {
            cachedDefault_ = qxCreateDoubleScalar(lowerBound_);
        } catch (const std::bad_alloc&) {
            sysObjHandleError(makeOutOfMemoryMessage(), true);
        }
        qxSetArrayScope(cachedDefault_, qxSCOPE_PERSISTENT);
    }
    return qcos::COSValue(cachedDefault_);
}

bool SysObjLowerBoundedIntegerValueDataType::validate(qcos::COSValue value, bool raise) const {
    if (isIntegerScalarAtLeast(value.array(), lowerBound_)) {
        return true;
    }
    if (raise) {
        sysObjHandleError(QUARN::system::mustBeLowerBoundedIntInput(lowerBound_), true);
    }
    return false;
}

// ---- SysObjAnyMC ----
qcos::COSValue SysObjAnyMC::convert(qcos::COSValue value) {
    if (value.array() != nullptr) {
        return qcos::COSValue(qxCreateSharedDataCopy(value.array()));
    }
    return qcos::COSValue(emptyDefault());
}

qcos::COSValue SysObjAnyMC::copy(qcos::COSValue value) {
    return value.array() != nullptr
               ? qcos::COSValue(qxCreateSharedCopyNotOnArrayList(value.array()))
               : qcos::COSValue();
}

qxArray* SysObjAnyMC::emptyDefault() {
    if (classID_ == -1) {
        const int builtin =
            host::isDispatcherAvailable() ? host::dispatcherBuiltinClassID(targetName_.c_str()) : 0;
        if (builtin > 0) {
            classID_ = builtin;
        }
        const bool isBuiltinClass = classID_ >= qxCELL_CLASS && classID_ <= qxOBJECT_CLASS;
        if (!isBuiltinClass && qcos::COSClass::getClassInterface(targetName_) != nullptr) {
            targetIsObjectClass_ = true;
        }
    }
    if (targetIsObjectClass_) {
        return omCreateQCOSEmpty(targetName_.c_str());
    }
    if (classID_ == qxSTRUCT_CLASS) {
        return qxCreateStructMatrix(0, 0, {});
    }
    if (classID_ == -1 || classID_ == qxFUNCTION_CLASS) {
        return qxCreateDoubleMatrix(0, 0);
    }
    return qxCreateEmptyOfClass(static_cast<qxClassID>(classID_));
}

// ---- registration ----
void registerGlobalType(qcos::COSDataType* type) {
    // Owned here until it is handed to the repository, also when the type it replaces fails.
    std::unique_ptr<qcos::COSDataType> owned(type);
    qcos::COSDataType* previous = qcos::COSTypeRepository::getType(type->getName());
    if (previous != nullptr) {
        previous->getReference(); // kept alive until the replacement is in place
    }
    qcos::COSDataType* handed = owned.release();
    try {
        qcos::COSTypeRepository::addGlobalType(handed);
    } catch (...) {
        if (handed->referenceCount() == 0) {
            delete handed; // the repository never took it
        }
        if (previous != nullptr) {
            previous->releaseReference();
        }
        throw;
    }
    if (previous != nullptr) {
        previous->releaseReference();
    }
}

namespace {
struct BoundedType {
    const char* name;
    std::int32_t lowerBound;
};
constexpr BoundedType kBoundedTypes[] = {{"PositiveInteger", 1}, {"NonnegativeInteger", 0}};
} // namespace

void registerDataTypes() {
    for (const BoundedType& t : kBoundedTypes) {
        auto type = std::make_unique<SysObjLowerBoundedIntegerValueDataType>(t.name, t.lowerBound);
        registerGlobalType(type.release()); // the repository holds it from here on
    }
}

void unregisterDataTypes() {
    for (const BoundedType& t : kBoundedTypes) {
        qcos::COSDataType* type = qcos::COSTypeRepository::getType(t.name);
        if (type == nullptr) {
            continue;
        }
        const qcos::COSNameID id(type->getName());
        type->getReference();
        qcos::COSTypeRepository::removeGlobalType(id);
        type->releaseReference(); // the last reference: destroys the type and its conversion
    }
}

} // namespace soqcos
