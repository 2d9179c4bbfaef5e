// The method cache and its hooks, author-call frame, time fields, shared methods and signatures
// of the sample-time mixins.
#include "mixins/SampleTimeSupport.hpp"

#include <cstdint>
#include <string>

#include <foundation/except.hpp>
#include <resource_core/BaseMsgID.hpp>
#include <soqcos/Instance.hpp>
#include <sysobj/ErrorHandling.hpp>

#include "core/CatalogMessages.hpp"
#include "core/ClassInfos.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/MethodCache.hpp"
#include "core/MethodInfo.hpp"

namespace soqcos::sampletime {

namespace {

// The flags the author's getSampleTimeImpl runs under; each gets its value at entry back.
class [[nodiscard]] AuthorCallFrame {
public:
    explicit AuthorCallFrame(sysobj::SysObj& sysObj)
        : queryCall_(sysObj.inQueryCall,
                     sysObj.inSystemBlock != 0 ? std::uint8_t{1} : sysObj.inQueryCall),
          implCall_(sysObj.inImplCall, std::uint8_t{1}) {}
    AuthorCallFrame(const AuthorCallFrame&) = delete;
    AuthorCallFrame& operator=(const AuthorCallFrame&) = delete;

private:
    detail::SaveAndRestore<std::uint8_t> queryCall_;
    detail::SaveAndRestore<std::uint8_t> implCall_;
};

} // namespace

// ---- per-object method cache ----

MethodCache& methodCacheOf(const impl::Instance& instance, const qcos::COSNameID& classID,
                           const char* method) {
    return mixin::cacheOf<MethodCache>(instance, classID, [method] {
        return std::string("the sample-time method ") + method +
               " was called on an object whose class does not derive from its mixin";
    });
}

// ---- getSampleTime ----

void requestOneSampleTime(const impl::Instance& instance, int& nOutArgs) {
    if (nOutArgs == 0) {
        nOutArgs = 1;
    } else if (nOutArgs > 1) {
        impl::detail::raise(instance,
                            QUARN::system::invalidPropagatorNumOutRequested(
                                getImplClassName(&instance), kGetSampleTimeImpl, nOutArgs, 1));
    }
}

qxArray* callAuthorGetSampleTimeImpl(impl::Instance& instance, MethodCache& cache, int nOutArgs,
                                     int nInArgs, const qcos::COSValue* inArgs) {
    const qcos::COSMethodInfo*& slot = cache[Slot::getSampleTimeImpl];
    resolveMethodByName(instance.getObjectInterface(), kGetSampleTimeImpl, slot);
    // This call's own room for the answers; each is destroyed unless taken.
    impl::detail::CallOutputs answers(slot, nOutArgs);
    int nAnswers = nOutArgs;
    {
        const AuthorCallFrame frame(*instance.getSysObj());
        callMethodDirect(&instance, nAnswers, answers.data(), nInArgs, inArgs, kGetSampleTimeImpl,
                         slot);
    }
    return nAnswers > 0 ? answers.takeArray(0) : nullptr;
}

// ---- time fields ----

double timeElement(const qxArray* value, std::size_t i, const char* method) {
    if (value == nullptr || !qxIsNumeric(value) || qxGetNumberOfElements(value) <= i) {
        foundation::core::except::throwHostError(resource_core::CatalogMessage(
            "quarnhost:cos", "invalidArgumentType", std::string(method), std::int64_t{2},
            std::string("nonempty numeric")));
    }
    return qxGetElementAsDouble(value, i);
}

qxArray* currentTimeValue(const sysobj::SysObj& sysObj) {
    return sysObj.currentTime >= 0.0 ? qxCreateDoubleScalar(sysObj.currentTime)
                                     : qxCreateDoubleMatrix(0, 0);
}

void setCurrentTime(impl::Instance& instance, const qxArray* value, const char* method) {
    instance.getSysObj()->currentTime = timeElement(value, 0, method);
}

// ---- the methods both mixins declare alike ----

void requireValue(const impl::Instance& instance, int nInArgs, const char* method) {
    sysobj::SysObj::checkEnoughInputs(getImplClassName(&instance), method, 1, nInArgs - 1);
}

void setCurrentTimeBody(int& nOutArgs, qcos::COSValue*, int nInArgs, const qcos::COSValue* inArgs) {
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSetCurrentTime);
    requireValue(instance, nInArgs, kSetCurrentTime);
    setCurrentTime(instance, inArgs[1].array(), kSetCurrentTime);
    nOutArgs = 0;
}

// ---- signatures ----

std::unique_ptr<qcos::COSMethodSignature> objectToVarArgOut() {
    std::unique_ptr<qcos::COSMethodSignature> sig = createVarArgOutSignature();
    sig->addInput(kObjectArgumentType, "obj");
    return sig;
}

std::unique_ptr<qcos::COSMethodSignature> objectToTime() {
    std::unique_ptr<qcos::COSMethodSignature> sig = createObjectOnlySignature();
    sig->addOutput("any", "time");
    return sig;
}

std::unique_ptr<qcos::COSMethodSignature> objectAndOne(const char* name) {
    std::unique_ptr<qcos::COSMethodSignature> sig = createObjectOnlySignature();
    sig->addInput("any", name);
    return sig;
}

} // namespace soqcos::sampletime

namespace soqcos {

// ---- the class infos' hooks ----

void* SampleTimeMixinCI::createInstanceData(qcos::COSInterface*) {
    return mixin::createCache<sampletime::MethodCache>();
}

void SampleTimeMixinCI::destroyInstanceData(qcos::COSInterface*, void* data) {
    mixin::destroyCache<sampletime::MethodCache>(data);
}

void SampleTimeMixinCI::updateInstance(void* data) {
    mixin::emptyCache<sampletime::MethodCache>(data);
}

} // namespace soqcos
