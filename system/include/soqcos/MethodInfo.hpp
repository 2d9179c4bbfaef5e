// Exported method-signature builders and value helpers shared by method bodies.
#pragma once

#include <memory>
#include <string>

#include <qcos/COSMethod.hpp>
#include <qcos/COSValue.hpp>
#include <qx/qxArray.hpp>

#include <soqcos/Export.hpp>

namespace soqcos {

// (object "quarn.system.SystemImpl scalar", inputs "any" varargin) -> nothing.
SOQCOS_EXPORT std::unique_ptr<qcos::COSMethodSignature> createVarArgInSignature();

// (unnamed "quarn.system.SystemImpl scalar", inputs "any" varargin) -> (outputs "any"
// varargout).
SOQCOS_EXPORT std::unique_ptr<qcos::COSMethodSignature> createVarArgInOutSignature();

// A 1-based index argument (an array) as a 0-based int. The value must be a numeric scalar:
// otherwise, and for a floating-point value that is NaN, infinite or whose truncation does not
// fit in 32 bits, raises "QUARN:system:invalidIdxInput". Floating-point values are truncated
// toward zero; 8- and 16-bit integers are widened; 32- and 64-bit integers contribute their low
// 32 bits. The subtraction of 1 wraps (the int32 minimum gives the int32 maximum). The index is
// not checked against any port count.
SOQCOS_EXPORT int getIndexFromCOSValue(const qcos::COSValue& value);

// The truth of a value: a logical scalar's value, else element 0 of the value converted to
// logical (errors of the array library's conversion propagate; a converted copy is destroyed).
// The value must have at least one element: an empty value (or null) raises an internal error.
// `value` stays owned by the caller.
SOQCOS_EXPORT bool convertToLogicalScalar(qxArray* value);

// True when the value is an object array of an enumeration class: the class of its first
// element is asked; an empty enumeration array answers by the array's class.
SOQCOS_EXPORT bool isDtEnum(const qxArray* value);

} // namespace soqcos
