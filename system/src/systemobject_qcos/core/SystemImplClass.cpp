// The SystemImpl method table, its define hook and the default bodies of the Impl methods.
#include "core/SystemImplClass.hpp"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <foundation/except.hpp>
#include <qcos/om.hpp>
#include <soqcos/Instance.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <sysobj/SysObj.hpp>

#include "core/CatalogMessages.hpp"
#include "core/FrameworkClassNames.hpp"
#include "core/HostCalls.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/Instance.hpp"
#include "core/MetaRecords.hpp"
#include "core/MethodCache.hpp"
#include "core/MethodInfo.hpp"
#include "core/ObjectSaveLoad.hpp"
#include "core/StateProperties.hpp"

namespace soqcos {

namespace {

qcos::COSNameID systemImplClassID;

using Row = SystemImplMethodRow;

// ---- signatures ----

using SignaturePtr = std::unique_ptr<qcos::COSMethodSignature>;

// Argument types and names of the table's signatures.
constexpr char kAny[] = "any";
constexpr char kLogical[] = "logical";
constexpr char kLogicalScalar[] = "logical scalar";
constexpr char kDouble[] = "double";
constexpr char kDoubleScalar[] = "double scalar";
constexpr char kStruct[] = "struct";
constexpr char kStructScalar[] = "struct scalar";
constexpr char kPositiveInteger[] = "PositiveInteger";
constexpr char kFlag[] = "flag";
constexpr char kIndex[] = "index";
constexpr char kNum[] = "num";
constexpr char kSize[] = "size";
constexpr char kDs[] = "ds";
constexpr char kSysQex[] = "SysQex";
constexpr char kBlockName[] = "blockname";
constexpr char kProfileInfo[] = "profileInfo";

// `base` with one more input, `name` : `type`.
template <SignaturePtr (*base)(), const char* type, const char* name> SignaturePtr withInput() {
    SignaturePtr sig = base();
    sig->addInput(type, name);
    return sig;
}

// `base` with one more output, `name` : `type` (unnamed when `name` is null).
template <SignaturePtr (*base)(), const char* type, const char* name = nullptr>
SignaturePtr withOutput() {
    SignaturePtr sig = base();
    if constexpr (name != nullptr) {
        sig->addOutput(type, name);
    } else {
        sig->addOutput(type);
    }
    return sig;
}

// The shapes of the table's signatures: obj is the object, VI the varargin signature.
constexpr auto objectOnly = createObjectOnlySignature;
constexpr auto varArgIn = createVarArgInSignature;
constexpr auto varArgInOut = createVarArgInOutSignature;
// obj -> name : type
template <const char* type, const char* name>
constexpr auto objectToOne = withOutput<objectOnly, type, name>;
// obj -> <type>
template <const char* type> constexpr auto objectToUnnamed = withOutput<objectOnly, type>;
// obj, "index" : indexType -> name : type
template <const char* indexType, const char* type, const char* name>
constexpr auto objectIndexToOne = withInput<objectToOne<type, name>, indexType, kIndex>;
// obj, name : type -> (nothing)
template <const char* type, const char* name>
constexpr auto objectAndOne = withInput<objectOnly, type, name>;
// -> name : type (static methods)
template <const char* type, const char* name>
constexpr auto noObjectToOne = withOutput<newSignature, type, name>;
// VI -> <type>
template <const char* type> constexpr auto varArgInToUnnamed = withOutput<varArgIn, type>;
// VI -> name : type
template <const char* type, const char* name>
constexpr auto varArgInToOne = withOutput<varArgIn, type, name>;
// obj -> "flag" : "logical", name : type
template <const char* type, const char* name>
constexpr auto objectToFlagAnd = withOutput<objectToOne<kLogical, kFlag>, type, name>;

// obj, "s" : "struct", "wasLocked" : "logical", one optional trailing input -> (nothing)
SignaturePtr loadObjectSignature() {
    SignaturePtr sig = objectOnly();
    sig->addInput("struct", "s");
    sig->addInput("logical", "wasLocked");
    sig->addInput("any");
    sig->setNumRequiredInputs(3);
    return sig;
}

// ---- shared pieces of the bodies ----

qcos::COSInterface* objectOf(const qcos::COSValue* inArgs) {
    return omGetLiveArrayElement(inArgs[0].array(), 0);
}

// The Instance of the object in inArgs[0]. Every SystemImpl method's signature requires the
// object, and the host's call entry counts the inputs before a body runs.
impl::Instance& instanceOf(const qcos::COSValue* inArgs) {
    return systemObjectOf(1, inArgs, "a SystemImpl method");
}

sysobj::SysObj& sysObjOf(const qcos::COSValue* inArgs) { return *instanceOf(inArgs).getSysObj(); }

void raiseOutputCountToOne(int& nOutArgs) {
    if (nOutArgs == 0) {
        nOutArgs = 1;
    }
}

// ---- bodies with one answer ----

// The one answer of a body, made from the call's inputs.
using Answer = qcos::COSValue (*)(const qcos::COSValue* inArgs);

// How a body gives its one answer: as the only output (nOutArgs becomes 1), or as the first of
// the outputs asked for (nOutArgs becomes at least 1; the others stay unset).
enum class AnswerAs { onlyOutput, firstOutput };

template <AnswerAs as, Answer answer> class AnswerMI : public DefaultImplMI {
public:
    using DefaultImplMI::DefaultImplMI;
    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int,
                const qcos::COSValue* inArgs) const final {
        const qcos::COSValue value = answer(inArgs);
        if constexpr (as == AnswerAs::onlyOutput) {
            nOutArgs = 1;
        } else {
            raiseOutputCountToOne(nOutArgs);
        }
        outArgs[0] = value;
    }
};

// Bodies written out below.
#define SOQCOS_DEFAULT_MI(Class)                                                                   \
    class Class final : public DefaultImplMI {                                                     \
    public:                                                                                        \
        using DefaultImplMI::DefaultImplMI;                                                        \
        void invoke(const qcos::COSClient* client, int& nOutArgs, qcos::COSValue* outArgs,         \
                    int nInArgs, const qcos::COSValue* inArgs) const override;                     \
    };

// Bodies that return at once.
#define SOQCOS_EMPTY_MI(Class)                                                                     \
    class Class final : public DefaultImplMI {                                                     \
    public:                                                                                        \
        using DefaultImplMI::DefaultImplMI;                                                        \
        void invoke(const qcos::COSClient*, int&, qcos::COSValue*, int,                            \
                    const qcos::COSValue*) const override {}                                       \
    };

// Bodies with one constant answer, the new array `expression` makes, as the only output.
#define SOQCOS_CONSTANT_MI(Class, expression)                                                      \
    qcos::COSValue Class##Answer(const qcos::COSValue*) { return qcos::COSValue(expression); }     \
    class Class final : public AnswerMI<AnswerAs::onlyOutput, Class##Answer> {                     \
    public:                                                                                        \
        using AnswerMI::AnswerMI;                                                                  \
    };

