// The host's array library: n-dimensional arrays of the host language's built-in classes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qcos {
class COSInterface;
}

// Class IDs of the host's arrays. The numbering is part of the host contract: 1 to 18 are the
// built-in classes; strings are a class of their own outside that range.
enum qxClassID : int {
    qxUNKNOWN_CLASS = 0,
    qxCELL_CLASS = 1,
    qxSTRUCT_CLASS = 2,
    qxLOGICAL_CLASS = 3,
    qxCHAR_CLASS = 4,
    qxVOID_CLASS = 5,
    qxDOUBLE_CLASS = 6,
    qxSINGLE_CLASS = 7,
    qxINT8_CLASS = 8,
    qxUINT8_CLASS = 9,
    qxINT16_CLASS = 10,
    qxUINT16_CLASS = 11,
    qxINT32_CLASS = 12,
    qxUINT32_CLASS = 13,
    qxINT64_CLASS = 14,
    qxUINT64_CLASS = 15,
    qxFUNCTION_CLASS = 16,
    qxOPAQUE_CLASS = 17,
    qxOBJECT_CLASS = 18,
    qxSTRING_CLASS = 19,
};

enum qxComplexity : int { qxREAL = 0, qxCOMPLEX = 1 };

// Array scope: where the host keeps an array. Normal arrays are 0; a persistent array (a cached
// default value) is never collected by the host.
enum qxArrayScope : int { qxSCOPE_NORMAL = 0, qxSCOPE_GLOBAL = 1, qxSCOPE_PERSISTENT = 4 };

struct qxArray;

// Readers and predicates accept a null array and answer as for an absent value (class unknown,
// class name "unknown", 0-by-0, 0 elements, so qxIsEmpty is true; other predicates false,
// pointers null). Flag setters ignore null.

// ---- creation (every created array is owned by the caller; destroy with qxDestroyArray) ----
// Numeric, logical and char data start as zeros. Allocation failure (also a size whose number of
// bytes does not fit in memory) throws foundation::core::except::bad_alloc.
qxArray* qxCreateDoubleScalar(double value);
qxArray* qxCreateLogicalScalar(bool value);
qxArray* qxCreateDoubleMatrix(std::size_t m, std::size_t n, qxComplexity complexity = qxREAL);
qxArray* qxCreateLogicalMatrix(std::size_t m, std::size_t n);
// `cls` is a numeric class, logical or char; only numeric arrays can be complex (InternalError
// otherwise).
qxArray* qxCreateNumericMatrix(std::size_t m, std::size_t n, qxClassID cls,
                               qxComplexity complexity = qxREAL);
// Dimensions: trailing singletons beyond the second are dropped; no dimension gives 0-by-0, one
// dimension n gives n-by-1.
qxArray* qxCreateNumericArray(const std::vector<std::size_t>& dims, qxClassID cls,
                              qxComplexity complexity = qxREAL);
// A 0-by-0 array of any built-in class (cell, struct with no fields, logical, char, numeric);
// InternalError for other classes.
qxArray* qxCreateEmptyOfClass(qxClassID cls);
// Char row vector from UTF-8 text, or from UTF-16 text; empty text (or null) gives a 0-by-0 char
// array. Invalid UTF-8 sequences become U+FFFD.
qxArray* qxCreateString(const char* utf8);
qxArray* qxCreateStringFromUTF16(const std::u16string& text);
qxArray* qxCreateCharArray(const std::vector<std::size_t>& dims);
// Every field value starts null. Throws foundation::core::except::InternalError for a field
// name that is not an identifier or is repeated.
qxArray* qxCreateStructMatrix(std::size_t m, std::size_t n,
                              const std::vector<std::string>& fieldNames);
qxArray* qxCreateCellMatrix(std::size_t m, std::size_t n);

// ---- destruction, copies ----
void qxDestroyArray(qxArray* a); // null allowed
// Deep copy; null gives null.
qxArray* qxDuplicateArray(const qxArray* a);
// A copy that shares the data of `a` (copy on write); both then report qxIsShared until one of
// them is changed. Struct and cell arrays share element by element: the copy gets its own list
// of elements, each a shared copy of the original's, so a value borrowed from either array
// (qxGetField, qxGetCell) can be changed without the change showing in the other.
// Copies (shared or deep) are in external form, normal scope, reusable and keep the sparse flag.
qxArray* qxCreateSharedCopy(const qxArray* a);
// As qxCreateSharedCopy, for callers that only need the data (the two are the same here).
qxArray* qxCreateSharedDataCopy(const qxArray* a);
// As qxCreateSharedCopy, but the copy is not entered on the host's list of temporary arrays.
qxArray* qxCreateSharedCopyNotOnArrayList(const qxArray* a);
bool qxIsShared(const qxArray* a);
bool qxIsOnArrayList(const qxArray* a);

