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
#include "core/StepRoad.hpp"
#include "core/ValueChecks.hpp"
#include "mixins/GlobalVariables.hpp"

namespace soqcos {

using soqcos::detail::SaveAndRestore;

namespace {

// The outputs of stepImpl: room for max(count, 1); every array still held is destroyed when
// the holder ends (surplus outputs, or all of them when a later check fails).
using StepOutputs = impl::detail::CallOutputs;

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
    impl::handOutputs(step, "stepImpl", outputs, room, nout, nOutArgs, outArgs);
}

void callStepImplPlain(impl::Instance& instance, int& nOutArgs, qcos::COSValue* outArgs, int nStep,
                       int nInArgs, const qcos::COSValue* inArgs) {
    const int nout = impl::plainStepOutputCount(instance, nOutArgs);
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
    const int nout = impl::strictStepOutputCount(instance, nOutArgs);
    callAuthorStep(instance, nout, nOutArgs, outArgs, nStep, nInArgs, inArgs,
                   [&sysObj](int answered, StepOutputs& outputs, int room) {
                       impl::checkOutputFormats(sysObj, outputs.data(), std::min(answered, room));
                   });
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
        impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
        sysobj::SysObj& sysObj = *instance.getSysObj();
        // A step from inside the object's own set-up or release is refused (the method's name
        // is made only for the error).
        if (sysObj.setupOrReleaseRunning != 0) {
            sysObj.checkNoSetupOrReleaseRunning("step");
        }
        if (sysObj.generatedCodeHandle != nullptr) {
            impl::callGeneratedCodeSettingUp(instance, "stepQex", nOutArgs, outArgs, nInArgs,
                                             inArgs);
            return;
        }

        impl::checkLockModeConflicts(instance);
        const bool strict = sysObj.strictDefaults != 0;
        impl::checkLockedCallCounts(instance, strict, nInArgs, nOutArgs);
        const SampleHits hits = readSampleHits(sysObj, nInArgs, inArgs);

        // Inside the System block a public write of a tunable property is allowed at entry; once
        // the set-up or the processing of the changes below has run it is refused, and it is
        // allowed again when the step ends. The author methods called on the way refuse it
        // while they run.
        soqcos::detail::TunableWriteRefusal tunableWrite(
            sysObj, soqcos::detail::TunableWriteRefusal::AtEntry::allowed);
        SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});

        const bool setupNeeded = impl::decideSetup(instance, strict, hits ? &*hits : nullptr,
                                                   nOutArgs, outArgs, nInArgs, inArgs);
        if (setupNeeded) {
            setUp(instance, nInArgs, inArgs);
            tunableWrite.refuse();
        }

        impl::InputCacheBracket inputCache(instance, nInArgs, inArgs);
        const int nStep = impl::detail::withoutParameterInputs(sysObj, nInArgs);
        if (!setupNeeded) {
            impl::processChanges(instance, tunableWrite, nInArgs, inArgs);
        }

        impl::askForOneOutputByDefault(sysObj, nOutArgs);
        if (sysObj.strictDefaults != 0) {
            callStepImplStrict(instance, nOutArgs, outArgs, nStep, nInArgs, inArgs);
        } else {
            callStepImplPlain(instance, nOutArgs, outArgs, nStep, nInArgs, inArgs);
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
};

// Destroys the array outputs stepImpl gave (a raw scalar output is no array) and empties their
// slots.
void destroyGivenOutputs(impl::Instance& instance, int nOutArgs, qcos::COSValue* outArgs) {
    if (outArgs == nullptr) {
        return;
    }
    const qcos::COSMethodInfo* step =
        impl::detail::resolveImplMethod(instance, MethodSlot::stepImpl);
    for (int i = 0; i < std::max(nOutArgs, 1); ++i) {
        if (!impl::detail::isRawScalarOutput(step, i)) {
            qxDestroyArray(outArgs[i].array());
        }
        outArgs[i] = qcos::COSValue();
    }
}

} // namespace

CommonMI* createUserStepMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return new UserStepMI(owner, row);
}

void callStepImpl(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                  const qcos::COSValue* inArgs) {
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, "stepImpl");
    sysobj::SysObj& sysObj = *instance.getSysObj();
    impl::InputCacheBracket inputCache(instance, nInArgs, inArgs);
    impl::processTunedPropertiesIfChanged(instance, inArgs[0]);
    soqcos::detail::TunableWriteRefusal tunableWrite(sysObj);
    SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});
    const int nStep = impl::detail::withoutParameterInputs(sysObj, nInArgs);
    // Inside the System block the author's step sees only its own global variables. When their
    // check refuses what a successful step left, the outputs it gave are destroyed.
    bool stepped = false;
    try {
        impl::callWithMethodGlobals(
            instance, "stepImpl", impl::OnMethodError::checkAndRestore, [&] {
                callCachedMethod<MethodSlot::stepImpl>(&instance, nOutArgs, outArgs, nStep, inArgs,
                                                       "stepImpl");
                stepped = true;
            });
    } catch (...) {
        if (stepped) {
            destroyGivenOutputs(instance, nOutArgs, outArgs);
        }
        throw;
    }
}

} // namespace soqcos
