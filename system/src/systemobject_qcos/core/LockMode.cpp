// The lock-mode conflict check, the per-input mutability and feedthrough records, and the
// format initialisation of an unlocked object.
#include "core/LockMode.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include <qcos/COSClass.hpp>
#include <qx/qxArray.hpp>
#include <soqcos/MethodInfo.hpp>
#include <sysobj/SysObj.hpp>

#include "core/CallLayer.hpp"
#include "core/CatalogMessages.hpp"
#include "core/FlagGuard.hpp"
#include "core/FrameworkClassNames.hpp"
#include "core/HostCalls.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/ImplCalls.hpp"
#include "core/MetaRecords.hpp"
#include "core/MethodCache.hpp"
#include "core/MethodInfo.hpp"

namespace soqcos::impl {

using soqcos::detail::SaveAndRestore;

namespace {

using detail::raise;

constexpr const char* kOutputComplexityLocked = "isOutputComplexityLockedImpl";

struct MutableEntry {
    const char* name;
    bool authored;
};

struct LockedEntry {
    const char* name;
    const char* counterpart;
    bool authored;
};

// ---- per-input mutability ----

enum class InputSpec { Size, Complexity, DataType };

// Asks the author about input `index` (0-based) with the shared index array and returns the
// scalar value of the logical answer.
double askAboutInput(Instance& instance, InputSpec spec, qcos::COSValue obj, qxArray* indexArray,
                     int index) {
    qxGetPr(indexArray)[0] = static_cast<double>(index) + 1.0;
    const qcos::COSValue in[2] = {obj, qcos::COSValue(indexArray)};
    qcos::COSValue out[1];
    int nOut = 1;
    switch (spec) {
    case InputSpec::Size:
        callIsInputSizeMutableImpl(instance, nOut, out, 2, in);
        break;
    case InputSpec::Complexity:
        callIsInputComplexityMutableImpl(instance, nOut, out, 2, in);
        break;
    case InputSpec::DataType:
        callIsInputDataTypeMutableImpl(instance, nOut, out, 2, in);
        break;
    }
    const matrix::unique_array answer(out[0].array());
    return qxGetScalar(answer.get());
}

void record(sysobj::SysObj& sysObj, InputSpec spec, int index, bool isMutable) {
    switch (spec) {
    case InputSpec::Size:
        sysObj.setInputSizeMutable(index, isMutable);
        break;
    case InputSpec::Complexity:
        sysObj.setInputComplexityMutable(index, isMutable);
        break;
    case InputSpec::DataType:
        sysObj.setInputDataTypeMutable(index, isMutable);
        break;
    }
}

// The counting shared by the three lockInput... operations. Counts are 64-bit so that an
// unfixed number of inputs (the most negative int32) combined with parameter inputs cannot
// overflow.
void lockInputs(Instance& instance, InputSpec spec, qcos::COSValue obj, int count) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    SaveAndRestore queryCall(sysObj.inQueryCall, std::uint8_t{1});
    const matrix::unique_array indexArray(qxCreateDoubleScalar(0.0));

    const std::int64_t n = sysObj.numFixedInputs;
    const std::int64_t passed = count;
    const bool notFixed = sysObj.numFixedInputs == sysobj::SysObj::kNotFixed;
    const bool varargin = sysObj.inputsAreVarargin != 0;
    const bool strict = sysObj.strictDefaults != 0;

    const std::int64_t total =
        detail::withParameterInputs(sysObj.numFixedInputs, sysObj.numParamInputs);
    // An unfixed number of inputs bounds nothing: every input passed counts.
    const std::int64_t counted = varargin || notFixed ? passed : std::min(passed, total);
    const std::int64_t absCounted = std::llabs(counted);

    std::int64_t asked;
    std::int64_t recorded;
    if (strict) {
        asked = n < 0 ? 1 : n;
        recorded = asked;
    } else if (notFixed) {
        asked = passed;
        recorded = absCounted;
    } else {
        asked = varargin ? passed : std::min(passed, n);
        recorded = varargin ? absCounted : std::min(absCounted, n);
    }
    if (recorded < 1) {
        return;
    }

    const bool legacy = sysObj.legacyLockMode != 0 && spec != InputSpec::DataType;
    for (std::int64_t i = 0; i < recorded; ++i) {
        const int index = static_cast<int>(i);
        if (i < asked) {
            const double v = askAboutInput(instance, spec, obj, indexArray.get(), index);
            // The legacy methods answer "locked": the inverse of "may change".
            record(sysObj, spec, index, legacy ? v == 0.0 : v != 0.0);
        } else if (spec != InputSpec::Size || (total != -1 && absCounted < total)) {
            record(sysObj, spec, index, false);
        }
    }
}

} // namespace

