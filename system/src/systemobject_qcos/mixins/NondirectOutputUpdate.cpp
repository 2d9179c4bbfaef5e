// The public methods "output" and "update" of an object with the Nondirect mixin, and the block
// diagram's calls of its two halves.
#include <cstdint>
#include <vector>

#include <foundation/except.hpp>
#include <soqcos/Nondirect.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <sysobj/SysObj.hpp>

#include "core/CatalogMessages.hpp"
#include "core/FlagGuard.hpp"
#include "core/HostCalls.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/ImplCalls.hpp"
#include "core/InputCache.hpp"
#include "core/LockMode.hpp"
#include "core/MetaRecords.hpp"
#include "core/StepRoad.hpp"
#include "core/ValueChecks.hpp"
#include "mixins/GlobalVariables.hpp"
#include "mixins/NondirectClass.hpp"

namespace soqcos {

namespace {

using soqcos::detail::SaveAndRestore;
using soqcos::detail::TunableWriteRefusal;

// The inputs that "output" compares with their cached formats: on a locked object only those
// that feed the outputs directly (a change of the others is the business of "update"), unless
// the state library asks for all of them. Null: every input.
const std::vector<std::uint8_t>* inputsComparedByOutput(const sysobj::SysObj& sysObj) {
    return sysObj.isLocked() && sysObj.maskFlag == 0 ? &sysObj.directFeedthrough : nullptr;
}

// The inputs changed beyond what the object allows, or it was never set up: a locked object is
// released through its public release, then set up and reset by name, with the in-Impl-call flag
// 0 for the whole.
void setUpForOutput(impl::Instance& instance, int nInArgs, const qcos::COSValue* inArgs) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{0});
    if (sysObj.isLocked()) {
        sysObj.handleInputSpecChange();
        int none = 0;
        callHostFunction(none, nullptr, 1, inArgs, "release");
    }
    impl::callSetupAndReset(instance, nInArgs, inArgs);
}

// The road of one call of "output", in order.
void output(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs, const qcos::COSValue* inArgs) {
    markInputsNotReusable(nInArgs, inArgs);
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, "output");
    sysobj::SysObj& sysObj = *instance.getSysObj();
    impl::InputCacheBracket inputCache(instance, nInArgs, inArgs);
    if (sysObj.generatedCodeHandle != nullptr) {
        impl::callGeneratedCodeSettingUp(instance, "outputQex", nOutArgs, outArgs, nInArgs, inArgs);
        return;
    }

    impl::checkLockModeConflicts(instance);
    const bool strict = sysObj.strictDefaults != 0;
    impl::checkLockedCallCounts(instance, strict, nInArgs, nOutArgs);

    // Inside the System block a public write of a tunable property is allowed at entry; once the
    // set-up or the processing of the changes below has run it is refused, and it is allowed
    // again when the call ends. The author methods called on the way refuse it while they run.
    TunableWriteRefusal tunableWrite(sysObj, TunableWriteRefusal::AtEntry::allowed);
    SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});

    const bool setupNeeded = impl::decideSetup(instance, strict, inputsComparedByOutput(sysObj),
                                               nOutArgs, outArgs, nInArgs, inArgs);
    if (setupNeeded) {
        setUpForOutput(instance, nInArgs, inArgs);
        tunableWrite.refuse();
    } else {
        impl::processChanges(instance, tunableWrite, nInArgs, inArgs);
    }

    impl::askForOneOutputByDefault(sysObj, nOutArgs);
    const bool strictNow = sysObj.strictDefaults != 0;
    const int nOut = strictNow ? impl::strictStepOutputCount(instance, nOutArgs)
                               : impl::plainStepOutputCount(instance, nOutArgs);
    // The call's own room for the answers, sized to them: a nested output of another object has
    // its own.
    nondirect::OutputImplCall outputImpl(instance, nOut);
    const int answered =
        outputImpl.invoke(impl::detail::withoutParameterInputs(sysObj, nInArgs), inArgs);
    if (strictNow) {
        impl::checkOutputFormats(sysObj, outputImpl.answers().data(), answered);
    }
    impl::handOutputs(outputImpl.method(), "outputImpl", outputImpl.answers(), outputImpl.room(),
                      answered, nOutArgs, outArgs);
}

