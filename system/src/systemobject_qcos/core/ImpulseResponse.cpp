// The set-up query of the impulse-response length.
#include "core/ImpulseResponse.hpp"

#include <cmath>
#include <cstdint>
#include <optional>

#include <sysobj/ErrorHandling.hpp>

#include "core/CatalogMessages.hpp"
#include "core/FlagGuard.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/ImplCalls.hpp"
#include "core/MethodCache.hpp"
#include "core/ValueChecks.hpp"

namespace soqcos::impl {

using soqcos::detail::SaveAndRestore;
using soqcos::detail::TunableWriteGuard;

namespace {

constexpr const char* kMethodName = "getImpulseResponseLengthImpl";

bool isValidLength(const qxArray* value) {
    if (value == nullptr || qxIsEmpty(value) || !isRealNumericScalar(value)) {
        return false;
    }
    const double v = qxGetScalar(value);
    return (std::isinf(v) && v > 0) || isIntegerValueAtLeast(v, 0);
}

} // namespace

double queryImpulseResponseLengthForSetup(Instance& instance, int nInArgs,
                                          const qcos::COSValue* inArgs) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    // The query frame: the in-query-call flag only in the System block, the in-Impl-call flag
    // always; both are put back to their values at entry.
    std::optional<SaveAndRestore<std::uint8_t>> queryCall;
    if (sysObj.inSystemBlock != 0) {
        queryCall.emplace(sysObj.inQueryCall, std::uint8_t{1});
    }
    TunableWriteGuard tunableWrite(sysObj);
    SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});

    // Never fewer than the object, whatever the number of parameter inputs says.
    int nIn = detail::withoutParameterInputs(sysObj, nInArgs);
    int nOut = 1;
    fitImplCallToSignature(instance, MethodSlot::getImpulseResponseLengthImpl, kMethodName,
                           detail::recordOf(instance).hasGetImpulseResponseLengthImpl, &nIn, &nOut);
    const qcos::COSMethodInfo* method =
        detail::resolveImplMethod(instance, MethodSlot::getImpulseResponseLengthImpl);
    detail::CallOutputs outputs(method, nOut);
    detail::callImplMethod(instance, MethodSlot::getImpulseResponseLengthImpl, nOut, outputs.data(),
                           nIn, inArgs);
    const matrix::unique_array answer(nOut >= 1 ? outputs.takeArray(0) : nullptr);
    if (!isValidLength(answer.get())) {
        sysObjHandleError(QUARN::system::invalidImpulseResponseLength(kMethodName, "2^31"), true);
    }
    return qxGetScalar(answer.get());
}

} // namespace soqcos::impl
