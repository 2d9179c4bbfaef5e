// The block diagram's calls into a System object that uses the Propagates mixin while it
// compiles a model: output sizes, fixed-size status, complexity, data types and state
// state and tunable-property descriptions, the data-type test, enumeration registration and the
// mixin's class ID.
#pragma once

#include <qcos/COSValue.hpp>
#include <qx/qxArray.hpp>
#include <soqcos/Export.hpp>
#include <soqcos/Instance.hpp>

namespace soqcos {

// Each call runs one method of the object with the library's checks. The caller passes the
// object as inArgs[0] (and the property name as inArgs[1] for the state questions), asks for
// nOutArgs outputs (0 counts as 1) and receives them, owned, in outArgs. Errors of the methods
// and of their checks propagate; an Instance without an implementation raises
// foundation::core::except::InternalError.

// getOutputSize: one validated 1-by-n double size per output asked for.
SOQCOS_EXPORT void propCallGetOutputSize(Instance* instance, int& nOutArgs, qcos::COSValue* outArgs,
                                         int nInArgs, const qcos::COSValue* inArgs);
// isOutputFixedSize: one logical scalar per output asked for.
SOQCOS_EXPORT void propCallIsOutputFixedSize(Instance* instance, int& nOutArgs,
                                             qcos::COSValue* outArgs, int nInArgs,
                                             const qcos::COSValue* inArgs);
// isOutputComplex: one logical scalar per output asked for.
SOQCOS_EXPORT void propCallIsOutputComplex(Instance* instance, int& nOutArgs,
                                           qcos::COSValue* outArgs, int nInArgs,
                                           const qcos::COSValue* inArgs);
// getDiscreteStateSpecification(obj, prop): size, data type and complexity of the state.
SOQCOS_EXPORT void propCallGetDiscreteStateSpecification(Instance* instance, int& nOutArgs,
                                                         qcos::COSValue* outArgs, int nInArgs,
                                                         const qcos::COSValue* inArgs);
// getTunablePropertiesSpecification(obj, prop): '', 'double' or 'single'.
SOQCOS_EXPORT void propCallGetTunablePropertiesSpecification(Instance* instance, int& nOutArgs,
                                                             qcos::COSValue* outArgs, int nInArgs,
                                                             const qcos::COSValue* inArgs);
// The author's getInputDataTypeImpl / getOutputDataTypeImpl with the query flags raised: no
// port-count check and no check of the answers.
SOQCOS_EXPORT void propCallGetInputDataTypeImpl(Instance* instance, int& nOutArgs,
                                                qcos::COSValue* outArgs, int nInArgs,
                                                const qcos::COSValue* inArgs);
SOQCOS_EXPORT void propCallGetOutputDataTypeImpl(Instance* instance, int& nOutArgs,
                                                 qcos::COSValue* outArgs, int nInArgs,
                                                 const qcos::COSValue* inArgs);

// True for an acceptable port data type: a scalar "embedded.numerictype" object, or scalar text
// that is exactly one of "double", "single", "int8", "uint8", "int16", "uint16", "int32",
// "uint32", "logical". Null gives false.
SOQCOS_EXPORT bool propIsValidOutputDataType(const qxArray* type);

// Registers the enumeration class `className` as a data type and returns its data-type id;
// -10 (the data-type manager's unknown id) for a class without enumeration members, which is
// not registered. An unknown class raises the host's error; a null name raises
// foundation::core::except::InternalError.
SOQCOS_EXPORT int propRegisterEnumTypeFromName(const char* className);

// The class ID of "quarn.system.mixin.PropagatesCore"; empty before the class is defined.
SOQCOS_EXPORT qcos::COSNameID getPropagatesClassID();

} // namespace soqcos
