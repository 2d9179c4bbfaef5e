// A property value as an array and back. A property declared with a raw scalar type ("double
// scalar", "logical scalar") holds the scalar itself, not an array; every other property holds
// an array (or nothing).
#pragma once

#include <qcos/COSClass.hpp>
#include <qcos/COSProp.hpp>
#include <qcos/COSValue.hpp>
#include <qx/qxArray.hpp>

namespace soqcos {

// A new array (owned by the caller) holding `value`, a value of the property `info`: the scalar
// array of a raw scalar value, a deep copy of an array, or a 0-by-0 double when there is none.
matrix::unique_array copyOfPropertyValue(const qcos::COSPropInfo& info, qcos::COSValue value);

// `array` (owned) in the representation the property's readers expect: the array itself, or for
// a raw-scalar-typed property its scalar, the array destroyed. An array that is no such scalar
// raises the data type's error (the array is destroyed all the same).
qcos::COSValue inPropertyRepresentation(const qcos::COSPropInfo& info, qxArray* array);

} // namespace soqcos
