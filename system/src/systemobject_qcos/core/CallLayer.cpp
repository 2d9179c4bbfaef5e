// The call layer of the life cycle's Impl methods: port counts, data rates, input-size
// mutability, input changes, setup, input validation, reset and release.
#include "core/CallLayer.hpp"

#include <cstdint>

#include <foundation/except.hpp>
#include <qcos/COSClass.hpp>
#include <sysobj/ErrorHandling.hpp>

#include "core/CatalogMessages.hpp"
#include "core/FlagGuard.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/ImplCalls.hpp"
#include "core/InputCache.hpp"
#include "core/LockMode.hpp"
#include "core/MethodCache.hpp"
#include "core/ValueChecks.hpp"
#include "mixins/GlobalVariables.hpp"

namespace soqcos::impl {

using soqcos::detail::SaveAndRestore;
using soqcos::detail::TunableWriteRefusal;

namespace {

using detail::raise;

// The flags of a port-count call, raised in this order and restored in reverse.
struct PortCountFlags {
    // Members are initialised in the order of their declaration below, not in the order of this
    // list, so the two must stay alike for the flags to be raised and restored as described.
    explicit PortCountFlags(sysobj::SysObj& sysObj)
        : portCountCall(sysObj.inPortCountCall, std::uint8_t{1}),
          queryCall(sysObj.inQueryCall, std::uint8_t{1}),
          tunableRead(sysObj.tunableReadGuard, std::uint8_t{1}),
          implCall(sysObj.inImplCall, std::uint8_t{1}) {}
    SaveAndRestore<std::uint8_t> portCountCall;
    SaveAndRestore<std::uint8_t> queryCall;
    SaveAndRestore<std::uint8_t> tunableRead;
    SaveAndRestore<std::uint8_t> implCall;
};

// Calls the count method of `slot` with the object only and reads its answer. An authored
// answer must be an integer scalar in [0, 2^31-1]; the default's is truncated as it is. Whether
// the answer is an array or the double itself follows the method's declared output type.
int callCountMethod(Instance& instance, MethodSlot slot, bool authored, qcos::COSValue obj) {
    const char* name = methodSlotName(slot);
    const matrix::unique_array answer = detail::askWithObjectOnly(instance, slot, obj);
    if (authored) {
        // The test comes before the cast to int, so an authored 2.5 or -1 raises the error instead
        // of becoming a count; an authored 3 gives 3.
        if (!isIntegerScalarAtLeast(answer.get(), 0)) {
            raise(instance, QUARN::system::mustReturnNonnegativeIntScalar(name, "2^31-1"));
        }
        return static_cast<int>(qxGetScalar(answer.get()));
    }
    // A default that answers nothing, or an empty array, counts as zero ports; qxGetScalar is thus
    // not asked for an element that does not exist.
    if (answer == nullptr || qxGetNumberOfElements(answer.get()) == 0) {
        return 0;
    }
    return truncateToInt(qxGetScalar(answer.get()));
}

// A port-count method called from inside one raises "cannotCallNargInOutFromGNIIorGNOI" with
// the caller's form and the method's name.
void refuseNestedPortCountCall(Instance& instance, const char* callerForm, const char* method) {
    // Must run before the caller builds its PortCountFlags: those raise inPortCountCall, and a
    // check made after them would refuse the outermost call too.
    if (instance.getSysObj()->inPortCountCall != 0) {
        raise(instance, QUARN::system::cannotCallNargInOutFromGNIIorGNOI(callerForm, method));
    }
}

bool derivesFromSystem(const Instance& instance) {
    return derivesFrom(detail::recordClass(instance), getSystemClassID());
}

// The shared call form: the inputs without the parameter inputs, fitted to the method's
// signature when authored; the outputs are destroyed whatever happens.
void callFitted(Instance& instance, MethodSlot slot, bool authored, int nInArgs,
                const qcos::COSValue* inArgs) {
    // Parameter inputs are not passed on; the object always is.
    int nIn = detail::withoutParameterInputs(*instance.getSysObj(), nInArgs);
    int nOut = 0;
    // Both counts go in by pointer, and the steps below use them as the fitting leaves them. The
    // output holder and the call must therefore come after it, so that they agree on nOut.
    fitImplCallToSignature(instance, slot, methodSlotName(slot), authored, &nIn, &nOut);
    const qcos::COSMethodInfo* method = detail::resolveImplMethod(instance, slot);
    detail::CallOutputs outputs(method, nOut);
    detail::callImplMethod(instance, slot, nOut, outputs.data(), nIn, inArgs);
}

// Shared by the input and output data-rate calls, which differ only in their slot. The outputs go
// straight into the caller's array, unlike callFitted, which discards them. The flags go up before
// the signature check, so they cover it as well as the call.
void callDataRate(Instance& instance, MethodSlot slot, int& nOutArgs, qcos::COSValue* outArgs,
                  int nInArgs, const qcos::COSValue* inArgs) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    SaveAndRestore queryCall(sysObj.inQueryCall, std::uint8_t{1});
    SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});
    checkImplMethodSignature(instance, methodSlotName(slot), slot, 1, 1);
    detail::callImplMethod(instance, slot, nOutArgs, outArgs, nInArgs, inArgs);
}

} // namespace

