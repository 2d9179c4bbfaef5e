// Bodies of getEmptyAllowedStatus, hasOutput, propagatedInputSize and getPropagatedInputSize.
#include "core/PortQueryMethods.hpp"

#include <memory>

#include <qx/qxArray.hpp>
#include <soqcos/MethodInfo.hpp>
#include <sysobj/SysObj.hpp>

#include "core/HostCalls.hpp"
#include "core/MethodCache.hpp"
#include "core/MethodInfo.hpp"

namespace soqcos {

namespace {

std::unique_ptr<qcos::COSMethodSignature> hasOutputSignature() {
    std::unique_ptr<qcos::COSMethodSignature> signature = createObjectOnlySignature();
    signature->addInput("PositiveInteger", "index");
    signature->addOutput("logical scalar", "flag");
    return signature;
}

std::unique_ptr<qcos::COSMethodSignature> inputSizeSignature() {
    std::unique_ptr<qcos::COSMethodSignature> signature = createObjectOnlySignature();
    signature->addInput("PositiveInteger", "index");
    signature->addOutput("any", "size");
    return signature;
}

// The 0-based input index of inArgs[1]. The index is read below: a call that reached the body
// without it is refused.
int inputIndexArgument(const impl::Instance& instance, const char* method, int nInArgs,
                       const qcos::COSValue* inArgs) {
    if (nInArgs < 2) {
        sysobj::SysObj::checkEnoughInputs(instance.getSysObj()->getClassName(), method, 1,
                                          nInArgs - 1);
    }
    return getIndexFromCOSValue(inArgs[1]);
}

class UserGetEmptyAllowedStatusMI final
    : public SignedSystemInterfaceMI<createObjectToLogicalFlagSignature> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        const bool allowed = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod)
                                 .getSysObj()
                                 ->emptyAllowedStatus != 0;
        nOutArgs = 1;
        outArgs[0] = qcos::COSValue::fromBool(allowed);
    }
};

class UserHasOutputMI final : public SignedSystemInterfaceMI<hasOutputSignature> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    // Whether output `index` exists. The index is checked as an input index first; the state
    // library is asked about the output after index - 1 (see SysObj::hasOutput).
    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
        const int index = inputIndexArgument(instance, "hasOutput", nInArgs, inArgs);
        const sysobj::SysObj& sysObj = *instance.getSysObj();
        sysObj.checkInputIndex(index);
        const bool exists = sysObj.hasOutput(index - 1);
        nOutArgs = 1;
        outArgs[0] = qcos::COSValue::fromBool(exists);
    }
};

class UserPropagatedInputSizeMI final : public SignedSystemInterfaceMI<inputSizeSignature> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    // The size cached for the input, else a 0-by-0 double. A count not fixed yet is asked of the
    // object first, so that the index is checked against it.
    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
        const int index = inputIndexArgument(instance, "propagatedInputSize", nInArgs, inArgs);
        const sysobj::SysObj& sysObj = *instance.getSysObj();
        if (sysObj.numFixedInputs == sysobj::SysObj::kNotFixed) {
            callGetNumInputs(&instance, inArgs[0]);
        }
        sysObj.checkInputIndex(index);
        qxArray* size = sysObj.hasCachedInputSize(index)
                            ? sysObj.copyInputDimsVectorToDoubleQxArray(index)
                            : qxCreateDoubleMatrix(0, 0);
        if (nOutArgs == 0) {
            nOutArgs = 1;
        }
        outArgs[0] = qcos::COSValue(size);
    }
};

class UserPropagatesGetPropagatedInputSizeMI final
    : public SignedSystemInterfaceMI<inputSizeSignature> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    // The object's own propagatedInputSize (the Propagates mixin's for a class with the mixin),
    // with every argument; its results are this method's.
    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
        callCachedMethod<MethodSlot::propagatedInputSize>(&instance, nOutArgs, outArgs, nInArgs,
                                                          inArgs, "propagatedInputSize");
    }
};

} // namespace

CommonMI* createUserGetEmptyAllowedStatusMI(const CommonCI& owner,
                                            const SystemInterfaceMethodRow& row) {
    return createTableMI<UserGetEmptyAllowedStatusMI>(owner, row);
}

CommonMI* createUserHasOutputMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return createTableMI<UserHasOutputMI>(owner, row);
}

CommonMI* createUserPropagatedInputSizeMI(const CommonCI& owner,
                                          const SystemInterfaceMethodRow& row) {
    return createTableMI<UserPropagatedInputSizeMI>(owner, row);
}

CommonMI* createUserPropagatesGetPropagatedInputSizeMI(const CommonCI& owner,
                                                       const SystemInterfaceMethodRow& row) {
    return createTableMI<UserPropagatesGetPropagatedInputSizeMI>(owner, row);
}

} // namespace soqcos
