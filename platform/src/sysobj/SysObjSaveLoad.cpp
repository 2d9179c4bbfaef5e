// The state library's part of a System object's saved data, its checked restore, and the
// fixed-point data-type override.
#include <sysobj/SysObj.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <host/HostFunctions.hpp>
#include <resource_core/BaseMsgID.hpp>
#include <sysobj/ErrorHandling.hpp>

namespace sysobj {

namespace {

// These names are used both for writing the struct and for reading it back, and they also appear
// in the error texts. Renaming one makes restore refuse data saved under the old name, because
// every field read is required.
constexpr const char* kLocked = "Locked";
constexpr const char* kSetupStage = "SetupStage";
constexpr const char* kNumFixedInputs = "NumFixedInputs";
constexpr const char* kNumParamInputs = "NumParamInputs";
constexpr const char* kNumOutputs = "NumOutputs";
constexpr const char* kInputsAreVarargin = "InputsAreVarargin";
constexpr const char* kOutputsAreVarargout = "OutputsAreVarargout";
constexpr const char* kInputSpecs = "InputSpecs";
constexpr const char* kClassName = "ClassName";
constexpr const char* kDims = "Dims";
constexpr const char* kComplex = "Complex";

// Fixed-point override settings that replace the type.
constexpr std::int32_t kOverrideDouble = 1;
constexpr std::int32_t kOverrideSingle = 2;

// The readers below go on without a return after calling this, so they rely on it never coming
// back. That holds only as long as sysObjHandleError raises when its second argument is true;
// returning from a noreturn function is undefined behaviour.
[[noreturn]] void invalidSavedData(const std::string& field, const std::string& expected) {
    SysObj::errorAboutSavedData(field, expected);
}

// Sizes are stored as doubles, the only numeric class the reader accepts for them. With no
// dimensions the result is a 1-by-0 row, which reads back as an empty list. The new array belongs
// to the caller.
qxArray* dimsRow(const std::vector<std::size_t>& dims) {
    qxArray* row = qxCreateDoubleMatrix(1, dims.size());
    double* data = qxGetPr(row);
    for (std::size_t i = 0; i < dims.size(); ++i) {
        data[i] = static_cast<double>(dims[i]);
    }
    return row;
}

// The value of field `name` of the 1-by-1 struct `s`; a missing field raises.
const qxArray* requiredField(const qxArray* s, const char* name, const std::string& where,
                             const char* expected) {
    const qxArray* value = qxGetField(s, 0, name);
    if (value == nullptr) {
        invalidSavedData(where + name, expected);
    }
    return value;
}

// Only a true logical passes; a double 1 is refused. A missing field and one of the wrong type
// give the same message.
bool readLogical(const qxArray* s, const char* name) {
    constexpr const char* kExpected = "a logical scalar";
    const qxArray* value = requiredField(s, name, "", kExpected);
    if (!qxIsLogicalScalar(value)) {
        invalidSavedData(name, kExpected);
    }
    return qxIsLogicalScalarTrue(value);
}

// A real, finite, whole double scalar in [lo, hi].
std::int32_t readInteger(const qxArray* s, const char* name, std::int32_t lo,
                         const char* expected) {
    const qxArray* value = requiredField(s, name, "", expected);
    const bool isDoubleScalar = qxGetClassID(value) == qxDOUBLE_CLASS && qxIsScalar(value) &&
                                !qxIsComplex(value) && !qxIsSparse(value);
    // The 0.0 merely gives x a value when the array is not a plain double scalar; the next test
    // refuses that case before looking at x.
    const double x = isDoubleScalar ? qxGetScalar(value) : 0.0;
    // The bounds make the cast below well defined: 2147483647 passes and 2147483648 is refused, as
    // are 2.5, NaN and infinity.
    if (!isDoubleScalar || !std::isfinite(x) || std::floor(x) != x || x < lo ||
        x > std::numeric_limits<std::int32_t>::max()) {
        invalidSavedData(name, expected);
    }
    return static_cast<std::int32_t>(x);
}

// What a saved port count must be when the object's class limits it; `notFixedAllowed` when
// the field may also say that the count is not fixed.
std::string countExpected(const SysObj::PortCountRange& range, bool notFixedAllowed) {
    // Builds only message text; the decision is made in checkCount. The suffix starts with a space
    // so that it can follow any of the sentences below.
    const std::string notFixed =
        notFixedAllowed ? " or " + std::to_string(SysObj::kNotFixed) + " (not fixed)" : "";
    if (range.lowest == range.highest) {
        return std::to_string(range.lowest) + " (the count of the object's class)" + notFixed;
    }
    // Here the lower limit is itself the not-fixed value, so only the upper limit is worth naming
    // and the suffix is left out.
    if (range.lowest == SysObj::kNotFixed) {
        return "a whole double scalar of at most " + std::to_string(range.highest) +
               " (the count of the object's class)";
    }
    // With limits 1 and 3 this gives "a whole double scalar from 1 to 3", followed by a comma and
    // the not-fixed suffix when that is allowed.
    return "a whole double scalar from " + std::to_string(range.lowest) + " to " +
           std::to_string(range.highest) + (notFixedAllowed ? "," : "") + notFixed;
}

// The not-fixed value passes whatever the range is. The last parameter changes only the wording of
// the error, so a caller that does not want that value must keep it out through the lower bound it
// gives readInteger.
void checkCount(std::int32_t count, const SysObj::PortCountRange& range, const char* name,
                bool notFixedAllowed = true) {
    if (count != SysObj::kNotFixed && (count < range.lowest || count > range.highest)) {
        invalidSavedData(name, countExpected(range, notFixedAllowed));
    }
}

// One recorded input format, element i of the saved "InputSpecs".
SysObj::PortSpec readInputSpec(const qxArray* specs, std::size_t i) {
    // The index in messages counts from one: element 0 is reported as "InputSpecs(1)." followed by
    // the field name.
    const std::string where = std::string(kInputSpecs) + "(" + std::to_string(i + 1) + ").";
    SysObj::PortSpec spec;
    const qxArray* name = qxGetField(specs, i, kClassName);
    const bool isName = name != nullptr && qxIsChar(name) &&
                        (qxGetNumberOfElements(name) == 0 ||
                         (qxGetNumberOfDimensions(name) == 2 && qxGetM(name) == 1));
    if (!isName) {
        invalidSavedData(where + kClassName, "a char row vector");
    }
    spec.className = qxArrayToUTF8(name);
    constexpr const char* kDimsExpected =
        "a real double row of at least two whole, nonnegative numbers, or empty";
    const qxArray* dims = qxGetField(specs, i, kDims);
    const std::size_t count = qxGetNumberOfElements(dims);
    const bool isRow = dims != nullptr && qxGetClassID(dims) == qxDOUBLE_CLASS &&
                       !qxIsComplex(dims) && !qxIsSparse(dims) &&
                       (count == 0 || (qxGetNumberOfDimensions(dims) == 2 && qxGetM(dims) == 1));
    // An array has at least two dimensions, so a single number cannot be a size. The row 4, 1
    // passes, the lone 4 does not, and an empty array stands for no recorded size.
    if (!isRow || count == 1) {
        invalidSavedData(where + kDims, kDimsExpected);
    }
    for (std::size_t k = 0; k < count; ++k) {
        const double d = qxGetElementAsDouble(dims, k);
        // Bounded well inside size_t and the array library's sizes.
        if (!std::isfinite(d) || std::floor(d) != d || d < 0 ||
            d > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
            invalidSavedData(where + kDims, kDimsExpected);
        }
        spec.dims.push_back(static_cast<std::size_t>(d));
    }
    // A format without dimensions is that of a missing value, which has no class either.
    if (spec.dims.empty() != spec.className.empty()) {
        // An empty input is not caught here: a 0-by-0 double has the two entries 0 and 0, so its
        // list is not empty. Refused are a class name without sizes and sizes without a class
        // name.
        invalidSavedData(where + kDims, kDimsExpected);
    }
    const qxArray* complex = qxGetField(specs, i, kComplex);
    if (!qxIsLogicalScalar(complex)) {
        invalidSavedData(where + kComplex, "a logical scalar");
    }
    spec.complex = qxIsLogicalScalarTrue(complex);
    const int builtin = host::dispatcherBuiltinClassID(spec.className.c_str());
    // The class ID is not part of the saved data and is worked out again from the name. A look-up
    // result of 0 counts as not built in: such a name is taken as an object class, and no name at
    // all gives -1.
    spec.classID = builtin != 0 ? builtin : (spec.className.empty() ? -1 : qxOBJECT_CLASS);
    return spec;
}

std::vector<SysObj::PortSpec> readInputSpecs(const qxArray* s) {
    constexpr const char* kExpected = "a struct vector with the fields ClassName, Dims, Complex";
    const qxArray* specs = requiredField(s, kInputSpecs, "", kExpected);
    const std::vector<std::size_t>& dims = qxGetDimensions(specs);
    // Row, column and 0-by-0 all pass. Saving writes an N-by-1 column, so an object without
    // recorded inputs gives 0-by-1.
    const bool isVector = dims.size() == 2 && (dims[0] <= 1 || dims[1] <= 1);
    // The fields belong to the struct array as a whole, so one check covers all elements. It also
    // catches a missing field when there are no elements and the loop below never runs.
    if (!qxIsStruct(specs) || !isVector || qxGetFieldNumber(specs, kClassName) < 0 ||
        qxGetFieldNumber(specs, kDims) < 0 || qxGetFieldNumber(specs, kComplex) < 0) {
        invalidSavedData(kInputSpecs, kExpected);
    }
    std::vector<SysObj::PortSpec> result;
    const std::size_t n = qxGetNumberOfElements(specs);
    result.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        result.push_back(readInputSpec(specs, i));
    }
    return result;
}

} // namespace

