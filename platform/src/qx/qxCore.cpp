// Array lifetime: creation, destruction, copies (deep and copy on write), flags and live count.
#include "qx/qxArrayImpl.hpp"

#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include <qcos/Refcount.hpp>

namespace except = foundation::core::except;

namespace {

// Creates, copies and destroys arrays, and counts those alive. Creation goes through newArray,
// which fixes the shape, checks sizes for overflow and allocates the storage. A shared copy of
// flat, string or object data points to the same storage block until detach gives the writer its
// own; struct and cell arrays instead copy their element list at once and share element by
// element, with a group object recording the tie. Code that writes to an existing array must
// therefore call detach first.
std::atomic<std::int64_t> liveArrays{0};

} // namespace

// Only the constructors and the destructor change the counter, so an array abandoned half-built by
// an exception is subtracted again when its unique_ptr destroys it.
qxArray::qxArray() { ++liveArrays; }
qxArray::qxArray(std::vector<std::size_t> dimensions) : dims(std::move(dimensions)) {
    ++liveArrays;
}
qxArray::~qxArray() { --liveArrays; }

namespace qx::detail {

// Runs when the last array sharing this block lets go of it, so each reference is given back once
// however many shared copies existed.
Storage::~Storage() {
    for (qcos::COSInterface* object : objects) {
        qcos::cosRelease(object);
    }
}

bool hasFlatData(qxClassID cls) {
    return cls == qxLOGICAL_CLASS || cls == qxCHAR_CLASS || isNumericClass(cls);
}

// Relies on the numeric class IDs being consecutive from double to uint64, with the integer ones
// at the end. A new ID placed within that range would count as numeric.
bool isNumericClass(qxClassID cls) { return cls >= qxDOUBLE_CLASS && cls <= qxUINT64_CLASS; }

bool isIntegerClass(qxClassID cls) { return cls >= qxINT8_CLASS && cls <= qxUINT64_CLASS; }

bool isContainerClass(qxClassID cls) { return cls == qxSTRUCT_CLASS || cls == qxCELL_CLASS; }

std::size_t elementSizeOf(qxClassID cls) {
    // Tested first because visitFlat throws for classes without flat data, whereas this function
    // promises 0.
    if (!hasFlatData(cls)) {
        return 0;
    }
    return visitFlat(cls, [](auto tag) { return sizeof(typename decltype(tag)::type); });
}

std::size_t checkedProduct(const std::vector<std::size_t>& dims) {
    std::size_t n = 1;
    for (std::size_t d : dims) {
        // Division detects the overflow before it happens. With a 64-bit size_t, 2^33 times 2^31
        // is refused, since 2^33 exceeds the quotient 2^33 - 1. The test for zero avoids dividing
        // by it, and an empty list gives 1.
        if (d != 0 && n > std::numeric_limits<std::size_t>::max() / d) {
            throw std::bad_alloc();
        }
        n *= d;
    }
    return n;
}

std::size_t checkedBytes(std::size_t count, std::size_t size) {
    // Beyond PTRDIFF_MAX no allocation can succeed (and vector would throw length_error).
    const auto limit = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());
    // Several callers ignore the result and call this only for the exception, ahead of a vector
    // resize.
    if (size != 0 && count > limit / size) {
        throw std::bad_alloc();
    }
    return count * size;
}

std::vector<std::size_t> normalizeDims(std::vector<std::size_t> dims) {
    // {3, 1, 1} becomes {3, 1}, but {2, 1, 4} stays as it is because only trailing ones go. Below,
    // {5} becomes {5, 1} and an empty list {0, 0}.
    while (dims.size() > 2 && dims.back() == 1) {
        dims.pop_back();
    }
    if (dims.empty()) {
        dims = {0, 0};
    } else if (dims.size() == 1) {
        dims.push_back(1);
    }
    return dims;
}

