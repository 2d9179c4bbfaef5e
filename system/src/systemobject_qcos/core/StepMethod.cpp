// The body of "step" and its final call of the author's stepImpl.
#include "core/StepMethod.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <foundation/except.hpp>
#include <qcos/om.hpp>
#include <resource_core/BaseMsgID.hpp>
#include <soqcos/MethodInfo.hpp>
#include <soqcos/StepCall.hpp>
#include <sysobj/SysObj.hpp>

#include "core/CallLayer.hpp"
#include "core/FlagGuard.hpp"
#include "core/HostCalls.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/ImplCalls.hpp"
#include "core/InputCache.hpp"
#include "core/LockMode.hpp"
#include "core/MetaRecords.hpp"
#include "core/MethodCache.hpp"
#include "core/StateProperties.hpp"
#include "core/ValueChecks.hpp"

namespace soqcos {

using soqcos::detail::SaveAndRestore;

namespace {

// The outputs of stepImpl: room for max(count, 1); every array still held is destroyed when
// the holder ends (surplus outputs, or all of them when a later check fails).
using StepOutputs = impl::detail::CallOutputs;

// The name of output i in the signature of `method` ("" when it has none).
std::string outputName(const qcos::COSMethodInfo* method, int i) {
    const qcos::COSMethodSignature* sig = method != nullptr ? method->getSignature() : nullptr;
    if (sig == nullptr || sig->outputs().empty()) {
        return {};
    }
    const auto& outputs = sig->outputs();
    return i < static_cast<int>(outputs.size()) ? outputs[static_cast<std::size_t>(i)].name
                                                : outputs.back().name;
}

// Hands the first nOutArgs outputs (of the `room` the holder has) to the caller; the rest are
// destroyed with the holder. An output the caller asked for and the author did not set is
// refused before any is handed on ("quarnhost:cos:outputNotSet": the method, the output's name,
// its 1-based number), so the caller never receives a null output.
void handOutputs(const qcos::COSMethodInfo* step, StepOutputs& outputs, int room, int nout,
                 int nOutArgs, qcos::COSValue* outArgs) {
    const int n = std::min({nout, nOutArgs, room});
    for (int i = 0; i < nOutArgs; ++i) {
        if (i >= n || (outputs.data()[i].isNull() && !impl::detail::isRawScalarOutput(step, i))) {
            foundation::core::except::throwHostError(resource_core::CatalogMessage(
                "quarnhost:cos", "outputNotSet", std::string("stepImpl"), outputName(step, i),
                static_cast<std::int64_t>(i) + 1));
        }
    }
    for (int i = 0; i < n; ++i) {
        outArgs[i] = qcos::COSValue(outputs.takeArray(i));
    }
}

// The author's stepImpl for `nout` outputs (the count it answers is passed on), between the
// check of the multirate inputs and the update of the multirate counters. `afterStep(nout,
// outputs, room)` looks at the outputs before the counters move; then the outputs go to the
// caller.
template <class AfterStep>
void callAuthorStep(impl::Instance& instance, int nout, int& nOutArgs, qcos::COSValue* outArgs,
                    int nStep, int nInArgs, const qcos::COSValue* inArgs, AfterStep afterStep) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    const qcos::COSMethodInfo* step =
        impl::detail::resolveImplMethod(instance, MethodSlot::stepImpl);
    const int room = std::max(nout, 1);
    StepOutputs outputs(step, nout);
    if (sysObj.multirate != 0) {
        sysObj.checkMultirate(inArgs, nInArgs);
    }
    // Through the slot just resolved: the object's own method cache, no second look at it.
    step->invoke(qcos::COSGetPublicClient(), nout, outputs.data(), nStep, inArgs);
    afterStep(nout, outputs, room);
    if (sysObj.multirate != 0) {
        sysObj.updateMultirateCounters(inArgs, nInArgs);
    }
    handOutputs(step, outputs, room, nout, nOutArgs, outArgs);
}

void callStepImplPlain(impl::Instance& instance, int& nOutArgs, qcos::COSValue* outArgs, int nStep,
                       int nInArgs, const qcos::COSValue* inArgs) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    const impl::MetaClass& record = impl::detail::recordOf(instance);
    int nout = nOutArgs;
    if (record.hasGetNumOutputsImpl) {
        sysObj.checkNumOutputs(nOutArgs, false, record.stepMethodName);
        // A number of outputs not fixed (negative) counts as what the caller asked for.
        if (impl::isFixedCount(sysObj.numOutputs)) {
            nout = sysObj.numOutputs;
        }
    }
    callAuthorStep(instance, nout, nOutArgs, outArgs, nStep, nInArgs, inArgs,
                   [&nOutArgs](int answered, StepOutputs&, int) {
                       if (answered == 1 && nOutArgs == 0) {
                           nOutArgs = 1;
                       }
                   });
}

