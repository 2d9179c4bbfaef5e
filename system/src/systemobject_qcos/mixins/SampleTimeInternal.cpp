// "SampleTimeInternalCore": the sample-time mixin whose sample time is a plain double. Its define
// hook and method table, the bodies of its five methods and the exported call of its
// getSampleTime.
#include <cmath>
#include <iterator>

#include <soqcos/SampleTime.hpp>
#include <sysobj/SysObj.hpp>

#include "core/CatalogMessages.hpp"
#include "core/ClassInfos.hpp"
#include "core/HostCalls.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/MethodCache.hpp"
#include "mixins/MixinMethods.hpp"
#include "mixins/SampleTimeSupport.hpp"

namespace soqcos {

namespace {

using sampletime::kGetCurrentTime;
using sampletime::kGetSampleTime;
using sampletime::kGetSampleTimeImpl;
using sampletime::kSetCurrentTime;
using sampletime::kSetSampleTime;
using sampletime::MethodCache;

qcos::COSNameID sampleTimeInternalClassID;

using sysobj::kInheritedSampleTime;

// The sample time the block diagram propagated to the object: that of the first output, else
// that of the first input, else inherited. An object without inputs and outputs has none. A
// port count not yet known counts as not 0.
double propagatedSampleTime(const impl::Instance& instance) {
    const sysobj::SysObj& sysObj = *instance.getSysObj();
    if (sysObj.numOutputs != 0 && sysObj.hasCachedOutputSampleTime()) {
        return sysObj.getOutputSampleTime(0);
    }
    if (sysObj.numFixedInputs != 0) {
        return sysObj.hasCachedInputSampleTime() ? sysObj.getInputSampleTime(0)
                                                 : kInheritedSampleTime;
    }
    if (sysObj.numOutputs == 0) {
        impl::detail::raise(instance,
                            QUARN::system::numInputsAndOutputsIsZero(getImplClassName(&instance)));
    }
    return kInheritedSampleTime;
}

[[noreturn]] void invalidSampleTime(const impl::Instance& instance) {
    impl::detail::raise(instance, QUARN::system::invalidGetSampleTime(getImplClassName(&instance)));
}

// A sample time is a number that is not negative, or exactly -1 (inherited).
bool isValidSampleTime(double sampleTime) {
    return !std::isnan(sampleTime) && (sampleTime >= 0.0 || sampleTime == kInheritedSampleTime);
}

void getSampleTimeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                       const qcos::COSValue* inArgs) {
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kGetSampleTime);
    MethodCache& cache =
        sampletime::methodCacheOf(instance, sampleTimeInternalClassID, kGetSampleTime);
    sampletime::requestOneSampleTime(instance, nOutArgs);

    const double propagated = propagatedSampleTime(instance);
    const bool askAuthor =
        propagated == kInheritedSampleTime && impl::detail::recordOf(instance).hasGetSampleTimeImpl;
    matrix::unique_array answer(askAuthor ? sampletime::callAuthorGetSampleTimeImpl(
                                                instance, cache, nOutArgs, nInArgs, inArgs)
                                          : qxCreateDoubleScalar(propagated));
    if (qxGetClassID(answer.get()) != qxDOUBLE_CLASS || qxIsEmpty(answer.get())) {
        answer.reset();
        invalidSampleTime(instance);
    }
    const double sampleTime = qxGetElementAsDouble(answer.get(), 0);
    // An object with inputs inherits its sample time from them.
    if (askAuthor && sampleTime != kInheritedSampleTime &&
        callGetNumInputs(&instance, inArgs[0]) != 0) {
        answer.reset();
        impl::detail::raise(instance, QUARN::system::invalidPropagatorNonzeroInPorts(
                                          getImplClassName(&instance), kGetSampleTimeImpl));
    }
    if (!isValidSampleTime(sampleTime)) {
        answer.reset();
        invalidSampleTime(instance);
    }
    outArgs[0] = qcos::COSValue(answer.release());
    nOutArgs = 1;
}

// The default getSampleTimeImpl: the object's own sample-time field.
void getSampleTimeImplBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                           const qcos::COSValue* inArgs) {
    const impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kGetSampleTimeImpl);
    outArgs[0] = qcos::COSValue(qxCreateDoubleScalar(instance.getSysObj()->internalSampleTime));
    nOutArgs = 1;
}

// setSampleTime(obj, sampleTime): the sample time of the first output and of the first input,
// where the block diagram cached them; their offsets stay.
void setSampleTimeBody(int& nOutArgs, qcos::COSValue*, int nInArgs, const qcos::COSValue* inArgs) {
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSetSampleTime);
    sampletime::requireValue(instance, nInArgs, kSetSampleTime);
    const double sampleTime = sampletime::timeElement(inArgs[1].array(), 0, kSetSampleTime);
    sysobj::SysObj& sysObj = *instance.getSysObj();
    if (sysObj.hasCachedOutputSampleTime()) {
        sysObj.cacheOutputSampleTime(0, sampleTime, sysObj.getOutputOffsetTime(0));
    }
    if (sysObj.hasCachedInputSampleTime()) {
        sysObj.cacheInputSampleTime(0, sampleTime, sysObj.getInputOffsetTime(0));
    }
    nOutArgs = 0;
}

void getCurrentTimeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                        const qcos::COSValue* inArgs) {
    const impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kGetCurrentTime);
    outArgs[0] = qcos::COSValue(sampletime::currentTimeValue(*instance.getSysObj()));
    nOutArgs = 1;
}

// ---- the table ----

using mixin::kProtected;
using mixin::kPublic;
using mixin::kSealedHidden;

// The name of the one input after the object.
constexpr char kDoubleInput[] = "double";

// The class's methods, added in this order.
const mixin::MethodRow kMethods[] = {
    {kGetSampleTime, sampletime::objectToVarArgOut, kPublic, kSealedHidden, getSampleTimeBody},
    {kGetSampleTimeImpl, sampletime::objectToVarArgOut, kProtected, 0, getSampleTimeImplBody},
    {kSetSampleTime, sampletime::objectAndOne<kDoubleInput>, kProtected, kSealedHidden,
     setSampleTimeBody},
    {kGetCurrentTime, sampletime::objectToTime, kProtected, kSealedHidden, getCurrentTimeBody},
    {kSetCurrentTime, sampletime::objectAndOne<kDoubleInput>, kProtected, kSealedHidden,
     sampletime::setCurrentTimeBody},
};
static_assert(std::size(kMethods) == 5, "SampleTimeInternalCore declares 5 methods");

} // namespace

// ---- exports ----

void internalSampleTimeCallGetSampleTime(Instance* instance, int& nOutArgs, qcos::COSValue* outArgs,
                                         int nInArgs, const qcos::COSValue* inArgs) {
    impl::Instance& impl = systemObjectOf(instance, kGetSampleTime);
    systemObjectOf(nInArgs, inArgs, kGetSampleTime);
    MethodCache& cache = sampletime::methodCacheOf(impl, sampleTimeInternalClassID, kGetSampleTime);
    callMethodDirect(&impl, nOutArgs, outArgs, nInArgs, inArgs, kGetSampleTime,
                     cache[sampletime::Slot::getSampleTime]);
}

qcos::COSNameID getSampleTimeInternalClassID() { return sampleTimeInternalClassID; }

// ---- class info ----

void SampleTimeInternalCI::defineClass(qcos::COSClass* builder,
                                       const qcos::COSClient* definitionContext) {
    storeDefinitionArguments(builder, definitionContext);
    mixin::defineMixinClass(builder, *this, sampleTimeInternalClassID, kMethods);
}

} // namespace soqcos
