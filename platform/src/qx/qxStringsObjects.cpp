// String arrays (elements may be missing) and object arrays (owning references to objects).
#include "qx/qxArrayImpl.hpp"

#include <qcos/Refcount.hpp>

namespace except = foundation::core::except;
using namespace qx::detail;

namespace {

// The element slot a string setter changes, after the array got storage of its own.
std::optional<std::u16string>& writableString(qxArray* a, std::size_t i, const char* function) {
    // Both checks run before detach, so a refused call neither copies the storage nor changes the
    // array.
    if (!qxIsStringArray(a)) {
        throwWrongClass(function);
    }
    if (i >= a->numel) {
        throwInvalidIndex();
    }
    detach(a);
    return a->data->strings[i];
}

} // namespace

// ---- string arrays ----

qxArray* qxCreateStringArray(std::size_t m, std::size_t n) {
    return newArray(qxSTRING_CLASS, {m, n});
}

qxArray* qxCreateStringScalar(const std::u16string& text) {
    // Owned from the start, so the array is freed if copying the text runs out of memory.
    matrix::unique_array a(newArray(qxSTRING_CLASS, {1, 1}));
    except::translateAllocFailure([&] { a->data->strings[0] = text; });
    return a.release();
}

void qxSetStringElement(qxArray* a, std::size_t i, const std::u16string& text) {
    std::optional<std::u16string>& element = writableString(a, i, "qxSetStringElement");
    except::translateAllocFailure([&] { element = text; });
}

void qxSetStringMissing(qxArray* a, std::size_t i) {
    // Clearing the optional marks the element missing, which differs from setting it to empty
    // text.
    writableString(a, i, "qxSetStringMissing").reset();
}

bool qxIsStringElementMissing(const qxArray* a, std::size_t i) {
    // Also true for a null array, another class or an index past the end, since the getter returns
    // null for these as well.
    return qxGetStringElement(a, i) == nullptr;
}

const std::u16string* qxGetStringElement(const qxArray* a, std::size_t i) {
    if (!qxIsStringArray(a) || i >= a->numel) {
        return nullptr;
    }
    const std::optional<std::u16string>& element = a->data->strings[i];
    // The pointer refers into the array's storage, so it must not be kept once the array is
    // changed or destroyed.
    return element ? &*element : nullptr;
}

// ---- object arrays ----

qxArray* qxCreateObjectArray(const std::string& className,
                             const std::vector<qcos::COSInterface*>& elements) {
    // All elements are checked before any is retained, so this error leaves no reference count
    // raised.
    for (qcos::COSInterface* object : elements) {
        if (object == nullptr) {
            throw except::InternalError("qxCreateObjectArray: null element");
        }
    }
    // Three elements make a 1x3 row; an empty list makes a 0x0 array that still carries its class
    // name.
    const std::vector<std::size_t> dims = elements.empty()
                                              ? std::vector<std::size_t>{0, 0}
                                              : std::vector<std::size_t>{1, elements.size()};
    matrix::unique_array a(newArray(qxOBJECT_CLASS, dims));
    except::translateAllocFailure([&] {
        a->data->className = className;
        a->data->objects.reserve(elements.size());
    });
    for (qcos::COSInterface* object : elements) {
        qcos::cosRetain(object);            // released by the storage's destructor
        a->data->objects.push_back(object); // capacity reserved: cannot throw
    }
    return a.release();
}

qcos::COSInterface* qxGetObjectElement(const qxArray* a, std::size_t i) {
    if (!qxIsObject(a) || i >= a->data->objects.size()) {
        return nullptr;
    }
    // The reference count is not raised: the array keeps its reference, and a caller that needs
    // the object for longer must retain it.
    return a->data->objects[i];
}
