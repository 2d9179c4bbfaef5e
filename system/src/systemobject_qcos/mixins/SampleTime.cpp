// "SampleTimeCore": its define hook and method table, the bodies of its five methods and the
// exported sample-time services of the block diagram.
#include "mixins/SampleTime.hpp"

#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include <qcos/om.hpp>
#include <sysobj/ErrorHandling.hpp>

#include "attributes/TextConversion.hpp"
#include "core/CatalogMessages.hpp"
#include "core/ClassInfos.hpp"
#include "core/FlagGuard.hpp"
#include "core/HostCalls.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/MethodCache.hpp"
#include "core/ValueChecks.hpp"
#include "mixins/MixinMethods.hpp"
#include "mixins/SampleTimeSupport.hpp"

namespace soqcos {

namespace {

using sampletime::kGetCurrentTime;
using sampletime::kGetSampleTime;
using sampletime::kSetCurrentTime;
using sampletime::kSetSampleTime;
using sampletime::MethodCache;

qcos::COSNameID sampleTimeClassID;

// Set-up stage from which the block diagram has fixed the object's sample time.
constexpr std::int32_t kSampleTimeFixedStage = 5;
// Offset times at or below this mark a controllable sample time.
constexpr double kControllableOffsetLimit = -20.0;
using sysobj::kInheritedSampleTime;

constexpr const char* kSetNumTicksUntilNextHit = "setNumTicksUntilNextHit";

// The text of a char array or of a string scalar; "" for anything else.
std::string textOf(const qxArray* value) {
    const std::optional<std::u16string_view> text = optionalText(value, false);
    if (!text) {
        return {};
    }
    const matrix::unique_array chars(qxCreateStringFromUTF16(std::u16string(*text)));
    return qxArrayToUTF8(chars.get());
}

// The `Type` of a SampleTimeSpecification object, as text.
std::string typeTextOf(const qxArray* spec) {
    const matrix::unique_array type(qxGetPropertyShared(spec, 0, "Type"));
    return textOf(type.get());
}

// A 1-by-1 time of the value class (single, else double).
qxArray* timeArray(qxClassID valueClass, double value) {
    if (valueClass != qxSINGLE_CLASS) {
        return qxCreateDoubleScalar(value);
    }
    qxArray* time = qxCreateNumericMatrix(1, 1, qxSINGLE_CLASS);
    *static_cast<float*>(qxGetData(time)) = static_cast<float>(value);
    return time;
}

// ---- getSampleTime ----

void getSampleTimeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                       const qcos::COSValue* inArgs) {
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kGetSampleTime);
    MethodCache& cache = sampletime::methodCacheOf(instance, sampleTimeClassID, kGetSampleTime);
    sampletime::requestOneSampleTime(instance, nOutArgs);
    sysobj::SysObj& sysObj = *instance.getSysObj();

    double sampleTime = kInheritedSampleTime;
    double offsetTime = kInheritedSampleTime;
    qxClassID valueClass = qxDOUBLE_CLASS;
    sysObj.getCachedObjectSampleAndOffsetTime(sampleTime, offsetTime, valueClass);
    const bool timeCached = sampleTime != kInheritedSampleTime;

    // The author is asked while the block diagram has not fixed the time, or has fixed
    // none. A class without a getSampleTimeImpl of its own is answered from the cache.
    const bool askAuthor = impl::detail::recordOf(instance).hasGetSampleTimeImpl &&
                           (!timeCached || sysObj.setupStage < kSampleTimeFixedStage);
    if (!askAuthor) {
        outArgs[0] = qcos::COSValue(buildSampleTimeSpecification(
            sampleTimeKindFromTimes(sampleTime, offsetTime),
            valueClass == qxSINGLE_CLASS ? qxSINGLE_CLASS : qxDOUBLE_CLASS, sampleTime, offsetTime,
            {}));
        nOutArgs = 1;
        return;
    }