void callStepImplStrict(impl::Instance& instance, int& nOutArgs, qcos::COSValue* outArgs, int nStep,
                        int nInArgs, const qcos::COSValue* inArgs) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    const impl::MetaClass& record = impl::detail::recordOf(instance);
    sysObj.checkNumOutputs(
        nOutArgs, !record.hasGetNumOutputsImpl && !impl::isFixedCount(record.stepNumOutputs),
        record.stepMethodName);
    // A variable number of outputs counts as what the caller asked for.
    const int nout = sysObj.numOutputs >= 0 ? sysObj.numOutputs : nOutArgs;
    callAuthorStep(instance, nout, nOutArgs, outArgs, nStep, nInArgs, inArgs,
                   [&sysObj](int answered, StepOutputs& outputs, int room) {
                       if (sysObj.checkOutputSpecs(outputs.data(), std::min(answered, room)) &&
                           sysObj.isLocked() &&
                           (sysObj.outputCheckMode & ~std::uint8_t{8}) !=
                               sysobj::SysObj::kOutputChangesAllowed) {
                           if (sysObj.outputChangeComplexOnly()) {
                               sysObj.errorAboutRealComplexOutput();
                           }
                           sysObj.errorAboutUnlockOutput();
                       }
                   });
}

// Accelerated objects: set up and reset by name when unlocked, then "stepQex" with the
// generated-code handle in place of the object.
void stepGeneratedCode(impl::Instance& instance, int& nOutArgs, qcos::COSValue* outArgs,
                       int nInArgs, const qcos::COSValue* inArgs) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    if (!sysObj.isLocked()) {
        impl::callSetupAndReset(instance, nInArgs, inArgs);
    }
    std::vector<qcos::COSValue> args(inArgs, inArgs + nInArgs);
    args[0] = qcos::COSValue(sysObj.generatedCodeHandle);
    if (sysObj.numOutputs >= 1 && nOutArgs == 0) {
        nOutArgs = 1;
    }
    callHostFunction(nOutArgs, outArgs, nInArgs, args.data(), "stepQex");
}

// The sample hits of a locked multirate object, one per regular input; none otherwise.
using SampleHits = std::optional<std::vector<std::uint8_t>>;

class UserStepMI final : public SignedSystemInterfaceMI<createVarArgInOutSignature> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    // A lack of memory anywhere on the way reaches the caller as the foundation's bad_alloc.
    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        foundation::core::except::translateAllocFailure(
            [&] { step(nOutArgs, outArgs, nInArgs, inArgs); });
    }

