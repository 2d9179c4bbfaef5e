// The public questions of PropagatesCore: each calls the author's ...Impl method with the query
// flags raised and checks the answers before they leave the library.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <foundation/except.hpp>
#include <qcos/COSClass.hpp>
#include <soqcos/Propagates.hpp>
#include <sysobj/DataTypeManager.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <sysobj/SysObj.hpp>
#include <velquist/String.hpp>

#include "attributes/TextConversion.hpp"
#include "core/CatalogMessages.hpp"
#include "core/FlagGuard.hpp"
#include "core/HostCalls.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/ImplCalls.hpp"
#include "core/MetaRecords.hpp"
#include "core/MethodCache.hpp"
#include "core/SystemImplClass.hpp"
#include "core/ValueChecks.hpp"
#include "mixins/PropagatesClass.hpp"

namespace soqcos {

namespace {

using soqcos::detail::SaveAndRestore;
using Answers = std::vector<matrix::unique_array>;

// The built-in names an output or input data type may be given as (no 64-bit integers).
const std::vector<std::string>& builtInPortTypeNames() {
    static const std::vector<std::string> names{"double", "single", "int8",   "uint8",  "int16",
                                                "uint16", "int32",  "uint32", "logical"};
    return names;
}

// The text of a char array or of a string scalar; false when it holds a character beyond ASCII
// (no such text names a data type).
bool asciiTextOf(const qxArray* a, std::string& text) {
    const std::optional<std::u16string_view> wide = optionalText(a, false);
    return wide && asciiOf(*wide, text, NulCharacter::kept);
}

// Scalar text (a char row, the 0-by-0 char or a string scalar that is not missing) and its
// ASCII text. A char array of another shape, a column among them, names no data type.
bool scalarTextOf(const qxArray* a, std::string& text) {
    return Velquist::String::isScalarText(a, false, false) && asciiTextOf(a, text);
}

[[noreturn]] void raise(const impl::Instance& instance, const resource_core::BaseMsgID& msg) {
    impl::detail::raise(instance, msg);
}

// The number of answers the caller asks for: at least one.
int requestCount(int nOutArgs) { return nOutArgs > 0 ? nOutArgs : 1; }

// The request check of the port-wise questions, before the author is asked: no more answers
// than the object has outputs (inputs, for getInputDataType).
int checkedRequest(impl::Instance& instance, const qcos::COSValue* inArgs, int nOutArgs,
                   const char* wrapper, bool countInputs) {
    const int requested = requestCount(nOutArgs);
    const int available = countInputs ? callGetNumInputs(&instance, inArgs[0])
                                      : callGetNumOutputs(&instance, inArgs[0]);
    if (requested > available) {
        raise(instance, QUARN::system::invalidPropagatorNumOutRequested(
                            getImplClassName(&instance), wrapper, std::int64_t{requested},
                            std::int64_t{available}));
    }
    return requested;
}

// Asks the author's method of `slot` for `count` answers, each read by its declared output
// type and owned by the result. The answers live in room of this call only, so a nested query
// of the same method never touches them. Answers the author did not give are null.
Answers askAuthor(impl::Instance& instance, PropagatesSlot slot, int count, int nInArgs,
                  const qcos::COSValue* inArgs, bool raiseImplFlag = true) {
    PropagatesMethodCache& cache = propagatesCacheOf(instance);
    resolveMethodByName(instance.getObjectInterface(), propagatesSlotName(slot), cache[slot]);
    impl::detail::CallOutputs outputs(cache[slot], count);
    int nOut = count;
    propagates::callPropagatesImpl(instance, slot, nOut, outputs.data(), nInArgs, inArgs,
                                   raiseImplFlag);
    Answers answers;
    foundation::core::except::translateAllocFailure(
        [&answers, count] { answers.reserve(static_cast<std::size_t>(count)); });
    for (int i = 0; i < count; ++i) {
        answers.emplace_back(outputs.takeArray(i));
    }
    return answers;
}

// Hands the first `count` answers to the caller.
void handOut(Answers& answers, int count, int& nOutArgs, qcos::COSValue* outArgs) {
    for (int i = 0; i < count; ++i) {
        outArgs[i] = qcos::COSValue(answers[static_cast<std::size_t>(i)].release());
    }
    nOutArgs = count;
}

// The property name argument of the state questions; "" when it is not text (no property has
// that name).
std::string propertyNameOf(int nInArgs, const qcos::COSValue* inArgs) {
    std::string name;
    const qxArray* value = nInArgs >= 2 ? inArgs[1].array() : nullptr;
    if (value == nullptr || !Velquist::String::isScalarText(value, false, false) ||
        !asciiTextOf(value, name)) {
        name.clear();
    }
    return name;
}

// The author's answer to "is this flag set", one per output.
void convertFlags(Answers& answers, const impl::Instance& instance,
                  const resource_core::BaseMsgID& refusal) {
    for (matrix::unique_array& answer : answers) {
        answer.reset(toLogicalScalar(answer.release()));
        if (!answer) {
            answers.clear();
            raise(instance, refusal);
        }
    }
}

void getPortDataTypes(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                      const qcos::COSValue* inArgs, const char* wrapper, PropagatesSlot slot,
                      bool inputs) {
    // An input count of -1 stands for the object alone: the author is asked with it.
    const int inputCount = nInArgs == -1 ? 1 : nInArgs;
    impl::Instance& instance = systemObjectOf(inputCount, inArgs, wrapper);
    const int count = checkedRequest(instance, inArgs, nOutArgs, wrapper, inputs);
    Answers answers = askAuthor(instance, slot, count, inputCount, inArgs);
    for (const matrix::unique_array& answer : answers) {
        if (!propIsValidOutputDataType(answer.get())) {
            answers.clear();
            raise(instance, QUARN::system::invalidOutputDataType(getImplClassName(&instance)));
        }
    }
    handOut(answers, count, nOutArgs, outArgs);
}

} // namespace

// ---- the checks of the answers ----

bool propIsValidOutputDataType(const qxArray* type) {
    if (type == nullptr) {
        return false;
    }
    if (qxIsScalar(type) && qxIsA(type, "embedded.numerictype")) {
        return true;
    }
    std::string text;
    if (!scalarTextOf(type, text)) {
        return false;
    }
    const std::vector<std::string>& names = builtInPortTypeNames();
    return std::find(names.begin(), names.end(), text) != names.end();
}

namespace propagates {

qxArray* normalizeSizeResult(qxArray* size, const std::string& className,
                             const std::string& methodName) {
    matrix::unique_array owned(size);
    const auto refuse = [&owned, &className, &methodName] {
        owned.reset();
        sysObjHandleError(QUARN::system::sizeMustBeNonnegativeIntScalarCodegen(
                              className, methodName, std::string("2^31-1")),
                          className, true);
    };
    const qxArray* a = owned.get();
    if (a == nullptr || qxIsEmpty(a) || !qxIsNumeric(a) || qxIsComplex(a) || qxIsSparse(a)) {
        refuse();
    }
    const std::vector<std::size_t>& dims = qxGetDimensions(a);
    if (std::count_if(dims.begin(), dims.end(), [](std::size_t d) { return d > 1; }) > 1) {
        refuse();
    }
    const matrix::unique_array asDouble(qxMustBe(a, qxDOUBLE_CLASS));
    const std::size_t n = qxGetNumberOfElements(asDouble.get());
    std::vector<double> elements;
    elements.reserve(std::max<std::size_t>(n, 2));
    for (std::size_t i = 0; i < n; ++i) {
        const double x = qxGetElementAsDouble(asDouble.get(), i);
        if (!std::isfinite(x) || x != std::floor(x) || x < 0.0 || x > 2147483647.0) {
            refuse();
        }
        elements.push_back(x);
    }
    if (elements.size() == 1) {
        elements.push_back(1.0);
    }
    while (elements.size() > 2 && elements.back() == 1.0) {
        elements.pop_back();
    }
    matrix::unique_array result(qxCreateDoubleMatrix(1, elements.size()));
    std::copy(elements.begin(), elements.end(), qxGetPr(result.get()));
    return result.release();
}

bool isValidDiscreteStateDataType(const qxArray* type) {
    if (propIsValidOutputDataType(type)) {
        return true;
    }
    std::string text;
    return type != nullptr && scalarTextOf(type, text) &&
           sysobj::DataTypeManager::getDTypeIdFromName(text) != sysobj::DataTypeManager::kUnknown;
}

bool isValidTunablePropertyType(const qxArray* type) {
    std::string text;
    if (type == nullptr || !qxIsChar(type) || !asciiTextOf(type, text)) {
        return false;
    }
    return text.empty() || text == "double" || text == "single";
}

void callPropagatesImpl(impl::Instance& instance, PropagatesSlot slot, int& nOutArgs,
                        qcos::COSValue* outArgs, int nInArgs, const qcos::COSValue* inArgs,
                        bool raiseImplFlag) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    const std::uint8_t queryValue =
        sysObj.inSystemBlock != 0 ? std::uint8_t{1} : sysObj.inQueryCall;
    const std::uint8_t implValue = raiseImplFlag ? std::uint8_t{1} : sysObj.inImplCall;
    SaveAndRestore queryCall(sysObj.inQueryCall, queryValue);
    SaveAndRestore implCall(sysObj.inImplCall, implValue);
    PropagatesMethodCache& cache = propagatesCacheOf(instance);
    callMethodDirect(&instance, nOutArgs, outArgs, nInArgs, inArgs, propagatesSlotName(slot),
                     cache[slot]);
}

void callPropagatesMethod(impl::Instance& instance, PropagatesSlot slot, int& nOutArgs,
                          qcos::COSValue* outArgs, int nInArgs, const qcos::COSValue* inArgs) {
    PropagatesMethodCache& cache = propagatesCacheOf(instance);
    callMethodDirect(&instance, nOutArgs, outArgs, nInArgs, inArgs, propagatesSlotName(slot),
                     cache[slot]);
}

} // namespace propagates