bool derivesFrom(const qcos::COSClass* cls, const qcos::COSNameID& id) {
    return cls != nullptr && cls->derivesFrom(id);
}

bool isNondirectSystemClass(const qcos::COSClass* cls) {
    return derivesFrom(cls, frameworkClass::NondirectCore()) &&
           derivesFrom(cls, getSystemClassID());
}

namespace {

// The first mutability method and the first lock method the class authors, named in the
// conflict's message; raised only when both kinds are there.
[[noreturn]] void raiseLockModeConflict(Instance& instance, bool isAuthored) {
    const MetaClass& r = detail::recordOf(instance);
    const MutableEntry mutableList[] = {
        {"isInputSizeMutableImpl", r.hasIsInputSizeMutableImpl},
        {"isInputComplexityMutableImpl", r.hasIsInputComplexityMutableImpl},
        {"processInputSpecificationChangeImpl", r.hasProcessInputSpecificationChangeImpl},
        {"isInputDataTypeMutableImpl", r.hasIsInputDataTypeMutableImpl},
        {"isDiscreteStateSpecificationMutableImpl", r.hasIsDiscreteStateSpecificationMutableImpl},
        {"isTunablePropertyDataTypeMutableImpl", r.hasIsTunablePropertyDataTypeMutableImpl},
    };
    const LockedEntry lockedList[] = {
        {"isInputSizeLockedImpl", "isInputSizeMutableImpl", r.hasIsInputSizeLockedImpl},
        {"isInputComplexityLockedImpl", "isInputComplexityMutableImpl",
         r.hasIsInputComplexityLockedImpl},
        {"processInputSizeChangeImpl", "processInputSpecificationChangeImpl",
         r.hasProcessInputSizeChangeImpl},
    };
    const MutableEntry* firstMutable =
        std::find_if(std::begin(mutableList), std::end(mutableList),
                     [](const MutableEntry& e) { return e.authored; });
    const LockedEntry* firstLocked = std::find_if(std::begin(lockedList), std::end(lockedList),
                                                  [](const LockedEntry& e) { return e.authored; });
    // The caller raises only after it found an authored mutability method.
    if (firstMutable == std::end(mutableList)) {
        throw foundation::core::except::InternalError(
            "a lock-mode conflict was reported without an authored mutability method");
    }
    const char* mu = firstMutable->name;
    if (!isAuthored) {
        const char* adaptor = frameworkClass::SystemAdaptorSFun().c_str();
        raise(instance, QUARN::system::lockModeConflictInheritance(mu, adaptor, adaptor, mu));
    }
    if (r.hasIsOutputComplexityLockedImpl || firstLocked == std::end(lockedList)) {
        raise(instance, QUARN::system::lockModeConflictMethodsNoSub(mu, kOutputComplexityLocked,
                                                                    kOutputComplexityLocked));
    }
    raise(instance, QUARN::system::lockModeConflictMethods(
                        mu, firstLocked->name, firstLocked->counterpart, firstLocked->name));
}

} // namespace

void checkLockModeConflicts(Instance& instance) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    const MetaClass& r = detail::recordOf(instance);
    const bool isAuthored = sysObj.isAuthoredSystemObject();

    // The tables naming the methods are built only when there is a conflict to report.
    const bool anyMutable =
        r.hasIsInputSizeMutableImpl || r.hasIsInputComplexityMutableImpl ||
        r.hasProcessInputSpecificationChangeImpl || r.hasIsInputDataTypeMutableImpl ||
        r.hasIsDiscreteStateSpecificationMutableImpl || r.hasIsTunablePropertyDataTypeMutableImpl;
    const bool locked = r.hasIsInputSizeLockedImpl || r.hasIsInputComplexityLockedImpl ||
                        r.hasProcessInputSizeChangeImpl || r.hasIsOutputComplexityLockedImpl;
    if (anyMutable && locked) {
        raiseLockModeConflict(instance, isAuthored);
    }

    sysObj.legacyLockMode = locked ? 1 : 0;
    const bool forced = !isAuthored || sysObj.inSystemBlock != 0;
    const bool strict = forced || sysObj.getStrictDefaultConstraints();
    sysObj.strictDefaults = strict ? 1 : 0;
    if (forced) {
        sysObj.setIsTunablePropertyDataTypeMutable(false);
        sysObj.setIsDiscreteStateSpecificationMutable(false);
    } else {
        sysObj.setIsTunablePropertyDataTypeMutable(sysObj.isTunablePropertyDataTypeMutable());
        sysObj.setIsDiscreteStateSpecificationMutable(sysObj.isDiscreteStateSpecificationMutable());
    }
    sysObj.cacheInputsAreVarargin(!isFixedCount(r.stepNumInputs) && !r.hasGetNumInputsImpl &&
                                  !strict);
    sysObj.cacheOutputsAreVarargout(!isFixedCount(r.stepNumOutputs) && !r.hasGetNumOutputsImpl &&
                                    !strict);
}

