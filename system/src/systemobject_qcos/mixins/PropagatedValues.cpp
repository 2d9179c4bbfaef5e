// What the block diagram has propagated to a port, read back by the author's Impl methods, and
// the exported calls the block diagram makes into the mixin.
#include <algorithm>
#include <string>

#include <foundation/except.hpp>
#include <soqcos/MethodInfo.hpp>
#include <soqcos/Propagates.hpp>
#include <sysobj/DataTypeManager.hpp>
#include <sysobj/SysObj.hpp>

#include "core/HostCalls.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/Instance.hpp"
#include "core/MethodCache.hpp"
#include "core/SystemImplClass.hpp"
#include "mixins/PropagatesClass.hpp"

namespace soqcos {

namespace {

// The port a propagated method reads, after its index passed the port's range check.
struct Port {
    sysobj::SysObj& sysObj;
    int index;
};

enum class Direction { input, output };

// Finds the object and the 0-based index; when the port count is not known yet, asks the
// object for it first, so that the range check has a count to test against.
Port portOf(Direction direction, int& nOutArgs, int nInArgs, const qcos::COSValue* inArgs,
            const char* method) {
    requireBodyInputs(nInArgs, 2, method);
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, method);
    sysobj::SysObj& sysObj = *instance.getSysObj();
    const int index = getIndexFromCOSValue(inArgs[1]);
    if (nOutArgs == 0) {
        nOutArgs = 1;
    }
    if (direction == Direction::input) {
        if (sysObj.numFixedInputs == sysobj::SysObj::kNotFixed) {
            callGetNumInputs(&instance, inArgs[0]);
        }
        sysObj.checkInputIndex(index);
    } else {
        if (sysObj.numOutputs == sysobj::SysObj::kNotFixed) {
            callGetNumOutputs(&instance, inArgs[0]);
        }
        sysObj.checkOutputIndex(index);
    }
    return Port{sysObj, index};
}

// Nothing propagated yet.
qxArray* notKnown() { return qxCreateDoubleMatrix(0, 0); }

// A dims mode as a fixed-size flag: 0 is fixed, the variable modes are not, anything else
// (-1, not yet known) is [].
qxArray* fixedSizeFromMode(int mode, bool outputModes) {
    if (mode == 0) {
        return qxCreateLogicalScalar(true);
    }
    if (mode == 1 || (outputModes && mode == 2)) {
        return qxCreateLogicalScalar(false);
    }
    return notKnown();
}

// A port's data type as the author sees it: a fixed-point port gives its type object,
// "boolean" is spelled 'logical', other names as they are.
qxArray* dataTypeValue(const std::string& name, qxArray* (*fixedPointType)(const Port&),
                       const Port& port) {
    if (name == "embedded.fi") {
        qxArray* type = fixedPointType(port);
        return type != nullptr ? type : notKnown();
    }
    if (name == "boolean") {
        return qxCreateString("logical");
    }
    return qxCreateString(name.c_str());
}

void setOnlyOutput(qcos::COSValue* outArgs, qxArray* value) { outArgs[0] = qcos::COSValue(value); }

// The checked implementation of an exported call: the handle and the object of inArgs[0] (which
// the method's body reads) both have System object data.
impl::Instance& implOf(Instance* instance, int nInArgs, const qcos::COSValue* inArgs,
                       const char* call) {
    impl::Instance& impl = systemObjectOf(instance, call);
    systemObjectOf(nInArgs, inArgs, call);
    return impl;
}

// The author's data-type method of `slot` for the block, without the answer check of the public
// question: the request is passed on as given, and each answer the author gave is read by the
// method's declared output type and handed out as an array owned by the caller (the room holds
// max(nOutArgs, 1) of them; any further answers are destroyed).
void callDataTypeImpl(impl::Instance& instance, PropagatesSlot slot, int& nOutArgs,
                      qcos::COSValue* outArgs, int nInArgs, const qcos::COSValue* inArgs) {
    PropagatesMethodCache& cache = propagatesCacheOf(instance);
    resolveMethodByName(instance.getObjectInterface(), propagatesSlotName(slot), cache[slot]);
    const int room = std::max(nOutArgs, 1);
    impl::detail::CallOutputs answers(cache[slot], room);
    int given = nOutArgs;
    propagates::callPropagatesImpl(instance, slot, given, answers.data(), nInArgs, inArgs);
    given = std::clamp(given, 0, room);
    for (int i = 0; i < given; ++i) {
        outArgs[i] = qcos::COSValue(answers.takeArray(i));
    }
    nOutArgs = given;
}

} // namespace