// The road of one call of "update", in order.
void update(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs, const qcos::COSValue* inArgs) {
    markInputsNotReusable(nInArgs, inArgs);
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, "update");
    sysobj::SysObj& sysObj = *instance.getSysObj();
    impl::InputCacheBracket inputCache(instance, nInArgs, inArgs);
    if (sysObj.isCompiled()) {
        // The generated code sets itself up: nothing is asked of the object here.
        impl::callGeneratedEntry(sysObj, "updateQex", nOutArgs, outArgs, nInArgs, inArgs);
        return;
    }

    impl::checkLockModeConflicts(instance);
    const bool strict = sysObj.strictDefaults != 0;
    if (sysObj.isLocked()) {
        impl::checkLockedInputCount(sysObj, impl::detail::recordOf(instance), strict, nInArgs);
    }
    if (nOutArgs > 0) {
        impl::detail::raise(instance, QUARN::system::nonZeroOutputsUpdate());
    }

    TunableWriteRefusal tunableWrite(sysObj, TunableWriteRefusal::AtEntry::allowed);
    SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});

    const bool setupNeeded =
        impl::decideSetup(instance, strict, nullptr, nOutArgs, outArgs, nInArgs, inArgs);
    if (setupNeeded) {
        if (!sysObj.isUnlocked()) {
            // Locked, with inputs its set-up did not allow: only "output" may set it up anew.
            impl::detail::raise(instance, QUARN::system::updateCalledAfterSpecsChanged());
        }
        // An object without outputs may be set up by its first update; one with outputs is
        // set up by its first output (or step).
        if (sysObj.numOutputs == sysobj::SysObj::kNotFixed) {
            sysObj.cacheNumOutputs(callGetNumOutputs(&instance, inArgs[0]));
        }
        if (sysObj.numOutputs != 0) {
            impl::detail::raise(instance, QUARN::system::updateCalledBeforeSetup());
        }
        impl::callSetupAndReset(instance, nInArgs, inArgs);
        tunableWrite.refuse();
    } else {
        impl::processChanges(instance, tunableWrite, nInArgs, inArgs);
    }

    nondirect::callUpdateImpl(instance, impl::detail::withoutParameterInputs(sysObj, nInArgs),
                              inArgs);
}

// The block diagram's call of one half: the author's method `call` (named `method`) with the
// inputs less the parameter inputs, between the global-variable steps. When the method raises,
// the globals are still compared and put back before the error passes on (unless those steps
// raise first).
template <class Call>
void callHalfForBlock(impl::Instance& instance, const char* method, const Call& call) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    TunableWriteRefusal tunableWrite(sysObj);
    SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});
    impl::callWithMethodGlobals(instance, method, impl::OnMethodError::checkAndRestore, call);
}

} // namespace

// A lack of memory anywhere on the way reaches the caller as the foundation's bad_alloc.
void nondirectOutputBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                         const qcos::COSValue* inArgs) {
    foundation::core::except::translateAllocFailure(
        [&] { output(nOutArgs, outArgs, nInArgs, inArgs); });
}

void nondirectUpdateBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                         const qcos::COSValue* inArgs) {
    foundation::core::except::translateAllocFailure(
        [&] { update(nOutArgs, outArgs, nInArgs, inArgs); });
}

// ---- exported ----

void nondirectCallOutputImpl(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                             const qcos::COSValue* inArgs) {
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, "outputImpl");
    sysobj::SysObj& sysObj = *instance.getSysObj();
    impl::InputCacheBracket inputCache(instance, nInArgs, inArgs);
    impl::processTunedPropertiesIfChanged(instance, inArgs[0]);
    const int nImpl = impl::detail::withoutParameterInputs(sysObj, nInArgs);
    nondirect::OutputImplCall outputImpl(instance, nOutArgs);
    int answered = 0;
    callHalfForBlock(instance, "outputImpl", [&] { answered = outputImpl.invoke(nImpl, inArgs); });
    outputImpl.handOver(answered, outArgs);
    nOutArgs = answered;
}

void nondirectCallUpdateImpl(int&, qcos::COSValue*, int nInArgs, const qcos::COSValue* inArgs) {
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, "updateImpl");
    sysobj::SysObj& sysObj = *instance.getSysObj();
    impl::InputCacheBracket inputCache(instance, nInArgs, inArgs);
    const int nImpl = impl::detail::withoutParameterInputs(sysObj, nInArgs);
    callHalfForBlock(instance, "updateImpl",
                     [&] { nondirect::callUpdateImpl(instance, nImpl, inArgs); });
}

qcos::COSNameID getNondirectClassID() { return nondirectClassID(); }

} // namespace soqcos
