// The impulse-response length: the check of an answer, the author's method called with the
// parameter inputs left out, the public query and the form that set-up asks and keeps in the
// SysObj.
#pragma once

#include <qcos/COSValue.hpp>
#include <qx/qxArray.hpp>

#include "core/Instance.hpp"

namespace soqcos::impl {

// True for a real, not sparse numeric scalar that is +Inf or an integer from 0 to 2147483647.
bool isValidImpulseResponseLength(const qxArray* value);
// The value of a valid answer. Any other answer (null and empty included) is destroyed (the
// holder left empty) and "QUARN:system:invalidImpulseResponseLength" (methodName, "2^31") is
// raised.
double checkImpulseResponseLength(matrix::unique_array& value, const char* methodName);

// getImpulseResponseLengthImpl (or its default) with the call's inputs less the parameter
// inputs (never fewer than the object), fitted to the method's signature, for one output read by
// its declared type. Returns that output, owned by the caller (null when the method gave none);
// further outputs are destroyed. Runs the call as it is: the caller raises the flags.
matrix::unique_array callGetImpulseResponseLengthImpl(Instance& instance, int nInArgs,
                                                      const qcos::COSValue* inArgs);

// The body of the public getImpulseResponseLength, inside the query frame. outArgs[0] becomes a
// new double array owned by the caller: the length kept at set-up while the object is locked
// (the author is not asked); else the author's checked answer, where an empty answer gives a
// 0-by-0 double to a query from outside and is refused while the framework itself asks (the
// internal-update flag set). nOutArgs becomes 1 when it is 0.
void getImpulseResponseLength(Instance& instance, int& nOutArgs, qcos::COSValue* outArgs,
                              int nInArgs, const qcos::COSValue* inArgs);

// The length as set-up asks it: the author's checked answer (an empty one refused), inside the
// query frame.
double queryImpulseResponseLengthForSetup(Instance& instance, int nInArgs,
                                          const qcos::COSValue* inArgs);

} // namespace soqcos::impl
