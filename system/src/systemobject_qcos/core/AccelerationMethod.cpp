// Body of accelerate: the generated-code handle of the object is made by the host function
// "quarn.system.SysQex" and removed through "delete"; the SysObj owns it in between.
#include "core/AccelerationMethod.hpp"

#include <memory>
#include <string>

#include <foundation/except.hpp>
#include <qx/qxArray.hpp>
#include <soqcos/MethodInfo.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <sysobj/SysObj.hpp>

#include "core/CatalogMessages.hpp"
#include "core/HostCalls.hpp"
#include "core/ImplCalls.hpp"
#include "core/MethodCache.hpp"
#include "core/MethodInfo.hpp"
#include "core/ValueChecks.hpp"

namespace soqcos {

namespace {

constexpr const char* kCanGenerate = "quarn.system.SysQex.canGenerateQex";
constexpr const char* kGeneratedCodeClass = "quarn.system.SysQex";
constexpr const char* kCanAccelerate = "canAccelerateImpl";

// (obj, "flag" : "logical scalar") -> ()
std::unique_ptr<qcos::COSMethodSignature> objectAndFlag() {
    auto signature = createObjectOnlySignature();
    signature->addInput("logical scalar", "flag");
    return signature;
}

// The one answer of a host function called without inputs (owned by the caller; null when it
// gave none).
matrix::unique_array askHost(const char* name) {
    int nOut = 1;
    qcos::COSValue answer;
    callHostFunction(nOut, &answer, 0, nullptr, name);
    return matrix::unique_array(answer.array());
}

// The author's canAccelerateImpl, with the object only, read by its declared type.
bool canAccelerate(impl::Instance& instance, const qcos::COSValue* inArgs) {
    impl::checkImplMethodSignature(instance, kCanAccelerate, MethodSlot::canAccelerateImpl, 0, 1);
    const matrix::unique_array answer =
        impl::detail::askWithObjectOnly(instance, MethodSlot::canAccelerateImpl, inArgs[0]);
    return convertToLogicalScalar(answer.get(), kCanAccelerate);
}

class UserAccelerateMI final : public SignedSystemInterfaceMI<objectAndFlag> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue*, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        nOutArgs = 0;
        requireInputAfterObject(nInArgs, inArgs, "accelerate");
        impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
        sysobj::SysObj& sysObj = *instance.getSysObj();
        if (sysObj.isLocked()) {
            sysObjHandleError(QUARN::system::toggleAccelModeLocked(), true);
        }
        if (!inArgs[1].scalarBool()) {
            leaveGeneratedCode(sysObj);
            return;
        }
        if (sysObj.generatedCodeHandle != nullptr) {
            return;
        }
        const matrix::unique_array canGenerate = askHost(kCanGenerate);
        if (!convertToLogicalScalar(canGenerate.get(), kCanGenerate)) {
            sysObjHandleWarning(QUARN::system::codeGenNotInstalled());
            return;
        }
        if (!canAccelerate(instance, inArgs)) {
            sysObjHandleError(QUARN::system::accelModeUnsupported(), true);
        }
        // Made in a slot of our own: the handle belongs to the SysObj, never to a caller.
        matrix::unique_array handle = askHost(kGeneratedCodeClass);
        if (handle == nullptr) {
            throw foundation::core::except::InternalError(
                "quarn.system.SysQex gave no generated-code object");
        }
        sysObj.generatedCodeHandle = handle.release();
    }

private:
    // "delete" of the handle, then the handle itself is destroyed; when the delete fails the
    // object keeps it.
    static void leaveGeneratedCode(sysobj::SysObj& sysObj) {
        if (sysObj.generatedCodeHandle == nullptr) {
            return;
        }
        int nOut = 0;
        const qcos::COSValue handle(sysObj.generatedCodeHandle);
        callHostFunction(nOut, nullptr, 1, &handle, "delete");
        qxDestroyArray(sysObj.generatedCodeHandle);
        sysObj.generatedCodeHandle = nullptr;
    }
};

} // namespace

CommonMI* createUserAccelerateMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return new UserAccelerateMI(owner, row);
}

} // namespace soqcos
