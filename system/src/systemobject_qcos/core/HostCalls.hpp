// Host functions called by name without throwing until the outputs are copied, and the port
// counts asked of an object through its public methods.
#pragma once

#include <qcos/COSValue.hpp>
#include <soqcos/HostCalls.hpp>

#include "core/Instance.hpp"

namespace soqcos {

// Calls the host function `name` with the `nInArgs` input arrays (borrowed) for `nOutArgs`
// outputs. On success the new outputs (owned by the caller) are stored in `outArgs`; on failure
// `outArgs` is untouched and the host's diagnostic is thrown as a foundation user exception.
void callHostFunction(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                      const qcos::COSValue* inArgs, const char* name);

// The object's public getNumInputs / getNumOutputs (method-cache slots 43 and 44) with `obj`
// as the only input, truncated toward zero (NaN gives 0; values beyond the int range give its
// bounds). Errors of the called method propagate.
int callGetNumInputs(impl::Instance* instance, qcos::COSValue obj);
int callGetNumOutputs(impl::Instance* instance, qcos::COSValue obj);
// The same, with the object taken from the Instance.
int callGetNumInputs(impl::Instance* instance);
int callGetNumOutputs(impl::Instance* instance);

} // namespace soqcos