private:
    // The road of one call, in order.
    void step(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
              const qcos::COSValue* inArgs) const {
        markInputsNotReusable(nInArgs, inArgs);
        impl::Instance& instance = systemObjectOf(inArgs);
        sysobj::SysObj& sysObj = *instance.getSysObj();
        // A step from inside the object's own set-up or release is refused (the method's name
        // is made only for the error).
        if (sysObj.setupOrReleaseRunning != 0) {
            sysObj.checkNoSetupOrReleaseRunning("step");
        }
        if (sysObj.generatedCodeHandle != nullptr) {
            stepGeneratedCode(instance, nOutArgs, outArgs, nInArgs, inArgs);
            return;
        }

        impl::checkLockModeConflicts(instance);
        const bool strict = sysObj.strictDefaults != 0;
        if (sysObj.isLocked()) {
            checkCounts(sysObj, impl::detail::recordOf(instance), strict, nInArgs, nOutArgs);
        }
        const SampleHits hits = readSampleHits(sysObj, nInArgs, inArgs);

        // Inside the System block the tunable properties may not be written until the set-up
        // or the processing of the changes below opens them, nor after the step.
        soqcos::detail::TunableWriteGuard tunableWrite(
            sysObj, soqcos::detail::TunableWriteGuard::AtEntry::closed);
        SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});

        const bool setupNeeded =
            decideSetup(instance, strict, hits, nOutArgs, outArgs, nInArgs, inArgs);
        if (setupNeeded) {
            setUp(instance, nInArgs, inArgs);
            tunableWrite.open();
        }

        impl::InputCacheBracket inputCache(instance, nInArgs, inArgs);
        const int nStep = impl::detail::withoutParameterInputs(sysObj, nInArgs);
        if (!setupNeeded) {
            processChanges(instance, tunableWrite, nInArgs, inArgs);
        }

        askForOneOutputByDefault(sysObj, nOutArgs);
        if (sysObj.strictDefaults != 0) {
            callStepImplStrict(instance, nOutArgs, outArgs, nStep, nInArgs, inArgs);
        } else {
            callStepImplPlain(instance, nOutArgs, outArgs, nStep, nInArgs, inArgs);
        }
    }

    // Locked calls: the numbers of inputs and outputs against what the object fixed.
    static void checkCounts(const sysobj::SysObj& sysObj, const impl::MetaClass& record,
                            bool strict, int nInArgs, int nOutArgs) {
        const std::string& name = record.stepMethodName;
        const bool inputsFixed = impl::isFixedCount(record.stepNumInputs);
        const bool inputsCounted = record.hasGetNumInputsImpl;
        if (strict) {
            sysObj.checkNumInputsStrict(nInArgs - 1, !inputsCounted && !inputsFixed, name, false);
        } else if (inputsCounted) {
            sysObj.checkNumInputsStrict(nInArgs - 1, false, name, false);
        } else if (inputsFixed) {
            sysObj.checkNumInputsStrict(nInArgs - 1, false, name, true);
        }
        const bool outputsFixed = impl::isFixedCount(record.stepNumOutputs);
        const bool outputsCounted = record.hasGetNumOutputsImpl;
        if (strict) {
            sysObj.checkNumOutputs(nOutArgs, !outputsCounted && !outputsFixed, name);
        } else if (outputsCounted || outputsFixed) {
            sysObj.checkNumOutputs(nOutArgs, false, name);
        }
    }

    // The sample hits of a locked multirate object (asked again after the count checks).
    static SampleHits readSampleHits(const sysobj::SysObj& sysObj, int nInArgs,
                                     const qcos::COSValue* inArgs) {
        if (!sysObj.isLocked() || sysObj.multirate == 0) {
            return std::nullopt;
        }
        const int hitPosition = sysObj.getSampleHitPosition();
        // Checked for class and size before any value is read (and before room for the hits is
        // made: the input holds at least that many values).
        const qcos::COSValue hitInput =
            hitPosition < nInArgs ? inArgs[hitPosition] : qcos::COSValue();
        sysObj.checkMultirateIndices(hitInput, hitPosition, "input");
        std::vector<std::uint8_t> hits(static_cast<std::size_t>(hitPosition), 0);
        // Read element by element, as the state library counts the hits: a double or a logical
        // hit input alike.
        const qxArray* values = hitInput.array();
        for (int i = 0; i < hitPosition; ++i) {
            hits[static_cast<std::size_t>(i)] =
                qxGetElementAsDouble(values, static_cast<std::size_t>(i)) != 0.0 ? 1 : 0;
        }
        return hits;
    }

    // Whether the object must be set up on this call. An unlocked object without strict
    // defaults first records its input formats (the mutability queries belong to its set-up);
    // formats that this left pending are cached once the state library has decided.
    static bool decideSetup(impl::Instance& instance, bool strict, const SampleHits& hits,
                            int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                            const qcos::COSValue* inArgs) {
        sysobj::SysObj& sysObj = *instance.getSysObj();
        if (!strict && !sysObj.isLocked()) {
            SaveAndRestore setupRunning(sysObj.setupOrReleaseRunning,
                                        sysobj::SysObj::kSetupRunning);
            impl::initInputSpecs(instance, nOutArgs, outArgs, nInArgs, inArgs);
        }
        const bool setupNeeded =
            sysObj.isSetupNeeded(inArgs, nInArgs, hits ? &*hits : nullptr, strict);
        if (!strict && sysObj.inputSpecsPending != 0) {
            sysObj.cacheInputSpecs(inArgs, nInArgs,
                                   impl::recordedInputCount(sysObj, false, nInArgs - 1));
            sysObj.inputSpecsPending = 0;
        }
        return setupNeeded;
    }

    // Sets the object up (again): a locked one is released first; then its setup and reset
    // run by name.
    void setUp(impl::Instance& instance, int nInArgs, const qcos::COSValue* inArgs) const {
        if (instance.getSysObj()->isLocked()) {
            releaseForNewSetup(instance, inArgs[0]);
        }
        impl::callSetupAndReset(instance, nInArgs, inArgs);
    }

    // The object must be set up anew: forget the formats, unlock, let the author
    // release, clear the property-backed states and clean up, with the in-Impl-call flag 0.
    void releaseForNewSetup(impl::Instance& instance, qcos::COSValue obj) const {
        sysobj::SysObj& sysObj = *instance.getSysObj();
        sysObj.handleInputSpecChange();
        SaveAndRestore releaseRunning(sysObj.setupOrReleaseRunning,
                                      sysobj::SysObj::kReleaseRunning);
        SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{0});
        sysObj.setLocked(false);
        impl::callReleaseImpl(instance, obj);
        clearPropertyBackedDiscreteStates(&instance, definitionContext());
        sysObj.cleanup();
    }

    // A call without a new set-up: changed tunable properties first, then changed input sizes;
    // each author method that processes a change may write the tunable properties.
    static void processChanges(impl::Instance& instance,
                               soqcos::detail::TunableWriteGuard& tunableWrite, int nInArgs,
                               const qcos::COSValue* inArgs) {
        sysobj::SysObj& sysObj = *instance.getSysObj();
        if (sysObj.tunablesChanged != 0) {
            impl::callValidatePropertiesImpl(instance, inArgs[0]);
            tunableWrite.open();
            impl::callProcessTunedPropertiesImpl(instance, inArgs[0]);
        }
        if (sysObj.inputSizeChanged != 0) {
            // The callers leave the parameter inputs out themselves.
            impl::callValidateInputsImpl(instance, nInArgs, inArgs);
            tunableWrite.open();
            impl::callProcessInputChangeImpl(instance, nInArgs, inArgs);
            sysObj.inputSizeChanged = 0;
        }
    }

    // A caller that asks for no output receives one when the object has outputs, or when a
    // strict object has not fixed their number.
    static void askForOneOutputByDefault(const sysobj::SysObj& sysObj, int& nOutArgs) {
        const std::int32_t numOutputs = sysObj.numOutputs;
        if ((numOutputs >= 1 || (sysObj.strictDefaults != 0 && numOutputs < 0)) && nOutArgs == 0) {
            nOutArgs = 1;
        }
    }
};

} // namespace

CommonMI* createUserStepMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return new UserStepMI(owner, row);
}

void callStepImpl(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                  const qcos::COSValue* inArgs) {
    if (nInArgs < 1 || inArgs == nullptr) {
        throw foundation::core::except::InternalError("stepImpl was called without the object");
    }
    impl::Instance& instance = systemObjectOf(inArgs);
    sysobj::SysObj& sysObj = *instance.getSysObj();
    impl::InputCacheBracket inputCache(instance, nInArgs, inArgs);
    impl::processTunedPropertiesIfChanged(instance, inArgs[0]);
    soqcos::detail::TunableWriteGuard tunableWrite(sysObj);
    SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});
    const int nStep = impl::detail::withoutParameterInputs(sysObj, nInArgs);
    callCachedMethod<MethodSlot::stepImpl>(&instance, nOutArgs, outArgs, nStep, inArgs, "stepImpl");
}

} // namespace soqcos