// ---- the propagated methods ----

void propagatedInputSizeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                             const qcos::COSValue* inArgs) {
    const Port port = portOf(Direction::input, nOutArgs, nInArgs, inArgs, "propagatedInputSize");
    setOnlyOutput(outArgs, port.sysObj.hasCachedInputSize(port.index)
                               ? port.sysObj.copyInputDimsVectorToDoubleQxArray(port.index)
                               : notKnown());
}

void propagatedOutputSizeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                              const qcos::COSValue* inArgs) {
    const Port port = portOf(Direction::output, nOutArgs, nInArgs, inArgs, "propagatedOutputSize");
    setOnlyOutput(outArgs, port.sysObj.hasCachedOutputSize(port.index)
                               ? port.sysObj.copyOutputDimsVectorToDoubleQxArray(port.index)
                               : notKnown());
}

void propagatedInputFixedSizeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                                  const qcos::COSValue* inArgs) {
    const Port port =
        portOf(Direction::input, nOutArgs, nInArgs, inArgs, "propagatedInputFixedSize");
    setOnlyOutput(outArgs, fixedSizeFromMode(port.sysObj.getInputDimsMode(port.index), false));
}

void propagatedOutputFixedSizeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                                   const qcos::COSValue* inArgs) {
    const Port port =
        portOf(Direction::output, nOutArgs, nInArgs, inArgs, "propagatedOutputFixedSize");
    setOnlyOutput(outArgs, fixedSizeFromMode(port.sysObj.getOutputDimsMode(port.index), true));
}

void propagatedInputDataTypeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                                 const qcos::COSValue* inArgs) {
    const Port port =
        portOf(Direction::input, nOutArgs, nInArgs, inArgs, "propagatedInputDataType");
    if (!port.sysObj.hasCachedInputDataType(port.index)) {
        setOnlyOutput(outArgs, notKnown());
        return;
    }
    setOnlyOutput(
        outArgs, dataTypeValue(
                     port.sysObj.getInputDataType(port.index),
                     [](const Port& p) { return p.sysObj.getInputFixedPointType(p.index); }, port));
}

void propagatedOutputDataTypeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                                  const qcos::COSValue* inArgs) {
    const Port port =
        portOf(Direction::output, nOutArgs, nInArgs, inArgs, "propagatedOutputDataType");
    if (!port.sysObj.hasCachedOutputDataType(port.index)) {
        setOnlyOutput(outArgs, notKnown());
        return;
    }
    setOnlyOutput(outArgs,
                  dataTypeValue(
                      port.sysObj.getOutputDataType(port.index),
                      [](const Port& p) { return p.sysObj.getOutputFixedPointType(p.index); },
                      port));
}

void propagatedInputComplexityBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                                   const qcos::COSValue* inArgs) {
    const Port port =
        portOf(Direction::input, nOutArgs, nInArgs, inArgs, "propagatedInputComplexity");
    setOnlyOutput(outArgs, port.sysObj.hasCachedInputComplexity(port.index)
                               ? qxCreateLogicalScalar(port.sysObj.isInputComplex(port.index))
                               : notKnown());
}

void propagatedOutputComplexityBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                                    const qcos::COSValue* inArgs) {
    const Port port =
        portOf(Direction::output, nOutArgs, nInArgs, inArgs, "propagatedOutputComplexity");
    setOnlyOutput(outArgs, port.sysObj.hasCachedOutputComplexity(port.index)
                               ? qxCreateLogicalScalar(port.sysObj.isOutputComplex(port.index))
                               : notKnown());
}

// ---- the internal calls ----

void propCallGetOutputSize(impl::Instance* instance, int& nOutArgs, qcos::COSValue* outArgs,
                           int nInArgs, const qcos::COSValue* inArgs) {
    propagates::callPropagatesMethod(*instance, PropagatesSlot::getOutputSize, nOutArgs, outArgs,
                                     nInArgs, inArgs);
}

void propCallGetOutputDataType(impl::Instance* instance, int& nOutArgs, qcos::COSValue* outArgs,
                               int nInArgs, const qcos::COSValue* inArgs) {
    propagates::callPropagatesMethod(*instance, PropagatesSlot::getOutputDataType, nOutArgs,
                                     outArgs, nInArgs, inArgs);
}

