// The body of "step" and its final call of the author's stepImpl.
#include "core/StepMethod.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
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

bool isFixed(std::int32_t count) { return count >= 0; }

// Inside the System block the tunable-write guard is 0 for the road of the step and again
// when it ends, whatever way it ends.
class [[nodiscard]] StepTunableWriteGuard {
public:
    explicit StepTunableWriteGuard(sysobj::SysObj& sysObj) : sysObj_(sysObj) { clear(); }
    ~StepTunableWriteGuard() { clear(); }
    StepTunableWriteGuard(const StepTunableWriteGuard&) = delete;
    StepTunableWriteGuard& operator=(const StepTunableWriteGuard&) = delete;

private:
    void clear() {
        if (sysObj_.inSystemBlock != 0) {
            sysObj_.tunableWriteGuard = 0;
        }
    }
    sysobj::SysObj& sysObj_;
};

void openTunableWrites(sysobj::SysObj& sysObj) {
    if (sysObj.inSystemBlock != 0) {
        sysObj.tunableWriteGuard = 1;
    }
}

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
    callCachedMethod<MethodSlot::stepImpl>(&instance, nout, outputs.data(), nStep, inArgs,
                                           "stepImpl");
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
        if (isFixed(sysObj.numOutputs)) {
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
    sysObj.checkNumOutputs(nOutArgs,
                           !record.hasGetNumOutputsImpl && !isFixed(record.stepNumOutputs),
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

class UserStepMI final : public SignedSystemInterfaceMI<createVarArgInOutSignature> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    // A lack of memory anywhere on the way reaches the caller as the foundation's bad_alloc.
    void invoke(const qcos::COSClient* client, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        (void)client;
        foundation::core::except::translateAllocFailure(
            [&] { step(nOutArgs, outArgs, nInArgs, inArgs); });
    }

private:
    void step(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
              const qcos::COSValue* inArgs) const {
        markInputsNotReusable(nInArgs, inArgs);
        impl::Instance& instance = systemObjectOf(inArgs);
        sysobj::SysObj& sysObj = *instance.getSysObj();
        const impl::MetaClass& record = impl::detail::recordOf(instance);
        // A step from inside the object's own set-up or release is refused.
        sysObj.checkNoSetupOrReleaseRunning("step");

        if (sysObj.generatedCodeHandle != nullptr) {
            stepGeneratedCode(instance, nOutArgs, outArgs, nInArgs, inArgs);
            return;
        }

        impl::checkLockModeConflicts(instance);
        const bool strict = sysObj.strictDefaults != 0;
        const bool wasLocked = sysObj.isLocked();
        if (wasLocked) {
            checkCounts(sysObj, record, strict, nInArgs, nOutArgs);
        }

        std::vector<std::uint8_t> hits;
        const bool haveHits = sysObj.isLocked() && sysObj.multirate != 0;
        if (haveHits) {
            readSampleHits(sysObj, nInArgs, inArgs, hits);
        }

        StepTunableWriteGuard tunableWrite(sysObj);
        SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});

        if (!strict && !sysObj.isLocked()) {
            // The mutability queries of the first step belong to its set-up.
            SaveAndRestore setupRunning(sysObj.setupOrReleaseRunning,
                                        sysobj::SysObj::kSetupRunning);
            impl::initInputSpecs(instance, nOutArgs, outArgs, nInArgs, inArgs);
        }
        const bool setupNeeded =
            sysObj.isSetupNeeded(inArgs, nInArgs, haveHits ? &hits : nullptr, strict);

        if (!strict && sysObj.inputSpecsPending != 0) {
            sysObj.cacheInputSpecs(inArgs, nInArgs,
                                   impl::recordedInputCount(sysObj, false, nInArgs - 1));
            sysObj.inputSpecsPending = 0;
        }

        if (setupNeeded) {
            if (sysObj.isLocked()) {
                releaseForNewSetup(instance, inArgs[0]);
            }
            impl::callSetupAndReset(instance, nInArgs, inArgs);
            openTunableWrites(sysObj);
        }

        impl::InputCacheBracket inputCache(instance, nInArgs, inArgs);
        const int nStep = impl::detail::withoutParameterInputs(sysObj, nInArgs);

        if (!setupNeeded) {
            if (sysObj.tunablesChanged != 0) {
                impl::callValidatePropertiesImpl(instance, inArgs[0]);
                openTunableWrites(sysObj);
                impl::callProcessTunedPropertiesImpl(instance, inArgs[0]);
            }
            if (sysObj.inputSizeChanged != 0) {
                // The callers leave the parameter inputs out themselves.
                impl::callValidateInputsImpl(instance, nInArgs, inArgs);
                openTunableWrites(sysObj);
                impl::callProcessInputChangeImpl(instance, nInArgs, inArgs);
                sysObj.inputSizeChanged = 0;
            }
        }

        const std::int32_t o = sysObj.numOutputs;
        if ((o >= 1 || (sysObj.strictDefaults != 0 && o < 0)) && nOutArgs == 0) {
            nOutArgs = 1;
        }
        if (sysObj.strictDefaults != 0) {
            callStepImplStrict(instance, nOutArgs, outArgs, nStep, nInArgs, inArgs);
        } else {
            callStepImplPlain(instance, nOutArgs, outArgs, nStep, nInArgs, inArgs);
        }
    }

    // Locked calls: the numbers of inputs and outputs against what the object fixed.
    static void checkCounts(const sysobj::SysObj& sysObj, const impl::MetaClass& record,
                            bool strict, int nInArgs, int nOutArgs) {
        const bool inputsFixed = isFixed(record.stepNumInputs);
        const bool a = record.hasGetNumInputsImpl;
        const std::string& name = record.stepMethodName;
        if (strict) {
            sysObj.checkNumInputsStrict(nInArgs - 1, !a && !inputsFixed, name, false);
        } else if (a) {
            sysObj.checkNumInputsStrict(nInArgs - 1, false, name, false);
        } else if (inputsFixed) {
            sysObj.checkNumInputsStrict(nInArgs - 1, false, name, true);
        }
        const bool outputsFixed = isFixed(record.stepNumOutputs);
        const bool b = record.hasGetNumOutputsImpl;
        if (strict) {
            sysObj.checkNumOutputs(nOutArgs, !b && !outputsFixed, name);
        } else if (b || outputsFixed) {
            sysObj.checkNumOutputs(nOutArgs, false, name);
        }
    }

    // The sample hits of a locked multirate object, one per regular input.
    static void readSampleHits(const sysobj::SysObj& sysObj, int nInArgs,
                               const qcos::COSValue* inArgs, std::vector<std::uint8_t>& hits) {
        const int k = sysObj.getSampleHitPosition();
        // Checked for class and size before any value is read (and before room for k hits is
        // made: the input holds at least k values).
        const qcos::COSValue hitInput = k < nInArgs ? inArgs[k] : qcos::COSValue();
        sysObj.checkMultirateIndices(hitInput, k, "input");
        hits.assign(static_cast<std::size_t>(k), 0);
        // Read element by element, as the state library counts the hits: a double or a logical
        // hit input alike.
        const qxArray* values = hitInput.array();
        for (int i = 0; i < k; ++i) {
            hits[static_cast<std::size_t>(i)] =
                qxGetElementAsDouble(values, static_cast<std::size_t>(i)) != 0.0 ? 1 : 0;
        }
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