// ---- internal form: how an array is held when it is the value of a property ----
// Only a flag here: the data are the same in both forms. New arrays are in external form.
bool qxIsInternalForm(const qxArray* a);
void qxConvertToExternalInPlace(qxArray* a);
void qxConvertToInternalInPlace(qxArray* a);

// ---- flags (new arrays are reusable and of normal scope) ----
void qxSetReusable(qxArray* a, bool reusable);
bool qxIsReusable(const qxArray* a);
void qxSetArrayScope(qxArray* a, int scope);
int qxGetArrayScope(const qxArray* a);

// ---- class and shape ----
qxClassID qxGetClassID(const qxArray* a);
// "double", "logical", "char", "struct", "cell", "int8" ..., "string", or the class name of
// an object array.
std::string qxGetClassName(const qxArray* a);
std::size_t qxGetNumberOfElements(const qxArray* a);
std::size_t qxGetNumberOfDimensions(const qxArray* a);
const std::vector<std::size_t>& qxGetDimensions(const qxArray* a);
std::size_t qxGetM(const qxArray* a);
std::size_t qxGetN(const qxArray* a); // product of the dimensions after the first
// Bytes of one element of the flat data (real part); 0 for classes without flat data.
std::size_t qxGetElementSize(const qxArray* a);
// Number of bytes of the data (real and imaginary); 0 for classes without flat data.
std::size_t qxGetNumberOfBytes(const qxArray* a);
bool qxIsEmpty(const qxArray* a);
bool qxIsScalar(const qxArray* a);
bool qxIsNumeric(const qxArray* a); // double, single and the eight integer classes
bool qxIsComplex(const qxArray* a);
bool qxIsSparse(const qxArray* a);
bool qxIsLogical(const qxArray* a);
bool qxIsLogicalScalar(const qxArray* a);
bool qxIsChar(const qxArray* a);
bool qxIsStruct(const qxArray* a);
bool qxIsCell(const qxArray* a);
bool qxIsObject(const qxArray* a);
bool qxIsStringArray(const qxArray* a);
// True when the array is a real double scalar holding a finite value or +-Inf (not NaN).
bool qxIsRealOrInfScalar(const qxArray* a);
// Class test by name: built-in class names, the groups "numeric", "float" and "integer", or an
// object array whose class is or derives from the named class.
bool qxIsA(const qxArray* a, const char* className);
// True for a logical scalar holding true.
bool qxIsLogicalScalarTrue(const qxArray* a);
// Class ID of a built-in class name ("double", "int8", "logical", "char", "cell", "struct",
// "string", "function_handle"); qxUNKNOWN_CLASS for any other name, class names of objects
// included.
qxClassID qxClassIDFromClassName(const char* name);

// Marks a numeric array sparse. Only the flag is kept: data stay dense. (Values of that kind
// reach the library only to be refused.) Ignored for other classes.
void qxSetSparse(qxArray* a, bool sparse);

// ---- data ----
// Accessors that return a non-const pointer first give the array data of its own (copy on
// write), so writing through the pointer never changes an array it shared with. Such a pointer
// is for use before the next shared copy of the array: writing through it after a new shared
// copy was made would change the copy as well.
// Element 0 converted to double (logical and char included); 0 for an empty array.
double qxGetScalar(const qxArray* a);
// The i-th element (real part) converted to double. Throws the host error
// "quarnhost:qx:invalidIndex" when i is not below the number of elements or the class has no
// flat data.
double qxGetElementAsDouble(const qxArray* a, std::size_t i);
// Element 0 converted to int64 (for double and single: truncated toward zero, saturating at
// the range, NaN gives 0); 0 for an empty array or a class without flat data.
std::int64_t qxGetScalarInt(const qxArray* a);
// Raw data of a numeric, logical or char array: element type follows the class.
void* qxGetData(qxArray* a);
const void* qxGetData(const qxArray* a);
void* qxGetImagData(qxArray* a); // null for real arrays
const void* qxGetImagData(const qxArray* a);
double* qxGetPr(qxArray* a);      // double arrays only, else null
double* qxGetPi(qxArray* a);      // complex double arrays only, else null
bool* qxGetLogicals(qxArray* a);  // logical arrays only, else null
char16_t* qxGetChars(qxArray* a); // char arrays only, else null
const char16_t* qxGetChars(const qxArray* a);
// Text of a char array (all elements, storage order) as UTF-8; empty for other classes.
std::string qxArrayToUTF8(const qxArray* a);

