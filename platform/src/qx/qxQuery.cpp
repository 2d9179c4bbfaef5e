// Class and shape of arrays: class IDs and names, dimensions, sizes and the class predicates.
#include "qx/qxArrayImpl.hpp"

#include <cmath>
#include <cstring>

#include <qcos/COSClass.hpp>
#include <qcos/Refcount.hpp>

using namespace qx::detail;

namespace {

// Built-in class names by class ID; null where a class has no name of its own.
struct ClassName {
    qxClassID id;
    const char* name;
};
constexpr ClassName kClassNames[] = {
    {qxCELL_CLASS, "cell"},       {qxSTRUCT_CLASS, "struct"},
    {qxLOGICAL_CLASS, "logical"}, {qxCHAR_CLASS, "char"},
    {qxVOID_CLASS, "void"},       {qxDOUBLE_CLASS, "double"},
    {qxSINGLE_CLASS, "single"},   {qxINT8_CLASS, "int8"},
    {qxUINT8_CLASS, "uint8"},     {qxINT16_CLASS, "int16"},
    {qxUINT16_CLASS, "uint16"},   {qxINT32_CLASS, "int32"},
    {qxUINT32_CLASS, "uint32"},   {qxINT64_CLASS, "int64"},
    {qxUINT64_CLASS, "uint64"},   {qxFUNCTION_CLASS, "function_handle"},
    {qxOPAQUE_CLASS, "opaque"},   {qxSTRING_CLASS, "string"},
};

// Stands in for the dimensions of a null array. It is static because qxGetDimensions returns a
// reference, which must outlive the call.
const std::vector<std::size_t>& emptyDims() {
    static const std::vector<std::size_t> dims{0, 0};
    return dims;
}

// True when an object array's class is, or derives from, the named class. An empty array has
// no element to ask, so its class is looked up by name.
bool objectArrayIsA(const qxArray* a, const char* className) {
    const std::string& own = a->data->className;
    if (own == className) {
        return true;
    }
    if (!a->data->objects.empty()) {
        // The first element answers for the whole array.
        return qcos::cosIsA(a->data->objects.front(), className);
    }
    // A class that the lookup does not find gives false instead of an error.
    const qcos::COSClass* cls = qcos::COSClass::getClassInterface(own.c_str());
    return cls != nullptr && cls->isA(className);
}

} // namespace

namespace qx::detail {

const char* builtinClassName(qxClassID cls) {
    for (const ClassName& c : kClassNames) {
        if (c.id == cls) {
            return c.name;
        }
    }
    // Object arrays land here too, as the table has no entry for them; qxGetClassName therefore
    // reads their name from the storage before coming to this function.
    return "unknown";
}

} // namespace qx::detail

// Mapping null to the unknown class is what lets the class predicates below take a null array
// without a test of their own.
qxClassID qxGetClassID(const qxArray* a) { return a == nullptr ? qxUNKNOWN_CLASS : a->classID; }

std::string qxGetClassName(const qxArray* a) {
    if (a == nullptr) {
        return builtinClassName(qxUNKNOWN_CLASS);
    }
    if (a->classID == qxOBJECT_CLASS) {
        return a->data->className;
    }
    return builtinClassName(a->classID);
}

qxClassID qxClassIDFromClassName(const char* name) {
    if (name == nullptr) {
        return qxUNKNOWN_CLASS;
    }
    for (const ClassName& c : kClassNames) {
        // The names of void and opaque are for output only: looking up "void" gives the unknown
        // class. The match is case-sensitive.
        if (c.id != qxVOID_CLASS && c.id != qxOPAQUE_CLASS && std::strcmp(c.name, name) == 0) {
            return c.id;
        }
    }
    return qxUNKNOWN_CLASS;
}

std::size_t qxGetNumberOfElements(const qxArray* a) { return a == nullptr ? 0 : a->numel; }

std::size_t qxGetNumberOfDimensions(const qxArray* a) { return a == nullptr ? 2 : a->dims.size(); }

