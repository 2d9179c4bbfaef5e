// The callers through which the life cycle runs the author's port-count, data-rate, mutability,
// input-change, setup, input-validation, reset and release methods.
#pragma once

#include <qcos/COSValue.hpp>

#include "core/Instance.hpp"

namespace soqcos::impl {

// getNumInputsImpl / getNumOutputsImpl with the object only. A nested call raises
// "QUARN:system:cannotCallNargInOutFromGNIIorGNOI"; an authored answer that is not an integer
// scalar in [0, 2^31-1] raises "QUARN:system:mustReturnNonnegativeIntScalar".
// callGetNumOutputsImpl caches the answer in the SysObj (not on its shortcut).
int callGetNumInputsImpl(Instance& instance, qcos::COSValue obj);
int callGetNumOutputsImpl(Instance& instance, qcos::COSValue obj);

// The data-rate queries with the caller's arguments; the outputs go back to the caller.
void callGetInputDataRateImpl(Instance& instance, int& nOutArgs, qcos::COSValue* outArgs,
                              int nInArgs, const qcos::COSValue* inArgs);
void callGetOutputDataRateImpl(Instance& instance, int& nOutArgs, qcos::COSValue* outArgs,
                               int nInArgs, const qcos::COSValue* inArgs);
// isInputSizeMutableImpl (isInputSizeLockedImpl in legacy lock mode); outArgs[0] becomes a
// logical scalar owned by the caller.
void callIsInputSizeMutableImpl(Instance& instance, int& nOutArgs, qcos::COSValue* outArgs,
                                int nInArgs, const qcos::COSValue* inArgs);

// The calls below pass the inputs without the parameter inputs, fitted to the method's
// signature, and discard the method's outputs.
// processInputSizeChangeImpl in legacy lock mode, else processInputSpecificationChangeImpl.
void callProcessInputChangeImpl(Instance& instance, int nInArgs, const qcos::COSValue* inArgs);
// setupImpl, after the stepImpl argument check. On an error the propagation phase is reset.
void callSetupImpl(Instance& instance, int nInArgs, const qcos::COSValue* inArgs);
void callValidateInputsImpl(Instance& instance, int nInArgs, const qcos::COSValue* inArgs);

// resetImpl / releaseImpl with the object only.
void callResetImpl(Instance& instance, qcos::COSValue obj);
void callReleaseImpl(Instance& instance, qcos::COSValue obj);

} // namespace soqcos::impl
