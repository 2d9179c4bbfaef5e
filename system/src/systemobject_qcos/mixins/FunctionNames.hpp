// The public hidden query "getDravonFunctionNames": the names of the functions an object offers
// to the block-diagram product, as its author's getDravonFunctionNamesImpl gives them, checked.
#pragma once

#include <string>

#include <qcos/COSValue.hpp>
#include <qx/qxArray.hpp>

#include "core/Instance.hpp"
#include "core/SystemInterfaceClass.hpp"

namespace soqcos {

// Table row "getDravonFunctionNames" (obj -> "flag" : "any"), sealed and hidden: the author's
// answer, unchanged once it passed the checks of validateDravonFunctionNames.
CommonMI* createUserGetDravonFunctionNamesMI(const CommonCI& owner,
                                             const SystemInterfaceMethodRow& row);

namespace impl {

// Calls getDravonFunctionNamesImpl with the object (the in-Impl-call flag raised; inside the
// System block also the in-query-call flag and the tunable-write guard), then checks the answer
// with the flags back: a char array, or a value that is not text, raises
// "QUARN:system:invalidStringContents" ("getDravonFunctionNamesImpl"). A refused answer is
// destroyed before the error. The answer is owned by the caller.
matrix::unique_array getValidatedFunctionNames(Instance& instance, const qcos::COSValue* inArgs);

// The checks of a list of function names given by `method` (named in the messages): a string
// array, a char row or a cell array of char rows, every element holding text; at most one
// dimension longer than 1 for the lists; each name one valid variable name or two joined by
// one ".", no part a keyword, no name twice in a list. Raises the first failure; throws
// Velquist::String::TextDispatch::NotText for a value that is not text.
void validateDravonFunctionNames(const std::string& method, const qxArray* value);

} // namespace impl

} // namespace soqcos
