// Run-time state of one System object: ownership, tunable bookkeeping and the block flag.
#include <sysobj/SysObj.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include <resource_core/BaseMsgID.hpp>
#include <sysobj/DataTypeManager.hpp>
#include <sysobj/ErrorHandling.hpp>

namespace sysobj {

SysObj::~SysObj() { qxDestroyArray(generatedCodeHandle); }

void SysObj::setPublicTunableNames(std::vector<std::string> names) {
    tunableNames_ = std::move(names);
    tunableChanged_.assign(tunableNames_.size(), 0);
    tunableIndex_.clear();
    for (std::size_t i = 0; i < tunableNames_.size(); ++i) {
        tunableIndex_.emplace(tunableNames_[i], i); // a repeated name keeps its first place
    }
}

std::ptrdiff_t SysObj::tunableIndexOf(const std::string& name) const {
    const auto it = tunableIndex_.find(name);
    return it == tunableIndex_.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
}

void SysObj::setTunableParamsHaveChanged(bool changed) {
    tunablesChanged = changed ? 1 : 0;
    if (!changed) {
        std::fill(tunableChanged_.begin(), tunableChanged_.end(), 0);
    }
}

bool SysObj::getTunableParamHasChanged(const std::string& name) const {
    const std::ptrdiff_t i = tunableIndexOf(name);
    return i >= 0 && tunableChanged_[static_cast<std::size_t>(i)] != 0;
}

void SysObj::setTunableParamHasChanged(const std::string& name, bool changed) {
    const std::ptrdiff_t i = tunableIndexOf(name);
    if (i >= 0) {
        tunableChanged_[static_cast<std::size_t>(i)] = changed ? 1 : 0;
    }
    if (changed) {
        tunablesChanged = 1;
    }
}

const std::vector<std::string>& SysObj::getDiscreteStateNames() const {
    return discrete_.getStateNames();
}

bool SysObj::isInQUARNSystemBlock(SysObj* obj) { return obj != nullptr && obj->inSystemBlock != 0; }

void SysObj::setIsInQUARNSystemBlock(SysObj* obj, bool inBlock) {
    if (obj != nullptr) {
        obj->inSystemBlock = inBlock ? 1 : 0;
    }
}

// ---- default Impl bodies: port caches, variable-size status, cached input sizes ----

namespace {

// A new 1-by-n double row of `dims`; a 0-by-0 double for none.
qxArray* dimsToDoubleRow(const std::vector<std::size_t>* dims) {
    if (dims == nullptr) {
        return qxCreateDoubleMatrix(0, 0);
    }
    qxArray* row = qxCreateDoubleMatrix(1, dims->size());
    std::copy(dims->begin(), dims->end(), qxGetPr(row));
    return row;
}

} // namespace

void SysObj::cacheInputSize(int index, std::vector<std::size_t> dims) {
    if (index < 0) {
        return;
    }
    const auto i = static_cast<std::size_t>(index);
    if (i >= inputSizes_.size()) {
        inputSizes_.resize(i + 1);
        inputSizeCached_.resize(i + 1, 0);
    }
    inputSizes_[i] = std::move(dims);
    inputSizeCached_[i] = 1;
}

// The size recorded with cacheInputSize for input `index`, else the dimensions of the input
// format that the set-up cached (cacheInputSpecs, kept current by isSetupNeeded); null
// when there is neither.
const std::vector<std::size_t>* SysObj::cachedInputDims(int index) const {
    if (index < 0) {
        return nullptr;
    }
    const auto i = static_cast<std::size_t>(index);
    if (i < inputSizeCached_.size() && inputSizeCached_[i] != 0) {
        return &inputSizes_[i];
    }
    const PortSpec* spec = getCachedInputSpec(index);
    return spec != nullptr ? &spec->dims : nullptr;
}

bool SysObj::hasCachedInputSize(int index) const { return cachedInputDims(index) != nullptr; }

qxArray* SysObj::copyInputDimsVectorToDoubleQxArray(int index) const {
    return dimsToDoubleRow(cachedInputDims(index));
}

int SysObj::getNumInputsForIndexCheck() const {
    if (numFixedInputs >= 0) {
        // Both counts are int32; their sum is formed in 64 bits and kept within int.
        const std::int64_t n = std::int64_t{numFixedInputs} + numParamInputs;
        return static_cast<int>(std::clamp<std::int64_t>(n, 0, std::numeric_limits<int>::max()));
    }
    return static_cast<int>(std::max(inputSizes_.size(), inputSpecs_.size()));
}

void SysObj::checkInputIndex(int index) const {
    const int count = getNumInputsForIndexCheck();
    if (index < 0 || index >= count) {
        resource_core::CatalogMessage msg("quarnhost:sysobj", "invalidInputIndex",
                                          std::int64_t{index} + 1, std::int64_t{count});
        sysObjHandleError(msg, true);
    }
}

void SysObj::clearPortCaches() {
    numFixedInputs = kNotFixed;
    numOutputs = kNotFixed;
    inputSizes_.clear();
    inputSizeCached_.clear();
    outputSizes_.clear();
    inputDataTypes_.clear();
    outputDataTypes_.clear();
    inputComplexities_.clear();
    outputComplexities_.clear();
}

qxArray* getSysObjProfileData() { return qxCreateStructMatrix(0, 0, {}); }

// ---- global variables inside the System block ----

void SysObj::createTempWorkspace() {
    if (tempWorkspace_ == nullptr) {
        tempWorkspace_.reset(inCreateWorkspace());
    }
}

const std::set<std::string>&
SysObj::getGlobalDSMStringByMethodConst(const std::string& method) const {
    static const std::set<std::string> none;
    auto found = globalNamesByMethod_.find(method);
    return found != globalNamesByMethod_.end() ? found->second : none;
}

bool SysObj::cacheGlobalDSMStringsForMethod(const std::string& method,
                                            std::set<std::string> names) {
    return globalNamesByMethod_.emplace(method, std::move(names)).second;
}

// ---- propagated port values (set by the block) ----

template <class T> const T* SysObj::PortRecords<T>::at(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= present.size() ||
        present[static_cast<std::size_t>(index)] == 0) {
        return nullptr;
    }
    return &values[static_cast<std::size_t>(index)];
}