SOQCOS_DEFAULT_MI(AuthorStepImplMI)
SOQCOS_EMPTY_MI(AuthorResetImplMI)
SOQCOS_EMPTY_MI(AuthorSetupImplMI)
SOQCOS_EMPTY_MI(AuthorReleaseImplMI)
SOQCOS_EMPTY_MI(AuthorValidatePropertiesImplMI)
SOQCOS_EMPTY_MI(AuthorValidateInputsImplMI)
SOQCOS_CONSTANT_MI(AuthorIsInputComplexityMutableImplMI, qxCreateLogicalScalar(true))
SOQCOS_CONSTANT_MI(AuthorIsInputComplexityLockedImplMI, qxCreateLogicalScalar(false))
SOQCOS_CONSTANT_MI(AuthorIsOutputComplexityLockedImplMI, qxCreateLogicalScalar(false))
SOQCOS_CONSTANT_MI(AuthorIsInputSizeMutableImplMI, qxCreateLogicalScalar(true))
SOQCOS_CONSTANT_MI(AuthorIsInputSizeLockedImplMI, qxCreateLogicalScalar(false))
SOQCOS_EMPTY_MI(AuthorProcessInputSizeChangeImplMI)
SOQCOS_EMPTY_MI(AuthorProcessInputSpecificationChangeImplMI)
SOQCOS_EMPTY_MI(AuthorProcessTunedPropertiesImplMI)
SOQCOS_EMPTY_MI(AuthorSetDiscreteStateImplMI)
SOQCOS_EMPTY_MI(AuthorSetContinuousStateImplMI)
SOQCOS_DEFAULT_MI(AuthorGetCachedInputSizeMI)
SOQCOS_CONSTANT_MI(AuthorCanAccelerateImplMI, qxCreateLogicalScalar(false))
SOQCOS_DEFAULT_MI(AuthorHasDiscreteStateImplMI)
SOQCOS_CONSTANT_MI(AuthortSrictDefaultConstraintsImplMI, qxCreateLogicalScalar(false))
SOQCOS_DEFAULT_MI(AuthorSetTunablesChangedMI)
SOQCOS_DEFAULT_MI(AuthorSetNontunablesChangedMI)
SOQCOS_CONSTANT_MI(AuthorIsAllowedInSystemBlockMI, qxCreateLogicalScalar(true))
SOQCOS_CONSTANT_MI(AuthorSupportsMultipleInstanceImplMI, qxCreateLogicalScalar(false))
SOQCOS_CONSTANT_MI(AuthorConstantSampleTimePropagationImplMI, qxCreateString("Disallow"))
SOQCOS_CONSTANT_MI(
    AuthorGetInputDimensionConstraintImplMI,
    makeUnspecifiedDimensionConstraint(frameworkClass::InputDimensionConstraint().c_str()))
