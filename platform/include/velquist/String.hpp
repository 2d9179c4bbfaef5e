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
};

} // namespace Velquist
