// Bodies of getNumInputs and getNumOutputs: the counts the SysObj knows, else the author's
// answer (which getNumInputs caches).
#include "core/PortCountMethods.hpp"

#include <cstdint>
#include <memory>

#include <sysobj/SysObj.hpp>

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

// The outputs the SysObj knows, else the author's answer.
std::int64_t numOutputs(impl::Instance& instance, qcos::COSValue obj) {
    const sysobj::SysObj& sysObj = *instance.getSysObj();
    const impl::MetaClass& record = impl::detail::recordOf(instance);
    if (sysObj.numOutputs == sysobj::SysObj::kNotFixed || record.stepNumOutputs < 0) {
        return impl::callGetNumOutputsImpl(instance, obj);
    }
    return sysObj.numOutputs;
}

// getNumInputs / getNumOutputs: the count that `count` gives, 1 in place of a variable one.
template <std::int64_t (*count)(impl::Instance&, qcos::COSValue)>
class UserCountMI final : public SignedSystemInterfaceMI<countSignature> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int,
                const qcos::COSValue* inArgs) const override {
        const std::int64_t n = count(systemObjectOf(inArgs), inArgs[0]);
        setCount(nOutArgs, outArgs, n < 0 ? 1 : n);
    }
};

} // namespace

CommonMI* createUserGetNumInputsMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return new UserCountMI<numInputs>(owner, row);
}

CommonMI* createUserGetNumOutputsMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return new UserCountMI<numOutputs>(owner, row);
}

} // namespace soqcos
