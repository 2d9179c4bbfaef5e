// The PropagatesCore class: its hooks, its per-object method cache, the method table and the
// default bodies of the overridable methods.
#include "mixins/PropagatesClass.hpp"

#include <memory>
#include <string>
#include <utility>

#include <foundation/except.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <sysobj/SysObj.hpp>

#include "core/CatalogMessages.hpp"
#include "core/MethodInfo.hpp"

namespace soqcos {

namespace {

qcos::COSNameID propagatesClassIDValue;

using Row = PropagatesMethodRow;
using SignaturePtr = std::unique_ptr<qcos::COSMethodSignature>;

// ---- signatures ----

constexpr char kAny[] = "any";
constexpr char kPositiveInteger[] = "PositiveInteger";
constexpr char kAsciiString[] = "asciiString";

// obj -> varargout
SignaturePtr objectToVarArgOut() {
    SignaturePtr sig = createObjectOnlySignature();
    sig->addOutput(kAny, "outputs");
    sig->setLastOutputVarargout();
    return sig;
}

// obj, "index" : "PositiveInteger" -> name : "any"
template <const char* name> SignaturePtr objectIndexToOne() {
    SignaturePtr sig = createObjectOnlySignature();
    sig->addInput(kPositiveInteger, "index");
    sig->addOutput(kAny, name);
    return sig;
}

// obj, "prop" : "asciiString" -> name : "any"
template <const char* name> SignaturePtr objectPropToOne() {
    SignaturePtr sig = createObjectOnlySignature();
    sig->addInput(kAsciiString, "prop");
    sig->addOutput(kAny, name);
    return sig;
}

// obj, "prop" : "asciiString" -> "size", "type", "cplx"
SignaturePtr objectPropToSpecification() {
    SignaturePtr sig = createObjectOnlySignature();
    sig->addInput(kAsciiString, "prop");
    sig->addOutput(kAny, "size");
    sig->addOutput(kAny, "type");
    sig->addOutput(kAny, "cplx");
    return sig;
}

constexpr char kFlag[] = "flag";
constexpr char kSize[] = "size";
constexpr char kType[] = "type";
constexpr char kDatatype[] = "datatype";

// ---- the method info ----

// Every method of the class: name, signature, access and attributes from its row; the body is
// the row's (none for the abstract methods, which the author's class defines).
class PropagatesMI final : public CommonMI {
public:
    PropagatesMI(const Row& row, const CommonCI& owner) : CommonMI(row.name, &owner), row_(row) {
        setSignature(row.signature());
    }

