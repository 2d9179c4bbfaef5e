// Helpers of the attribute tests that need string sets: cells of texts and objects of the
// framework's string-set classes made from them.
#pragma once

#include <cstddef>
#include <vector>

#include <host/HostFunctions.hpp>
#include <qx/qxArray.hpp>

namespace stringset_test {

// A 1-by-n cell of the texts (owned by the caller).
inline qxArray* textCell(const std::vector<const char*>& values) {
    matrix::unique_array cell(qxCreateCellMatrix(1, values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        qxSetCell(cell.get(), i, qxCreateString(values[i]));
    }
    return cell.release();
}

// An object of the string-set class `className` made from the texts (owned by the caller).
inline qxArray* makeSet(const char* className, const std::vector<const char*>& values) {
    matrix::unique_array cell(textCell(values));
    qxArray* in[] = {cell.get()};
    return host::construct(className, 1, in);
}

// A "quarn.system.internal.ConstrainedSet" of the texts (owned by the caller).
inline qxArray* constrainedSet(const std::vector<const char*>& values) {
    return makeSet("quarn.system.internal.ConstrainedSet", values);
}

} // namespace stringset_test
