// Bodies of the port counts: the counts the SysObj knows, else the author's answer (which
// getNumInputs and nargin cache).
#include "core/PortCountMethods.hpp"

#include <cstdint>
#include <memory>

#include <sysobj/SysObj.hpp>

#include "attributes/SourceSets.hpp"
#include "core/CallLayer.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/MethodInfo.hpp"

namespace soqcos {

namespace {

std::unique_ptr<qcos::COSMethodSignature> countSignature() {
    std::unique_ptr<qcos::COSMethodSignature> signature = createObjectOnlySignature();
    signature->addOutput("double scalar", "num");
    return signature;
}

void setCount(int& nOutArgs, qcos::COSValue* outArgs, std::int64_t count) {
    if (nOutArgs == 0) {
        nOutArgs = 1;
    }
    outArgs[0] = qcos::COSValue::fromDouble(static_cast<double>(count));
}

// The inputs the SysObj has fixed, else the author's answer, cached.
std::int64_t numInputs(impl::Instance& instance, qcos::COSValue obj) {
    // The source-set policies decide the number of parameter inputs.
    refreshSourceSetPolicies(instance);
    sysobj::SysObj& sysObj = *instance.getSysObj();
    const impl::MetaClass& record = impl::detail::recordOf(instance);
    if (sysObj.numFixedInputs == sysobj::SysObj::kNotFixed || record.stepNumInputs < 0) {
        int v = impl::callGetNumInputsImpl(instance, obj);
        if (sysObj.strictDefaults != 0 && v < 0) {
            v = 1;
        }
        sysObj.cacheNumFixedInputs(v);
    }
    return impl::detail::withParameterInputs(sysObj.numFixedInputs, sysObj.numParamInputs);
}

bool inputCountKnown(const sysobj::SysObj& sysObj, const impl::MetaClass& record) {
    return sysObj.numFixedInputs != sysobj::SysObj::kNotFixed && record.stepNumInputs >= 0;
}

// nargin: as numInputs, with a variable count kept negative (also when strict defaults cache 1
// for it). The unknown path counts the parameter inputs as the known one does, so the first call
// and every later one agree.
std::int64_t narginInputs(impl::Instance& instance, qcos::COSValue obj) {
    refreshSourceSetPolicies(instance);
    sysobj::SysObj& sysObj = *instance.getSysObj();
    if (inputCountKnown(sysObj, impl::detail::recordOf(instance))) {
        return impl::detail::withParameterInputs(sysObj.numFixedInputs, sysObj.numParamInputs);
    }
    const int v = impl::callGetNumInputsImpl(instance, obj);
    sysObj.cacheNumFixedInputs(v < 0 && sysObj.getStrictDefaultConstraints() ? 1 : v);
    return impl::detail::withParameterInputs(v, sysObj.numParamInputs);
}

// The inputs without the parameter inputs: the recorded count, else the author's answer, which
// is not cached.
std::int64_t fixedInputs(impl::Instance& instance, qcos::COSValue obj) {
    const sysobj::SysObj& sysObj = *instance.getSysObj();
    if (inputCountKnown(sysObj, impl::detail::recordOf(instance))) {
        return sysObj.numFixedInputs;
    }
    return impl::callGetNumInputsImpl(instance, obj);
}

// The outputs the SysObj knows, else the author's answer.
std::int64_t numOutputs(impl::Instance& instance, qcos::COSValue obj) {
    const sysobj::SysObj& sysObj = *instance.getSysObj();
    const impl::MetaClass& record = impl::detail::recordOf(instance);
    if (sysObj.numOutputs == sysobj::SysObj::kNotFixed || record.stepNumOutputs < 0) {
        return impl::callGetNumOutputsImpl(instance, obj);
    }
    return sysObj.numOutputs;
}

// nargout: as numOutputs; a count that is not fixed yet (the declared count of a step method
// with variable outputs) is reported as -1, a variable count without a minimum.
std::int64_t nargoutOutputs(impl::Instance& instance, qcos::COSValue obj) {
    const std::int64_t n = numOutputs(instance, obj);
    return n == sysobj::SysObj::kNotFixed ? -1 : n;
}

// A count method: the count that `count` gives; with `variableAsOne`, 1 in place of a variable
// (negative) one.
template <std::int64_t (*count)(impl::Instance&, qcos::COSValue), bool variableAsOne>
class UserCountMI final : public SignedSystemInterfaceMI<countSignature> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        const std::int64_t n =
            count(systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod), inArgs[0]);
        setCount(nOutArgs, outArgs, variableAsOne && n < 0 ? 1 : n);
    }
};

} // namespace

CommonMI* createUserGetNumInputsMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return new UserCountMI<numInputs, true>(owner, row);
}

CommonMI* createUserGetNumOutputsMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return new UserCountMI<numOutputs, true>(owner, row);
}

CommonMI* createUserNarginMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return new UserCountMI<narginInputs, false>(owner, row);
}

CommonMI* createUserNargoutMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return new UserCountMI<nargoutOutputs, false>(owner, row);
}

CommonMI* createUserGetNumFixedInputsMI(const CommonCI& owner,
                                        const SystemInterfaceMethodRow& row) {
    return new UserCountMI<fixedInputs, true>(owner, row);
}

} // namespace soqcos
