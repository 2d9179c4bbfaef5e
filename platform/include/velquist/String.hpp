// The string-array view of host arrays: string tests and the text of string scalars.
#pragma once

#include <exception>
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
    // True for a char row: a char array 1-by-n (n >= 0) or the 0-by-0 char array; more
    // dimensions never qualify (null gives false).
    static bool isCharRow(const qxArray* a);
    // True for a text scalar: a char row 1-by-n (n >= 0) or a 0-by-0 char, or (when
    // allowCharOfAnyShape) a char array of any shape; or a string scalar that is not missing
    // (a missing string scalar only when allowMissing). Null and anything else: false.
    static bool isScalarText(const qxArray* a, bool allowMissing, bool allowCharOfAnyShape);

    // The kinds of value that count as text, tested in this order: a string array of any
    // size, a char row (1-by-n, n >= 0, or the 0-by-0 char array), a cell array.
    class TextDispatch {
    public:
        enum class Kind { StringArray, CharRow, Cell };
        // Thrown by `kindOf` for a value of none of the kinds (null included).
        class NotText : public std::exception {
        public:
            const char* what() const noexcept override { return "value is not text"; }
        };
        static Kind kindOf(const qxArray* a);
    };

    // A cell array of the dimensions of the string array `strings` (dimensions past the second
    // folded into the columns), each element the char row of the string at that position (a
    // missing string gives a 0-by-0 char array). A new array
    // owned by the caller. Throws foundation::core::except::InternalError when `strings` is
    // not a string array.
    static qxArray* convertStringsToChars(const qxArray* strings);
};

} // namespace Velquist
