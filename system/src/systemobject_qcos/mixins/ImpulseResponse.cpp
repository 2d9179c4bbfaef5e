// The impulse-response length: its check, the author's call, the public query and the set-up
// query.
#include "mixins/ImpulseResponse.hpp"

#include <cmath>

#include <sysobj/ErrorHandling.hpp>
#include <sysobj/SysObj.hpp>

#include "core/CatalogMessages.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/ImplCalls.hpp"
#include "core/MethodCache.hpp"
#include "core/QueryFrame.hpp"
#include "core/ValueChecks.hpp"

namespace soqcos::impl {

namespace {

constexpr const char* kMethodName = "getImpulseResponseLengthImpl";

// The answer asked and checked while the framework itself asks (set-up): an empty answer fails.
double checkedLengthForSetup(Instance& instance, int nInArgs, const qcos::COSValue* inArgs) {
    matrix::unique_array answer = callGetImpulseResponseLengthImpl(instance, nInArgs, inArgs);
    return checkImpulseResponseLength(answer, kMethodName);
}

} // namespace

bool isValidImpulseResponseLength(const qxArray* value) {
    if (value == nullptr || qxIsEmpty(value) || !isRealNumericScalar(value)) {
        return false;
    }
    const double v = qxGetScalar(value);
    return (std::isinf(v) && v > 0) || isIntegerValueAtLeast(v, 0);
}

double checkImpulseResponseLength(matrix::unique_array& value, const char* methodName) {
    if (!isValidImpulseResponseLength(value.get())) {
        value.reset();
        sysObjHandleError(QUARN::system::invalidImpulseResponseLength(methodName, "2^31"), true);
    }
    return qxGetScalar(value.get());
}

matrix::unique_array callGetImpulseResponseLengthImpl(Instance& instance, int nInArgs,
                                                      const qcos::COSValue* inArgs) {
    int nIn = detail::withoutParameterInputs(*instance.getSysObj(), nInArgs);
    int nOut = 1;
    fitImplCallToSignature(instance, MethodSlot::getImpulseResponseLengthImpl, kMethodName,
                           detail::recordOf(instance).hasGetImpulseResponseLengthImpl, &nIn, &nOut);
    const qcos::COSMethodInfo* method =
        detail::resolveImplMethod(instance, MethodSlot::getImpulseResponseLengthImpl);
    detail::CallOutputs outputs(method, nOut);
    detail::callImplMethod(instance, MethodSlot::getImpulseResponseLengthImpl, nOut, outputs.data(),
                           nIn, inArgs);
    return matrix::unique_array(nOut >= 1 ? outputs.takeArray(0) : nullptr);
}

void getImpulseResponseLength(Instance& instance, int& nOutArgs, qcos::COSValue* outArgs,
                              int nInArgs, const qcos::COSValue* inArgs) {
    if (nOutArgs == 0) {
        nOutArgs = 1;
    }
    sysobj::SysObj& sysObj = *instance.getSysObj();
    const detail::QueryFrame frame(sysObj);
    if (sysObj.isLocked()) {
        outArgs[0] = qcos::COSValue(qxCreateDoubleScalar(sysObj.impulseResponseLength));
        return;
    }
    if (sysObj.internalUpdate != 0) {
        outArgs[0] =
            qcos::COSValue(qxCreateDoubleScalar(checkedLengthForSetup(instance, nInArgs, inArgs)));
        return;
    }
    // A query from outside hands the author the object only.
    matrix::unique_array answer = callGetImpulseResponseLengthImpl(instance, 1, inArgs);
    if (answer != nullptr && qxIsEmpty(answer.get())) {
        outArgs[0] = qcos::COSValue(qxCreateDoubleMatrix(0, 0));
        return;
    }
    const double length = checkImpulseResponseLength(answer, kMethodName);
    outArgs[0] = qcos::COSValue(qxCreateDoubleScalar(length));
}

double queryImpulseResponseLengthForSetup(Instance& instance, int nInArgs,
                                          const qcos::COSValue* inArgs) {
    const detail::QueryFrame frame(*instance.getSysObj());
    return checkedLengthForSetup(instance, nInArgs, inArgs);
}

} // namespace soqcos::impl
