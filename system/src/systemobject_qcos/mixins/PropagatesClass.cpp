// The PropagatesCore class: its hooks, its per-object method cache, the method table and the
// default bodies of the overridable methods.
#include "mixins/PropagatesClass.hpp"

#include <iterator>
#include <memory>
#include <string>

#include <foundation/except.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <sysobj/SysObj.hpp>

#include "core/CatalogMessages.hpp"
#include "core/MethodInfo.hpp"
#include "mixins/MixinMethods.hpp"

namespace soqcos {

namespace {

// Kept at namespace scope because two places share it: defineClass passes it on to be set, and
// propagatesCacheOf uses it as the key to an object's data. Until the class is defined it is
// empty, so no cache lookup can come before that.
qcos::COSNameID propagatesClassIDValue;

using SignaturePtr = std::unique_ptr<qcos::COSMethodSignature>;

// ---- signatures ----

constexpr char kAny[] = "any";
constexpr char kPositiveInteger[] = "PositiveInteger";
constexpr char kAsciiString[] = "asciiString";

// obj -> varargout
SignaturePtr objectToVarArgOut() {
    // The object input comes from the shared helper, and the rows add only what follows it. The
    // varargout mark applies to the output added last, so it has to come after addOutput.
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
    // The order of the three outputs is the order of the answers:
    // getDiscreteStateSpecificationDefault writes size to outArgs[0], type to outArgs[1] and
    // complexity to outArgs[2]. Reordering them here means reordering them there.
    SignaturePtr sig = createObjectOnlySignature();
    sig->addInput(kAsciiString, "prop");
    sig->addOutput(kAny, "size");
    sig->addOutput(kAny, "type");
    sig->addOutput(kAny, "cplx");
    return sig;
}

// Output names for the signature templates. They are named arrays with static storage because a
// string literal cannot be a template argument; each name gives its own function, which the table
// can hold as a plain pointer.
constexpr char kFlag[] = "flag";
constexpr char kSize[] = "size";
constexpr char kType[] = "type";
constexpr char kDatatype[] = "datatype";

// ---- default bodies ----

void atLeastOneOutput(int& nOutArgs) {
    // A call that asks for no output still gets its first answer, so a count of 0 becomes 1 while
    // 1 or 3 stays as it is. The default bodies write outArgs[0] without a test, so the caller
    // must have room for one value even when it passes 0.
    if (nOutArgs == 0) {
        nOutArgs = 1;
    }
}

// Answers false for every index; the index is neither read nor checked against the port count
// here.
void outputSizeNeedsInputSizeOnlyDefault(int& nOutArgs, qcos::COSValue* outArgs, int,
                                         const qcos::COSValue*) {
    atLeastOneOutput(nOutArgs);
    outArgs[0] = qcos::COSValue(qxCreateLogicalScalar(false));
}

// Builds the 1-by-2 double row [1 1]. The local owner frees the array if anything fails before
// release, after which the caller owns it.
qxArray* unitSize() {
    matrix::unique_array size(qxCreateDoubleMatrix(1, 2));
    double* pr = qxGetPr(size.get());
    pr[0] = 1.0;
    pr[1] = 1.0;
    return size.release();
}

// The property name is ignored, so each property asked about gets the same [1 1] until the
// author's class overrides the method.
void getContinuousStateSizeDefault(int& nOutArgs, qcos::COSValue* outArgs, int,
                                   const qcos::COSValue*) {
    atLeastOneOutput(nOutArgs);
    outArgs[0] = qcos::COSValue(unitSize());
}

// One answer for whichever property is named. A class whose tunable properties differ in type has
// to override this and look at the name itself.
void getTunablePropertiesSpecificationDefault(int& nOutArgs, qcos::COSValue* outArgs, int,
                                              const qcos::COSValue*) {
    atLeastOneOutput(nOutArgs);
    outArgs[0] = qcos::COSValue(qxCreateString(""));
}

// An object with discrete states must say what they are; without any, one 1-by-1 real double
// state is assumed.
void getDiscreteStateSpecificationDefault(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                                          const qcos::COSValue* inArgs) {
    // The object is needed here, unlike in the other defaults, because the answer depends on its
    // states. The check runs before the output count or any output is touched.
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, "getDiscreteStateSpecificationImpl");
    // What counts is whether the object has any discrete states at all; the property name in
    // inArgs[1] is not looked at.
    if (instance.getSysObj()->discreteStates().size() != 0) {
        sysObjHandleError(QUARN::system::noDiscreteStateSpecOverride(), getImplClassName(&instance),
                          true);
    }
    atLeastOneOutput(nOutArgs);
    // Made first, handed out together: a failure leaves no output set.
    matrix::unique_array size(unitSize());
    // Type and complexity are made only when asked for, since outArgs may have no room beyond
    // nOutArgs. With nOutArgs 2 the caller gets [1 1] and "double", and outArgs[2] is left alone;
    // with 0 or 1 only the size is set.
    matrix::unique_array type(nOutArgs >= 2 ? qxCreateString("double") : nullptr);
    matrix::unique_array complexity(nOutArgs >= 3 ? qxCreateLogicalScalar(false) : nullptr);
    if (complexity) {
        outArgs[2] = qcos::COSValue(complexity.release());
    }
    if (type) {
        outArgs[1] = qcos::COSValue(type.release());
    }
    // No null test as for the other two: the count is at least 1 by now, so the size was made
    // unconditionally.
    outArgs[0] = qcos::COSValue(size.release());
}

// ---- the table ----

using mixin::doNothing;
using mixin::kAbstract;
using mixin::kProtected;
using mixin::kPublic;
using mixin::kSealed;
using mixin::kSealedHidden;

// The class's methods, added in this order.
const mixin::MethodRow kMethods[] = {
    {"getOutputSizeImpl", objectToVarArgOut, kProtected, kAbstract, doNothing},
    {"isOutputFixedSizeImpl", objectToVarArgOut, kProtected, kAbstract, doNothing},
    {"outputSizeNeedsInputSizeOnlyImpl", objectIndexToOne<kFlag>, kProtected, 0,
     outputSizeNeedsInputSizeOnlyDefault},
    {"getOutputDataTypeImpl", objectToVarArgOut, kProtected, kAbstract, doNothing},
    {"getInputDataTypeImpl", objectToVarArgOut, kProtected, kAbstract, doNothing},
    {"isOutputComplexImpl", objectToVarArgOut, kProtected, kAbstract, doNothing},
    {"getDiscreteStateSpecificationImpl", objectPropToSpecification, kProtected, 0,
     getDiscreteStateSpecificationDefault},
    {"getContinuousStateSizeImpl", objectPropToOne<kSize>, kProtected, 0,
     getContinuousStateSizeDefault},
    {"getTunablePropertiesSpecificationImpl", objectPropToOne<kType>, kProtected, 0,
     getTunablePropertiesSpecificationDefault},
    {"getOutputSize", objectToVarArgOut, kPublic, kSealedHidden, getOutputSizeBody},
    {"isOutputFixedSize", objectToVarArgOut, kPublic, kSealedHidden, isOutputFixedSizeBody},
    {"outputSizeNeedsInputSizeOnly", objectIndexToOne<kFlag>, kPublic, kSealedHidden,
     outputSizeNeedsInputSizeOnlyBody},
    {"getOutputDataType", objectToVarArgOut, kPublic, kSealedHidden, getOutputDataTypeBody},
    {"getInputDataType", objectToVarArgOut, kPublic, kSealedHidden, getInputDataTypeBody},
    {"isOutputComplex", objectToVarArgOut, kPublic, kSealedHidden, isOutputComplexBody},
    {"getDiscreteStateSpecification", objectPropToSpecification, kPublic, kSealedHidden,
     getDiscreteStateSpecificationBody},
    {"getContinuousStateSize", objectPropToOne<kSize>, kPublic, kSealedHidden,
     getContinuousStateSizeBody},
    {"getTunablePropertiesSpecification", objectPropToOne<kType>, kPublic, kSealedHidden,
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
// Nine ...Impl methods, nine public ones and eight propagated ones. Adding or dropping a row stops
// the build until this number is changed too. The slots of the method cache are a separate list of
// 15, so a new row does not get a slot by itself.
static_assert(std::size(kMethods) == 26, "PropagatesCore declares 26 methods");

} // namespace

const qcos::COSNameID& propagatesClassID() { return propagatesClassIDValue; }

// The instance is const but the cache comes back writable, because callers fill its slots as they
// resolve methods by name.
PropagatesMethodCache& propagatesCacheOf(const impl::Instance& instance) {
    return mixin::cacheOf<PropagatesMethodCache>(instance, propagatesClassIDValue, [] {
        return "a Propagates method was called on an object without the mixin's data";
    });
}

// ---- the class info's hooks ----

void PropagatesCI::defineClass(qcos::COSClass* builder, const qcos::COSClient* definitionContext) {
    storeDefinitionArguments(builder, definitionContext);
    mixin::defineMixinClass(builder, *this, propagatesClassIDValue, kMethods);
}

// The cache is handed over as an untyped pointer, so the destroy and update hooks must name the
// same cache type as this one.
void* PropagatesCI::createInstanceData(qcos::COSInterface*) {
    return mixin::createCache<PropagatesMethodCache>();
}

void PropagatesCI::destroyInstanceData(qcos::COSInterface*, void* data) {
    mixin::destroyCache<PropagatesMethodCache>(data);
}

// Drops the resolved methods but keeps the cache itself, so the data pointer stays valid and later
// calls look their methods up by name again.
void PropagatesCI::updateInstance(void* data) { mixin::emptyCache<PropagatesMethodCache>(data); }

} // namespace soqcos