qxArray* newArray(qxClassID cls, std::vector<std::size_t> dims, bool complex,
                  std::vector<std::string> fieldNames) {
    return except::translateAllocFailure([&]() -> qxArray* {
        // Made with its dimensions: no default dimensions allocated only to be replaced.
        auto a = std::make_unique<qxArray>(normalizeDims(std::move(dims)));
        a->classID = cls;
        // Computed from the normalized dimensions: an empty list thus gives 0 elements, where its
        // plain product would be 1.
        a->numel = checkedProduct(a->dims);
        auto s = std::make_shared<Storage>();
        if (hasFlatData(cls)) {
            const std::size_t bytes = checkedBytes(a->numel, elementSizeOf(cls));
            s->real.resize(bytes);
            s->complex = complex;
            if (complex) {
                s->imag.resize(bytes);
            }
        } else if (cls == qxSTRING_CLASS) {
            checkedBytes(a->numel, sizeof(std::optional<std::u16string>));
            s->strings.assign(a->numel, std::u16string());
        } else if (isContainerClass(cls)) {
            // A 2-by-3 struct array with 2 fields gets 12 slots. Without fields it gets none,
            // although it still has 6 elements. The count is read before fieldNames is moved away
            // below.
            const std::size_t perElement = cls == qxSTRUCT_CLASS ? fieldNames.size() : 1;
            const std::size_t slots = checkedProduct({a->numel, perElement});
            checkedBytes(slots, sizeof(matrix::unique_array));
            s->elements.resize(slots);
            s->fieldNames = std::move(fieldNames);
        }
        a->data = std::move(s);
        return a.release();
    });
}

namespace {

// A storage block with the same values; object references are retained again and struct or
// cell elements are copied with `copyElement`.
template <class CopyElement>
std::shared_ptr<Storage> copyStorage(const Storage& from, CopyElement copyElement) {
    auto s = std::make_shared<Storage>();
    s->real = from.real;
    s->imag = from.imag;
    s->complex = from.complex;
    s->strings = from.strings;
    s->className = from.className;
    s->fieldNames = from.fieldNames;
    // Reserved before the loop so that push_back cannot throw between taking a reference and
    // recording it. If a later step throws, the Storage destructor releases the references
    // recorded so far.
    s->objects.reserve(from.objects.size());
    for (qcos::COSInterface* object : from.objects) {
        qcos::cosRetain(object);
        s->objects.push_back(object);
    }
    s->elements.reserve(from.elements.size());
    for (const matrix::unique_array& e : from.elements) {
        // Empty slots are passed on as null, so the copy functions given here must accept null.
        s->elements.emplace_back(copyElement(e.get()));
    }
    return s;
}

// The shape of `a` on a new array around `data`, with the flags every copy starts with.
qxArray* wrap(const qxArray* a, std::shared_ptr<Storage> data) {
    // Scope, internal form and the reusable flag are not carried over: a copy of a persistent
    // array starts with normal scope. Of the flags, only sparse follows the data.
    auto c = std::make_unique<qxArray>();
    c->classID = a->classID;
    c->dims = a->dims;
    c->numel = a->numel;
    c->data = std::move(data);
    c->sparse = a->sparse;
    return c.release();
}

qxArray* sharedCopy(const qxArray* a, bool onArrayList) {
    if (a == nullptr) {
        return nullptr;
    }
    return except::translateAllocFailure([&]() -> qxArray* {
        matrix::unique_array c;
        if (isContainerClass(a->classID)) {
            // The copy gets its own list of elements, each sharing with the original's.
            c.reset(wrap(
                a, copyStorage(*a->data, [](const qxArray* e) { return qxCreateSharedCopy(e); })));
            // The first copy creates the group and enters the original too; later copies join it.
            // Without the original in the group, qxIsShared would not report it as shared.
            if (!a->group) {
                a->group = std::make_shared<ShareGroup>();
            }
            c->group = a->group;
        } else {
            c.reset(wrap(a, a->data));
        }
        c->onArrayList = onArrayList;
        return c.release();
    });
}

} // namespace

