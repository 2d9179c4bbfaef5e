// The NondirectCore class: its hooks, its per-object method cache, its method table, the default
// bodies of the overridable methods and the sealed stepImpl, and the calls of the author's
// outputImpl, updateImpl and isInputDirectFeedthroughImpl.
#include "mixins/NondirectClass.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include <foundation/except.hpp>
#include <qx/qxArray.hpp>
#include <soqcos/MethodInfo.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <sysobj/SysObj.hpp>

#include "core/CatalogMessages.hpp"
#include "core/FlagGuard.hpp"
#include "core/HostCalls.hpp"
#include "core/ImplCalls.hpp"
#include "core/MethodCache.hpp"
#include "core/MethodInfo.hpp"
#include "mixins/MixinMethods.hpp"

namespace soqcos {

namespace {

using soqcos::detail::SaveAndRestore;
using soqcos::detail::TunableWriteRefusal;

qcos::COSNameID nondirectClassIDValue;

// ---- default bodies ----

// No input feeds an output directly: one logical false per output asked for (one at least).
void isInputDirectFeedthroughDefault(int& nOutArgs, qcos::COSValue* outArgs, int,
                                     const qcos::COSValue*) {
    if (nOutArgs == 0) {
        nOutArgs = 1;
    }
    // Made first, handed out together: a failure leaves no output set.
    std::vector<matrix::unique_array> flags;
    flags.reserve(static_cast<std::size_t>(nOutArgs));
    for (int i = 0; i < nOutArgs; ++i) {
        flags.emplace_back(qxCreateLogicalScalar(false));
    }
    for (int i = 0; i < nOutArgs; ++i) {
        outArgs[i] = qcos::COSValue(flags[static_cast<std::size_t>(i)].release());
    }
}

// An object with outputs must say how it makes them; without outputs there is nothing to do.
void outputImplDefault(int&, qcos::COSValue*, int nInArgs, const qcos::COSValue* inArgs) {
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, "outputImpl");
    if (callGetNumOutputs(&instance, inArgs[0]) > 0) {
        sysObjHandleError(QUARN::system::outputImplUndefined(), getImplClassName(&instance), true);
    }
}

void updateImplDefault(int&, qcos::COSValue*, int, const qcos::COSValue*) {}

// The step of an object with the mixin: its output half, then its update half with the same
// inputs, while the in-Nondirect-step flag is raised (and, inside the System block, public
// writes of the tunable properties are refused). The outputs are handed over only once both halves
// returned.
void stepImplSealed(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                    const qcos::COSValue* inArgs) {
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, "stepImpl");
    sysobj::SysObj& sysObj = *instance.getSysObj();
    SaveAndRestore nondirectStep(sysObj.inNondirectStep, std::uint8_t{1});
    TunableWriteRefusal tunableWrite(sysObj);
    nondirect::OutputImplCall output(instance, nOutArgs);
    const int answered = output.invoke(nInArgs, inArgs);
    nondirect::callUpdateImpl(instance, nInArgs, inArgs);
    output.handOver(answered, outArgs);
    nOutArgs = answered;
}

// ---- the table ----

using mixin::kProtected;
using mixin::kPublic;
using mixin::kSealed;
using mixin::kSealedHidden;

// The class's methods, added in this order.
const mixin::MethodRow kMethods[] = {
    {"output", createVarArgInOutSignature, kPublic, kSealedHidden, nondirectOutputBody},
    {"update", createVarArgInSignature, kPublic, kSealedHidden, nondirectUpdateBody},
    {"isInputDirectFeedthroughImpl", createVarArgInOutSignature, kProtected, 0,
     isInputDirectFeedthroughDefault},
    {"stepImpl", createVarArgInOutSignature, kProtected, kSealed, stepImplSealed},
    {"outputImpl", createVarArgInOutSignature, kProtected, 0, outputImplDefault},
    {"updateImpl", createVarArgInSignature, kProtected, 0, updateImplDefault},
};
static_assert(std::size(kMethods) == 6, "NondirectCore declares 6 methods");

} // namespace

const qcos::COSNameID& nondirectClassID() { return nondirectClassIDValue; }

bool derivesFromNondirect(const qcos::COSClass* cls) {
    return cls != nullptr && !nondirectClassIDValue.isEmpty() &&
           cls->derivesFrom(nondirectClassIDValue);
}