    int getMemberAccess() const override {
        return row_.access == Row::kDefaultAccess ? qcos::COSMethodInfo::getMemberAccess()
                                                  : row_.access;
    }
    bool isAbstract() const override { return (row_.attributes & Row::kAbstract) != 0; }
    bool isSealed() const override { return (row_.attributes & Row::kSealed) != 0; }
    bool isVisible() const override { return (row_.attributes & Row::kHidden) == 0; }

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        if (row_.body != nullptr) {
            row_.body(nOutArgs, outArgs, nInArgs, inArgs);
        }
    }

private:
    const Row& row_;
};

// ---- default bodies ----

void atLeastOneOutput(int& nOutArgs) {
    if (nOutArgs == 0) {
        nOutArgs = 1;
    }
}

void outputSizeNeedsInputSizeOnlyDefault(int& nOutArgs, qcos::COSValue* outArgs, int,
                                         const qcos::COSValue*) {
    atLeastOneOutput(nOutArgs);
    outArgs[0] = qcos::COSValue(qxCreateLogicalScalar(false));
}

qxArray* unitSize() {
    matrix::unique_array size(qxCreateDoubleMatrix(1, 2));
    double* pr = qxGetPr(size.get());
    pr[0] = 1.0;
    pr[1] = 1.0;
    return size.release();
}

void getContinuousStateSizeDefault(int& nOutArgs, qcos::COSValue* outArgs, int,
                                   const qcos::COSValue*) {
    atLeastOneOutput(nOutArgs);
    outArgs[0] = qcos::COSValue(unitSize());
}

void getTunablePropertiesSpecificationDefault(int& nOutArgs, qcos::COSValue* outArgs, int,
                                              const qcos::COSValue*) {
    atLeastOneOutput(nOutArgs);
    outArgs[0] = qcos::COSValue(qxCreateString(""));
}

// An object with discrete states must say what they are; without any, one 1-by-1 real double
// state is assumed.
void getDiscreteStateSpecificationDefault(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                                          const qcos::COSValue* inArgs) {
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, "getDiscreteStateSpecificationImpl");
    if (instance.getSysObj()->discreteStates().size() != 0) {
        sysObjHandleError(QUARN::system::noDiscreteStateSpecOverride(), getImplClassName(&instance),
                          true);
    }
    atLeastOneOutput(nOutArgs);
    // Made first, handed out together: a failure leaves no output set.
    matrix::unique_array size(unitSize());
    matrix::unique_array type(nOutArgs >= 2 ? qxCreateString("double") : nullptr);
    matrix::unique_array complexity(nOutArgs >= 3 ? qxCreateLogicalScalar(false) : nullptr);
    if (complexity) {
        outArgs[2] = qcos::COSValue(complexity.release());
    }
    if (type) {
        outArgs[1] = qcos::COSValue(type.release());
    }
    outArgs[0] = qcos::COSValue(size.release());
}

// ---- the table ----

constexpr int kProtected = qcos::kAccessProtected;
constexpr int kDefault = Row::kDefaultAccess;
constexpr unsigned kAbstract = Row::kAbstract;
constexpr unsigned kSealed = Row::kSealed;
constexpr unsigned kSealedHidden = Row::kSealed | Row::kHidden;

// Registration order is the order of this table.
const Row kTable[] = {
    {"getOutputSizeImpl", objectToVarArgOut, kProtected, kAbstract, nullptr},
    {"isOutputFixedSizeImpl", objectToVarArgOut, kProtected, kAbstract, nullptr},
    {"outputSizeNeedsInputSizeOnlyImpl", objectIndexToOne<kFlag>, kProtected, 0,
     outputSizeNeedsInputSizeOnlyDefault},
    {"getOutputDataTypeImpl", objectToVarArgOut, kProtected, kAbstract, nullptr},
    {"getInputDataTypeImpl", objectToVarArgOut, kProtected, kAbstract, nullptr},
    {"isOutputComplexImpl", objectToVarArgOut, kProtected, kAbstract, nullptr},
    {"getDiscreteStateSpecificationImpl", objectPropToSpecification, kProtected, 0,
     getDiscreteStateSpecificationDefault},
    {"getContinuousStateSizeImpl", objectPropToOne<kSize>, kProtected, 0,
     getContinuousStateSizeDefault},
    {"getTunablePropertiesSpecificationImpl", objectPropToOne<kType>, kProtected, 0,
     getTunablePropertiesSpecificationDefault},
    {"getOutputSize", objectToVarArgOut, kDefault, kSealedHidden, getOutputSizeBody},
    {"isOutputFixedSize", objectToVarArgOut, kDefault, kSealedHidden, isOutputFixedSizeBody},
    {"outputSizeNeedsInputSizeOnly", objectIndexToOne<kFlag>, kDefault, kSealedHidden,
     outputSizeNeedsInputSizeOnlyBody},
    {"getOutputDataType", objectToVarArgOut, kDefault, kSealedHidden, getOutputDataTypeBody},
    {"getInputDataType", objectToVarArgOut, kDefault, kSealedHidden, getInputDataTypeBody},
    {"isOutputComplex", objectToVarArgOut, kDefault, kSealedHidden, isOutputComplexBody},
    {"getDiscreteStateSpecification", objectPropToSpecification, kDefault, kSealedHidden,
     getDiscreteStateSpecificationBody},
    {"getContinuousStateSize", objectPropToOne<kSize>, kDefault, kSealedHidden,
     getContinuousStateSizeBody},
    {"getTunablePropertiesSpecification", objectPropToOne<kType>, kDefault, kSealedHidden,
     getTunablePropertiesSpecificationBody},
    {"propagatedInputSize", objectIndexToOne<kSize>, kProtected, kSealed, propagatedInputSizeBody},
    {"propagatedOutputSize", objectIndexToOne<kSize>, kProtected, kSealed,
     propagatedOutputSizeBody},
    {"propagatedInputFixedSize", objectIndexToOne<kFlag>, kProtected, kSealed,
     propagatedInputFixedSizeBody},
    {"propagatedOutputFixedSize", objectIndexToOne<kFlag>, kProtected, kSealed,
     propagatedOutputFixedSizeBody},
    {"propagatedInputDataType", objectIndexToOne<kDatatype>, kProtected, kSealed,
     propagatedInputDataTypeBody},
    {"propagatedOutputDataType", objectIndexToOne<kDatatype>, kProtected, kSealed,
     propagatedOutputDataTypeBody},
    {"propagatedInputComplexity", objectIndexToOne<kFlag>, kProtected, kSealed,
     propagatedInputComplexityBody},
    {"propagatedOutputComplexity", objectIndexToOne<kFlag>, kProtected, kSealed,
     propagatedOutputComplexityBody},
};
static_assert(sizeof(kTable) / sizeof(kTable[0]) == kPropagatesMethodCount,
              "PropagatesCore declares 26 methods");