// Converts to the target class (logical or a numeric class). Returns a new array owned by the
// caller; `a` is unchanged. Throws a user exception with a host message (for example a NaN or
// complex value to logical, or a non-numeric class).
// To logical: logical is copied; real numeric values give value != 0; a NaN raises
// "quarnhost:qx:logicalNaN", a complex array "quarnhost:qx:logicalComplex". To a numeric class:
// numeric, logical and char values convert (complexity kept), saturating at the target's
// range; to an integer class values round to nearest (halves away from zero) and NaN gives 0.
// Any other pair raises "quarnhost:qx:cannotConvert" (source class name, target class name).
// A null array is an InternalError.
qxArray* qxMustBe(const qxArray* a, qxClassID target);

// ---- struct arrays ----
// Element i's values of a struct array with F fields are numbered i * F + field.
int qxGetNumberOfFields(const qxArray* s);                       // 0 for other classes
const char* qxGetFieldNameByNumber(const qxArray* s, int field); // null when out of range
int qxGetFieldNumber(const qxArray* s, const char* name);        // -1 when absent
// Adds a field (every element gets a null value); returns its number, or -1 on failure
// (not a struct, invalid or duplicate name).
int qxAddField(qxArray* s, const char* name);
// Borrowed value of element i, field `name`; null when absent, unset or i is out of range.
qxArray* qxGetField(const qxArray* s, std::size_t i, const char* name);
qxArray* qxGetFieldByNumber(const qxArray* s, std::size_t i, int field);
// Takes ownership of `value` (which may be null); the previous value is destroyed (unless it
// is `value` itself).
// Returns false (and destroys nothing, owns nothing) when the field does not exist, `s` is not
// a struct array or i is out of range.
bool qxSetField(qxArray* s, std::size_t i, const char* name, qxArray* value);
// Takes ownership of `value` in every case: when i or the field is out of range the value is
// destroyed and the host error "quarnhost:qx:invalidIndex" is thrown (InternalError when `s` is
// not a struct array).
void qxSetFieldByNumber(qxArray* s, std::size_t i, int field, qxArray* value);

// ---- cell arrays ----
qxArray* qxGetCell(const qxArray* c, std::size_t i); // borrowed; null when unset or out of range
// Takes ownership of `value` in every case; out of range: the value is destroyed and the host
// error "quarnhost:qx:invalidIndex" is thrown (InternalError when `c` is not a cell array).
void qxSetCell(qxArray* c, std::size_t i, qxArray* value);

// ---- object arrays (the om... functions of the class-object system build on these) ----
// Every element is held by an owning reference (qcos::cosRetain / qcos::cosRelease). The array
// is 1-by-N, or 0-by-0 without elements. A null element is an InternalError.
qxArray* qxCreateObjectArray(const std::string& className,
                             const std::vector<qcos::COSInterface*>& elements);
qcos::COSInterface* qxGetObjectElement(const qxArray* a, std::size_t i); // null when out of range

// ---- string arrays (elements may be missing) ----
// Elements start as empty text. The setters throw the host error "quarnhost:qx:invalidIndex"
// when i is out of range (InternalError for another class); the readers treat an index out of
// range as a missing element.
qxArray* qxCreateStringArray(std::size_t m, std::size_t n);
qxArray* qxCreateStringScalar(const std::u16string& text);
void qxSetStringElement(qxArray* a, std::size_t i, const std::u16string& text);
void qxSetStringMissing(qxArray* a, std::size_t i);
bool qxIsStringElementMissing(const qxArray* a, std::size_t i);
// Borrowed element text; stable while the array lives and is not changed. Null when missing.
const std::u16string* qxGetStringElement(const qxArray* a, std::size_t i);

// ---- equality ----
// Same class, size, complexity and values; NaNs equal each other only when nanUnequal is false.
// A complex array whose imaginary parts are all zero equals the real array of the same real
// parts. Struct arrays need the same field names in the same order; values compare
// recursively and an unset value equals only an unset value. Missing strings behave like NaN.
// Object arrays need the same class name and the same objects. Two nulls are equal.
bool qxAreMatricesEqualNanOptional(const qxArray* a, const qxArray* b, bool nanUnequal);
// Identity test: object arrays of the same class and size holding the same objects in the same
// order; for other arrays, equal values with NaN equal to NaN (as above).
bool qxIsIdentical(const qxArray* a, const qxArray* b);

// ---- lifetime accounting (tests use it to prove that error paths leak nothing) ----
std::int64_t qxLiveArrayCount();

namespace matrix::detail {
struct qxDestroy_deleter {
    void operator()(qxArray* a) const noexcept { qxDestroyArray(a); }
};
} // namespace matrix::detail

namespace matrix {
using unique_array = std::unique_ptr<qxArray, detail::qxDestroy_deleter>;
}