template <class T> T& SysObj::PortRecords<T>::slot(int index) {
    const auto i = static_cast<std::size_t>(index);
    if (i >= present.size()) {
        values.resize(i + 1);
        present.resize(i + 1, 0);
    }
    present[i] = 1;
    return values[i];
}

namespace {

// The data-type name of a cached input format: its class when that is a built-in numeric or
// logical class (logical named "boolean", as the data-type ids name it); "" otherwise.
std::string dataTypeOfFormat(const SysObj::PortSpec& spec) {
    switch (static_cast<qxClassID>(spec.classID)) {
    case qxLOGICAL_CLASS:
        return "boolean";
    case qxDOUBLE_CLASS:
    case qxSINGLE_CLASS:
    case qxINT8_CLASS:
    case qxUINT8_CLASS:
    case qxINT16_CLASS:
    case qxUINT16_CLASS:
    case qxINT32_CLASS:
    case qxUINT32_CLASS:
    case qxINT64_CLASS:
    case qxUINT64_CLASS:
        return spec.className;
    default:
        return std::string();
    }
}

// The deep copy kept of a fixed-point type given by the block; null for none.
matrix::unique_array keptFixedPointType(const qxArray* fixedPointType, const char* port, int index,
                                        const std::string& className) {
    if (fixedPointType == nullptr) {
        return nullptr;
    }
    if (!isFi(fixedPointType)) {
        resource_core::CatalogMessage msg("quarnhost:sysobj", "invalidFixedPointType",
                                          std::string(port), std::int64_t{index} + 1);
        sysObjHandleError(msg, className, true);
    }
    return matrix::unique_array(qxDuplicateArray(fixedPointType));
}

qxArray* copyOfFixedPointType(const qxArray* kept) {
    return kept != nullptr ? qxDuplicateArray(kept) : nullptr;
}

} // namespace

void SysObj::cacheOutputSize(int index, std::vector<std::size_t> dims) {
    if (index >= 0) {
        outputSizes_.slot(index) = std::move(dims);
    }
}

bool SysObj::hasCachedOutputSize(int index) const { return outputSizes_.at(index) != nullptr; }

qxArray* SysObj::copyOutputDimsVectorToDoubleQxArray(int index) const {
    return dimsToDoubleRow(outputSizes_.at(index));
}

int SysObj::getNumOutputsForIndexCheck() const {
    if (numOutputs >= 0) {
        return numOutputs;
    }
    return static_cast<int>(outputSizes_.present.size());
}

void SysObj::checkOutputIndex(int index) const {
    const int count = getNumOutputsForIndexCheck();
    if (index < 0 || index >= count) {
        resource_core::CatalogMessage msg("quarnhost:sysobj", "invalidOutputIndex",
                                          std::int64_t{index} + 1, std::int64_t{count});
        sysObjHandleError(msg, true);
    }
}

