// Bodies of the data-rate methods. The public ones check the port index, ask the author's
// ...Impl method and accept only a positive whole number as its answer; the default ...Impl
// bodies answer the rates the SysObj recorded at set-up.
#include "core/DataRateMethods.hpp"

#include <memory>

#include <qx/qxArray.hpp>
#include <soqcos/MethodInfo.hpp>
#include <sysobj/SysObj.hpp>

#include "core/CallLayer.hpp"
#include "core/CatalogMessages.hpp"
#include "core/HostCalls.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/ImplCalls.hpp"
#include "core/MethodCache.hpp"
#include "core/MethodInfo.hpp"
#include "core/ValueChecks.hpp"

namespace soqcos {

namespace {

using impl::detail::raise;

std::unique_ptr<qcos::COSMethodSignature> dataRateSignature() {
    std::unique_ptr<qcos::COSMethodSignature> signature = createObjectOnlySignature();
    signature->addInput("PositiveInteger", "index");
    signature->addOutput("PositiveInteger", "flag");
    return signature;
}

// The data-rate query of one direction: what differs between the input and the output form.
struct DataRateQuery {
    const char* method;                            // the public method's name
    int (*count)(impl::Instance*, qcos::COSValue); // asks the object's count, which caches it
    void (sysobj::SysObj::*checkIndex)(int) const;
    MethodSlot implSlot;
    void (*callImpl)(impl::Instance&, int&, qcos::COSValue*, int, const qcos::COSValue*);
    qxArray* (sysobj::SysObj::*rates)() const;
};

// The object's getNumOutputs, recorded when the SysObj has no count yet: its answer for an
// object whose step method declares the count is not cached by the method itself, and the index
// is checked against the recorded count.
int askAndRecordNumOutputs(impl::Instance* instance, qcos::COSValue obj) {
    const int n = callGetNumOutputs(instance, obj);
    sysobj::SysObj& sysObj = *instance->getSysObj();
    if (sysObj.numOutputs == sysobj::SysObj::kNotFixed && n >= 0) {
        sysObj.cacheNumOutputs(n);
    }
    return n;
}

const DataRateQuery kInputPort{"getInputDataRate",
                               &callGetNumInputs,
                               &sysobj::SysObj::checkInputIndex,
                               MethodSlot::getInputDataRateImpl,
                               &impl::callGetInputDataRateImpl,
                               &sysobj::SysObj::getInputDataRatesAsqxArray};
const DataRateQuery kOutputPort{"getOutputDataRate",
                                &askAndRecordNumOutputs,
                                &sysobj::SysObj::checkOutputIndex,
                                MethodSlot::getOutputDataRateImpl,
                                &impl::callGetOutputDataRateImpl,
                                &sysobj::SysObj::getOutputDataRatesAsqxArray};

// The index argument is read below: a call that reached the body without it is refused.
void requireIndex(const impl::Instance& instance, const char* method, int nInArgs) {
    if (nInArgs < 2) {
        sysobj::SysObj::checkEnoughInputs(instance.getSysObj()->getClassName(), method, 1,
                                          nInArgs - 1);
    }
}

// getInputDataRate / getOutputDataRate: the author's answer for a valid port, which must be a
// whole number from 1 to 2^31-1.
void dataRate(const DataRateQuery& port, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
              const qcos::COSValue* inArgs) {
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
    requireIndex(instance, port.method, nInArgs);
    const int index = getIndexFromCOSValue(inArgs[1]);
    port.count(&instance, inArgs[0]);
    (instance.getSysObj()->*port.checkIndex)(index);

    // The answer is read by the declared output type of the method that gives it; whatever it
    // gives beyond the first output is destroyed with the holder.
    const qcos::COSMethodInfo* method = impl::detail::resolveImplMethod(instance, port.implSlot);
    impl::detail::CallOutputs outputs(method, 1);
    int nOut = 1;
    port.callImpl(instance, nOut, outputs.data(), 2, inArgs);
    matrix::unique_array answer(nOut >= 1 ? outputs.takeArray(0) : nullptr);
    if (qxIsEmpty(answer.get()) || !isIntegerScalarAtLeast(answer.get(), 1)) {
        answer.reset();
        raise(instance, QUARN::system::mustReturnPositiveIntScalar(port.method, "2^31"));
    }
    nOutArgs = 1;
    outArgs[0] = qcos::COSValue(answer.release());
}

// The default ...Impl body: the rates the SysObj recorded at set-up, all of them (the index is
// not used); refused before the object is set up.
void recordedDataRates(const DataRateQuery& port, int& nOutArgs, qcos::COSValue* outArgs,
                       int nInArgs, const qcos::COSValue* inArgs) {
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
    const sysobj::SysObj& sysObj = *instance.getSysObj();
    if (!sysObj.isLocked()) {
        raise(instance, QUARN::system::getDataRateNeedsSetup(port.method));
    }
    if (nOutArgs == 0) {
        nOutArgs = 1;
    }
    outArgs[0] = qcos::COSValue((sysObj.*port.rates)());
}

template <const DataRateQuery& port>
class UserDataRateMI final : public SignedSystemInterfaceMI<dataRateSignature> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        dataRate(port, nOutArgs, outArgs, nInArgs, inArgs);
    }
};

template <const DataRateQuery& port>
class UserDataRateImplMI final : public SignedSystemInterfaceMI<dataRateSignature> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        recordedDataRates(port, nOutArgs, outArgs, nInArgs, inArgs);
    }
};

} // namespace

CommonMI* createUserGetInputDataRateMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return new UserDataRateMI<kInputPort>(owner, row);
}

CommonMI* createUserGetInputDataRateImplMI(const CommonCI& owner,
                                           const SystemInterfaceMethodRow& row) {
    return new UserDataRateImplMI<kInputPort>(owner, row);
}

CommonMI* createUserGetOutputDataRateMI(const CommonCI& owner,
                                        const SystemInterfaceMethodRow& row) {
    return new UserDataRateMI<kOutputPort>(owner, row);
}

CommonMI* createUserGetOutputDataRateImplMI(const CommonCI& owner,
                                            const SystemInterfaceMethodRow& row) {
    return new UserDataRateImplMI<kOutputPort>(owner, row);
}

} // namespace soqcos
