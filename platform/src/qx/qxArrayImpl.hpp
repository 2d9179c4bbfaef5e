// Private layout of the host's arrays and the helpers the array library's sources share.
#pragma once

#include <qx/qxArray.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <foundation/except.hpp>

namespace qx::detail {

// The data of an array. Numeric, logical, char, string and object arrays share one block among
// their shared copies (copy on write); struct and cell arrays never share a block (their
// shared copies share element by element, see qxCreateSharedCopy).
struct Storage {
    // Flat data of numeric, logical and char arrays: numel elements of the class's C type.
    // A vector of std::byte is allocated through operator new, so aligned for every element
    // type.
    std::vector<std::byte> real;
    std::vector<std::byte> imag; // empty unless complex
    bool complex = false;

    // String arrays: one entry per element; nullopt is a missing string.
    std::vector<std::optional<std::u16string>> strings;

    // Object arrays: the class name and one owning reference per element (released by the
    // destructor).
    std::string className;
    std::vector<qcos::COSInterface*> objects;

    // Struct arrays: field names in order. Struct and cell arrays: the owned element values,
    // for a struct element i's value of field f at i * fieldNames.size() + f.
    std::vector<std::string> fieldNames;
    std::vector<matrix::unique_array> elements;

    Storage() = default;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    ~Storage();
};

// Marks the members of one group of shared struct or cell copies.
struct ShareGroup {};

// Element type tag for dispatch on the class of flat data.
template <class T> struct Tag { using type = T; };

bool hasFlatData(qxClassID cls);
bool isNumericClass(qxClassID cls);
bool isIntegerClass(qxClassID cls);
bool isContainerClass(qxClassID cls);     // struct or cell
std::size_t elementSizeOf(qxClassID cls); // 0 without flat data

// Calls f(Tag<T>{}) with the C type of a class with flat data; throws InternalError for other
// classes (callers check hasFlatData first).
template <class F> decltype(auto) visitFlat(qxClassID cls, F&& f) {
    switch (cls) {
    case qxLOGICAL_CLASS:
        return f(Tag<bool>{});
    case qxCHAR_CLASS:
        return f(Tag<char16_t>{});
    case qxDOUBLE_CLASS:
        return f(Tag<double>{});
    case qxSINGLE_CLASS:
        return f(Tag<float>{});
    case qxINT8_CLASS:
        return f(Tag<std::int8_t>{});
    case qxUINT8_CLASS:
        return f(Tag<std::uint8_t>{});
    case qxINT16_CLASS:
        return f(Tag<std::int16_t>{});
    case qxUINT16_CLASS:
        return f(Tag<std::uint16_t>{});
    case qxINT32_CLASS:
        return f(Tag<std::int32_t>{});
    case qxUINT32_CLASS:
        return f(Tag<std::uint32_t>{});
    case qxINT64_CLASS:
        return f(Tag<std::int64_t>{});
    case qxUINT64_CLASS:
        return f(Tag<std::uint64_t>{});
    default:
        throw foundation::core::except::InternalError("qx: class without flat data");
    }
}

template <class T> const T* typedData(const std::vector<std::byte>& bytes) {
    return reinterpret_cast<const T*>(bytes.data());
}
template <class T> T* typedData(std::vector<std::byte>& bytes) {
    return reinterpret_cast<T*>(bytes.data());
}

// Product of the dimensions; throws std::bad_alloc when it overflows.
std::size_t checkedProduct(const std::vector<std::size_t>& dims);
// count * size; throws std::bad_alloc when the result does not fit in memory.
std::size_t checkedBytes(std::size_t count, std::size_t size);
// At least two dimensions, trailing singletons beyond the second removed.
std::vector<std::size_t> normalizeDims(std::vector<std::size_t> dims);

// Creates an array of the class with fresh, empty storage (flat data allocated and zeroed for
// classes with flat data, complex when asked; string elements empty text; struct and cell
// element slots null). Owned by the caller. Allocation failures are translated to
// foundation::core::except::bad_alloc.
qxArray* newArray(qxClassID cls, std::vector<std::size_t> dims, bool complex = false,
                  std::vector<std::string> fieldNames = {});

// Gives `a` a storage block of its own before a change (copy on write); a struct or cell array
// leaves its share group.
void detach(qxArray* a);

// Raises "quarnhost:qx:invalidIndex".
[[noreturn]] void throwInvalidIndex();
// Raises InternalError naming the function that got an array of the wrong class.
[[noreturn]] void throwWrongClass(const char* function);

// The built-in name of a class ID ("double", ..., "unknown").
const char* builtinClassName(qxClassID cls);

// Real part of flat element i as double (no range check).
double flatElementAsDouble(const qxArray* a, std::size_t i);

// True for a valid field name: a letter, then letters, digits and underscores.
bool isValidFieldName(const std::string& name);

// UTF-8 <-> UTF-16 (invalid input becomes U+FFFD).
std::u16string utf8ToUtf16(const char* text);
std::string utf16ToUtf8(const char16_t* text, std::size_t length);

} // namespace qx::detail

// The array itself, made only inside the library (newArray and the copy functions); its
// constructor and destructor keep the live count.
struct qxArray {
    qxClassID classID = qxUNKNOWN_CLASS;
    std::vector<std::size_t> dims{0, 0};
    std::size_t numel = 0;
    std::shared_ptr<qx::detail::Storage> data;
    // Struct and cell arrays made by shared copying hold the same group while unchanged. Mutable:
    // making a shared copy of a const array enters the original into the group.
    mutable std::shared_ptr<qx::detail::ShareGroup> group;
    bool internalForm = false;
    bool reusable = true;
    bool onArrayList = true;
    bool sparse = false;
    int scope = qxSCOPE_NORMAL;

    qxArray();
    explicit qxArray(std::vector<std::size_t> dimensions);
    ~qxArray();
    qxArray(const qxArray&) = delete;
    qxArray& operator=(const qxArray&) = delete;
};
