// The dimension-constraint queries of inputs and outputs.
#include "mixins/DimensionConstraints.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <sysobj/ErrorHandling.hpp>
#include <sysobj/SysObj.hpp>

#include "core/CatalogMessages.hpp"
#include "core/FlagGuard.hpp"
#include "core/FrameworkClassNames.hpp"
#include "core/HostCalls.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/ImplCalls.hpp"
#include "core/MethodCache.hpp"
#include "core/QueryFrame.hpp"
#include "core/ValueChecks.hpp"

namespace soqcos::impl {

namespace {

using soqcos::detail::SaveAndRestore;

constexpr std::int32_t kNotFixed = sysobj::SysObj::kNotFixed;

// The dimension-constraint query of one direction: what tells the input and the output query
// apart.
struct DimensionConstraintQuery {
    const char* methodName;                      // the public method, named in its errors
    MethodSlot implSlot;                         // the author's method
    const qcos::COSNameID& (*constraintClass)(); // the class the answer must have
    // The highest port index the object accepts (at least 1).
    std::int64_t (*portLimit)(Instance& instance, qcos::COSValue obj);
};

std::int64_t atLeastOne(std::int64_t limit) { return limit < 0 ? 1 : limit; }

// The number of inputs taken at entry; when it is not fixed, the public getNumInputs, which
// counts the parameter inputs already: they are taken off, since the limit adds them once.
std::int64_t inputPortLimit(Instance& instance, qcos::COSValue obj) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    const std::int32_t fixed = sysObj.numFixedInputs;
    std::int64_t n = fixed;
    if (fixed == kNotFixed) {
        const std::int64_t params = std::max(sysObj.numParamInputs, 0);
        n = std::int64_t{callGetNumInputs(&instance, obj)} - params;
    }
    std::int64_t count = fixed;
    if (sysObj.strictDefaults != 0) {
        if (count < 0) {
            count = 1;
        }
    } else if (fixed == kNotFixed || sysObj.inputsAreVarargin != 0 || n < count) {
        count = n;
    }
    return atLeastOne(std::int64_t{sysObj.numParamInputs} + count);
}

// The number of outputs; when it is not fixed, the public getNumOutputs, cached in the SysObj.
std::int64_t outputPortLimit(Instance& instance, qcos::COSValue obj) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    std::int64_t n = sysObj.numOutputs;
    if (n == kNotFixed) {
        const int asked = callGetNumOutputs(&instance, obj);
        sysObj.cacheNumOutputs(asked);
        n = asked;
    }
    std::int64_t count = sysObj.numOutputs;
    if (sysObj.strictDefaults != 0) {
        if (count < 0) {
            count = 1;
        }
    } else if (count == kNotFixed || sysObj.outputsAreVarargout != 0 || n < count) {
        count = n;
    }
    return atLeastOne(count);
}

const DimensionConstraintQuery kInputPorts = {
    "getInputDimensionConstraint", MethodSlot::getInputDimensionConstraintImpl,
    &frameworkClass::InputDimensionConstraint, &inputPortLimit};
const DimensionConstraintQuery kOutputPorts = {
    "getOutputDimensionConstraint", MethodSlot::getOutputDimensionConstraintImpl,
    &frameworkClass::OutputDimensionConstraint, &outputPortLimit};

void callConstraintImpl(Instance& instance, MethodSlot slot, int& nOutArgs, qcos::COSValue* outArgs,
                        int nInArgs, const qcos::COSValue* inArgs) {
    const detail::QueryFrame frame(*instance.getSysObj());
    const qcos::COSMethodInfo* method = detail::resolveImplMethod(instance, slot);
    detail::CallOutputs outputs(method, 1);
    int nOut = 1;
    detail::callImplMethod(instance, slot, nOut, outputs.data(), nInArgs, inArgs);
    outArgs[0] = qcos::COSValue(nOut >= 1 ? outputs.takeArray(0) : nullptr);
    nOutArgs = 1;
}

void getConstraint(const DimensionConstraintQuery& kind, Instance& instance, int& nOutArgs,
                   qcos::COSValue* outArgs, int nInArgs, const qcos::COSValue* inArgs) {
    if (nOutArgs == 0) {
        nOutArgs = 1;
    }
    if (nInArgs != 1 && nInArgs != 2) {
        sysObjHandleError(QUARN::system::numberInputArgsConstraints(kind.methodName), true);
    }
    sysobj::SysObj& sysObj = *instance.getSysObj();
    std::optional<SaveAndRestore<std::uint8_t>> queryCall;
    if (sysObj.inSystemBlock != 0) {
        queryCall.emplace(sysObj.inQueryCall, std::uint8_t{1});
    }
    if (nInArgs == 1) {
        // The first port, as a value the query owns for the length of the call.
        const matrix::unique_array firstPort(qxCreateDoubleScalar(1));
        const qcos::COSValue args[2] = {inArgs[0], qcos::COSValue(firstPort.get())};
        callConstraintImpl(instance, kind.implSlot, nOutArgs, outArgs, 2, args);
    } else {
        const std::int64_t limit = kind.portLimit(instance, inArgs[0]);
        const int highest =
            static_cast<int>(std::min<std::int64_t>(limit, std::numeric_limits<int>::max()));
        if (!isIntegerScalarInRange(inArgs[1].array(), 1, highest)) {
            sysObjHandleError(QUARN::system::portIndexForDimsConstraints(kind.methodName, limit),
                              true);
        }
        callConstraintImpl(instance, kind.implSlot, nOutArgs, outArgs, nInArgs, inArgs);
    }
    const std::string expected = kind.constraintClass().c_str();
    if (!qxIsA(outArgs[0].array(), expected.c_str())) {
        qxDestroyArray(outArgs[0].array());
        outArgs[0] = qcos::COSValue();
        sysObjHandleError(QUARN::system::badDimensionConstraintClass(kind.methodName, expected),
                          true);
    }
}

} // namespace

void getInputDimensionConstraint(Instance& instance, int& nOutArgs, qcos::COSValue* outArgs,
                                 int nInArgs, const qcos::COSValue* inArgs) {
    getConstraint(kInputPorts, instance, nOutArgs, outArgs, nInArgs, inArgs);
}

void getOutputDimensionConstraint(Instance& instance, int& nOutArgs, qcos::COSValue* outArgs,
                                  int nInArgs, const qcos::COSValue* inArgs) {
    getConstraint(kOutputPorts, instance, nOutArgs, outArgs, nInArgs, inArgs);
}

void callInputDimensionConstraintImpl(Instance& instance, int& nOutArgs, qcos::COSValue* outArgs,
                                      int nInArgs, const qcos::COSValue* inArgs) {
    callConstraintImpl(instance, MethodSlot::getInputDimensionConstraintImpl, nOutArgs, outArgs,
                       nInArgs, inArgs);
}

void callOutputDimensionConstraintImpl(Instance& instance, int& nOutArgs, qcos::COSValue* outArgs,
                                       int nInArgs, const qcos::COSValue* inArgs) {
    callConstraintImpl(instance, MethodSlot::getOutputDimensionConstraintImpl, nOutArgs, outArgs,
                       nInArgs, inArgs);
}

} // namespace soqcos::impl