void propCallIsOutputComplex(impl::Instance* instance, int& nOutArgs, qcos::COSValue* outArgs,
                             int nInArgs, const qcos::COSValue* inArgs) {
    propagates::callPropagatesMethod(*instance, PropagatesSlot::isOutputComplex, nOutArgs, outArgs,
                                     nInArgs, inArgs);
}

void propCallIsOutputFixedSize(impl::Instance* instance, int& nOutArgs, qcos::COSValue* outArgs,
                               int nInArgs, const qcos::COSValue* inArgs) {
    propagates::callPropagatesMethod(*instance, PropagatesSlot::isOutputFixedSize, nOutArgs,
                                     outArgs, nInArgs, inArgs);
}

// ---- exported ----

void propCallGetOutputSize(Instance* instance, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                           const qcos::COSValue* inArgs) {
    propCallGetOutputSize(&implOf(instance, nInArgs, inArgs, "propCallGetOutputSize"), nOutArgs,
                          outArgs, nInArgs, inArgs);
}

void propCallIsOutputFixedSize(Instance* instance, int& nOutArgs, qcos::COSValue* outArgs,
                               int nInArgs, const qcos::COSValue* inArgs) {
    propCallIsOutputFixedSize(&implOf(instance, nInArgs, inArgs, "propCallIsOutputFixedSize"),
                              nOutArgs, outArgs, nInArgs, inArgs);
}

void propCallIsOutputComplex(Instance* instance, int& nOutArgs, qcos::COSValue* outArgs,
                             int nInArgs, const qcos::COSValue* inArgs) {
    propCallIsOutputComplex(&implOf(instance, nInArgs, inArgs, "propCallIsOutputComplex"), nOutArgs,
                            outArgs, nInArgs, inArgs);
}

void propCallGetDiscreteStateSpecification(Instance* instance, int& nOutArgs,
                                           qcos::COSValue* outArgs, int nInArgs,
                                           const qcos::COSValue* inArgs) {
    propagates::callPropagatesMethod(
        implOf(instance, nInArgs, inArgs, "propCallGetDiscreteStateSpecification"),
        PropagatesSlot::getDiscreteStateSpecification, nOutArgs, outArgs, nInArgs, inArgs);
}

void propCallGetTunablePropertiesSpecification(Instance* instance, int& nOutArgs,
                                               qcos::COSValue* outArgs, int nInArgs,
                                               const qcos::COSValue* inArgs) {
    propagates::callPropagatesMethod(
        implOf(instance, nInArgs, inArgs, "propCallGetTunablePropertiesSpecification"),
        PropagatesSlot::getTunablePropertiesSpecification, nOutArgs, outArgs, nInArgs, inArgs);
}

void propCallGetInputDataTypeImpl(Instance* instance, int& nOutArgs, qcos::COSValue* outArgs,
                                  int nInArgs, const qcos::COSValue* inArgs) {
    callDataTypeImpl(implOf(instance, nInArgs, inArgs, "propCallGetInputDataTypeImpl"),
                     PropagatesSlot::getInputDataTypeImpl, nOutArgs, outArgs, nInArgs, inArgs);
}

void propCallGetOutputDataTypeImpl(Instance* instance, int& nOutArgs, qcos::COSValue* outArgs,
                                   int nInArgs, const qcos::COSValue* inArgs) {
    callDataTypeImpl(implOf(instance, nInArgs, inArgs, "propCallGetOutputDataTypeImpl"),
                     PropagatesSlot::getOutputDataTypeImpl, nOutArgs, outArgs, nInArgs, inArgs);
}

int propRegisterEnumTypeFromName(const char* className) {
    if (className == nullptr) {
        throw foundation::core::except::InternalError(
            "propRegisterEnumTypeFromName was called without a class name");
    }
    const matrix::unique_array name(qxCreateString(className));
    const qcos::COSValue in[1] = {qcos::COSValue(name.get())};
    qcos::COSValue out[1];
    int nOut = 1;
    callHostFunction(nOut, out, 1, in, "enumeration");
    const matrix::unique_array members(out[0].array());
    if (members == nullptr || qxIsEmpty(members.get())) {
        return sysobj::DataTypeManager::kUnknown;
    }
    // Enumeration ids exist before their names are registered: the id asked for here is the
    // one the registration binds the name to.
    const int id = sysobj::DataTypeManager::getDTypeIdFromQxArray(members.get());
    DVTypeSys::DataType* record = nullptr;
    sysobj::DataTypeManager::registerDataType(record, className, 3);
    return id;
}

qcos::COSNameID getPropagatesClassID() { return propagatesClassID(); }

} // namespace soqcos