SOQCOS_CONSTANT_MI(
    AuthorGetOutputDimensionConstraintImplMI,
    makeUnspecifiedDimensionConstraint(frameworkClass::OutputDimensionConstraint().c_str()))
SOQCOS_CONSTANT_MI(AuthorGetImpulseResponseLengthImplMI,
                   qxCreateDoubleScalar(std::numeric_limits<double>::infinity()))
SOQCOS_CONSTANT_MI(AuthorGetExecutionSemanticsImplMI, qxCreateString("Classic"))
SOQCOS_CONSTANT_MI(AuthorGetGlobalNamesImplMI, qxCreateStringArray(0, 0))
SOQCOS_DEFAULT_MI(AuthorIsAcceleratedMI)
SOQCOS_DEFAULT_MI(AuthorSetVarSizeStatusMI)

#undef SOQCOS_DEFAULT_MI
#undef SOQCOS_EMPTY_MI
#undef SOQCOS_CONSTANT_MI

// ---- bodies that read the class record, the SysObj or the states ----

// The object's call of stepImpl reached the default: an object with outputs must define it.
void AuthorStepImplMI::invoke(const qcos::COSClient*, int&, qcos::COSValue*, int,
                              const qcos::COSValue* inArgs) const {
    impl::Instance& instance = instanceOf(inArgs);
    const int numOutputs = callGetNumOutputs(&instance, inArgs[0]);
    // A negative count (variable outputs) counts as having outputs only without strict defaults.
    const bool strict = instance.getSysObj()->strictDefaults != 0;
    if (strict ? numOutputs < 1 : numOutputs == 0) {
        return;
    }
    const qcos::COSClass* cls = objectOf(inArgs)->getClass();
    const std::string className = getImplClassName(&instance);
    if (!isMethodAuthored(cls, "outputImpl") && !isMethodAuthored(cls, "updateImpl")) {
        sysObjHandleError(QUARN::system::stepImplUndefined(), className, true);
    }
    sysObjHandleError(QUARN::system::missingNondirectMixin(cls->getFullName()), className, true);
}