NondirectMethodCache& nondirectCacheOf(const impl::Instance& instance) {
    return mixin::cacheOf<NondirectMethodCache>(instance, nondirectClassIDValue, [] {
        return "a Nondirect method was called on an object without the mixin's data";
    });
}

// ---- the calls of the author's methods ----

namespace nondirect {

const qcos::COSMethodInfo* resolveMethod(impl::Instance& instance, NondirectSlot slot) {
    const qcos::COSMethodInfo*& cached = nondirectCacheOf(instance)[slot];
    resolveMethodByName(instance.getObjectInterface(), nondirectSlotName(slot), cached);
    return cached;
}

OutputImplCall::OutputImplCall(impl::Instance& instance, int count)
    : method_(resolveMethod(instance, NondirectSlot::outputImpl)), count_(count),
      room_(std::max(count, 1)), answers_(method_, count) {}

int OutputImplCall::invoke(int nInArgs, const qcos::COSValue* inArgs) {
    int answered = count_;
    method_->invoke(qcos::COSGetPublicClient(), answered, answers_.data(), nInArgs, inArgs);
    return std::clamp(answered, 0, room_);
}

void OutputImplCall::handOver(int n, qcos::COSValue* outArgs) {
    for (int i = 0; i < n; ++i) {
        outArgs[i] = qcos::COSValue(answers_.takeArray(i));
    }
}

void callUpdateImpl(impl::Instance& instance, int nInArgs, const qcos::COSValue* inArgs) {
    int nIn = nInArgs;
    int nOut = 0;
    fitImplCallToSignature(instance, nondirectCacheOf(instance)[NondirectSlot::updateImpl],
                           nondirectSlotName(NondirectSlot::updateImpl),
                           impl::detail::recordOf(instance).hasUpdateImpl, &nIn, &nOut);
    const qcos::COSMethodInfo* method = resolveMethod(instance, NondirectSlot::updateImpl);
    // Whatever the method gives is dropped with the holder.
    impl::detail::CallOutputs results(method, nOut);
    method->invoke(qcos::COSGetPublicClient(), nOut, results.data(), nIn, inArgs);
}

void callIsInputDirectFeedthroughImpl(impl::Instance& instance, int& nOutArgs,
                                      qcos::COSValue* outArgs, int nInArgs,
                                      const qcos::COSValue* inArgs) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    SaveAndRestore queryCall(sysObj.inQueryCall, std::uint8_t{1});
    SaveAndRestore tunableRead(sysObj.tunableReadGuard, std::uint8_t{1});
    SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});
    int nIn = impl::detail::withoutParameterInputs(sysObj, nInArgs);
    int nOut = nOutArgs;
    const NondirectSlot slot = NondirectSlot::isInputDirectFeedthroughImpl;
    fitImplCallToSignature(instance, nondirectCacheOf(instance)[slot], nondirectSlotName(slot),
                           impl::detail::recordOf(instance).hasIsInputDirectFeedthroughImpl, &nIn,
                           &nOut);
    if (nOut == 0) {
        return;
    }
    const qcos::COSMethodInfo* method = resolveMethod(instance, slot);
    impl::detail::CallOutputs answers(method, nOut);
    int answered = nOut;
    method->invoke(qcos::COSGetPublicClient(), answered, answers.data(), nIn, inArgs);
    const int given = std::clamp(answered, 0, std::max(nOut, 1));
    // The answers beyond those asked for go with the holder.
    for (int i = 0; i < nOutArgs; ++i) {
        outArgs[i] = i < given ? qcos::COSValue(answers.takeArray(i)) : qcos::COSValue();
    }
}

} // namespace nondirect

// ---- the class info's hooks ----

void NondirectCI::defineClass(qcos::COSClass* builder, const qcos::COSClient* definitionContext) {
    storeDefinitionArguments(builder, definitionContext);
    mixin::defineMixinClass(builder, *this, nondirectClassIDValue, kMethods);
}

void* NondirectCI::createInstanceData(qcos::COSInterface*) {
    return mixin::createCache<NondirectMethodCache>();
}

void NondirectCI::destroyInstanceData(qcos::COSInterface*, void* data) {
    mixin::destroyCache<NondirectMethodCache>(data);
}

void NondirectCI::updateInstance(void* data) { mixin::emptyCache<NondirectMethodCache>(data); }

} // namespace soqcos
