// Value equality of arrays (with NaN equal or unequal) and the identity test.
#include "qx/qxArrayImpl.hpp"

#include <cmath>
#include <type_traits>

using namespace qx::detail;

namespace {

// Compares two arrays by value, recursing through cells and structs. qxAreMatricesEqualNanOptional
// first requires equal class and dimensions, which lets the helpers index both arrays with one
// count. The nanUnequal flag travels down to every nested element and governs missing strings as
// well as NaN.
template <class T> bool valuesEqual(T x, T y, bool nanUnequal) {
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(x) && std::isnan(y)) {
            return !nanUnequal;
        }
    }
    return x == y;
}

// Flat data of the same class and size: real parts equal, and imaginary parts equal where an
// absent imaginary part counts as zero.
bool flatEqual(const qxArray* a, const qxArray* b, bool nanUnequal) {
    return visitFlat(a->classID, [&](auto tag) {
        using T = typename decltype(tag)::type;
        const T* ra = typedData<T>(a->data->real);
        const T* rb = typedData<T>(b->data->real);
        const T* ia = a->data->complex ? typedData<T>(a->data->imag) : nullptr;
        const T* ib = b->data->complex ? typedData<T>(b->data->imag) : nullptr;
        for (std::size_t i = 0; i < a->numel; ++i) {
            // A real 3 equals a complex 3+0i, since the missing part is read as zero.
            if (!valuesEqual(ra[i], rb[i], nanUnequal) ||
                !valuesEqual(ia ? ia[i] : T(0), ib ? ib[i] : T(0), nanUnequal)) {
                return false;
            }
        }
        return true;
    });
}

bool stringsEqual(const qxArray* a, const qxArray* b, bool nanUnequal) {
    for (std::size_t i = 0; i < a->numel; ++i) {
        const auto& x = a->data->strings[i];
        const auto& y = b->data->strings[i];
        // A missing string behaves like NaN: two of them are equal unless nanUnequal is set, and
        // one never equals a present text, even an empty one.
        if (!x && !y) {
            if (nanUnequal) {
                return false;
            }
        } else if (!x || !y || *x != *y) {
            return false;
        }
    }
    return true;
}

bool elementsEqual(const qxArray* a, const qxArray* b, bool nanUnequal) {
    if (a->data->fieldNames != b->data->fieldNames) {
        return false;
    }
    const auto& ea = a->data->elements;
    const auto& eb = b->data->elements;
    // Equal dimensions and field names were established before this loop, so the size of ea also
    // bounds eb. Unset elements arrive as null and are settled by the recursive call.
    for (std::size_t k = 0; k < ea.size(); ++k) {
        if (!qxAreMatricesEqualNanOptional(ea[k].get(), eb[k].get(), nanUnequal)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool qxAreMatricesEqualNanOptional(const qxArray* a, const qxArray* b, bool nanUnequal) {
    if (a == nullptr || b == nullptr) {
        return a == b; // an unset value equals only an unset value
    }
    if (a->classID != b->classID || a->dims != b->dims) {
        return false;
    }
    if (hasFlatData(a->classID)) {
        return flatEqual(a, b, nanUnequal);
    }
    switch (a->classID) {
    case qxSTRING_CLASS:
        return stringsEqual(a, b, nanUnequal);
    case qxSTRUCT_CLASS:
    case qxCELL_CLASS:
        return elementsEqual(a, b, nanUnequal);
    case qxOBJECT_CLASS:
        // Objects are compared by pointer, so two separate objects with the same contents are
        // unequal.
        return a->data->className == b->data->className && a->data->objects == b->data->objects;
    default:
        // The remaining classes have no comparison, so such an array is unequal even to itself.
        return false;
    }
}

bool qxIsIdentical(const qxArray* a, const qxArray* b) {
    return qxAreMatricesEqualNanOptional(a, b, false);
}
