// How the library calls an author's overridable ...Impl methods: the signature checks, the
// per-object flags raised around each call, the result checks, and the protected-client test.
#pragma once

#include <qcos/COSClient.hpp>
#include <qcos/COSValue.hpp>
#include <qx/qxArray.hpp>

#include "core/Instance.hpp"
#include "core/MethodCache.hpp"

namespace soqcos {

// False when `client` has protected access for SystemImpl, SystemAttributes,
// "quarn.system.display.internal.Property" or "quarn.system.coder.SystemCore" (asked in that
// order); true otherwise.
bool isExternalClient(const qcos::COSClient* client);

namespace impl {

// ---- signature checks (errors carry the object's class name) ----

// Resolves the method of `slot` (named `name`) into the object's cache and compares its declared
// inputs (less the object) and outputs with the expected counts. Raises
// "QUARN:system:invalidImplMethodNumInArgs", "...NumOutArgs" or "...NumArgs" with (name, class
// name, name, expected counts...); "QUARN:system:methodNotFound" when there is no such method.
void checkImplMethodSignature(Instance& instance, const char* name, MethodSlot slot,
                              int expectedInputs, int expectedOutputs);
// The same with any cache slot (a mixin's own per-object cache).
void checkImplMethodSignature(Instance& instance, const char* name,
                              const qcos::COSMethodInfo*& slot, int expectedInputs,
                              int expectedOutputs);
// Only the output half of checkImplMethodSignature.
void checkImplMethodNumOutputs(Instance& instance, const char* name, MethodSlot slot,
                               int expectedOutputs);
// For an authored method only: fits the counts of a call to what its signature accepts.
// *nOutputs becomes the declared number of outputs (raises
// "QUARN:system:invalidImplMethodNumOutArgs" with *nOutputs when fewer are declared); *nInputs is
// cut to the declared inputs (object included). Variable lists leave their count alone. A default
// method leaves both alone.
void fitImplCallToSignature(Instance& instance, MethodSlot slot, const char* name, bool authored,
                            int* nInputs, int* nOutputs);
// The same with any cache slot (a mixin's own per-object cache).
void fitImplCallToSignature(Instance& instance, const qcos::COSMethodInfo*& slot, const char* name,
                            bool authored, int* nInputs, int* nOutputs);
// When the class authors stepImpl: raises "QUARN:system:invalidImplMethodNumInArgs" (expected
// nInArgs - 1) when it declares fewer than nInArgs inputs, then
// "QUARN:system:invalidImplMethodNumOutArgs" (expected nOutArgs) when it declares fewer than
// nOutArgs outputs. Variable lists pass.
void checkStepImplArguments(Instance& instance, int nInArgs, int nOutArgs);

// ---- the Impl callers ----
// Each raises its flags for the call and restores them on every way out. `obj` is the object's
// argument value; `inArgs[0]` is the object.

// isInputComplexityMutableImpl (isInputComplexityLockedImpl in legacy lock mode) with the
// caller's arguments (the object and a 1-based index). outArgs[0] becomes a logical scalar owned
// by the caller; "QUARN:system:invalidLogicalReturn" (method name) when it cannot.
void callIsInputComplexityMutableImpl(Instance& instance, int& nOutArgs, qcos::COSValue* outArgs,
                                      int nInArgs, const qcos::COSValue* inArgs);
// isInputDataTypeMutableImpl, in both lock styles; as above.
void callIsInputDataTypeMutableImpl(Instance& instance, int& nOutArgs, qcos::COSValue* outArgs,
                                    int nInArgs, const qcos::COSValue* inArgs);
// isOutputComplexityLockedImpl (the object and a 1-based output index); as above.
void callIsOutputComplexityLockedImpl(Instance& instance, int& nOutArgs, qcos::COSValue* outArgs,
                                      int nInArgs, const qcos::COSValue* inArgs);
// The two setup-time questions: the answer is stored in the SysObj
// (setIsDiscreteStateSpecificationMutable / setIsTunablePropertyDataTypeMutable).
void callIsDiscreteStateSpecificationMutableImpl(Instance& instance, qcos::COSValue obj);
void callIsTunablePropertyDataTypeMutableImpl(Instance& instance, qcos::COSValue obj);
// validatePropertiesImpl, after the lock-mode conflict check.
void callValidatePropertiesImpl(Instance& instance, qcos::COSValue obj);
// processTunedPropertiesImpl; clears the tunables-changed mark only when it returns.
void callProcessTunedPropertiesImpl(Instance& instance, qcos::COSValue obj);
// When a tunable property changed: validatePropertiesImpl, then processTunedPropertiesImpl.
void processTunedPropertiesIfChanged(Instance& instance, qcos::COSValue obj);
// The object's public release (no outputs, the object only).
void callRelease(Instance& instance, qcos::COSValue obj);
// The object's public setup with all arguments, then reset with the object, then the SysObj
// restores the states it holds for restoring.
void callSetupAndReset(Instance& instance, int nInArgs, const qcos::COSValue* inArgs);

namespace detail {
// Calls the method of `slot` through the object's own Instance and that cache slot.
void callImplMethod(Instance& instance, MethodSlot slot, int& nOutArgs, qcos::COSValue* outArgs,
                    int nInArgs, const qcos::COSValue* inArgs);
// The method resolved into `slot` (resolving it first).
const qcos::COSMethodInfo* resolveImplMethod(Instance& instance, MethodSlot slot);
// The method of `slot` with the object only and no outputs; anything it gives anyway is
// destroyed.
void callWithObjectOnly(Instance& instance, MethodSlot slot, qcos::COSValue obj);
// The method of `slot` with the object only, for one output read by its declared type; null when
// it gave none.
matrix::unique_array askWithObjectOnly(Instance& instance, MethodSlot slot, qcos::COSValue obj);
// The object's isInactiveProperty with (obj, name), its answer read by the method's declared
// output type: true when the answer is a logical, numeric or char value whose first element is
// not 0.
bool askIsInactiveProperty(Instance& instance, qcos::COSValue obj, qcos::COSValue name);
} // namespace detail

} // namespace impl
} // namespace soqcos