void SysObj::errorAboutSavedData(const std::string& field, const std::string& expected) {
    resource_core::CatalogMessage msg("quarnhost:sysobj", "invalidSavedData", field, expected);
    sysObjHandleError(msg, true);
}

qxArray* SysObj::saveAsqxArray() const {
    // The holder keeps ownership until the release at the end, so an exception on the way does not
    // leak the struct. The caller owns what is returned.
    matrix::unique_array s(
        qxCreateStructMatrix(1, 1,
                             {kLocked, kSetupStage, kNumFixedInputs, kNumParamInputs, kNumOutputs,
                              kInputsAreVarargin, kOutputsAreVarargout, kInputSpecs}));
    qxSetField(s.get(), 0, kLocked, qxCreateLogicalScalar(locked_));
    qxSetField(s.get(), 0, kSetupStage, qxCreateDoubleScalar(setupStage));
    qxSetField(s.get(), 0, kNumFixedInputs, qxCreateDoubleScalar(numFixedInputs));
    qxSetField(s.get(), 0, kNumParamInputs, qxCreateDoubleScalar(numParamInputs));
    qxSetField(s.get(), 0, kNumOutputs, qxCreateDoubleScalar(numOutputs));
    // Stored as a logical, so any nonzero value comes back from a restore as 1.
    qxSetField(s.get(), 0, kInputsAreVarargin, qxCreateLogicalScalar(inputsAreVarargin != 0));
    qxSetField(s.get(), 0, kOutputsAreVarargout, qxCreateLogicalScalar(outputsAreVarargout != 0));
    matrix::unique_array specs(
        qxCreateStructMatrix(inputSpecs_.size(), 1, {kClassName, kDims, kComplex}));
    for (std::size_t i = 0; i < inputSpecs_.size(); ++i) {
        const PortSpec& spec = inputSpecs_[i];
        qxSetField(specs.get(), i, kClassName, qxCreateString(spec.className.c_str()));
        qxSetField(specs.get(), i, kDims, dimsRow(spec.dims));
        qxSetField(specs.get(), i, kComplex, qxCreateLogicalScalar(spec.complex));
    }
    // Ownership of the column passes to the outer struct here; keeping it in the holder as well
    // would free it twice.
    qxSetField(s.get(), 0, kInputSpecs, specs.release());
    return s.release();
}

