// Bodies of getNumInputs and getNumOutputs: the counts the SysObj knows, else the author's
// answer (which getNumInputs caches).
#include "core/PortCountMethods.hpp"

#include <cassert>
#include <cstdint>
#include <memory>

#include <qcos/om.hpp>
#include <sysobj/SysObj.hpp>

#include "core/CallLayer.hpp"
#include "core/ImplCallSupport.hpp"

namespace soqcos {

namespace {

constexpr const char* kObjectType = "quarn.system.SystemImpl scalar";

std::unique_ptr<qcos::COSMethodSignature> countSignature() {
    std::unique_ptr<qcos::COSMethodSignature> signature(
        qcos::COSMethodSignature::createMethodSignature());
    signature->addInput(kObjectType, "obj");
    signature->addOutput("double scalar", "num");
    return signature;
}

impl::Instance& instanceOf(const qcos::COSValue* inArgs) {
    impl::Instance* instance = getImplInstance(omGetLiveArrayElement(inArgs[0].array(), 0));
    assert(instance != nullptr && "the methods of SystemInterface run on System objects");
    return *instance;
}

void setCount(int& nOutArgs, qcos::COSValue* outArgs, std::int64_t count) {
    if (nOutArgs == 0) {
        nOutArgs = 1;
    }
    outArgs[0] = qcos::COSValue::fromDouble(static_cast<double>(count));
}

// Inputs reported for a number of fixed inputs: with the parameter inputs added, or
// subtracted from a negative (variable) count.
std::int64_t reportedInputs(std::int32_t fixed, std::int32_t params) {
    return fixed >= 0 ? std::int64_t{fixed} + params : std::int64_t{fixed} - params;
}

class UserGetNumInputsMI final : public SystemInterfaceMI {
public:
    UserGetNumInputsMI(const CommonCI& owner, const SystemInterfaceMethodRow& row)
        : SystemInterfaceMI(owner, row) {
        setSignature(countSignature());
    }

    void invoke(const qcos::COSClient* client, int& nOutArgs, qcos::COSValue* outArgs,
                int nInArgs, const qcos::COSValue* inArgs) const override {
        (void)client;
        (void)nInArgs;
        impl::Instance& instance = instanceOf(inArgs);
        sysobj::SysObj& sysObj = *instance.getSysObj();
        const impl::MetaClass& record = impl::detail::recordOf(instance);
        if (sysObj.numFixedInputs == sysobj::SysObj::kNotFixed || record.stepNumInputs < 0) {
            int v = impl::callGetNumInputsImpl(instance, inArgs[0]);
            if (sysObj.strictDefaults != 0 && v < 0) {
                v = 1;
            }
            sysObj.cacheNumFixedInputs(v);
        }
        const std::int64_t r = reportedInputs(sysObj.numFixedInputs, sysObj.numParamInputs);
        setCount(nOutArgs, outArgs, r < 0 ? 1 : r);
    }
};

class UserGetNumOutputsMI final : public SystemInterfaceMI {
public:
    UserGetNumOutputsMI(const CommonCI& owner, const SystemInterfaceMethodRow& row)
        : SystemInterfaceMI(owner, row) {
        setSignature(countSignature());
    }

    void invoke(const qcos::COSClient* client, int& nOutArgs, qcos::COSValue* outArgs,
                int nInArgs, const qcos::COSValue* inArgs) const override {
        (void)client;
        (void)nInArgs;
        impl::Instance& instance = instanceOf(inArgs);
        const sysobj::SysObj& sysObj = *instance.getSysObj();
        const impl::MetaClass& record = impl::detail::recordOf(instance);
        std::int64_t count = sysObj.numOutputs;
        if (sysObj.numOutputs == sysobj::SysObj::kNotFixed || record.stepNumOutputs < 0) {
            count = impl::callGetNumOutputsImpl(instance, inArgs[0]);
        }
        setCount(nOutArgs, outArgs, count < 0 ? 1 : count);
    }
};

} // namespace

CommonMI* createUserGetNumInputsMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return new UserGetNumInputsMI(owner, row);
}

CommonMI* createUserGetNumOutputsMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return new UserGetNumOutputsMI(owner, row);
}

} // namespace soqcos