void detach(qxArray* a) {
    if (isContainerClass(a->classID)) {
        // No data needs copying, because each struct or cell array already has its own element
        // list. Leaving the group is enough to end the sharing.
        a->group.reset();
        return;
    }
    // A sole owner keeps its block, so repeated writes copy at most once. For object arrays the
    // new block refers to the same objects with references of its own; the objects are not cloned.
    if (a->data.use_count() > 1) {
        a->data = except::translateAllocFailure([&] {
            return copyStorage(*a->data, [](const qxArray*) -> qxArray* { return nullptr; });
        });
    }
}

void throwInvalidIndex() {
    except::throwHostError(resource_core::BaseMsgID("quarnhost:qx", "invalidIndex"));
}

void throwWrongClass(const char* function) {
    throw except::InternalError(std::string(function) + ": the array is not of the expected class");
}

bool isValidFieldName(const std::string& name) {
    // Explicit ranges keep the answer independent of the locale and refuse letters outside ASCII.
    // "a_1" is valid, "_a" and "1a" are not.
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (name.empty() || !isLetter(name[0])) {
        return false;
    }
    for (char c : name) {
        if (!isLetter(c) && !isDigit(c) && c != '_') {
            return false;
        }
    }
    return true;
}

} // namespace qx::detail

using namespace qx::detail;

// ---- creation ----

qxArray* qxCreateDoubleScalar(double value) {
    qxArray* a = newArray(qxDOUBLE_CLASS, {1, 1});
    *typedData<double>(a->data->real) = value;
    return a;
}

qxArray* qxCreateLogicalScalar(bool value) {
    qxArray* a = newArray(qxLOGICAL_CLASS, {1, 1});
    *typedData<bool>(a->data->real) = value;
    return a;
}

qxArray* qxCreateDoubleMatrix(std::size_t m, std::size_t n, qxComplexity complexity) {
    return newArray(qxDOUBLE_CLASS, {m, n}, complexity == qxCOMPLEX);
}

qxArray* qxCreateLogicalMatrix(std::size_t m, std::size_t n) {
    return newArray(qxLOGICAL_CLASS, {m, n});
}

qxArray* qxCreateNumericMatrix(std::size_t m, std::size_t n, qxClassID cls,
                               qxComplexity complexity) {
    return qxCreateNumericArray({m, n}, cls, complexity);
}

qxArray* qxCreateNumericArray(const std::vector<std::size_t>& dims, qxClassID cls,
                              qxComplexity complexity) {
    if (!isNumericClass(cls) && cls != qxLOGICAL_CLASS && cls != qxCHAR_CLASS) {
        throw except::InternalError("qxCreateNumericArray: not a numeric, logical or char class");
    }
    // Logical and char classes pass the first check but have no complex form, so that combination
    // is refused separately.
    if (complexity == qxCOMPLEX && !isNumericClass(cls)) {
        throw except::InternalError("qxCreateNumericArray: only numeric arrays can be complex");
    }
    return newArray(cls, dims, complexity == qxCOMPLEX);
}

qxArray* qxCreateEmptyOfClass(qxClassID cls) {
    if (!hasFlatData(cls) && !isContainerClass(cls)) {
        throw except::InternalError("qxCreateEmptyOfClass: not a built-in class with 0-by-0 form");
    }
    return newArray(cls, {0, 0});
}

qxArray* qxCreateStringFromUTF16(const std::u16string& text) {
    // Empty text becomes 0-by-0, not 1-by-0, while "abc" becomes 1-by-3.
    if (text.empty()) {
        return newArray(qxCHAR_CLASS, {0, 0});
    }
    qxArray* a = newArray(qxCHAR_CLASS, {1, text.size()});
    std::memcpy(a->data->real.data(), text.data(), text.size() * sizeof(char16_t));
    return a;
}

qxArray* qxCreateString(const char* utf8) {
    // The conversion to UTF-16 allocates before newArray is reached, so it needs its own
    // translation of allocation failures.
    return qxCreateStringFromUTF16(
        except::translateAllocFailure([&] { return utf8ToUtf16(utf8); }));
}

