// A property value as an array and back.
#include "core/PropertyValues.hpp"

#include <qcos/COSDataType.hpp>

namespace soqcos {

matrix::unique_array copyOfPropertyValue(const qcos::COSPropInfo& info, qcos::COSValue value) {
    // Raw scalar types are handled first because their values hold no array for the duplication
    // below to read.
    if (const qcos::COSDataType* raw = qcos::rawScalarTypeOf(info)) {
        return matrix::unique_array(qcos::rawScalarToArray(raw->getName(), value));
    }
    if (value.isNull()) {
        return matrix::unique_array(qxCreateDoubleMatrix(0, 0));
    }
    return matrix::unique_array(qxDuplicateArray(value.array()));
}

qcos::COSValue inPropertyRepresentation(const qcos::COSPropInfo& info, qxArray* array) {
    // Owned from the first line, so an exception from the conversion below still frees the array.
    matrix::unique_array owned(array);
    const qcos::COSDataType* rawType = qcos::rawScalarTypeOf(info);
    if (rawType == nullptr) {
        return qcos::COSValue(owned.release());
    }
    // Uses get(), not release(): the array is only lent to the conversion, and `owned` destroys it
    // on return.
    return rawType->convertValue(qcos::COSValue(owned.get()));
}

} // namespace soqcos