// Refuses nesting, raises the flags, checks the signature and then asks the method. The answer is
// returned without being stored in the SysObj, unlike the output count.
int callGetNumInputsImpl(Instance& instance, qcos::COSValue obj) {
    refuseNestedPortCountCall(instance, "nargin(obj)", "getNumInputImpl");
    sysobj::SysObj& sysObj = *instance.getSysObj();
    const PortCountFlags flags(sysObj);
    checkImplMethodSignature(instance, "getNumInputsImpl", MethodSlot::getNumInputsImpl, 0, 1);
    // The lock-mode check is made for classes derived from System; other instances go straight to
    // the count method.
    if (derivesFromSystem(instance)) {
        checkLockModeConflicts(instance);
    }
    return callCountMethod(instance, MethodSlot::getNumInputsImpl,
                           detail::recordOf(instance).hasGetNumInputsImpl, obj);
}

// Has two sources for the count. An authored System object without its own getNumOutputsImpl, and
// with strictDefaults at zero, answers from its step method's declaration and no method is called.
// In every other case getNumOutputsImpl is called and its answer is cached.
int callGetNumOutputsImpl(Instance& instance, qcos::COSValue obj) {
    refuseNestedPortCountCall(instance, "nargout(obj)", "getNumOutputImpl");
    sysobj::SysObj& sysObj = *instance.getSysObj();
    const PortCountFlags flags(sysObj);
    const MetaClass& record = detail::recordOf(instance);
    if (sysObj.isAuthoredSystemObject() && !record.hasGetNumOutputsImpl) {
        // On a locked object the conflict check is skipped, and the count is still worked out
        // below.
        if (!sysObj.isLocked()) {
            checkLockModeConflicts(instance);
        }
        // With strictDefaults set, control falls through to the default method, whose answer is
        // read by the lenient rules because hasGetNumOutputsImpl is false here.
        if (sysObj.strictDefaults == 0) {
            // The declared count of the step method, as it stands; not cached.
            return record.stepNumOutputs;
        }
    }
    const int answer =
        callCountMethod(instance, MethodSlot::getNumOutputsImpl, record.hasGetNumOutputsImpl, obj);
    // Reached only when the count was read without an error, so a failing method leaves the cached
    // count as it was.
    sysObj.cacheNumOutputs(answer);
    return answer;
}

void callGetInputDataRateImpl(Instance& instance, int& nOutArgs, qcos::COSValue* outArgs,
                              int nInArgs, const qcos::COSValue* inArgs) {
    callDataRate(instance, MethodSlot::getInputDataRateImpl, nOutArgs, outArgs, nInArgs, inArgs);
}

void callGetOutputDataRateImpl(Instance& instance, int& nOutArgs, qcos::COSValue* outArgs,
                               int nInArgs, const qcos::COSValue* inArgs) {
    callDataRate(instance, MethodSlot::getOutputDataRateImpl, nOutArgs, outArgs, nInArgs, inArgs);
}