qxArray* qxCreateCharArray(const std::vector<std::size_t>& dims) {
    return newArray(qxCHAR_CLASS, dims);
}

qxArray* qxCreateStructMatrix(std::size_t m, std::size_t n,
                              const std::vector<std::string>& fieldNames) {
    // Each name is compared with those before it. A bad or repeated name throws here, whereas
    // qxAddField reports the same conditions with -1.
    for (std::size_t f = 0; f < fieldNames.size(); ++f) {
        if (!isValidFieldName(fieldNames[f])) {
            throw except::InternalError("qxCreateStructMatrix: invalid field name \"" +
                                        fieldNames[f] + "\"");
        }
        for (std::size_t g = 0; g < f; ++g) {
            if (fieldNames[g] == fieldNames[f]) {
                throw except::InternalError("qxCreateStructMatrix: repeated field name \"" +
                                            fieldNames[f] + "\"");
            }
        }
    }
    return newArray(qxSTRUCT_CLASS, {m, n}, false, fieldNames);
}

qxArray* qxCreateCellMatrix(std::size_t m, std::size_t n) { return newArray(qxCELL_CLASS, {m, n}); }

// ---- destruction, copies ----

void qxDestroyArray(qxArray* a) { delete a; }

qxArray* qxDuplicateArray(const qxArray* a) {
    if (a == nullptr) {
        return nullptr;
    }
    return except::translateAllocFailure([&] {
        // Recurses through nested struct and cell arrays, so no data block or element is shared
        // with the original. Object elements are the exception: the copy holds further references
        // to the same objects.
        return wrap(a, copyStorage(*a->data, [](const qxArray* e) { return qxDuplicateArray(e); }));
    });
}

qxArray* qxCreateSharedCopy(const qxArray* a) { return sharedCopy(a, true); }

qxArray* qxCreateSharedDataCopy(const qxArray* a) { return sharedCopy(a, true); }

// Differs from the two functions above only in the flag that qxIsOnArrayList reports; the data is
// shared in the same way.
qxArray* qxCreateSharedCopyNotOnArrayList(const qxArray* a) { return sharedCopy(a, false); }

bool qxIsShared(const qxArray* a) {
    if (a == nullptr) {
        return false;
    }
    if (isContainerClass(a->classID)) {
        // The count falls as members are changed or destroyed, so the last one left reports false
        // again. Its elements may still share data with elements elsewhere.
        return a->group != nullptr && a->group.use_count() > 1;
    }
    return a->data.use_count() > 1;
}

bool qxIsOnArrayList(const qxArray* a) { return a != nullptr && a->onArrayList; }

// ---- internal form and flags ----

bool qxIsInternalForm(const qxArray* a) { return a != nullptr && a->internalForm; }

void qxConvertToExternalInPlace(qxArray* a) {
    if (a != nullptr) {
        a->internalForm = false;
    }
}

void qxConvertToInternalInPlace(qxArray* a) {
    if (a != nullptr) {
        a->internalForm = true;
    }
}

void qxSetReusable(qxArray* a, bool reusable) {
    if (a != nullptr) {
        a->reusable = reusable;
    }
}

bool qxIsReusable(const qxArray* a) { return a != nullptr && a->reusable; }

void qxSetArrayScope(qxArray* a, int scope) {
    if (a != nullptr) {
        a->scope = scope;
    }
}

int qxGetArrayScope(const qxArray* a) { return a == nullptr ? qxSCOPE_NORMAL : a->scope; }

void qxSetSparse(qxArray* a, bool sparse) {
    // Sets a mark and leaves the storage as it is. For classes that are not numeric, logical
    // included, the call has no effect.
    if (a != nullptr && isNumericClass(a->classID)) {
        a->sparse = sparse;
    }
}

std::int64_t qxLiveArrayCount() { return liveArrays.load(); }