// Declared inputs of the step method without the object; a varargin method's negated count
// gives the fixed inputs negated. Answered as a native double.
qcos::COSValue declaredStepInputs(const qcos::COSValue* inArgs) {
    const impl::MetaClass* record = instanceOf(inArgs).getMetaClass();
    const std::int32_t n = record != nullptr ? record->stepNumInputs : kNotFixedCount;
    return qcos::COSValue::fromDouble(n >= 0 ? double(n) - 1 : double(n) + 1);
}

// Declared outputs of the step method; 1 for varargout and when not fixed.
qcos::COSValue declaredStepOutputs(const qcos::COSValue* inArgs) {
    const impl::MetaClass* record = instanceOf(inArgs).getMetaClass();
    const std::int32_t c = record != nullptr ? record->stepNumOutputs : kNotFixedCount;
    return qcos::COSValue::fromDouble(c >= 0 ? double(c) : 1.0);
}

// The mutability questions answer true without strict defaults.
qcos::COSValue notStrictDefaults(const qcos::COSValue* inArgs) {
    return qcos::COSValue(qxCreateLogicalScalar(sysObjOf(inArgs).strictDefaults == 0));
}

qcos::COSValue emptyInfo(const qcos::COSValue*) {
    return qcos::COSValue(qxCreateStructMatrix(0, 0, {}));
}

// A 1-by-1 struct holding the value of each property of `properties`, read from the object.
qxArray* makeStateStruct(const std::vector<qcos::COSPropInfo*>& properties,
                         const qcos::COSValue* inArgs) {
    matrix::unique_array result(qxCreateStructMatrix(1, 1, {}));
    for (const qcos::COSPropInfo* property : properties) {
        const char* name = property->getName();
        if (qxAddField(result.get(), name) == -1) {
            sysObjHandleError(makeOutOfMemoryMessage(), true);
        }
        qxSetField(result.get(), 0, name, qxGetPropertyShared(inArgs[0].array(), 0, name));
    }
    return result.release();
}

qcos::COSValue discreteStates(const qcos::COSValue* inArgs) {
    return qcos::COSValue(makeStateStruct(getDiscreteStateProperties(instanceOf(inArgs)), inArgs));
}

qcos::COSValue continuousStates(const qcos::COSValue* inArgs) {
    return qcos::COSValue(
        makeStateStruct(getContinuousStateProperties(instanceOf(inArgs)), inArgs));
}

// The cached dimensions of one input of a locked object. The error's argument is the fixed
// text "getCashedInputSize", spelled as the message has it.
void AuthorGetCachedInputSizeMI::invoke(const qcos::COSClient*, int& nOutArgs,
                                        qcos::COSValue* outArgs, int nInArgs,
                                        const qcos::COSValue* inArgs) const {
    requireBodyInputs(nInArgs, 2, "getCachedInputSize");
    const sysobj::SysObj& sysObj = sysObjOf(inArgs);
    if (!sysObj.isLocked()) {
        sysObjHandleError(QUARN::system::unlockedMethodCall(std::string("getCashedInputSize")),
                          true);
    }
    const int index = getIndexFromCOSValue(inArgs[1]);
    sysObj.checkInputIndex(index);
    qxArray* size = sysObj.copyInputDimsVectorToDoubleQxArray(index);
    raiseOutputCountToOne(nOutArgs);
    outArgs[0] = qcos::COSValue(size);
}

