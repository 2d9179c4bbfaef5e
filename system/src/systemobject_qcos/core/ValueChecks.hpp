// Small checks and conversions of argument and result values that method bodies share.
#pragma once

#include <string>

#include <qcos/COSValue.hpp>
#include <qx/qxArray.hpp>
#include <resource_core/BaseMsgID.hpp>

namespace soqcos {

// qxSetReusable(inArgs[i], false) for every input after the object (index 0).
void markInputsNotReusable(int nInArgs, const qcos::COSValue* inArgs);
// A call of `method` that reads one input after the object: without it, raises the host's
// not-enough-inputs error with the class of the first input (none when there is no input at all).
void requireInputAfterObject(int nInArgs, const qcos::COSValue* inArgs, const char* method);
// The text of the name input of `method`, which its callers always give as text: anything else
// is a fault of the caller and raises an internal error.
std::string nameInputText(const qxArray* name, const char* method);

// x is finite, a whole number and lo <= x <= hi.
bool isIntegerInRange(double x, int lo, int hi);
// isIntegerInRange(x, lo, 2147483647).
bool isIntegerValueAtLeast(double x, int lo);
// x truncated toward zero, without the undefined conversion of NaN or of values beyond the int
// range: NaN gives 0, values beyond the range give its bounds.
int truncateToInt(double x);

// A scalar that is numeric, real and not sparse.
bool isRealNumericScalar(const qxArray* a);
// isRealNumericScalar and its value isIntegerInRange(lo, hi).
bool isIntegerScalarInRange(const qxArray* a, int lo, int hi);
bool isIntegerScalarAtLeast(const qxArray* a, int lo);
// A scalar, not sparse, that is logical, or numeric and real with a finite value.
bool isFiniteScalarOrLogical(const qxArray* a);

// Takes ownership of `a` (null allowed). A logical scalar is returned as it is; a real, finite,
// not sparse numeric scalar is returned converted to a logical scalar (the original destroyed).
// Anything else is destroyed and null returned. The result is owned by the caller.
qxArray* toLogicalScalar(qxArray* a);
// toLogicalScalar; when that gives null, raises `msg` (the class name beside it in the second
// form). Takes ownership of `a` in every case.
qxArray* toLogicalScalarOrError(qxArray* a, const resource_core::BaseMsgID& msg);
qxArray* toLogicalScalarOrError(qxArray* a, const resource_core::BaseMsgID& msg,
                                const std::string& className);

// Takes ownership of `a`: returns it when it is a logical scalar, else its conversion to logical
// (`a` destroyed). Conversion errors of the array library propagate after `a` is destroyed.
qxArray* mustBeLogical(qxArray* a);

// Raises "QUARN:system:invalidStringContents" with `text`.
[[noreturn]] void errorInvalidStringContents(const std::string& text);

} // namespace soqcos
