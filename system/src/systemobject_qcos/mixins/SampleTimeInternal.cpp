// "SampleTimeInternalCore": the sample-time mixin whose sample time is a plain double. Its class
// info's hooks, its five methods and the exported call of its getSampleTime.
#include <cmath>
#include <memory>

#include <soqcos/SampleTime.hpp>
#include <sysobj/SysObj.hpp>

#include "core/CatalogMessages.hpp"
#include "core/ClassInfos.hpp"
#include "core/HostCalls.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/MethodCache.hpp"
#include "mixins/SampleTimeSupport.hpp"

namespace soqcos {

namespace {

using sampletime::MethodAttributes;
using sampletime::MethodCache;
using sampletime::MixinMethodInfo;

qcos::COSNameID sampleTimeInternalClassID;

using sysobj::kInheritedSampleTime;

constexpr const char* kGetSampleTime = "getSampleTime";
constexpr const char* kGetSampleTimeImpl = "getSampleTimeImpl";
constexpr const char* kSetSampleTime = "setSampleTime";
constexpr const char* kGetCurrentTime = "getCurrentTime";
constexpr const char* kSetCurrentTime = "setCurrentTime";

constexpr MethodAttributes kPublicSealedHidden{qcos::kAccessPublic, true, true};
constexpr MethodAttributes kProtectedOverridable{qcos::kAccessProtected, false, false};
constexpr MethodAttributes kProtectedSealedHidden{qcos::kAccessProtected, true, true};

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

class SampleTimeInternalGetSampleTimeMI final : public MixinMethodInfo {
public:
    explicit SampleTimeInternalGetSampleTimeMI(const CommonCI* owner)
        : MixinMethodInfo(kGetSampleTime, owner, sampletime::objectToVarArgOut(),
                          kPublicSealedHidden) {}

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kGetSampleTime);
        MethodCache& cache =
            sampletime::methodCacheOf(instance, sampleTimeInternalClassID, kGetSampleTime);
        sampletime::requestOneSampleTime(instance, nOutArgs);

        const double propagated = propagatedSampleTime(instance);
        const bool askAuthor = propagated == kInheritedSampleTime &&
                               impl::detail::recordOf(instance).hasGetSampleTimeImpl;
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
};

// The default getSampleTimeImpl: the object's own sample-time field.
class SampleTimeInternalGetSampleTimeImplMI final : public MixinMethodInfo {
public:
    explicit SampleTimeInternalGetSampleTimeImplMI(const CommonCI* owner)
        : MixinMethodInfo(kGetSampleTimeImpl, owner, sampletime::objectToVarArgOut(),
                          kProtectedOverridable) {}

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        const impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kGetSampleTimeImpl);
        outArgs[0] = qcos::COSValue(qxCreateDoubleScalar(instance.getSysObj()->internalSampleTime));
        nOutArgs = 1;
    }
};

void requireValue(const impl::Instance& instance, int nInArgs, const char* method) {
    sysobj::SysObj::checkEnoughInputs(getImplClassName(&instance), method, 1, nInArgs - 1);
}

// setSampleTime(obj, sampleTime): the sample time of the first output and of the first input,
// where the block diagram cached them; their offsets stay.
class SampleTimeInternalSetSampleTimeMI final : public MixinMethodInfo {
public:
    explicit SampleTimeInternalSetSampleTimeMI(const CommonCI* owner)
        : MixinMethodInfo(kSetSampleTime, owner, sampletime::objectAndOne("double"),
                          kProtectedSealedHidden) {}

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue*, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSetSampleTime);
        requireValue(instance, nInArgs, kSetSampleTime);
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
};

class SampleTimeInternalGetCurrentTimeMI final : public MixinMethodInfo {
public:
    explicit SampleTimeInternalGetCurrentTimeMI(const CommonCI* owner)
        : MixinMethodInfo(kGetCurrentTime, owner, sampletime::objectToTime(),
                          kProtectedSealedHidden) {}

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        const impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kGetCurrentTime);
        outArgs[0] = qcos::COSValue(sampletime::currentTimeValue(*instance.getSysObj()));
        nOutArgs = 1;
    }
};

class SampleTimeInternalSetCurrentTimeMI final : public MixinMethodInfo {
public:
    explicit SampleTimeInternalSetCurrentTimeMI(const CommonCI* owner)
        : MixinMethodInfo(kSetCurrentTime, owner, sampletime::objectAndOne("double"),
                          kProtectedSealedHidden) {}

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue*, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSetCurrentTime);
        requireValue(instance, nInArgs, kSetCurrentTime);
        sampletime::setCurrentTime(instance, inArgs[1].array(), kSetCurrentTime);
        nOutArgs = 0;
    }
};

} // namespace

// ---- exports ----

void internalSampleTimeCallGetSampleTime(Instance* instance, int& nOutArgs, qcos::COSValue* outArgs,
                                         int nInArgs, const qcos::COSValue* inArgs) {
    impl::Instance& impl = systemObjectOf(instance, kGetSampleTime);
    systemObjectOf(nInArgs, inArgs, kGetSampleTime);
    MethodCache& cache = sampletime::methodCacheOf(impl, sampleTimeInternalClassID, kGetSampleTime);
    callMethodDirect(&impl, nOutArgs, outArgs, nInArgs, inArgs, kGetSampleTime,
                     cache.slots[MethodCache::kGetSampleTime]);
}

qcos::COSNameID getSampleTimeInternalClassID() { return sampleTimeInternalClassID; }

// ---- class info ----

void SampleTimeInternalCI::defineClass(qcos::COSClass* builder,
                                       const qcos::COSClient* definitionContext) {
    storeDefinitionArguments(builder, definitionContext);
    sampleTimeInternalClassID = builder->getNameID();
    mixin::declareHandleSuperclass(builder);
    // The class owns each method info from its addMethodInfo on.
    builder->addMethodInfo(std::make_unique<SampleTimeInternalGetSampleTimeMI>(this).release());
    builder->addMethodInfo(std::make_unique<SampleTimeInternalGetSampleTimeImplMI>(this).release());
    builder->addMethodInfo(std::make_unique<SampleTimeInternalSetSampleTimeMI>(this).release());
    builder->addMethodInfo(std::make_unique<SampleTimeInternalGetCurrentTimeMI>(this).release());
    builder->addMethodInfo(std::make_unique<SampleTimeInternalSetCurrentTimeMI>(this).release());
}

void* SampleTimeInternalCI::createInstanceData(qcos::COSInterface*) {
    return mixin::createCache<MethodCache>();
}

void SampleTimeInternalCI::destroyInstanceData(qcos::COSInterface*, void* data) {
    mixin::destroyCache<MethodCache>(data);
}

void SampleTimeInternalCI::updateInstance(void* data) { mixin::emptyCache<MethodCache>(data); }

} // namespace soqcos
