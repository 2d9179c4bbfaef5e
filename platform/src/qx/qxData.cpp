// Element data: scalar getters, raw data accessors (copy on write), text conversion and qxMustBe.
#include "qx/qxArrayImpl.hpp"

#include <cfloat>
#include <cmath>
#include <limits>
#include <type_traits>

namespace except = foundation::core::except;
using namespace qx::detail;

namespace {

// Reads and converts the values of arrays with flat data. qxMustBe picks the path: toLogical for a
// logical target, toNumeric for a numeric one, and both return a shared copy when the class
// already matches. toNumeric dispatches on target and source type, and convertBlock then runs
// convertValue over the real and imaginary blocks. The raw data accessors come in pairs: the const
// ones expose storage that may be shared, the others call detach first so that writes stay in this
// array.
template <class T> constexpr bool kIsFloat = std::is_floating_point_v<T>;

// Converts one value to the C type of a numeric class: saturating at the range; to an integer
// type rounding to nearest with halves away from zero, NaN giving 0.
template <class To, class From> To convertValue(From v) {
    if constexpr (kIsFloat<To>) {
        const double d = static_cast<double>(v);
        if constexpr (std::is_same_v<To, float>) {
            // Casting a finite double beyond the float range is undefined behaviour, so 1e39
            // becomes infinity here. NaN and infinities fail the isfinite test and pass through
            // the plain cast.
            if (std::isfinite(d) && std::fabs(d) > FLT_MAX) {
                return d > 0 ? std::numeric_limits<float>::infinity()
                             : -std::numeric_limits<float>::infinity();
            }
        }
        return static_cast<To>(d);
    } else if constexpr (kIsFloat<From>) {
        const double d = static_cast<double>(v);
        if (std::isnan(d)) {
            return 0;
        }
        // Rounding comes before the range tests, so 2.5 gives 3, -2.5 gives -3, and 127.4 still
        // fits int8 as 127.
        const double r = std::round(d);
        if (r <= static_cast<double>(std::numeric_limits<To>::min())) {
            return std::numeric_limits<To>::min();
        }
        // max + 1 is a power of two, exact in double; at or above it the value saturates.
        if (r >= static_cast<double>(std::numeric_limits<To>::max())) {
            // For int64 the bound converts to 2^63, which the type cannot hold, so equality must
            // saturate too; the cast below would be undefined for it.
            return std::numeric_limits<To>::max();
        }
        return static_cast<To>(r);
    } else if constexpr (std::is_signed_v<From>) {
        // A signed source, char included, widens as the signed number it holds.
        const auto s = static_cast<std::int64_t>(v); // NOLINT(bugprone-signed-char-misuse)
        if (s < 0) {
            if constexpr (std::is_signed_v<To>) {
                return s < static_cast<std::int64_t>(std::numeric_limits<To>::min())
                           ? std::numeric_limits<To>::min()
                           : static_cast<To>(s);
            } else {
                return 0;
            }
        }
        // The value is known to be non-negative here, so comparing as unsigned is exact even for
        // uint64, whose maximum does not fit in int64.
        const auto u = static_cast<std::uint64_t>(s);
        return u > static_cast<std::uint64_t>(std::numeric_limits<To>::max())
                   ? std::numeric_limits<To>::max()
                   : static_cast<To>(u);
    } else {
        const auto u = static_cast<std::uint64_t>(v);
        return u > static_cast<std::uint64_t>(std::numeric_limits<To>::max())
                   ? std::numeric_limits<To>::max()
                   : static_cast<To>(u);
    }
}

[[noreturn]] void throwCannotConvert(const qxArray* a, qxClassID target) {
    except::throwHostError(
        resource_core::BaseMsgID("quarnhost:qx", "cannotConvert",
                                 {qxGetClassName(a), std::string(builtinClassName(target))}));
}

qxArray* toLogical(const qxArray* a) {
    if (a->classID == qxLOGICAL_CLASS) {
        return qxCreateSharedCopy(a);
    }
    if (!isNumericClass(a->classID)) {
        throwCannotConvert(a, qxLOGICAL_CLASS);
    }
    if (a->data->complex) {
        except::throwHostError(resource_core::BaseMsgID("quarnhost:qx", "logicalComplex"));
    }
    return visitFlat(a->classID, [&](auto tag) -> qxArray* {
        using From = typename decltype(tag)::type;
        const From* in = typedData<From>(a->data->real);
        if constexpr (kIsFloat<From>) {
            // The whole input is scanned before the result is allocated: r below is a bare
            // pointer, and a throw after its creation would leak it.
            for (std::size_t i = 0; i < a->numel; ++i) {
                if (std::isnan(in[i])) {
                    except::throwHostError(resource_core::BaseMsgID("quarnhost:qx", "logicalNaN"));
                }
            }
        }
        qxArray* r = newArray(qxLOGICAL_CLASS, a->dims);
        bool* out = typedData<bool>(r->data->real);
        for (std::size_t i = 0; i < a->numel; ++i) {
            // Values are tested without rounding, so 0.5 and -1 give true, while -0.0 gives false.
            out[i] = in[i] != From(0);
        }
        return r;
    });
}

template <class To, class From>
void convertBlock(const std::vector<std::byte>& from, std::vector<std::byte>& to, std::size_t n) {
    const From* in = typedData<From>(from);
    To* out = typedData<To>(to);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = convertValue<To>(in[i]);
    }
}

