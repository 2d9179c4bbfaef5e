// The shared pieces of the step road: locked count checks, set-up decision, change processing,
// output counts, output-format check, hand-over of outputs and generated-code calls.
#include "core/StepRoad.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include <foundation/except.hpp>
#include <resource_core/BaseMsgID.hpp>

#include "core/CallLayer.hpp"
#include "core/HostCalls.hpp"
#include "core/ImplCalls.hpp"
#include "core/LockMode.hpp"

namespace soqcos::impl {

using soqcos::detail::SaveAndRestore;

namespace {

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

} // namespace

void checkLockedInputCount(const sysobj::SysObj& sysObj, const MetaClass& record, bool strict,
                           int nInArgs) {
    const bool inputsFixed = isFixedCount(record.stepNumInputs);
    const bool inputsCounted = record.hasGetNumInputsImpl;
    if (strict) {
        sysObj.checkNumInputsStrict(nInArgs - 1, !inputsCounted && !inputsFixed,
                                    record.stepMethodName, false);
    } else if (inputsCounted) {
        sysObj.checkNumInputsStrict(nInArgs - 1, false, record.stepMethodName, false);
    } else if (inputsFixed) {
        sysObj.checkNumInputsStrict(nInArgs - 1, false, record.stepMethodName, true);
    }
}

void checkLockedOutputCount(const sysobj::SysObj& sysObj, const MetaClass& record, bool strict,
                            int nOutArgs) {
    const bool outputsFixed = isFixedCount(record.stepNumOutputs);
    const bool outputsCounted = record.hasGetNumOutputsImpl;
    if (strict) {
        sysObj.checkNumOutputs(nOutArgs, !outputsCounted && !outputsFixed, record.stepMethodName);
    } else if (outputsCounted || outputsFixed) {
        sysObj.checkNumOutputs(nOutArgs, false, record.stepMethodName);
    }
}

void checkLockedCallCounts(const Instance& instance, bool strict, int nInArgs, int nOutArgs) {
    const sysobj::SysObj& sysObj = *instance.getSysObj();
    if (sysObj.isLocked()) {
        const MetaClass& record = detail::recordOf(instance);
        checkLockedInputCount(sysObj, record, strict, nInArgs);
        checkLockedOutputCount(sysObj, record, strict, nOutArgs);
    }
}

bool decideSetup(Instance& instance, bool strict, const std::vector<std::uint8_t>* compared,
                 int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                 const qcos::COSValue* inArgs) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    if (!strict && !sysObj.isLocked()) {
        SaveAndRestore setupRunning(sysObj.setupOrReleaseRunning, sysobj::SysObj::kSetupRunning);
        initInputSpecs(instance, nOutArgs, outArgs, nInArgs, inArgs);
    }
    const bool setupNeeded = sysObj.isSetupNeeded(inArgs, nInArgs, compared, strict);
    if (!strict && sysObj.inputSpecsPending != 0) {
        sysObj.cacheInputSpecs(inArgs, nInArgs, recordedInputCount(sysObj, false, nInArgs - 1));
        sysObj.inputSpecsPending = 0;
    }
    return setupNeeded;
}

void processChanges(Instance& instance, soqcos::detail::TunableWriteRefusal& tunableWrite,
                    int nInArgs, const qcos::COSValue* inArgs) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    if (sysObj.tunablesChanged != 0) {
        callValidatePropertiesImpl(instance, inArgs[0]);
        tunableWrite.refuse();
        callProcessTunedPropertiesImpl(instance, inArgs[0]);
    }
    if (sysObj.inputSizeChanged != 0) {
        // The callers leave the parameter inputs out themselves.
        callValidateInputsImpl(instance, nInArgs, inArgs);
        tunableWrite.refuse();
        callProcessInputChangeImpl(instance, nInArgs, inArgs);
        sysObj.inputSizeChanged = 0;
    }
}

void askForOneOutputByDefault(const sysobj::SysObj& sysObj, int& nOutArgs) {
    const std::int32_t numOutputs = sysObj.numOutputs;
    if ((numOutputs >= 1 || (sysObj.strictDefaults != 0 && numOutputs < 0)) && nOutArgs == 0) {
        nOutArgs = 1;
    }
}

int plainStepOutputCount(Instance& instance, int nOutArgs) {
    const sysobj::SysObj& sysObj = *instance.getSysObj();
    const MetaClass& record = detail::recordOf(instance);
    if (!record.hasGetNumOutputsImpl) {
        return nOutArgs;
    }
    sysObj.checkNumOutputs(nOutArgs, false, record.stepMethodName);
    // A number of outputs not fixed (negative) counts as what the caller asked for.
    return isFixedCount(sysObj.numOutputs) ? sysObj.numOutputs : nOutArgs;
}

int strictStepOutputCount(Instance& instance, int nOutArgs) {
    const sysobj::SysObj& sysObj = *instance.getSysObj();
    const MetaClass& record = detail::recordOf(instance);
    sysObj.checkNumOutputs(nOutArgs,
                           !record.hasGetNumOutputsImpl && !isFixedCount(record.stepNumOutputs),
                           record.stepMethodName);
    // A variable number of outputs counts as what the caller asked for.
    return isFixedCount(sysObj.numOutputs) ? sysObj.numOutputs : nOutArgs;
}

void checkOutputFormats(sysobj::SysObj& sysObj, const qcos::COSValue* outputs, int count) {
    if (sysObj.checkOutputSpecs(outputs, count) && sysObj.isLocked() &&
        (sysObj.outputCheckMode & ~std::uint8_t{8}) != sysobj::SysObj::kOutputChangesAllowed) {
        if (sysObj.outputChangeComplexOnly()) {
            sysObj.errorAboutRealComplexOutput();
        }
        sysObj.errorAboutUnlockOutput();
    }
}

void handOutputs(const qcos::COSMethodInfo* method, const char* methodName,
                 detail::CallOutputs& outputs, int room, int nout, int nOutArgs,
                 qcos::COSValue* outArgs) {
    const int n = std::min({nout, nOutArgs, room});
    for (int i = 0; i < nOutArgs; ++i) {
        if (i >= n || (outputs.data()[i].isNull() && !detail::isRawScalarOutput(method, i))) {
            foundation::core::except::throwHostError(resource_core::CatalogMessage(
                "quarnhost:cos", "outputNotSet", std::string(methodName), outputName(method, i),
                static_cast<std::int64_t>(i) + 1));
        }
    }
    for (int i = 0; i < n; ++i) {
        outArgs[i] = qcos::COSValue(outputs.takeArray(i));
    }
}

void callGeneratedEntry(const sysobj::SysObj& sysObj, const char* name, int& nOutArgs,
                        qcos::COSValue* outArgs, int nInArgs, const qcos::COSValue* inArgs) {
    std::vector<qcos::COSValue> args(inArgs, inArgs + nInArgs);
    if (!args.empty()) {
        args[0] = qcos::COSValue(sysObj.generatedCodeHandle);
    }
    callHostFunction(nOutArgs, outArgs, nInArgs, args.data(), name);
}

void callGeneratedCodeSettingUp(Instance& instance, const char* name, int& nOutArgs,
                                qcos::COSValue* outArgs, int nInArgs,
                                const qcos::COSValue* inArgs) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    if (!sysObj.isLocked()) {
        callSetupAndReset(instance, nInArgs, inArgs);
    }
    if (sysObj.numOutputs >= 1 && nOutArgs == 0) {
        nOutArgs = 1;
    }
    callGeneratedEntry(sysObj, name, nOutArgs, outArgs, nInArgs, inArgs);
}

} // namespace soqcos::impl