// [has discrete states, Inf or 0]; the second only when asked for.
void AuthorHasDiscreteStateImplMI::invoke(const qcos::COSClient*, int& nOutArgs,
                                          qcos::COSValue* outArgs, int,
                                          const qcos::COSValue* inArgs) const {
    const bool hasStates = !getDiscreteStateProperties(instanceOf(inArgs)).empty();
    raiseOutputCountToOne(nOutArgs);
    matrix::unique_array flag(qxCreateLogicalScalar(hasStates));
    if (nOutArgs >= 2) {
        outArgs[1] = qcos::COSValue(
            qxCreateDoubleScalar(hasStates ? std::numeric_limits<double>::infinity() : 0.0));
    }
    outArgs[0] = qcos::COSValue(flag.release());
}

void AuthorSetTunablesChangedMI::invoke(const qcos::COSClient*, int&, qcos::COSValue*, int nInArgs,
                                        const qcos::COSValue* inArgs) const {
    requireBodyInputs(nInArgs, 2, "setTunablesChanged");
    // "logical scalar" arrives as the native value.
    sysObjOf(inArgs).setTunableParamsHaveChanged(inArgs[1].scalarBool());
}

void AuthorSetNontunablesChangedMI::invoke(const qcos::COSClient*, int&, qcos::COSValue*, int,
                                           const qcos::COSValue* inArgs) const {
    sysObjOf(inArgs).clearPortCaches();
}

void AuthorSetVarSizeStatusMI::invoke(const qcos::COSClient*, int&, qcos::COSValue*, int nInArgs,
                                      const qcos::COSValue* inArgs) const {
    requireBodyInputs(nInArgs, 2, "setVarSizeAllowedStatus");
    sysObjOf(inArgs).setVarSizeAllowedStatus(inArgs[1].scalarBool());
}

qcos::COSValue noAlternateBlock(const qcos::COSValue*) {
    return qcos::COSValue(qxCreateString(""));
}

qcos::COSValue profileData(const qcos::COSValue*) {
    return qcos::COSValue(sysobj::getSysObjProfileData());
}

// Whether generated code is attached; with exactly two outputs also a copy of its handle (an
// empty array when none is attached).
void AuthorIsAcceleratedMI::invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs,
                                   int, const qcos::COSValue* inArgs) const {
    const sysobj::SysObj& sysObj = sysObjOf(inArgs);
    raiseOutputCountToOne(nOutArgs);
    matrix::unique_array flag(qxCreateLogicalScalar(sysObj.generatedCodeHandle != nullptr));
    if (nOutArgs == 2) {
        outArgs[1] = qcos::COSValue(sysObj.generatedCodeHandle != nullptr
                                        ? qxDuplicateArray(sysObj.generatedCodeHandle)
                                        : qxCreateDoubleMatrix(0, 0));
    }
    outArgs[0] = qcos::COSValue(flag.release());
}

// Inheritance is allowed for an object with inputs whose class uses neither sample-time mixin.
qcos::COSValue modelReferenceInheritanceAllowed(const qcos::COSValue* inArgs) {
    impl::Instance& instance = instanceOf(inArgs);
    const sysobj::SysObj& sysObj = *instance.getSysObj();
    const std::int32_t fixed = sysObj.numFixedInputs;
    const std::int64_t numInputs =
        fixed == sysobj::SysObj::kNotFixed
            ? callGetNumInputs(&instance, inArgs[0])
            : impl::detail::withParameterInputs(fixed, sysObj.numParamInputs);
    bool allowed = false;
    if (numInputs != 0) {
        const qcos::COSClass* cls = objectOf(inArgs)->getClass();
        allowed = !cls->derivesFrom(frameworkClass::SampleTimeInternalCore()) &&
                  !cls->derivesFrom(frameworkClass::SampleTimeCore());
    }
    return qcos::COSValue(qxCreateLogicalScalar(allowed));
}