    matrix::unique_array answer(
        sampletime::callAuthorGetSampleTimeImpl(instance, cache, nOutArgs, nInArgs, inArgs));
    // One specification object: an empty or longer array of them states no sample time.
    if (!qxIsA(answer.get(), kSampleTimeSpecificationClass) ||
        qxGetNumberOfElements(answer.get()) != 1) {
        answer.reset();
        impl::detail::raise(instance, QUARN::system::badSampleTimeClass());
    }
    const SysObjStsType kind = parseSampleTimeType(typeTextOf(answer.get()));
    if (kind >= kStsDiscrete && kind <= kStsDiscreteVariable) {
        const matrix::unique_array time(qxGetPropertyShared(answer.get(), 0, "SampleTime"));
        const qxClassID timeClass = qxGetClassID(time.get());
        if (timeClass == qxSINGLE_CLASS || timeClass == qxDOUBLE_CLASS) {
            valueClass = timeClass;
        }
    }
    if (valueClass != qxSINGLE_CLASS) {
        valueClass = qxDOUBLE_CLASS;
    }
    sysObj.setObjectSampleTimeClassType(valueClass);

    if (timeCached) {
        // The kind is the author's, the times those the block diagram cached.
        answer.reset();
        outArgs[0] = qcos::COSValue(buildSampleTimeSpecification(
            kind, valueClass, sampleTime, offsetTime, sysObj.sampleTimeExclusions));
    } else {
        outArgs[0] = qcos::COSValue(answer.release());
    }
    nOutArgs = 1;
}

// ---- time methods ----

void getCurrentTimeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                        const qcos::COSValue* inArgs) {
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kGetCurrentTime);
    const sysobj::SysObj& sysObj = *instance.getSysObj();
    if (sysObj.currentTime < 0.0 && sysObj.isLocked() && sysObj.inSystemBlock != 0) {
        sysObjHandleWarning(
            QUARN::system::currentTimeNotSetInLockedObject(getImplClassName(&instance)));
    }
    outArgs[0] = qcos::COSValue(sampletime::currentTimeValue(sysObj));
    nOutArgs = 1;
}

void setNumTicksUntilNextHitBody(int& nOutArgs, qcos::COSValue*, int nInArgs,
                                 const qcos::COSValue* inArgs) {
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSetNumTicksUntilNextHit);
    sysobj::SysObj& sysObj = *instance.getSysObj();
    nOutArgs = 0;
    if (sysObj.inSystemBlock == 0) {
        return; // only the block diagram schedules hits
    }
    double sampleTime = kInheritedSampleTime;
    double offsetTime = kInheritedSampleTime;
    qxClassID valueClass = qxDOUBLE_CLASS;
    sysObj.getCachedObjectSampleAndOffsetTime(sampleTime, offsetTime, valueClass);
    if (offsetTime > kControllableOffsetLimit) {
        impl::detail::raise(
            instance, QUARN::system::badSampleTimeTypeForSetNumTicksCall(kSetNumTicksUntilNextHit));
    }
    sampletime::requireValue(instance, nInArgs, kSetNumTicksUntilNextHit);
    const qxArray* ticks = inArgs[1].array();
    if (!isIntegerScalarInRange(ticks, 1, std::numeric_limits<std::int32_t>::max())) {
        impl::detail::raise(instance, QUARN::system::inputMustBePosIntValuedScalar(
                                          "ticks", kSetNumTicksUntilNextHit));
    }
    sysObj.ticksUntilNextHit = static_cast<std::uint64_t>(qxGetScalar(ticks));
}

// setSampleTime(obj, [sampleTime offsetTime]): the times of the first output and of the first
// input, where the block diagram cached them. The offset is 0 when the value has one element.
void setSampleTimeBody(int& nOutArgs, qcos::COSValue*, int nInArgs, const qcos::COSValue* inArgs) {
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSetSampleTime);
    sampletime::requireValue(instance, nInArgs, kSetSampleTime);
    const qxArray* value = inArgs[1].array();
    const double sampleTime = sampletime::timeElement(value, 0, kSetSampleTime);
    const double offsetTime =
        qxGetNumberOfElements(value) > 1 ? sampletime::timeElement(value, 1, kSetSampleTime) : 0.0;
    sysobj::SysObj& sysObj = *instance.getSysObj();
    if (sysObj.hasCachedOutputSampleTime()) {
        sysObj.cacheOutputSampleTime(0, sampleTime, offsetTime);
    }
    if (sysObj.hasCachedInputSampleTime()) {
        sysObj.cacheInputSampleTime(0, sampleTime, offsetTime);
    }
    nOutArgs = 0;
}

