// The block's direct calls into a System object: public methods by name through the object's
// method cache, the author's ...Impl methods with the library's flags and checks, the input-size
// lock and the check of a global data store.
#pragma once

#include <string>

#include <qcos/COSValue.hpp>
#include <soqcos/Export.hpp>
#include <soqcos/Instance.hpp>

class dvsvDiagnosticImpl;

namespace soqcos {

// ---- public methods ----
// Each calls the object's public method of the name with the caller's arguments (inArgs[0] is
// the object) through the method-cache slot of the Instance that the object itself holds, so
// the method is looked up once per object. Results and errors are those of the method. An
// Instance (or object) without System object data raises foundation::core::except::InternalError.

// "constantSampleTimePropagation"
SOQCOS_EXPORT void callConstantSampleTimePropagation(Instance* inst, int& nOutArgs,
                                                     qcos::COSValue* outArgs, int nInArgs,
                                                     const qcos::COSValue* inArgs);
// "getDiscreteState"
SOQCOS_EXPORT void callGetDiscreteState(Instance* inst, int& nOutArgs, qcos::COSValue* outArgs,
                                        int nInArgs, const qcos::COSValue* inArgs);
// "getExecutionSemantics"
SOQCOS_EXPORT void callGetExecutionSemantics(Instance* inst, int& nOutArgs, qcos::COSValue* outArgs,
                                             int nInArgs, const qcos::COSValue* inArgs);
// "getInputDimensionConstraint"
SOQCOS_EXPORT void callGetInputDimensionConstraint(Instance* inst, int& nOutArgs,
                                                   qcos::COSValue* outArgs, int nInArgs,
                                                   const qcos::COSValue* inArgs);
// "getOutputDimensionConstraint"
SOQCOS_EXPORT void callGetOutputDimensionConstraint(Instance* inst, int& nOutArgs,
                                                    qcos::COSValue* outArgs, int nInArgs,
                                                    const qcos::COSValue* inArgs);
// "isInputDirectFeedthrough", after the method found is checked to take one input after the
// object and give one output (variable lists pass): otherwise
// "QUARN:system:invalidImplMethodNum..." is raised and nothing is called.
SOQCOS_EXPORT void callIsInputDirectFeedthrough(Instance* inst, int& nOutArgs,
                                                qcos::COSValue* outArgs, int nInArgs,
                                                const qcos::COSValue* inArgs);
// "allowModelReferenceDiscreteSampleTimeInheritance"
SOQCOS_EXPORT void callModelReferenceDiscreteSampleTimeInheritance(Instance* inst, int& nOutArgs,
                                                                   qcos::COSValue* outArgs,
                                                                   int nInArgs,
                                                                   const qcos::COSValue* inArgs);
// "supportsMultipleInstance"
SOQCOS_EXPORT void callSupportsMultipleInstance(Instance* inst, int& nOutArgs,
                                                qcos::COSValue* outArgs, int nInArgs,
                                                const qcos::COSValue* inArgs);
// "reset" with `obj` as the only input and no outputs, with the in-Impl-call flag raised; the
// flag gets its value back on every way out.
SOQCOS_EXPORT void callReset(Instance* inst, qcos::COSValue obj);

// ---- the author's Impl methods ----
// Each finds the object of inArgs[0] (or `obj`) and runs the library's call of the method, with
// its flags, signature fitting and answer checks; the parameter inputs are not passed on. Errors
// of the methods propagate. An object without System object data (or no object at all) raises
// foundation::core::except::InternalError.

// processInputSizeChangeImpl in the legacy lock mode, else processInputSpecificationChangeImpl.
SOQCOS_EXPORT void callProcessInputSizeChangeImpl(int nInArgs, const qcos::COSValue* inArgs);
SOQCOS_EXPORT void callResetImpl(qcos::COSValue obj);
// setupImpl, after the check of the inputs against stepImpl's signature.
SOQCOS_EXPORT void callSetupImpl(int nInArgs, const qcos::COSValue* inArgs);
SOQCOS_EXPORT void callValidateInputsImpl(int nInArgs, const qcos::COSValue* inArgs);
// validatePropertiesImpl, after the lock-mode conflict check.
SOQCOS_EXPORT void callValidatePropertiesImpl(qcos::COSValue obj);
// The object's public release.
SOQCOS_EXPORT void callRelease(qcos::COSValue obj);
// The object's impulse-response length, as the public getImpulseResponseLength answers it:
// outArgs[0] becomes a new double array owned by the caller.
SOQCOS_EXPORT void callGetImpulseResponseLengthImpl(Instance* inst, int& nOutArgs,
                                                    qcos::COSValue* outArgs, int nInArgs,
                                                    const qcos::COSValue* inArgs);

// ---- input-size lock, global data stores ----

// Asks the author, input by input, whether each of the first `index` inputs may change size
// after set-up and records the answers. Despite its name, `index` is the number of inputs to
// ask about (a count, as the set-up passes it), not the position of one input.
SOQCOS_EXPORT void setInputSizeLocked(Instance* inst, qcos::COSValue obj, int index);

// The block-diagram diagnostic for the data store `dataStoreName` when `methodName` is an
// author method of the object of inArgs[0] that may use it as a global variable without
// declaring it; null when there is nothing to report. The diagnostic is owned by the caller.
SOQCOS_EXPORT dvsvDiagnosticImpl* checkGlobalDSMVarsNamesImpl(Instance* inst,
                                                              const qcos::COSValue* inArgs,
                                                              std::string dataStoreName,
                                                              std::string methodName);

} // namespace soqcos