const std::vector<std::size_t>& qxGetDimensions(const qxArray* a) {
    return a == nullptr ? emptyDims() : a->dims;
}

std::size_t qxGetM(const qxArray* a) { return a == nullptr ? 0 : a->dims[0]; }

std::size_t qxGetN(const qxArray* a) {
    if (a == nullptr) {
        return 0;
    }
    // All dimensions after the first are folded into the column count, so a 2x3x4 array has M = 2
    // and N = 12, and M times N is still the number of elements.
    std::size_t n = 1;
    for (std::size_t k = 1; k < a->dims.size(); ++k) {
        n *= a->dims[k]; // cannot overflow: the full product was checked at creation
    }
    return n;
}

std::size_t qxGetElementSize(const qxArray* a) {
    return a == nullptr ? 0 : elementSizeOf(a->classID);
}

std::size_t qxGetNumberOfBytes(const qxArray* a) {
    // Cells, structs, strings and objects report 0 whatever they contain, because only flat data
    // is measured.
    if (a == nullptr || !hasFlatData(a->classID)) {
        return 0;
    }
    // Both buffers hold bytes, so their sizes add up directly: three complex doubles take 24 + 24
    // = 48.
    return a->data->real.size() + a->data->imag.size();
}

// A null array counts as empty but, by the next test, not as scalar.
bool qxIsEmpty(const qxArray* a) { return a == nullptr || a->numel == 0; }
bool qxIsScalar(const qxArray* a) { return a != nullptr && a->numel == 1; }
bool qxIsNumeric(const qxArray* a) { return a != nullptr && isNumericClass(a->classID); }
bool qxIsComplex(const qxArray* a) {
    return a != nullptr && hasFlatData(a->classID) && a->data->complex;
}
bool qxIsSparse(const qxArray* a) { return a != nullptr && a->sparse; }
bool qxIsLogical(const qxArray* a) { return qxGetClassID(a) == qxLOGICAL_CLASS; }
bool qxIsLogicalScalar(const qxArray* a) { return qxIsLogical(a) && a->numel == 1; }
bool qxIsChar(const qxArray* a) { return qxGetClassID(a) == qxCHAR_CLASS; }
bool qxIsStruct(const qxArray* a) { return qxGetClassID(a) == qxSTRUCT_CLASS; }
bool qxIsCell(const qxArray* a) { return qxGetClassID(a) == qxCELL_CLASS; }
bool qxIsObject(const qxArray* a) { return qxGetClassID(a) == qxOBJECT_CLASS; }
bool qxIsStringArray(const qxArray* a) { return qxGetClassID(a) == qxSTRING_CLASS; }

bool qxIsRealOrInfScalar(const qxArray* a) {
    // The order matters: class and count must be confirmed before the first element is read as a
    // double. Infinity passes and only NaN is turned away.
    return qxGetClassID(a) == qxDOUBLE_CLASS && a->numel == 1 && !a->data->complex &&
           !std::isnan(*typedData<double>(a->data->real));
}

bool qxIsLogicalScalarTrue(const qxArray* a) {
    return qxIsLogicalScalar(a) && *typedData<bool>(a->data->real);
}

bool qxIsA(const qxArray* a, const char* className) {
    if (a == nullptr || className == nullptr) {
        return false;
    }
    // Object arrays are settled entirely by their class hierarchy, so the group names below apply
    // to built-in classes only.
    if (a->classID == qxOBJECT_CLASS) {
        return objectArrayIsA(a, className);
    }
    // "numeric", "float" and "integer" name groups and are not in the class table, so they need
    // tests ahead of the name comparison. A double array thus answers true to "double", "float"
    // and "numeric".
    if (std::strcmp(className, "numeric") == 0) {
        return isNumericClass(a->classID);
    }
    if (std::strcmp(className, "float") == 0) {
        return a->classID == qxDOUBLE_CLASS || a->classID == qxSINGLE_CLASS;
    }
    if (std::strcmp(className, "integer") == 0) {
        return isIntegerClass(a->classID);
    }
    return std::strcmp(builtinClassName(a->classID), className) == 0;
}