void SysObj::cacheInputDataType(int index, std::string name, const qxArray* fixedPointType) {
    if (index < 0) {
        return;
    }
    // Copied before the record changes: a refused type leaves the old record as it was.
    matrix::unique_array kept = keptFixedPointType(fixedPointType, "input", index, className_);
    inputDataTypes_.slot(index) = PropagatedDataType{std::move(name), std::move(kept)};
}

void SysObj::cacheOutputDataType(int index, std::string name, const qxArray* fixedPointType) {
    if (index < 0) {
        return;
    }
    matrix::unique_array kept = keptFixedPointType(fixedPointType, "output", index, className_);
    outputDataTypes_.slot(index) = PropagatedDataType{std::move(name), std::move(kept)};
}

bool SysObj::hasCachedInputDataType(int index) const {
    if (inputDataTypes_.at(index) != nullptr) {
        return true;
    }
    const PortSpec* spec = getCachedInputSpec(index);
    return spec != nullptr && !dataTypeOfFormat(*spec).empty();
}

bool SysObj::hasCachedOutputDataType(int index) const {
    return outputDataTypes_.at(index) != nullptr;
}

std::string SysObj::getInputDataType(int index) const {
    if (const PropagatedDataType* record = inputDataTypes_.at(index)) {
        return record->name;
    }
    const PortSpec* spec = getCachedInputSpec(index);
    return spec != nullptr ? dataTypeOfFormat(*spec) : std::string();
}

std::string SysObj::getOutputDataType(int index) const {
    const PropagatedDataType* record = outputDataTypes_.at(index);
    return record != nullptr ? record->name : std::string();
}

qxArray* SysObj::getInputFixedPointType(int index) const {
    const PropagatedDataType* record = inputDataTypes_.at(index);
    return record != nullptr ? copyOfFixedPointType(record->fixedPointType.get()) : nullptr;
}

qxArray* SysObj::getOutputFixedPointType(int index) const {
    const PropagatedDataType* record = outputDataTypes_.at(index);
    return record != nullptr ? copyOfFixedPointType(record->fixedPointType.get()) : nullptr;
}

void SysObj::cacheInputComplexity(int index, bool isComplex) {
    if (index >= 0) {
        inputComplexities_.slot(index) = isComplex ? 1 : 0;
    }
}

void SysObj::cacheOutputComplexity(int index, bool isComplex) {
    if (index >= 0) {
        outputComplexities_.slot(index) = isComplex ? 1 : 0;
    }
}

bool SysObj::hasCachedInputComplexity(int index) const {
    return inputComplexities_.at(index) != nullptr || getCachedInputSpec(index) != nullptr;
}

bool SysObj::hasCachedOutputComplexity(int index) const {
    return outputComplexities_.at(index) != nullptr;
}

bool SysObj::isInputComplex(int index) const {
    if (const std::uint8_t* record = inputComplexities_.at(index)) {
        return *record != 0;
    }
    const PortSpec* spec = getCachedInputSpec(index);
    return spec != nullptr && spec->complex;
}

bool SysObj::isOutputComplex(int index) const {
    const std::uint8_t* record = outputComplexities_.at(index);
    return record != nullptr && *record != 0;
}

// ---- object creation, life-cycle methods (release, reset, delete, load) ----

void SysObj::cleanup() {
    setupStage = 0;
    inputSizeChanged = 0;
    setTunableParamsHaveChanged(false);
    forgetMarkedPortCounts();
}

void SysObj::forgetMarkedPortCounts() {
    if (countsToForget_.inputs) {
        numFixedInputs = kNotFixed;
    }
    if (countsToForget_.outputs) {
        numOutputs = kNotFixed;
    }
    countsToForget_ = PortCountsToForget{};
}

void SysObj::cleanupVarsize() {
    initDimsModeFlags(-1, -1);
    dimsModesReleased_ = true;
}

// ---- setup and step: isSetupNeeded, count checks, format caching and comparison ----