qxArray* toNumeric(const qxArray* a, qxClassID target) {
    if (!hasFlatData(a->classID)) {
        throwCannotConvert(a, target);
    }
    if (a->classID == target) {
        return qxCreateSharedCopy(a);
    }
    const bool complex = a->data->complex;
    // The owner frees the result if anything in the nested dispatch throws; release hands it to
    // the caller at the end.
    matrix::unique_array r(newArray(target, a->dims, complex));
    visitFlat(target, [&](auto toTag) {
        using To = typename decltype(toTag)::type;
        if constexpr (std::is_same_v<To, bool> || std::is_same_v<To, char16_t>) {
            throw except::InternalError("qxMustBe: not a numeric target"); // checked by caller
        } else {
            visitFlat(a->classID, [&](auto fromTag) {
                using From = typename decltype(fromTag)::type;
                convertBlock<To, From>(a->data->real, r->data->real, a->numel);
                if (complex) {
                    convertBlock<To, From>(a->data->imag, r->data->imag, a->numel);
                }
            });
        }
    });
    return r.release();
}

} // namespace

namespace qx::detail {

// Checks nothing: callers must have ruled out null, classes without flat data and an index past
// the end. It reads the real part only, and 64-bit integers beyond 2^53 may be rounded.
double flatElementAsDouble(const qxArray* a, std::size_t i) {
    return visitFlat(a->classID, [&](auto tag) {
        using T = typename decltype(tag)::type;
        return static_cast<double>(typedData<T>(a->data->real)[i]);
    });
}

} // namespace qx::detail

// ---- scalar getters ----

double qxGetScalar(const qxArray* a) {
    if (a == nullptr || a->numel == 0 || !hasFlatData(a->classID)) {
        return 0.0;
    }
    return flatElementAsDouble(a, 0);
}

double qxGetElementAsDouble(const qxArray* a, std::size_t i) {
    if (a == nullptr || !hasFlatData(a->classID) || i >= a->numel) {
        throwInvalidIndex();
    }
    return flatElementAsDouble(a, i);
}

std::int64_t qxGetScalarInt(const qxArray* a) {
    if (a == nullptr || a->numel == 0 || !hasFlatData(a->classID)) {
        return 0;
    }
    return visitFlat(a->classID, [&](auto tag) -> std::int64_t {
        using T = typename decltype(tag)::type;
        const T v = typedData<T>(a->data->real)[0];
        if constexpr (kIsFloat<T>) {
            // Truncating first leaves convertValue nothing to round: 2.7 gives 2 here, but 3
            // through qxMustBe with an integer target. NaN still gives 0 and 1e30 the int64
            // maximum.
            return convertValue<std::int64_t>(std::trunc(static_cast<double>(v)));
        } else {
            // Integers skip the detour through double, so 2^53 + 1 stays exact; a uint64 above the
            // int64 maximum saturates.
            return convertValue<std::int64_t>(v);
        }
    });
}

// ---- raw data ----

const void* qxGetData(const qxArray* a) {
    if (a == nullptr || !hasFlatData(a->classID)) {
        return nullptr;
    }
    return a->data->real.data();
}

void* qxGetData(qxArray* a) {
    if (a == nullptr || !hasFlatData(a->classID)) {
        return nullptr;
    }
    // The pointer must be taken after detach, which may replace the storage; writing through one
    // taken earlier could change other arrays that share it.
    detach(a);
    return a->data->real.data();
}

const void* qxGetImagData(const qxArray* a) {
    if (!qxIsComplex(a)) {
        return nullptr;
    }
    return a->data->imag.data();
}

void* qxGetImagData(qxArray* a) {
    if (!qxIsComplex(a)) {
        return nullptr;
    }
    detach(a);
    return a->data->imag.data();
}

double* qxGetPr(qxArray* a) {
    // The class test keeps other element types, such as single, from being read as double; a null
    // array has the unknown class and also gives null.
    return qxGetClassID(a) == qxDOUBLE_CLASS ? static_cast<double*>(qxGetData(a)) : nullptr;
}

double* qxGetPi(qxArray* a) {
    return qxGetClassID(a) == qxDOUBLE_CLASS ? static_cast<double*>(qxGetImagData(a)) : nullptr;
}

bool* qxGetLogicals(qxArray* a) {
    return qxIsLogical(a) ? static_cast<bool*>(qxGetData(a)) : nullptr;
}

char16_t* qxGetChars(qxArray* a) {
    return qxIsChar(a) ? static_cast<char16_t*>(qxGetData(a)) : nullptr;
}

const char16_t* qxGetChars(const qxArray* a) {
    return qxIsChar(a) ? static_cast<const char16_t*>(qxGetData(a)) : nullptr;
}

std::string qxArrayToUTF8(const qxArray* a) {
    if (!qxIsChar(a)) {
        return {};
    }
    return except::translateAllocFailure(
        [&] { return utf16ToUtf8(typedData<char16_t>(a->data->real), a->numel); });
}

// ---- conversion ----

qxArray* qxMustBe(const qxArray* a, qxClassID target) {
    if (a == nullptr) {
        throw except::InternalError("qxMustBe: null array");
    }
    // Logical is split off because its rules differ: NaN is an error there, whereas an integer
    // target turns it into 0.
    if (target == qxLOGICAL_CLASS) {
        return toLogical(a);
    }
    // A target that is not numeric is refused even if the array already has that class.
    if (!isNumericClass(target)) {
        throwCannotConvert(a, target);
    }
    return toNumeric(a, target);
}