// The slot names, in slot order: the first nine and the next six rows of the public methods
// that have a slot.
constexpr const char* kSlotNames[kPropagatesSlotCount] = {
    "getOutputSizeImpl",
    "isOutputFixedSizeImpl",
    "outputSizeNeedsInputSizeOnlyImpl",
    "getOutputDataTypeImpl",
    "getInputDataTypeImpl",
    "isOutputComplexImpl",
    "getDiscreteStateSpecificationImpl",
    "getContinuousStateSizeImpl",
    "getTunablePropertiesSpecificationImpl",
    "getOutputSize",
    "isOutputFixedSize",
    "getOutputDataType",
    "isOutputComplex",
    "getDiscreteStateSpecification",
    "getTunablePropertiesSpecification",
};

} // namespace

const char* propagatesSlotName(PropagatesSlot slot) {
    return kSlotNames[static_cast<std::size_t>(slot)];
}

const qcos::COSNameID& propagatesClassID() { return propagatesClassIDValue; }

const PropagatesMethodRow* propagatesMethodTable() { return kTable; }

PropagatesMethodCache& propagatesCacheOf(const impl::Instance& instance) {
    return mixin::cacheOf<PropagatesMethodCache>(instance, propagatesClassIDValue, [] {
        return "a Propagates method was called on an object without the mixin's data";
    });
}

// ---- the class info's hooks ----

void PropagatesCI::defineClass(qcos::COSClass* builder, const qcos::COSClient* definitionContext) {
    storeDefinitionArguments(builder, definitionContext);
    propagatesClassIDValue = builder->getNameID();
    mixin::declareHandleSuperclass(builder);
    for (const Row& row : kTable) {
        std::unique_ptr<qcos::COSMethodInfo> method = std::make_unique<PropagatesMI>(row, *this);
        builder->addMethodInfo(method.release()); // the class owns the method info from here
    }
}

void* PropagatesCI::createInstanceData(qcos::COSInterface*) {
    return mixin::createCache<PropagatesMethodCache>();
}

void PropagatesCI::destroyInstanceData(qcos::COSInterface*, void* data) {
    mixin::destroyCache<PropagatesMethodCache>(data);
}

void PropagatesCI::updateInstance(void* data) { mixin::emptyCache<PropagatesMethodCache>(data); }

} // namespace soqcos
