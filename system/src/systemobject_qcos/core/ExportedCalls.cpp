// The block's direct calls (soqcos/BlockCalls.hpp): thin forwarders to the public methods through
// the object's method cache and to the library's callers of the author's Impl methods.
#include <soqcos/BlockCalls.hpp>

#include <cstdint>
#include <string>
#include <utility>

#include <foundation/except.hpp>
#include <sysobj/SysObj.hpp>

#include "core/CallLayer.hpp"
#include "core/FlagGuard.hpp"
#include "core/ImplCalls.hpp"
#include "core/LockMode.hpp"
#include "core/MethodCache.hpp"
#include "core/SystemInterfaceClass.hpp"
#include "mixins/GlobalVariables.hpp"
#include "mixins/ImpulseResponse.hpp"

namespace soqcos {

namespace {

// Checks a lone object as an argument list of length one, so calls that take a single value go
// through the same systemObjectOf check as those that take a whole list.
impl::Instance& objectOf(const qcos::COSValue& obj, const char* call) {
    return systemObjectOf(1, &obj, call);
}

// The public method of `slot` through the cache of the Instance the object itself holds. The
// method's body reads its object from inArgs[0], so the arguments are checked first.
template <MethodSlot slot>
void forward(Instance* inst, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
             const qcos::COSValue* inArgs) {
    // The name is derived from the slot at compile time, so the cached method and the name used by
    // the checks cannot drift apart.
    constexpr const char* name = methodSlotName(slot);
    impl::Instance& instance = systemObjectOf(inst, name);
    // Only the check matters here and the Instance it returns is dropped: the cache used below is
    // that of the Instance found from `inst`, while the method works on the object in inArgs[0].
    systemObjectOf(nInArgs, inArgs, name);
    // nOutArgs goes by reference, so the method can change the caller's count. For example,
    // isInputDirectFeedthrough turns 0 into 1 when the object has inputs and then writes
    // outArgs[0], so outArgs needs room for one value even when none is asked for.
    callCachedMethod<slot>(&instance, nOutArgs, outArgs, nInArgs, inArgs, name);
}

} // namespace

// ---- public methods ----

void callConstantSampleTimePropagation(Instance* inst, int& nOutArgs, qcos::COSValue* outArgs,
                                       int nInArgs, const qcos::COSValue* inArgs) {
    forward<MethodSlot::constantSampleTimePropagation>(inst, nOutArgs, outArgs, nInArgs, inArgs);
}

void callGetDiscreteState(Instance* inst, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                          const qcos::COSValue* inArgs) {
    forward<MethodSlot::getDiscreteState>(inst, nOutArgs, outArgs, nInArgs, inArgs);
}

void callGetExecutionSemantics(Instance* inst, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                               const qcos::COSValue* inArgs) {
    forward<MethodSlot::getExecutionSemantics>(inst, nOutArgs, outArgs, nInArgs, inArgs);
}

void callGetInputDimensionConstraint(Instance* inst, int& nOutArgs, qcos::COSValue* outArgs,
                                     int nInArgs, const qcos::COSValue* inArgs) {
    forward<MethodSlot::getInputDimensionConstraint>(inst, nOutArgs, outArgs, nInArgs, inArgs);
}

void callGetOutputDimensionConstraint(Instance* inst, int& nOutArgs, qcos::COSValue* outArgs,
                                      int nInArgs, const qcos::COSValue* inArgs) {
    forward<MethodSlot::getOutputDimensionConstraint>(inst, nOutArgs, outArgs, nInArgs, inArgs);
}

void callIsInputDirectFeedthrough(Instance* inst, int& nOutArgs, qcos::COSValue* outArgs,
                                  int nInArgs, const qcos::COSValue* inArgs) {
    impl::Instance& instance = systemObjectOf(inst, "isInputDirectFeedthrough");
    systemObjectOf(nInArgs, inArgs, "isInputDirectFeedthrough");
    // The slot checked is the one the call below uses: that of the object's own Instance.
    Instance* own = getInstance(instance.getObjectInterface());
    // The signature check comes before the forwarded call, so if it throws, the method does not
    // run and no output is written.
    impl::checkImplMethodSignature(systemObjectOf(own, "isInputDirectFeedthrough"),
                                   "isInputDirectFeedthrough", MethodSlot::isInputDirectFeedthrough,
                                   1, 1);
    forward<MethodSlot::isInputDirectFeedthrough>(inst, nOutArgs, outArgs, nInArgs, inArgs);
}

void callModelReferenceDiscreteSampleTimeInheritance(Instance* inst, int& nOutArgs,
                                                     qcos::COSValue* outArgs, int nInArgs,
                                                     const qcos::COSValue* inArgs) {
    // The slot, and so the method looked up, is allowModelReferenceDiscreteSampleTimeInheritance;
    // the exported function has a shorter name, so a search by method name has to use the slot's.
    forward<MethodSlot::allowModelReferenceDiscreteSampleTimeInheritance>(inst, nOutArgs, outArgs,
                                                                          nInArgs, inArgs);
}

void callSupportsMultipleInstance(Instance* inst, int& nOutArgs, qcos::COSValue* outArgs,
                                  int nInArgs, const qcos::COSValue* inArgs) {
    forward<MethodSlot::supportsMultipleInstance>(inst, nOutArgs, outArgs, nInArgs, inArgs);
}

void callReset(Instance* inst, qcos::COSValue obj) {
    impl::Instance& instance = systemObjectOf(inst, "reset");
    objectOf(obj, "reset");
    // The flag is set only after both checks, and the guard puts the earlier value back on return
    // or exception. A reset inside a call that already set it to 1 therefore leaves it at 1, while
    // a flag that was 0 goes back to 0.
    detail::SaveAndRestore implCall(instance.getSysObj()->inImplCall, std::uint8_t{1});
    // No output is asked for; the room of one that every call has stays empty ("reset" gives
    // none).
    int nOut = 0;
    qcos::COSValue room[1];
    const qcos::COSValue in[1] = {obj};
    forward<MethodSlot::reset>(inst, nOut, room, 1, in);
}

// ---- the author's Impl methods ----

void callProcessInputSizeChangeImpl(int nInArgs, const qcos::COSValue* inArgs) {
    // inArgs[0] must be the object and nInArgs counts it too; the whole list goes on, object
    // included. The library function drops "Size" from its name, while the check keeps it.
    impl::callProcessInputChangeImpl(systemObjectOf(nInArgs, inArgs, "processInputSizeChangeImpl"),
                                     nInArgs, inArgs);
}

void callResetImpl(qcos::COSValue obj) { impl::callResetImpl(objectOf(obj, "resetImpl"), obj); }

void callSetupImpl(int nInArgs, const qcos::COSValue* inArgs) {
    impl::callSetupImpl(systemObjectOf(nInArgs, inArgs, "setupImpl"), nInArgs, inArgs);
}

void callValidateInputsImpl(int nInArgs, const qcos::COSValue* inArgs) {
    impl::callValidateInputsImpl(systemObjectOf(nInArgs, inArgs, "validateInputsImpl"), nInArgs,
                                 inArgs);
}

void callValidatePropertiesImpl(qcos::COSValue obj) {
    impl::callValidatePropertiesImpl(objectOf(obj, "validatePropertiesImpl"), obj);
}

// Unlike callReset, this takes no Instance, sets no inImplCall here and does not pass through
// forward; the Instance comes from obj alone.
void callRelease(qcos::COSValue obj) { impl::callRelease(objectOf(obj, "release"), obj); }

void callGetImpulseResponseLengthImpl(Instance* inst, int& nOutArgs, qcos::COSValue* outArgs,
                                      int nInArgs, const qcos::COSValue* inArgs) {
    impl::Instance& instance = systemObjectOf(inst, "getImpulseResponseLengthImpl");
    systemObjectOf(nInArgs, inArgs, "getImpulseResponseLengthImpl");
    impl::getImpulseResponseLength(instance, nOutArgs, outArgs, nInArgs, inArgs);
}

// ---- input-size lock, global data stores ----

void setInputSizeLocked(Instance* inst, qcos::COSValue obj, int index) {
    impl::Instance& instance = systemObjectOf(inst, "setInputSizeLocked");
    // obj is checked apart from `inst` because both go on: the Instance from `inst` and the value
    // as it was given.
    objectOf(obj, "setInputSizeLocked");
    impl::lockInputSize(instance, obj, index);
}

// The texts come by value, as the exported signature has them.
dvsvDiagnosticImpl* checkGlobalDSMVarsNamesImpl(
    Instance*, const qcos::COSValue* inArgs,
    std::string dataStoreName, // NOLINT(performance-unnecessary-value-param)
    std::string methodName) {  // NOLINT(performance-unnecessary-value-param)
    // The object comes from inArgs[0] alone: the Instance parameter is unnamed and unused, and
    // with no count in the signature the length is fixed at 1, so inArgs must point to at least
    // one value.
    impl::Instance& instance = systemObjectOf(1, inArgs, "checkGlobalDSMVarsNamesImpl");
    return impl::checkGlobalNotDeclared(instance, dataStoreName, methodName);
}

} // namespace soqcos