// ---- the table ----

using mixin::kProtected;
using mixin::kPublic;
using mixin::kSealedHidden;

// The names of the one input after the object.
constexpr char kTicksInput[] = "ticks";
constexpr char kDoubleInput[] = "double";

// The class's methods, added in this order.
const mixin::MethodRow kMethods[] = {
    {kGetSampleTime, sampletime::objectToVarArgOut, kPublic, kSealedHidden, getSampleTimeBody},
    {kGetCurrentTime, sampletime::objectToTime, kProtected, kSealedHidden, getCurrentTimeBody},
    {kSetNumTicksUntilNextHit, sampletime::objectAndOne<kTicksInput>, kProtected, kSealedHidden,
     setNumTicksUntilNextHitBody},
    {kSetCurrentTime, sampletime::objectAndOne<kDoubleInput>, kProtected, kSealedHidden,
     sampletime::setCurrentTimeBody},
    {kSetSampleTime, sampletime::objectAndOne<kDoubleInput>, kProtected, kSealedHidden,
     setSampleTimeBody},
};
static_assert(std::size(kMethods) == 5, "SampleTimeCore declares 5 methods");

// ---- reading a SampleTimeSpecification object ----

// Element 0 of the time property `name`, when it is a double or a single (which makes the value
// class single); any other value leaves `time` unwritten.
void readTime(const qxArray* spec, const char* name, double& time, qxClassID& valueClass) {
    const matrix::unique_array value(qxGetPropertyShared(spec, 0, name));
    const qxClassID cls = qxGetClassID(value.get());
    if ((cls != qxDOUBLE_CLASS && cls != qxSINGLE_CLASS) || qxIsEmpty(value.get())) {
        return;
    }
    time = qxGetElementAsDouble(value.get(), 0);
    if (cls == qxSINGLE_CLASS) {
        valueClass = qxSINGLE_CLASS;
    }
}

bool isExcludedKindText(const std::string& text) {
    return text == "Controllable" || text == "Discrete Variable";
}

} // namespace

// ---- building a SampleTimeSpecification object ----

SysObjStsType parseSampleTimeType(const std::string& text) {
    static const std::pair<const char*, SysObjStsType> kinds[] = {
        {"Fixed In Minor Step", kStsFixedInMinorStep},
        {"Discrete", kStsDiscrete},
        {"Controllable", kStsControllable},
        {"Discrete Periodic", kStsDiscretePeriodic},
        {"Discrete Variable", kStsDiscreteVariable},
    };
    for (const auto& [name, kind] : kinds) {
        if (text == name) {
            return kind;
        }
    }
    return kStsInherited;
}

SysObjStsType sampleTimeKindFromTimes(double sampleTime, double offsetTime) {
    if (offsetTime <= kControllableOffsetLimit) {
        return kStsControllable;
    }
    if (sampleTime > 0.0) {
        return kStsDiscrete;
    }
    return sampleTime == 0.0 ? kStsFixedInMinorStep : kStsInherited;
}

qxArray*
buildSampleTimeSpecification(SysObjStsType kind, qxClassID valueClass, double sampleTime,
                             double offsetTime,
                             const std::vector<sysobj::SysObj::StsDisallowST>& exclusions) {
    // The constructor's name-value inputs, owned here until the call returns.
    std::vector<matrix::unique_array> inputs;
    const auto text = [&inputs](const char* t) { inputs.emplace_back(qxCreateString(t)); };
    const auto time = [&inputs, valueClass](double t) {
        inputs.emplace_back(timeArray(valueClass, t));
    };
    switch (kind) {
    case kStsInherited: {
        const bool onlyControllable =
            exclusions.size() == 1 && exclusions[0] == sysobj::SysObj::kDisallowControllable;
        text("Type");
        text("Inherited");
        text("Disallow");
        text(onlyControllable ? "Controllable" : "<missing>");
        break;
    }
    case kStsFixedInMinorStep:
        text("Type");
        text("Fixed In Minor Step");
        break;
    case kStsDiscrete:
    case kStsDiscretePeriodic:
        text("Type");
        text("Discrete");
        text("SampleTime");
        time(sampleTime);
        text("OffsetTime");
        time(offsetTime);
        break;
    case kStsControllable:
    case kStsDiscreteVariable:
        text("Type");
        text("Controllable");
        text("TickTime");
        time(sampleTime);
        break;
    default:
        return nullptr;
    }
    std::vector<qcos::COSValue> in;
    in.reserve(inputs.size());
    for (const matrix::unique_array& input : inputs) {
        in.emplace_back(input.get());
    }
    qcos::COSValue out[1];
    int nOut = 1;
    callHostFunction(nOut, out, static_cast<int>(in.size()), in.data(),
                     kSampleTimeSpecificationClass);
    return out[0].array();
}