using AuthorGetNumInputsImplMI = AnswerMI<AnswerAs::firstOutput, declaredStepInputs>;
using AuthorGetNumOutputsImplMI = AnswerMI<AnswerAs::firstOutput, declaredStepOutputs>;
using AuthorIsInputDataTypeMutableImplMI = AnswerMI<AnswerAs::onlyOutput, notStrictDefaults>;
using AuthorIsTunablePropertyDataTypeMutableImplMI =
    AnswerMI<AnswerAs::onlyOutput, notStrictDefaults>;
using AuthorisDiscreteStateSpecificationMutableImplMI =
    AnswerMI<AnswerAs::onlyOutput, notStrictDefaults>;
using AuthorInfoImplMI = AnswerMI<AnswerAs::firstOutput, emptyInfo>;
using AuthorGetDiscreteStateImplMI = AnswerMI<AnswerAs::firstOutput, discreteStates>;
using AuthorGetContinuousStateImplMI = AnswerMI<AnswerAs::firstOutput, continuousStates>;
using AuthorGetAlternateBlockMI = AnswerMI<AnswerAs::firstOutput, noAlternateBlock>;
using AuthorGetProfileDataMI = AnswerMI<AnswerAs::firstOutput, profileData>;
using AuthorModelReferenceDiscreteSampleTimeInheritanceImplMI =
    AnswerMI<AnswerAs::onlyOutput, modelReferenceInheritanceAllowed>;

template <class MI> constexpr auto make = &makeDefaultImplMI<MI>;

constexpr int kProtected = qcos::kAccessProtected;
constexpr int kPublic = qcos::kAccessPublic;
constexpr int kDefault = Row::kDefaultAccess;
constexpr unsigned kHidden = Row::kHidden;
constexpr unsigned kSealedHidden = Row::kSealed | Row::kHidden;
constexpr unsigned kStaticHidden = Row::kStatic | Row::kHidden;