void SysObj::restoreFromqxArray(const qxArray* saved) {
    restoreFromqxArray(saved, PortCountRange{}, PortCountRange{});
}

// The parameter-input count is checked against a default-constructed range. All overloads end in
// the four-argument one, which does the work.
void SysObj::restoreFromqxArray(const qxArray* saved, const PortCountRange& inputRange,
                                const PortCountRange& outputRange) {
    restoreFromqxArray(saved, inputRange, outputRange, PortCountRange{});
}

void SysObj::restoreFromqxArray(const qxArray* saved, const PortCountRange& inputRange,
                                const PortCountRange& outputRange,
                                const PortCountRange& paramInputRange) {
    // No saved data is not an error: the object keeps its present state. A 1-by-1 struct without
    // fields is not empty, though, and raises at the first required field.
    if (saved == nullptr || qxIsEmpty(saved)) {
        return;
    }
    if (!qxIsStruct(saved) || qxGetNumberOfElements(saved) != 1) {
        invalidSavedData("the saved data", "a 1-by-1 struct");
    }
    // Everything is read and checked first; only then does anything change.
    const bool locked = readLogical(saved, kLocked);
    const std::int32_t stage =
        readInteger(saved, kSetupStage, 0, "a whole, nonnegative double scalar");
    constexpr const char* kCountExpected = "a whole double scalar in the int32 range";
    // Passing the not-fixed value as the lower bound lets it through here; checkCount then holds
    // any other count to the class's range.
    const std::int32_t fixedInputs = readInteger(saved, kNumFixedInputs, kNotFixed, kCountExpected);
    checkCount(fixedInputs, inputRange, kNumFixedInputs);
    const std::int32_t paramInputs =
        readInteger(saved, kNumParamInputs, 0, "a whole, nonnegative double scalar");
    // Parameter inputs are read with a lower bound of 0, so the error text does not offer a
    // not-fixed choice.
    checkCount(paramInputs, paramInputRange, kNumParamInputs, false);
    const std::int32_t outputs = readInteger(saved, kNumOutputs, kNotFixed, kCountExpected);
    checkCount(outputs, outputRange, kNumOutputs);
    const bool varargin = readLogical(saved, kInputsAreVarargin);
    const bool varargout = readLogical(saved, kOutputsAreVarargout);
    std::vector<PortSpec> specs = readInputSpecs(saved);

    locked_ = locked;
    setupStage = stage;
    numFixedInputs = fixedInputs;
    numParamInputs = paramInputs;
    numOutputs = outputs;
    // Marks each count that the saved data fixed. With 2 inputs and outputs not fixed, the pair is
    // true, false.
    countsToForget_ = PortCountsToForget{fixedInputs != kNotFixed, outputs != kNotFixed};
    inputsAreVarargin = varargin ? 1 : 0;
    outputsAreVarargout = varargout ? 1 : 0;
    inputSpecs_ = std::move(specs);
    // Output formats and the changed-output record are not saved. Those left from before the
    // restore would describe another state, so they are reset.
    outputSpecs_.clear();
    changedOutput_ = -1;
    changedOutputComplexOnly_ = false;
}

qxArray* SysObj::overrideDataType(const qxArray* numericType) const {
    // Both overrides ignore the given type and answer with a class name; any other setting copies
    // the type. The result is a new array in every case, so the caller can treat it the same way.
    switch (fixptOverride_) {
    case kOverrideDouble:
        return qxCreateString("double");
    case kOverrideSingle:
        return qxCreateString("single");
    default:
        return qxDuplicateArray(numericType);
    }
}

} // namespace sysobj