// ---- exports ----

void sampleTimeCallGetSampleTime(Instance* instance, int& nOutArgs, qcos::COSValue* outArgs,
                                 int nInArgs, const qcos::COSValue* inArgs) {
    impl::Instance& impl = systemObjectOf(instance, kGetSampleTime);
    systemObjectOf(nInArgs, inArgs, kGetSampleTime);
    MethodCache& cache = sampletime::methodCacheOf(impl, sampleTimeClassID, kGetSampleTime);
    sysobj::SysObj& sysObj = *impl.getSysObj();
    const detail::SaveAndRestore<std::uint8_t> queryCall(
        sysObj.inQueryCall, sysObj.inSystemBlock != 0 ? std::uint8_t{1} : sysObj.inQueryCall);
    callMethodDirect(&impl, nOutArgs, outArgs, nInArgs, inArgs, kGetSampleTime,
                     cache[sampletime::Slot::getSampleTime]);
}

void getSampleAndOffsetTimeFromSTS(qcos::COSValue& spec, SysObjStsType& kind, double& sampleTime,
                                   double& offsetTime, qxClassID& valueClass) {
    valueClass = qxDOUBLE_CLASS;
    const qxArray* specArray = spec.array();
    kind = parseSampleTimeType(typeTextOf(specArray));
    switch (kind) {
    case kStsFixedInMinorStep:
        sampleTime = 0.0;
        offsetTime = 1.0;
        break;
    case kStsDiscrete:
    case kStsDiscretePeriodic:
        kind = kStsDiscrete;
        readTime(specArray, "SampleTime", sampleTime, valueClass);
        readTime(specArray, "OffsetTime", offsetTime, valueClass);
        break;
    case kStsControllable:
    case kStsDiscreteVariable:
        kind = kStsControllable;
        readTime(specArray, "TickTime", sampleTime, valueClass);
        break;
    default:
        kind = kStsInherited;
        sampleTime = -1.0;
        offsetTime = -1.0;
        break;
    }
}

void getExclusionsFromSTS(qcos::COSValue& spec,
                          std::vector<sysobj::SysObj::StsDisallowST>& exclusions) {
    const matrix::unique_array disallow(qxGetPropertyShared(spec.array(), 0, "Disallow"));
    std::vector<std::string> texts;
    if (qxIsCell(disallow.get())) {
        for (std::size_t i = 0, n = qxGetNumberOfElements(disallow.get()); i < n; ++i) {
            const qxArray* element = qxGetCell(disallow.get(), i);
            if (qxIsChar(element)) {
                texts.push_back(qxArrayToUTF8(element));
            }
        }
    } else if (qxIsChar(disallow.get())) {
        texts.push_back(qxArrayToUTF8(disallow.get()));
    }
    for (const std::string& text : texts) {
        if (isExcludedKindText(text)) {
            exclusions.push_back(sysobj::SysObj::kDisallowControllable);
        }
    }
}

qcos::COSNameID getSampleTimeClassID() { return sampleTimeClassID; }

// ---- class info ----

void SampleTimeCI::defineClass(qcos::COSClass* builder, const qcos::COSClient* definitionContext) {
    storeDefinitionArguments(builder, definitionContext);
    mixin::defineMixinClass(builder, *this, sampleTimeClassID, kMethods);
}

} // namespace soqcos