std::int32_t recordedInputCount(const sysobj::SysObj& sysObj, bool strict, int nin) {
    const std::int32_t n = sysObj.numFixedInputs;
    if (strict) {
        return n < 0 ? 1 : n;
    }
    if (n == sysobj::SysObj::kNotFixed || sysObj.inputsAreVarargin != 0 || nin < n) {
        return nin;
    }
    return n;
}

void lockInputSize(Instance& instance, qcos::COSValue obj, int count) {
    lockInputs(instance, InputSpec::Size, obj, count);
}

void lockInputComplexity(Instance& instance, qcos::COSValue obj, int count) {
    lockInputs(instance, InputSpec::Complexity, obj, count);
}

void lockInputDataType(Instance& instance, qcos::COSValue obj, int count) {
    lockInputs(instance, InputSpec::DataType, obj, count);
}

void initDirectFeedthrough(Instance& instance, const qcos::COSValue* inArgs, int* count,
                           int nInArgs) {
    const int k = *count;
    if (k <= 0) {
        return;
    }
    std::vector<qcos::COSValue> answers(static_cast<std::size_t>(k));
    int nOut = k;
    callHostFunction(nOut, answers.data(), nInArgs, inArgs, "isInputDirectFeedthrough");
    // The answers are host arrays owned here from now on.
    std::vector<matrix::unique_array> owned;
    owned.reserve(answers.size());
    for (const qcos::COSValue& a : answers) {
        owned.emplace_back(a.array());
    }

    sysobj::SysObj& sysObj = *instance.getSysObj();
    for (int i = 0; i < k; ++i) {
        if (sysObj.inputsAreVarargin != 0) {
            sysObj.setInputDirectFeedthrough(i, false);
            continue;
        }
        qxArray* answer = owned[static_cast<std::size_t>(i)].get();
        if (qxIsEmpty(answer)) {
            raise(instance, QUARN::system::DirectFeedthroughUnknown());
        }
        sysObj.setInputDirectFeedthrough(
            i, convertToLogicalScalar(answer, "isInputDirectFeedthroughImpl"));
    }
}

void initInputSpecs(Instance& instance, int& nOutArgs, qcos::COSValue* /*outArgs*/, int nInArgs,
                    const qcos::COSValue* inArgs) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    const MetaClass& r = detail::recordOf(instance);
    const qcos::COSValue obj = inArgs[0];
    const int nin = nInArgs - 1;

    int nout = nOutArgs;
    if (sysObj.numOutputs >= 1 && nOutArgs == 0) {
        nout = 1;
    }

    const std::int32_t n = sysObj.numFixedInputs;
    const std::int32_t c = recordedInputCount(sysObj, sysObj.strictDefaults != 0, nin);
    const bool pending = n != c && n != sysobj::SysObj::kNotFixed;
    if (pending) {
        sysObj.inputSpecsPending = 1;
    }

    sysObj.initSpecLockingFlags(nin, nout, false);
    lockInputSize(instance, obj, nin);
    lockInputComplexity(instance, obj, nin);
    lockInputDataType(instance, obj, nin);

    const bool inputsFollowStep = !isFixedCount(r.stepNumInputs) && !r.hasGetNumInputsImpl;
    if (inputsFollowStep) {
        if (pending) {
            sysObj.inputSizeChanged = 1;
        }
        sysObj.cacheNumFixedInputs(nin);
    }
    if (!isFixedCount(r.stepNumOutputs) && !r.hasGetNumOutputsImpl) {
        sysObj.cacheNumOutputs(nout);
    }

    sysObj.validateEmptyInputs(inArgs, nin);

    int feedthrough = nin;
    if (isFixedCount(r.stepNumInputs) && !r.hasGetNumInputsImpl) {
        feedthrough = std::max(static_cast<int>(sysObj.numFixedInputs), nin);
    }
    sysObj.initFeedthroughFlags(feedthrough, false);
    sysObj.initMultirateFlags(nin, nout);

    const qcos::COSClass* cls = detail::recordClass(instance);
    if (inputsFollowStep && isNondirectSystemClass(cls)) {
        initDirectFeedthrough(instance, inArgs, &feedthrough, nInArgs);
    }

    sysObj.initDimsModeFlags(nin, nout);
    sysObj.setDimsModeFlags(nin, nout);
}

} // namespace soqcos::impl