// ---- the public methods ----

void getOutputSizeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                       const qcos::COSValue* inArgs) {
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, "getOutputSize");
    const int count = checkedRequest(instance, inArgs, nOutArgs, "getOutputSize", false);
    Answers answers =
        askAuthor(instance, PropagatesSlot::getOutputSizeImpl, count, nInArgs, inArgs);
    const std::string className = getImplClassName(&instance);
    for (matrix::unique_array& answer : answers) {
        answer.reset(
            propagates::normalizeSizeResult(answer.release(), className, "getOutputSizeImpl"));
    }
    handOut(answers, count, nOutArgs, outArgs);
}

void isOutputFixedSizeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                           const qcos::COSValue* inArgs) {
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, "isOutputFixedSize");
    const int count = checkedRequest(instance, inArgs, nOutArgs, "isOutputFixedSize", false);
    Answers answers =
        askAuthor(instance, PropagatesSlot::isOutputFixedSizeImpl, count, nInArgs, inArgs);
    convertFlags(answers, instance,
                 QUARN::system::invalidOutputFixedSize(getImplClassName(&instance)));
    handOut(answers, count, nOutArgs, outArgs);
}

void outputSizeNeedsInputSizeOnlyBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                                      const qcos::COSValue* inArgs) {
    markInputsNotReusable(nInArgs, inArgs);
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, "outputSizeNeedsInputSizeOnly");
    // The index reaches the author as given, without a range test.
    Answers answers =
        askAuthor(instance, PropagatesSlot::outputSizeNeedsInputSizeOnlyImpl, 1, nInArgs, inArgs);
    convertFlags(answers, instance,
                 QUARN::system::invalidOutputSizeNeedsInputSize("outputSizeNeedsInputSizeOnly"));
    handOut(answers, 1, nOutArgs, outArgs);
}

void getOutputDataTypeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                           const qcos::COSValue* inArgs) {
    getPortDataTypes(nOutArgs, outArgs, nInArgs, inArgs, "getOutputDataType",
                     PropagatesSlot::getOutputDataTypeImpl, false);
}

void getInputDataTypeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                          const qcos::COSValue* inArgs) {
    getPortDataTypes(nOutArgs, outArgs, nInArgs, inArgs, "getInputDataType",
                     PropagatesSlot::getInputDataTypeImpl, true);
}

void isOutputComplexBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                         const qcos::COSValue* inArgs) {
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, "isOutputComplex");
    const int count = checkedRequest(instance, inArgs, nOutArgs, "isOutputComplex", false);
    Answers answers =
        askAuthor(instance, PropagatesSlot::isOutputComplexImpl, count, nInArgs, inArgs);
    // Every answer is tested before any is converted: one refusal releases them all.
    const bool allFlags =
        std::all_of(answers.begin(), answers.end(), [](const matrix::unique_array& answer) {
            return isFiniteScalarOrLogical(answer.get());
        });
    if (!allFlags) {
        answers.clear();
        raise(instance, QUARN::system::invalidOutputComplexity(getImplClassName(&instance)));
    }
    for (matrix::unique_array& answer : answers) {
        answer.reset(mustBeLogical(answer.release()));
    }
    handOut(answers, count, nOutArgs, outArgs);
}

void getDiscreteStateSpecificationBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                                       const qcos::COSValue* inArgs) {
    constexpr const char* kImpl = "getDiscreteStateSpecificationImpl";
    requireBodyInputs(nInArgs, 2, "getDiscreteStateSpecification");
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, "getDiscreteStateSpecification");
    const int count = std::min(requestCount(nOutArgs), 3);
    const std::string className = getImplClassName(&instance);
    const std::string name = propertyNameOf(nInArgs, inArgs);
    const impl::MetaProperty* property =
        name.empty() ? nullptr : findPropertyState(impl::detail::recordOf(instance), name);
    if (property == nullptr || !property->DiscreteState) {
        raise(instance,
              QUARN::system::invalidStateName(className, std::string("DiscreteState"), name));
    }
    const matrix::unique_array nameArray(qxCreateString(name.c_str()));
    impl::checkImplMethodSignature(
        instance, kImpl,
        propagatesCacheOf(instance)[PropagatesSlot::getDiscreteStateSpecificationImpl], 1, 3);
    const qcos::COSValue in[2] = {inArgs[0], qcos::COSValue(nameArray.get())};
    Answers answers =
        askAuthor(instance, PropagatesSlot::getDiscreteStateSpecificationImpl, 3, 2, in);
    answers[0].reset(propagates::normalizeSizeResult(answers[0].release(), className, kImpl));
    if (!propagates::isValidDiscreteStateDataType(answers[1].get())) {
        answers.clear();
        raise(instance, QUARN::system::invalidDiscStateDataType(className, kImpl));
    }
    answers[2].reset(toLogicalScalar(answers[2].release()));
    if (!answers[2]) {
        answers.clear();
        raise(instance, QUARN::system::invalidDiscStateComplexity(className, kImpl));
    }
    handOut(answers, count, nOutArgs, outArgs);
}

void getContinuousStateSizeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                                const qcos::COSValue* inArgs) {
    requireBodyInputs(nInArgs, 2, "getContinuousStateSize");
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, "getContinuousStateSize");
    const std::string className = getImplClassName(&instance);
    const std::string name = propertyNameOf(nInArgs, inArgs);
    // Only the properties the class itself declares: an inherited continuous state is not one
    // of this class's.
    const impl::PropertyStateMap& own = impl::detail::recordOf(instance).ownPropertyStates;
    const auto found = name.empty() ? own.end() : own.find(qcos::COSNameID(name.c_str()));
    if (found == own.end() || found->second == nullptr || !found->second->ContinuousState) {
        raise(instance,
              QUARN::system::invalidStateName(className, std::string("ContinuousState"), name));
    }
    const matrix::unique_array nameArray(qxCreateString(name.c_str()));
    const qcos::COSValue in[2] = {inArgs[0], qcos::COSValue(nameArray.get())};
    Answers answers = askAuthor(instance, PropagatesSlot::getContinuousStateSizeImpl, 1, 2, in);
    answers[0].reset(propagates::normalizeSizeResult(answers[0].release(), className,
                                                     "getContinuousStateSizeImpl"));
    handOut(answers, 1, nOutArgs, outArgs);
}

void getTunablePropertiesSpecificationBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                                           const qcos::COSValue* inArgs) {
    requireBodyInputs(nInArgs, 2, "getTunablePropertiesSpecification");
    impl::Instance& instance = systemObjectOf(nInArgs, inArgs, "getTunablePropertiesSpecification");
    // The name is passed on without a look-up.
    const std::string name = propertyNameOf(nInArgs, inArgs);
    const matrix::unique_array nameArray(qxCreateString(name.c_str()));
    const qcos::COSValue in[2] = {inArgs[0], qcos::COSValue(nameArray.get())};
    Answers answers =
        askAuthor(instance, PropagatesSlot::getTunablePropertiesSpecificationImpl, 1, 2, in, false);
    if (!propagates::isValidTunablePropertyType(answers[0].get())) {
        answers.clear();
        raise(instance,
              QUARN::system::invalidTunablePropertiesSpecification(getImplClassName(&instance)));
    }
    handOut(answers, 1, nOutArgs, outArgs);
}

} // namespace soqcos