// Registration order is the order of this table.
const Row kTable[] = {
    {"stepImpl", varArgInOut, kProtected, 0, make<AuthorStepImplMI>},
    {"resetImpl", objectOnly, kProtected, 0, make<AuthorResetImplMI>},
    {"setupImpl", varArgIn, kProtected, 0, make<AuthorSetupImplMI>},
    {"releaseImpl", objectOnly, kProtected, 0, make<AuthorReleaseImplMI>},
    {"getNumInputsImpl", objectToOne<kDoubleScalar, kNum>, kProtected, 0,
     make<AuthorGetNumInputsImplMI>},
    {"getNumOutputsImpl", objectToOne<kDoubleScalar, kNum>, kProtected, 0,
     make<AuthorGetNumOutputsImplMI>},
    {"validatePropertiesImpl", objectOnly, kProtected, 0, make<AuthorValidatePropertiesImplMI>},
    {"validateInputsImpl", objectOnly, kProtected, 0, make<AuthorValidateInputsImplMI>},
    {"isInputDataTypeMutableImpl", objectIndexToOne<kAny, kLogical, kFlag>, kProtected, 0,
     make<AuthorIsInputDataTypeMutableImplMI>},
    {"isInputComplexityMutableImpl", objectIndexToOne<kAny, kLogical, kFlag>, kProtected, 0,
     make<AuthorIsInputComplexityMutableImplMI>},
    {"isInputComplexityLockedImpl", objectIndexToOne<kAny, kLogical, kFlag>, kProtected, 0,
     make<AuthorIsInputComplexityLockedImplMI>},
    {"isOutputComplexityLockedImpl", objectIndexToOne<kAny, kLogical, kFlag>, kProtected, kHidden,
     make<AuthorIsOutputComplexityLockedImplMI>},
    {"isInputSizeMutableImpl", objectIndexToOne<kAny, kLogical, kFlag>, kProtected, kHidden,
     make<AuthorIsInputSizeMutableImplMI>},
    {"isInputSizeLockedImpl", objectIndexToOne<kAny, kLogical, kFlag>, kProtected, kHidden,
     make<AuthorIsInputSizeLockedImplMI>},
    {"processInputSizeChangeImpl", varArgIn, kProtected, 0,
     make<AuthorProcessInputSizeChangeImplMI>},
    {"processInputSpecificationChangeImpl", varArgIn, kProtected, 0,
     make<AuthorProcessInputSpecificationChangeImplMI>},
    {"processTunedPropertiesImpl", objectOnly, kProtected, 0,
     make<AuthorProcessTunedPropertiesImplMI>},
    {"infoImpl", varArgInToUnnamed<kStruct>, kProtected, kHidden, make<AuthorInfoImplMI>},
    {"getDiscreteStateImpl", objectToUnnamed<kStruct>, kProtected, kHidden,
     make<AuthorGetDiscreteStateImplMI>},
    {"setDiscreteStateImpl", objectAndOne<kStructScalar, kDs>, kProtected, kHidden,
     make<AuthorSetDiscreteStateImplMI>},
    {"getContinuousStateImpl", objectToUnnamed<kStruct>, kProtected, kHidden,
     make<AuthorGetContinuousStateImplMI>},
    {"setContinuousStateImpl", objectAndOne<kStructScalar, kDs>, kProtected, kHidden,
     make<AuthorSetContinuousStateImplMI>},
    {"getCachedInputSize", objectIndexToOne<kPositiveInteger, kAny, kSize>, kDefault, kHidden,
     make<AuthorGetCachedInputSizeMI>},
    {"canAccelerateImpl", objectToOne<kLogical, kFlag>, kProtected, kHidden,
     make<AuthorCanAccelerateImplMI>},
    {"hasDiscreteStateImpl", objectToFlagAnd<kDouble, kNum>, kProtected, kHidden,
     make<AuthorHasDiscreteStateImplMI>},
    {"saveObjectImpl", objectToUnnamed<kStruct>, kProtected, 0, makeSaveObjectImplMI},
    {"loadObjectImpl", loadObjectSignature, kProtected, 0, makeLoadObjectImplMI},
    {"isTunablePropertyDataTypeMutableImpl", objectToOne<kLogical, kFlag>, kProtected, 0,
     make<AuthorIsTunablePropertyDataTypeMutableImplMI>},
    {"isDiscreteStateSpecificationMutableImpl", objectToOne<kLogical, kFlag>, kProtected, 0,
     make<AuthorisDiscreteStateSpecificationMutableImplMI>},
    {"strictDefaultConstraintsImpl", objectToOne<kLogical, kFlag>, kProtected, 0,
     make<AuthortSrictDefaultConstraintsImplMI>},
    {"setTunablesChanged", objectAndOne<kLogicalScalar, kFlag>, kDefault, kSealedHidden,
     make<AuthorSetTunablesChangedMI>},
    {"setNontunablesChanged", objectOnly, kDefault, kSealedHidden,
     make<AuthorSetNontunablesChangedMI>},
    {"getAlternateBlock", noObjectToOne<kAny, kBlockName>, kDefault, kStaticHidden,
     make<AuthorGetAlternateBlockMI>},
    {"isAllowedInSystemBlock", noObjectToOne<kLogical, kFlag>, kDefault, kStaticHidden,
     make<AuthorIsAllowedInSystemBlockMI>},
    {"supportsMultipleInstanceImpl", objectToOne<kLogical, kFlag>, kProtected, 0,
     make<AuthorSupportsMultipleInstanceImplMI>},
    {"constantSampleTimePropagationImpl", objectToOne<kAny, kFlag>, kProtected, 0,
     make<AuthorConstantSampleTimePropagationImplMI>},
    {"allowModelReferenceDiscreteSampleTimeInheritanceImpl", objectToOne<kAny, kFlag>, kProtected,
     0, make<AuthorModelReferenceDiscreteSampleTimeInheritanceImplMI>},
    {"getInputDimensionConstraintImpl", objectIndexToOne<kPositiveInteger, kAny, kFlag>, kProtected,
     kHidden, make<AuthorGetInputDimensionConstraintImplMI>},
    {"getOutputDimensionConstraintImpl", objectIndexToOne<kPositiveInteger, kAny, kFlag>,
     kProtected, kHidden, make<AuthorGetOutputDimensionConstraintImplMI>},
    {"getImpulseResponseLengthImpl", varArgInToOne<kDouble, kNum>, kProtected, kHidden,
     make<AuthorGetImpulseResponseLengthImplMI>},
    {"getExecutionSemanticsImpl", objectToOne<kAny, kFlag>, kProtected, 0,
     make<AuthorGetExecutionSemanticsImplMI>},
    {"getGlobalNamesImpl", objectToOne<kAny, kFlag>, kProtected, 0,
     make<AuthorGetGlobalNamesImplMI>},
    {"getDravonFunctionNamesImpl", objectToOne<kAny, kFlag>, kProtected, 0,
     make<AuthorGetDravonFunctionNamesImplMI>},
    {"isAccelerated", objectToFlagAnd<kAny, kSysQex>, kPublic, kSealedHidden,
     make<AuthorIsAcceleratedMI>},
    {"setVarSizeAllowedStatus", objectAndOne<kLogicalScalar, kFlag>, kProtected, kSealedHidden,
     make<AuthorSetVarSizeStatusMI>},
    {"getProfileData", noObjectToOne<kAny, kProfileInfo>, kDefault, kStaticHidden,
     make<AuthorGetProfileDataMI>},
};
static_assert(sizeof(kTable) / sizeof(kTable[0]) == kSystemImplMethodCount,
              "SystemImpl declares 46 methods");

} // namespace

