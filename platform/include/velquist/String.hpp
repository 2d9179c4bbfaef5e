// The string-array view of host arrays: string tests and the text of string scalars.
#pragma once

#include <string>

#include <qx/qxArray.hpp>

namespace Velquist {

class String {
public:
    // True for a string array of any size (null gives false).
    static bool isString(const qxArray* a);
    // True for a 1-by-1 string array whose element is missing.
    static bool isMissingScalar(const qxArray* a);
    // The UTF-16 text of the element of a 1-by-1 string array. Throws
    // foundation::core::except::InternalError when `a` is not a 1-by-1 string array or its
    // element is missing (callers test isMissingScalar first).
    static std::u16string scalarText(const qxArray* a);
    // True for a text scalar: a char row 1-by-n (n >= 0) or a 0-by-0 char, or (when
    // allowCharOfAnyShape) a char array of any shape; or a string scalar that is not missing
    // (a missing string scalar only when allowMissing). Null and anything else: false.
    static bool isScalarText(const qxArray* a, bool allowMissing, bool allowCharOfAnyShape);
};

} // namespace Velquist