namespace {

std::int64_t paramInputs(std::int32_t p) { return p > 0 ? p : 0; }

// Counts are reported in 64 bits so that no combination of the int32 fields overflows.
[[noreturn]] void countError(const char* key, const std::string& className,
                             const std::string& methodName, std::int64_t expected,
                             std::int64_t given) {
    resource_core::CatalogMessage msg("quarnhost:sysobj", key, className, methodName, expected,
                                      given);
    sysObjHandleError(msg, className, true);
}

const qxArray* arrayAt(const qcos::COSValue* args, int nArgs, int position) {
    return args != nullptr && position >= 0 && position < nArgs ? args[position].array() : nullptr;
}

// The sample-hit input of a multirate step, checked before its values are read.
bool isValidHitInput(const qxArray* hits, int k) {
    return hits != nullptr && (qxGetClassID(hits) == qxDOUBLE_CLASS || qxIsLogical(hits)) &&
           !qxIsComplex(hits) && !qxIsSparse(hits) && k >= 0 &&
           qxGetNumberOfElements(hits) >= static_cast<std::size_t>(k);
}

// Whether `value` (not null) has the class recorded in `spec`. The same built-in class ID means
// the same class name; object arrays, and arrays of other IDs, compare their class names.
bool sameClassAs(const qxArray* value, const SysObj::PortSpec& spec) {
    const auto id = static_cast<int>(qxGetClassID(value));
    if (id == spec.classID && id != static_cast<int>(qxOBJECT_CLASS)) {
        return true;
    }
    return qxGetClassName(value) == spec.className;
}

// Whether two dimension lists are equal; compared in place, as the lists have a few entries.
bool sameDims(const std::vector<std::size_t>& a, const std::vector<std::size_t>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

SysObj::PortSpec SysObj::specOf(const qxArray* value) {
    PortSpec spec;
    if (value != nullptr) {
        spec.className = qxGetClassName(value);
        spec.dims = qxGetDimensions(value);
        spec.complex = qxIsComplex(value);
        spec.classID = static_cast<int>(qxGetClassID(value));
    }
    return spec;
}

void SysObj::checkNoSetupOrReleaseRunning(const std::string& methodName) const {
    if (setupOrReleaseRunning == 0) {
        return;
    }
    const char* running = setupOrReleaseRunning == kReleaseRunning           ? "release"
                          : setupOrReleaseRunning == kInactivityQueryRunning ? "isInactiveProperty"
                                                                             : "setup";
    resource_core::CatalogMessage msg("quarnhost:sysobj", "callDuringSetupOrRelease", className_,
                                      methodName, std::string(running));
    sysObjHandleError(msg, className_, true);
}

void SysObj::checkEnoughInputs(const std::string& className, const std::string& methodName,
                               int required, int given) {
    if (given < required) {
        countError("notEnoughInputs", className, methodName, required, given);
    }
}

bool SysObj::isSetupNeeded(const qcos::COSValue* inArgs, int nInArgs,
                           const std::vector<std::uint8_t>* hits, bool strict) {
    if (!isLocked()) {
        return true;
    }
    const int given = nInArgs > 1 ? nInArgs - 1 : 0;
    const int cached = getNumCachedInputSpecs();
    if (given != cached && !strict) {
        return true;
    }
    const int compared = std::min(given, cached);
    std::vector<int> allowedChanges;
    for (int i = 0; i < compared; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        if (hits != nullptr && ui < hits->size() && (*hits)[ui] == 0) {
            continue;
        }
        // Compared in place: the steady-state step makes no copy of an input's format.
        const qxArray* value = inArgs[i + 1].array();
        const PortSpec& before = inputSpecs_[ui];
        const bool sameClass =
            value != nullptr ? sameClassAs(value, before) : before.className.empty();
        const bool sameComplexity = (value != nullptr && qxIsComplex(value)) == before.complex;
        const bool sameSize =
            value != nullptr ? sameDims(qxGetDimensions(value), before.dims) : before.dims.empty();
        if (sameClass && sameComplexity && sameSize) {
            continue;
        }
        const bool classOk = sameClass || isInputDataTypeMutable(i);
        const bool complexOk = sameComplexity || isInputComplexityMutable(i);
        const bool sizeOk = sameSize || isInputSizeMutable(i);
        if (!(classOk && complexOk && sizeOk)) {
            return true;
        }
        allowedChanges.push_back(i);
    }
    // Only now, when no input asks for a new set-up, are the allowed changes taken over.
    for (int i : allowedChanges) {
        inputSpecs_[static_cast<std::size_t>(i)] = specOf(inArgs[i + 1].array());
        inputSizeChanged = 1;
    }
    return false;
}

void SysObj::handleInputSpecChange() {
    inputSpecs_.clear();
    outputSpecs_.clear();
    changedOutput_ = -1;
    changedOutputComplexOnly_ = false;
    inputSizeChanged = 0;
}

void SysObj::checkNumInputs(int numInputs, const std::string& methodName) const {
    if (numFixedInputs == kNotFixed) {
        return;
    }
    const std::int64_t expected =
        (numFixedInputs >= 0 ? std::int64_t{numFixedInputs} : -std::int64_t{numFixedInputs} - 1) +
        paramInputs(numParamInputs);
    if (numInputs != expected) {
        countError("wrongNumInputs", className_, methodName, expected, numInputs);
    }
}

void SysObj::checkNumInputsSetup(int numInputs, int declared, const std::string& methodName) const {
    const std::int64_t passedOn = std::int64_t{numInputs} - paramInputs(numParamInputs);
    if (declared >= 0 && passedOn != declared) {
        countError("wrongNumInputs", className_, methodName, declared, passedOn);
    }
}

void SysObj::checkNumInputsStrict(int numInputs, bool isVariable, const std::string& methodName,
                                  bool isExact) const {
    if (numFixedInputs == kNotFixed) {
        return;
    }
    const std::int64_t params = paramInputs(numParamInputs);
    if (numFixedInputs < 0) {
        const std::int64_t minimum = -std::int64_t{numFixedInputs} - 1 + params;
        if (numInputs < minimum) {
            countError("notEnoughInputs", className_, methodName, minimum, numInputs);
        }
        return;
    }
    const std::int64_t expected = std::int64_t{numFixedInputs} + params;
    if (isExact) {
        if (numInputs != expected) {
            countError("wrongNumInputs", className_, methodName, expected, numInputs);
        }
    } else if (isVariable) {
        if (numInputs < expected) {
            countError("notEnoughInputs", className_, methodName, expected, numInputs);
        }
    } else if (numInputs > expected) {
        countError("tooManyInputs", className_, methodName, expected, numInputs);
    }
}

void SysObj::checkNumOutputs(int numOutputsRequested, bool isVariable,
                             const std::string& methodName) const {
    if (isVariable || numOutputs < 0) {
        return;
    }
    if (numOutputsRequested > numOutputs) {
        countError("tooManyOutputs", className_, methodName, numOutputs, numOutputsRequested);
    }
}

void SysObj::cacheInputSpecs(const qcos::COSValue* inArgs, int nInArgs, int count) {
    const int available = nInArgs > 1 ? nInArgs - 1 : 0;
    const int n = std::max(0, std::min(count, available));
    inputSpecs_.clear();
    inputSpecs_.reserve(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        inputSpecs_.push_back(specOf(inArgs[i].array()));
    }
    outputSpecs_.clear();
    changedOutput_ = -1;
    changedOutputComplexOnly_ = false;
}

const SysObj::PortSpec* SysObj::getCachedInputSpec(int index) const {
    if (index < 0 || index >= getNumCachedInputSpecs()) {
        return nullptr;
    }
    return &inputSpecs_[static_cast<std::size_t>(index)];
}

bool SysObj::checkInputSpecs(const qcos::COSValue* inArgs, int nInArgs, int index) const {
    const PortSpec* cached = getCachedInputSpec(index);
    if (cached == nullptr || index + 1 >= nInArgs) {
        return true;
    }
    return specOf(inArgs[index + 1].array()) != *cached;
}

bool SysObj::checkOutputSpecs(const qcos::COSValue* outputs, int count) {
    changedOutput_ = -1;
    changedOutputComplexOnly_ = false;
    for (int i = 0; i < count; ++i) {
        const PortSpec current = specOf(outputs[i].array());
        const auto ui = static_cast<std::size_t>(i);
        if (ui >= outputSpecs_.size()) {
            outputSpecs_.push_back(current);
            continue;
        }
        const PortSpec& before = outputSpecs_[ui];
        if (current != before && changedOutput_ < 0) {
            changedOutput_ = i;
            changedOutputComplexOnly_ =
                current.className == before.className && current.dims == before.dims;
        }
    }
    return changedOutput_ >= 0;
}

void SysObj::errorAboutRealComplexOutput() const {
    resource_core::CatalogMessage msg("quarnhost:sysobj", "outputComplexityChanged", className_,
                                      std::int64_t{changedOutput_} + 1);
    sysObjHandleError(msg, className_, true);
}

void SysObj::errorAboutUnlockOutput() const {
    resource_core::CatalogMessage msg("quarnhost:sysobj", "outputSpecificationChanged", className_,
                                      std::int64_t{changedOutput_} + 1);
    sysObjHandleError(msg, className_, true);
}

void SysObj::validateInputs(const qcos::COSValue* inArgs, int nInArgs) const {
    for (int i = 1; i < nInArgs; ++i) {
        const qxArray* input = inArgs[i].array();
        if (input == nullptr || qxIsCell(input)) {
            resource_core::CatalogMessage msg(
                "quarnhost:sysobj", "invalidInputType", static_cast<std::int64_t>(i),
                input == nullptr ? std::string() : qxGetClassName(input));
            sysObjHandleError(msg, className_, true);
        }
    }
}

void SysObj::setOutputComplexityLocked(int index, bool locked) {
    if (index < 0) {
        return;
    }
    const auto i = static_cast<std::size_t>(index);
    if (i >= outputComplexityLocked_.size()) {
        outputComplexityLocked_.resize(i + 1, 0);
    }
    outputComplexityLocked_[i] = locked ? 1 : 0;
}

bool SysObj::isOutputComplexityLocked(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < outputComplexityLocked_.size() &&
           outputComplexityLocked_[static_cast<std::size_t>(index)] != 0;
}

namespace {

void checkHitInput(const qxArray* hits, int k, const char* what, const std::string& className) {
    if (!isValidHitInput(hits, k)) {
        resource_core::CatalogMessage msg("quarnhost:sysobj", "invalidSampleHitInput",
                                          std::string(what != nullptr ? what : ""),
                                          static_cast<std::int64_t>(k));
        sysObjHandleError(msg, className, true);
    }
}

} // namespace

void SysObj::checkMultirateIndices(const qcos::COSValue& hitsInput, int k, const char* what) const {
    checkHitInput(hitsInput.array(), k, what, className_);
}

int SysObj::getSampleHitPosition() const {
    const std::int64_t n = numFixedInputs == kNotFixed ? 0 : numFixedInputs;
    const std::int64_t p = numParamInputs;
    const std::int64_t k = n >= 0 ? n + p : n - p;
    return static_cast<int>(std::clamp<std::int64_t>(k, 0, std::numeric_limits<int>::max()));
}

void SysObj::checkMultirate(const qcos::COSValue* inArgs, int nInArgs) const {
    const int k = getSampleHitPosition();
    checkHitInput(arrayAt(inArgs, nInArgs, k), k, "input", className_);
}

void SysObj::updateMultirateCounters(const qcos::COSValue* inArgs, int nInArgs) {
    const int k = getSampleHitPosition();
    const qxArray* hits = arrayAt(inArgs, nInArgs, k);
    if (!isValidHitInput(hits, k)) {
        return;
    }
    if (inputHitCounts_.size() < static_cast<std::size_t>(k)) {
        inputHitCounts_.resize(static_cast<std::size_t>(k), 0);
    }
    for (int i = 0; i < k; ++i) {
        if (qxGetElementAsDouble(hits, static_cast<std::size_t>(i)) != 0.0) {
            ++inputHitCounts_[static_cast<std::size_t>(i)];
        }
    }
}

std::uint64_t SysObj::getInputHitCount(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < inputHitCounts_.size()
               ? inputHitCounts_[static_cast<std::size_t>(index)]
               : 0;
}

// ---- custom property set: nontunable changes, port caches ----

void SysObj::errorAboutUnlockProp(const std::string& propertyName) const {
    resource_core::CatalogMessage msg("quarnhost:sysobj", "nontunablePropertyLocked", propertyName);
    sysObjHandleError(msg, className_, true);
}

// ---- format locking, feedthrough, Impl call layer ----

namespace {

std::size_t countOf(int n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

void writeRecord(std::vector<std::uint8_t>& record, int index, bool value, bool fill) {
    if (index < 0) {
        return;
    }
    const auto i = static_cast<std::size_t>(index);
    if (i >= record.size()) {
        record.resize(i + 1, fill ? 1 : 0);
    }
    record[i] = value ? 1 : 0;
}

bool readRecord(const std::vector<std::uint8_t>& record, int index, bool outside) {
    if (index < 0 || static_cast<std::size_t>(index) >= record.size()) {
        return outside;
    }
    return record[static_cast<std::size_t>(index)] != 0;
}

} // namespace

void SysObj::initSpecLockingFlags(int numInputs, int numOutputs, bool strict) {
    specDefaultMutable_ = !strict;
    const std::uint8_t initial = strict ? 0 : 1;
    sizeMutable_.assign(countOf(numInputs), initial);
    complexityMutable_.assign(countOf(numInputs), initial);
    dataTypeMutable_.assign(countOf(numInputs), initial);
    specLockingOutputs_ = static_cast<int>(countOf(numOutputs));
}

void SysObj::setInputSizeMutable(int index, bool isMutable) {
    writeRecord(sizeMutable_, index, isMutable, specDefaultMutable_);
}

void SysObj::setInputComplexityMutable(int index, bool isMutable) {
    writeRecord(complexityMutable_, index, isMutable, specDefaultMutable_);
}

void SysObj::setInputDataTypeMutable(int index, bool isMutable) {
    writeRecord(dataTypeMutable_, index, isMutable, specDefaultMutable_);
}

bool SysObj::isInputSizeMutable(int index) const {
    return readRecord(sizeMutable_, index, specDefaultMutable_);
}

bool SysObj::isInputComplexityMutable(int index) const {
    return readRecord(complexityMutable_, index, specDefaultMutable_);
}

bool SysObj::isInputDataTypeMutable(int index) const {
    return readRecord(dataTypeMutable_, index, specDefaultMutable_);
}

int SysObj::getNumSpecLockingInputs() const {
    return static_cast<int>(
        std::max({sizeMutable_.size(), complexityMutable_.size(), dataTypeMutable_.size()}));
}

void SysObj::validateEmptyInputs(const qcos::COSValue* inArgs, int numInputs) const {
    if (emptyAllowedStatus != 0 || inArgs == nullptr) {
        return;
    }
    for (int i = 1; i <= numInputs; ++i) {
        const qxArray* input = inArgs[i].array();
        if (input != nullptr && qxIsEmpty(input)) {
            resource_core::CatalogMessage msg("quarnhost:sysobj", "emptyInputNotAllowed",
                                              static_cast<std::int64_t>(i));
            sysObjHandleError(msg, className_, true);
        }
    }
}

void SysObj::initFeedthroughFlags(int numInputs, bool value) {
    directFeedthrough.assign(countOf(numInputs), value ? 1 : 0);
}

void SysObj::setInputDirectFeedthrough(int index, bool flag) {
    writeRecord(directFeedthrough, index, flag, false);
}

bool SysObj::isInputDirectFeedthrough(int index) const {
    return readRecord(directFeedthrough, index, false);
}

void SysObj::initMultirateFlags(int numInputs, int numOutputs) {
    multirate = 0;
    inputMultirate_.assign(countOf(numInputs), 0);
    outputMultirate_.assign(countOf(numOutputs), 0);
    inputDataRates_.assign(countOf(numInputs), 1);
    outputDataRates_.assign(countOf(numOutputs), 1);
}

bool SysObj::isInputMultirate(int index) const { return readRecord(inputMultirate_, index, false); }

bool SysObj::isOutputMultirate(int index) const {
    return readRecord(outputMultirate_, index, false);
}

void SysObj::initDimsModeFlags(int numInputs, int numOutputs) {
    inputDimsMode_.assign(countOf(numInputs), 0);
    outputDimsMode_.assign(countOf(numOutputs), 0);
    dimsModesReleased_ = false;
}

void SysObj::setDimsModeFlags(int numInputs, int numOutputs) {
    bool anyVariable = false;
    for (int i = 0; i < numInputs; ++i) {
        const bool variable = isInputSizeMutable(i);
        anyVariable = anyVariable || variable;
        writeRecord(inputDimsMode_, i, variable, false);
    }
    for (int j = 0; j < numOutputs; ++j) {
        writeRecord(outputDimsMode_, j, anyVariable, false);
    }
}

namespace {

// A recorded mode, else "not yet known" (fixed size once a release has forgotten the modes).
int dimsModeOf(const std::vector<std::uint8_t>& modes, int index, bool released) {
    if (index < 0 || static_cast<std::size_t>(index) >= modes.size()) {
        return released ? 0 : SysObj::kDimsModeUnknown;
    }
    return modes[static_cast<std::size_t>(index)];
}

} // namespace

int SysObj::getInputDimsMode(int index) const {
    return dimsModeOf(inputDimsMode_, index, dimsModesReleased_);
}

int SysObj::getOutputDimsMode(int index) const {
    return dimsModeOf(outputDimsMode_, index, dimsModesReleased_);
}

void SysObj::keepStateForRestore(int index, const qxArray* value) {
    auto kept = std::find_if(statesToRestore_.begin(), statesToRestore_.end(),
                             [index](const auto& entry) { return entry.first == index; });
    if (value == nullptr) {
        if (kept != statesToRestore_.end()) {
            statesToRestore_.erase(kept);
        }
        return;
    }
    matrix::unique_array copy(qxDuplicateArray(value));
    if (kept != statesToRestore_.end()) {
        kept->second = std::move(copy);
    } else {
        statesToRestore_.emplace_back(index, std::move(copy));
    }
}

void SysObj::restoreStates() {
    // Taken first: a state index that is not valid raises, and the kept values are gone either
    // way, so a later restore does not raise again for the same value.
    std::vector<std::pair<int, matrix::unique_array>> kept;
    kept.swap(statesToRestore_);
    for (const auto& entry : kept) {
        discrete_.setState(entry.first, entry.second.get());
    }
}

// ---- sample times ----

namespace {

template <class Times>
void recordPortSampleTime(Times& records, int index, double sampleTime, double offsetTime) {
    if (index < 0) {
        return;
    }
    const auto i = static_cast<std::size_t>(index);
    if (records.size() <= i) {
        records.resize(i + 1);
    }
    records[i].sampleTime = sampleTime;
    records[i].offsetTime = offsetTime;
}

// The record of port `index`; null for a port without one.
template <class Times>
const typename Times::value_type* portSampleTime(const Times& records, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < records.size()
               ? &records[static_cast<std::size_t>(index)]
               : nullptr;
}

constexpr double kNoOffsetTime = 0.0;

} // namespace

void SysObj::cacheInputSampleTime(int index, double sampleTime, double offsetTime) {
    recordPortSampleTime(inputSampleTimes_, index, sampleTime, offsetTime);
}

void SysObj::cacheOutputSampleTime(int index, double sampleTime, double offsetTime) {
    recordPortSampleTime(outputSampleTimes_, index, sampleTime, offsetTime);
}

double SysObj::getInputSampleTime(int index) const {
    const PortSampleTime* times = portSampleTime(inputSampleTimes_, index);
    return times != nullptr ? times->sampleTime : kInheritedSampleTime;
}

double SysObj::getInputOffsetTime(int index) const {
    const PortSampleTime* times = portSampleTime(inputSampleTimes_, index);
    return times != nullptr ? times->offsetTime : kNoOffsetTime;
}

double SysObj::getOutputSampleTime(int index) const {
    const PortSampleTime* times = portSampleTime(outputSampleTimes_, index);
    return times != nullptr ? times->sampleTime : kInheritedSampleTime;
}

double SysObj::getOutputOffsetTime(int index) const {
    const PortSampleTime* times = portSampleTime(outputSampleTimes_, index);
    return times != nullptr ? times->offsetTime : kNoOffsetTime;
}

void SysObj::clearCachedSampleTimes() {
    inputSampleTimes_.clear();
    outputSampleTimes_.clear();
}

void SysObj::getCachedObjectSampleAndOffsetTime(double& sampleTime, double& offsetTime,
                                                qxClassID& valueClass) const {
    if (hasCachedOutputSampleTime()) {
        sampleTime = getOutputSampleTime(0);
        offsetTime = getOutputOffsetTime(0);
    } else if (hasCachedInputSampleTime()) {
        sampleTime = getInputSampleTime(0);
        offsetTime = getInputOffsetTime(0);
    }
    valueClass = sampleTimeClass_;
}

void SysObj::setObjectSampleTimeClassType(qxClassID valueClass) {
    sampleTimeClass_ = valueClass == qxSINGLE_CLASS ? qxSINGLE_CLASS : qxDOUBLE_CLASS;
}

// ---- per-port data rates and the output query of the block ----

namespace {

std::uint64_t rateAt(const std::vector<std::uint64_t>& rates, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= rates.size()) {
        return 1;
    }
    return rates[static_cast<std::size_t>(index)];
}

// The rates of `rates` and of the further ports up to `numPorts`, which run at the base rate.
qxArray* ratesRow(const std::vector<std::uint64_t>& rates, int numPorts) {
    const std::size_t count = std::max(rates.size(), countOf(numPorts));
    matrix::unique_array row(qxCreateDoubleMatrix(1, count));
    double* values = qxGetPr(row.get());
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = static_cast<double>(i < rates.size() ? rates[i] : 1);
    }
    return row.release();
}

} // namespace

std::uint64_t SysObj::getInputDataRate(int index) const { return rateAt(inputDataRates_, index); }

std::uint64_t SysObj::getOutputDataRate(int index) const { return rateAt(outputDataRates_, index); }

qxArray* SysObj::getInputDataRatesAsqxArray() const {
    return ratesRow(inputDataRates_, getNumInputsForIndexCheck());
}

qxArray* SysObj::getOutputDataRatesAsqxArray() const {
    return ratesRow(outputDataRates_, getNumOutputsForIndexCheck());
}

void SysObj::initMultirateAndFeedthroughFlags(int numInputs, int numOutputs, bool feedthrough) {
    initMultirateFlags(numInputs, numOutputs);
    initFeedthroughFlags(numInputs, feedthrough);
}

bool SysObj::hasOutput(int previous) const {
    const std::int64_t index = std::int64_t{previous} + 1;
    return index >= 0 && index < getNumOutputsForIndexCheck();
}

} // namespace sysobj