void requireBodyInputs(int nInArgs, int required, const char* method) {
    if (nInArgs < required) {
        throw foundation::core::except::InternalError(
            std::string(method) + " was called with " + std::to_string(nInArgs) +
            " inputs; it needs " + std::to_string(required));
    }
}

// ---- method-info base ----

DefaultImplMI::DefaultImplMI(const SystemImplMethodRow& row, const CommonCI& owner,
                             std::unique_ptr<qcos::COSMethodSignature>&& signature)
    : CommonMI(row.name, &owner), access_(row.access), attributes_(row.attributes) {
    setSignature(std::move(signature));
}

int DefaultImplMI::getMemberAccess() const {
    return access_ == SystemImplMethodRow::kDefaultAccess ? qcos::COSMethodInfo::getMemberAccess()
                                                          : access_;
}

void AuthorGetDravonFunctionNamesImplMI::invoke(const qcos::COSClient*, int& nOutArgs,
                                                qcos::COSValue* outArgs, int,
                                                const qcos::COSValue*) const {
    nOutArgs = 1;
    outArgs[0] = qcos::COSValue(qxCreateStringArray(0, 0));
}

// The host function of the class name constructs the constraint from the type text.
qxArray* makeUnspecifiedDimensionConstraint(const char* className) {
    const matrix::unique_array typeName(qxCreateString("Unspecified"));
    const qcos::COSValue in[1] = {qcos::COSValue(typeName.get())};
    qcos::COSValue out[1];
    int nOut = 1;
    callHostFunction(nOut, out, 1, in, className);
    return out[0].array();
}

// ---- the table and the define hook ----

const SystemImplMethodRow* systemImplMethodTable() { return kTable; }

qcos::COSNameID getSystemImplClassID() { return systemImplClassID; }

void defineSystemImplClass(CommonCI& info, qcos::COSClass* builder) {
    systemImplClassID = builder->getNameID();
    builder->addSuperclass(qcos::COSNameID("handle"), true, 0, true);
    for (const Row& row : kTable) {
        std::unique_ptr<qcos::COSMethodInfo> method = row.make(row, info);
        builder->addMethodInfo(method.release()); // the class owns the method info from here
    }
}

} // namespace soqcos