void callIsInputSizeMutableImpl(Instance& instance, int& nOutArgs, qcos::COSValue* outArgs,
                                int nInArgs, const qcos::COSValue* inArgs) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});
    // The lock mode picks the slot once, and the signature check, the lookup, the call and the
    // conversion all follow from it; a change to one of them must keep them on the same slot.
    const MethodSlot slot = sysObj.legacyLockMode != 0 ? MethodSlot::isInputSizeLockedImpl
                                                       : MethodSlot::isInputSizeMutableImpl;
    const char* name = methodSlotName(slot);
    checkImplMethodSignature(instance, name, slot, 1, 1);
    // Looked up here because the conversion after the call needs the method's info as well as its
    // answer.
    const qcos::COSMethodInfo* method = detail::resolveImplMethod(instance, slot);
    detail::callImplMethod(instance, slot, nOutArgs, outArgs, nInArgs, inArgs);
    detail::convertLogicalAnswer(instance, method, name, nOutArgs, outArgs);
}

void callProcessInputChangeImpl(Instance& instance, int nInArgs, const qcos::COSValue* inArgs) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    // Held to the end of the function, so it covers whichever of the two methods the lock mode
    // selects.
    TunableWriteRefusal tunableWrite(sysObj);
    SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});
    const MetaClass& record = detail::recordOf(instance);
    if (sysObj.legacyLockMode != 0) {
        callFitted(instance, MethodSlot::processInputSizeChangeImpl,
                   record.hasProcessInputSizeChangeImpl, nInArgs, inArgs);
    } else {
        callFitted(instance, MethodSlot::processInputSpecificationChangeImpl,
                   record.hasProcessInputSpecificationChangeImpl, nInArgs, inArgs);
    }
}

void callSetupImpl(Instance& instance, int nInArgs, const qcos::COSValue* inArgs) {
    // The paired properties fed by inputs read this call's inputs while setupImpl runs.
    const InputCacheBracket inputCache(instance, nInArgs, inArgs);
    sysobj::SysObj& sysObj = *instance.getSysObj();
    TunableWriteRefusal tunableWrite(sysObj);
    SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});
    // Checks the step method's arguments before setupImpl runs, with the parameter inputs left out
    // of the count. It stands outside the try block, so an error raised here does not touch the
    // propagation phase.
    checkStepImplArguments(instance, detail::withoutParameterInputs(sysObj, nInArgs),
                           sysObj.numOutputs);
    try {
        callWithHostGlobalsAside(instance, [&] {
            callFitted(instance, MethodSlot::setupImpl, detail::recordOf(instance).hasSetupImpl,
                       nInArgs, inArgs);
        });
    } catch (const foundation::core::except::IException&) {
        // A failed setup puts the propagation phase back to 0 before the same exception goes on to
        // the caller; the guards above are undone after this, as the stack unwinds.
        sysObj.setPropagationPhase(0);
        throw;
    }
}

// Runs as a query: inQueryCall is raised, where setup and reset hold a TunableWriteRefusal
// instead. Any outputs are dropped by callFitted, so validateInputsImpl can refuse inputs only by
// raising an error.
void callValidateInputsImpl(Instance& instance, int nInArgs, const qcos::COSValue* inArgs) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    SaveAndRestore queryCall(sysObj.inQueryCall, std::uint8_t{1});
    SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});
    callFitted(instance, MethodSlot::validateInputsImpl,
               detail::recordOf(instance).hasValidateInputsImpl, nInArgs, inArgs);
}

void callResetImpl(Instance& instance, qcos::COSValue obj) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    TunableWriteRefusal tunableWrite(sysObj);
    SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});
    checkImplMethodSignature(instance, "resetImpl", MethodSlot::resetImpl, 0, 0);
    // Reset goes through the per-method globals helper, by the method's name, while setup and
    // release use callWithHostGlobalsAside. The guards above enclose the helper, so they are still
    // in force while it restores the globals.
    callWithMethodGlobals(instance, "resetImpl", OnMethodError::restoreOnly, [&] {
        detail::callWithObjectOnly(instance, MethodSlot::resetImpl, obj);
    });
}

void callReleaseImpl(Instance& instance, qcos::COSValue obj) {
    // The signature is checked before inImplCall is raised, so an error from the check leaves that
    // flag untouched. No TunableWriteRefusal is taken here, unlike in setup and reset.
    checkImplMethodSignature(instance, "releaseImpl", MethodSlot::releaseImpl, 0, 0);
    sysobj::SysObj& sysObj = *instance.getSysObj();
    SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});
    callWithHostGlobalsAside(
        instance, [&] { detail::callWithObjectOnly(instance, MethodSlot::releaseImpl, obj); });
}

} // namespace soqcos::impl
