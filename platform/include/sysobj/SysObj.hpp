// Run-time state of one System object: life-cycle flags, port counts, tunables and states.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <in/Workspace.hpp>
#include <qcos/COSValue.hpp>
#include <qx/qxArray.hpp>
#include <sysobj/GlobalVarsInfoCache.hpp>
#include <sysobj/StateManager.hpp>

namespace sysobj {

// The sample time -1, "inherited": the object or port takes its time from the block diagram.
constexpr double kInheritedSampleTime = -1.0;

// One per System object, made by the object's create hook and owned by its Instance. The flag
// bytes and counts below are read and written directly by the framework; a caller that changes
// a flag for the length of a call saves it first and restores it on every way out.
class SysObj {
public:
    // A port count that is not fixed yet.
    static constexpr std::int32_t kNotFixed = std::numeric_limits<std::int32_t>::min();

    // Kinds of sample time excluded for the object. 0 stands for the "Controllable" and
    // "Discrete Variable" exclusions.
    enum StsDisallowST : std::int32_t { kDisallowControllable = 0 };

    // ---- flag bytes (0 or 1 unless noted); all start at 0 ----
    std::uint8_t inImplCall = 0;            // an author ...Impl method is running
    std::uint8_t inQueryCall = 0;           // an author query method is running
    std::uint8_t inPortCountCall = 0;       // getNumInputsImpl / getNumOutputsImpl is running
    std::uint8_t inSystemBlock = 0;         // the object runs inside the System block
    std::uint8_t blockCacheKeep = 0;        // the block keeps its port caches across a set
    std::uint8_t tunableWriteGuard = 0;     // 1: a public write of a tunable property is refused
    std::uint8_t tunableReadGuard = 0;      // reading a tunable property is refused while set
    std::uint8_t internalUpdate = 0;        // the framework itself writes properties
    std::uint8_t stateWrite = 0;            // the framework itself writes state properties
    std::uint8_t restoringLockStatus = 0;   // a load is restoring the lock status
    std::uint8_t strictDefaults = 0;        // strict default constraints apply to this object
    std::uint8_t legacyLockMode = 0;        // the author uses the "...Locked" method style
    std::uint8_t tunablesChanged = 0;       // a tunable property changed since the last step
    std::uint8_t inputSizeChanged = 0;      // an input size changed since the last step
    std::uint8_t inputSpecsPending = 0;     // input formats still to be cached
    std::uint8_t multirate = 0;             // the object has several sample rates
    std::uint8_t maskFlag = 0;              // nonzero: feedthrough flags are not used as a mask
    std::uint8_t inputsAreVarargin = 0;     // the step method takes variable inputs
    std::uint8_t outputsAreVarargout = 0;   // the step method gives variable outputs
    std::uint8_t outputCheckMode = 0;       // how output formats are checked (bit field)
    std::uint8_t inNondirectStep = 0;       // a Nondirect mixin step (output/update) is running
    std::uint8_t runtimeGlobals = 0;        // global names came from the run-time search
    std::uint8_t emptyAllowedStatus = 0;    // empty inputs are allowed
    std::uint8_t setupOrReleaseRunning = 0; // set-up or release of the object running
    std::vector<std::uint8_t> directFeedthrough; // one byte per input

    // ---- 32-bit integers ----
    std::int32_t numFixedInputs = kNotFixed;
    std::int32_t numParamInputs = 0;
    std::int32_t numOutputs = kNotFixed;
    std::int32_t setupStage = 0;        // how far setup got (8: input validation reached)
    std::int32_t propertySetOrigin = 0; // 0 ordinary assignment, 1 framework, 2 through `set`

    // ---- others ----
    // Handle of the object's generated code; null when the object is not accelerated. Owned
    // by the SysObj: whoever replaces it destroys the previous one; the destructor destroys it.
    qxArray* generatedCodeHandle = nullptr;
    double impulseResponseLength = 0.0;
    double currentTime = -1.0; // negative while no time was set
    double internalSampleTime = kInheritedSampleTime;
    std::uint64_t ticksUntilNextHit = 0;
    std::vector<StsDisallowST> sampleTimeExclusions;

    SysObj() = default;
    virtual ~SysObj();
    SysObj(const SysObj&) = delete;
    SysObj& operator=(const SysObj&) = delete;

    // ---- life cycle ----
    void setLocked(bool locked) { locked_ = locked; }
    bool isLocked() const { return locked_; }
    bool isUnlocked() const { return !locked_; }
    // True when the object runs generated code (the handle is set).
    bool isCompiled() const { return generatedCodeHandle != nullptr; }
    bool isAuthoredSystemObject() const { return authored_; }
    void setIsAuthoredSystemObject(bool authored) { authored_ = authored; }
    void setClassName(std::string name) { className_ = std::move(name); }
    const std::string& getClassName() const { return className_; }

    // ---- attributes and mutability answers recorded at setup (all false initially) ----
    bool getStrictDefaultConstraints() const { return strictDefaultConstraints_; }
    void setStrictDefaultConstraints(bool strict) { strictDefaultConstraints_ = strict; }
    bool isTunablePropertyDataTypeMutable() const { return tunableDataTypeMutable_; }
    void setIsTunablePropertyDataTypeMutable(bool m) { tunableDataTypeMutable_ = m; }
    bool isDiscreteStateSpecificationMutable() const { return discreteStateSpecMutable_; }
    void setIsDiscreteStateSpecificationMutable(bool m) { discreteStateSpecMutable_ = m; }
    bool getForceRequireStateResetOnDimChange() const { return forceStateResetOnDimChange_; }
    void setForceRequireStateResetOnDimChange(bool f) { forceStateResetOnDimChange_ = f; }

    // ---- port counts ----
    void cacheInputsAreVarargin(bool v) { inputsAreVarargin = v ? 1 : 0; }
    void cacheOutputsAreVarargout(bool v) { outputsAreVarargout = v ? 1 : 0; }
    void cacheNumFixedInputs(int n) {
        numFixedInputs = n;
        countsToForget_.inputs = false;
    }
    void cacheNumOutputs(int n) {
        numOutputs = n;
        countsToForget_.outputs = false;
    }
    // Which port counts the next set-up must ask the class for again, as long as they were
    // not cached since: those that came from saved data (restoreFromqxArray) and those of a
    // locked object whose class was redefined.
    struct PortCountsToForget {
        bool inputs = false;
        bool outputs = false;
    };
    PortCountsToForget portCountsToForget() const { return countsToForget_; }
    void markPortCountsToForget(PortCountsToForget counts) { countsToForget_ = counts; }
    // Each marked count becomes kNotFixed and the marks are cleared. Called by cleanup (the
    // marked counts serve the set-up in force only) and by set-up.
    void forgetMarkedPortCounts();
    void cacheNumParamInputs(int n) { numParamInputs = n; }

    // ---- tunables ----
    // Replaces the public tunable property names; every per-name change mark is cleared.
    void setPublicTunableNames(std::vector<std::string> names);
    const std::vector<std::string>& getPublicTunableNames() const { return tunableNames_; }
    // Sets or clears the tunables-changed byte; clearing also clears every per-name mark.
    void setTunableParamsHaveChanged(bool changed);
    // False for a name that is not a public tunable name.
    bool getTunableParamHasChanged(const std::string& name) const;
    // Marks (or unmarks) a change of one tunable. Marking also sets the tunables-changed
    // byte; unmarking leaves the byte alone. A name that is not a public tunable name gets no
    // per-name mark.
    void setTunableParamHasChanged(const std::string& name, bool changed = true);

    // ---- states ----
    const std::vector<std::string>& getDiscreteStateNames() const;
    StateManager& discreteStates() { return discrete_; }
    const StateManager& discreteStates() const { return discrete_; }
    StateManager& continuousStates() { return continuous_; }
    const StateManager& continuousStates() const { return continuous_; }

    // ---- System-block flag, as plain functions (usable as function pointers); null-safe:
    // a null object reads as false and ignores the write ----
    static bool isInQUARNSystemBlock(SysObj* obj);
    static void setIsInQUARNSystemBlock(SysObj* obj, bool inBlock);

    // ---- default Impl bodies: port caches, variable-size status, cached input sizes ----
    // Records the dimensions of input `index` (0-based, not negative) as cached at setup. The
    // cached size of an input is this record when there is one, else the dimensions of the
    // input format cached by cacheInputSpecs (and kept current by isSetupNeeded).
    void cacheInputSize(int index, std::vector<std::size_t> dims);
    // True when a size is cached for input `index`; false for any index without one.
    bool hasCachedInputSize(int index) const;
    // A new 1-by-n double row (owned by the caller) of the cached dimensions of input `index`;
    // a 0-by-0 double when no size is cached for it.
    qxArray* copyInputDimsVectorToDoubleQxArray(int index) const;
    // The number of inputs an index is checked against: numFixedInputs + numParamInputs when
    // the fixed count is not negative, else the larger of the number of size records and the
    // number of cached input formats.
    int getNumInputsForIndexCheck() const;
    // Raises "quarnhost:sysobj:invalidInputIndex" (arguments: index + 1, the number of inputs)
    // when the 0-based `index` is negative or not below getNumInputsForIndexCheck().
    void checkInputIndex(int index) const;
    // Forgets what was cached about the ports: both port counts become kNotFixed and every
    // size recorded with cacheInputSize is dropped, as are the propagated port values below
    // (the input formats stay until the next set-up caches new ones). Called when a
    // nontunable property changed.
    void clearPortCaches();
    // Whether variable-size inputs are allowed (false initially).
    void setVarSizeAllowedStatus(bool allowed) { varSizeAllowed_ = allowed; }
    bool getVarSizeAllowedStatus() const { return varSizeAllowed_; }

    // ---- propagated port values (set by the block) ----
    // What the block diagram propagated to a port: its size, data type (with the fixed-point
    // type of an "embedded.fi" port) and complexity. Indices are 0-based; a write to a negative
    // index is ignored, and the records grow to hold the index (ports in between have none).
    // An input without a record falls back to its cached input format (cacheInputSpecs), as
    // its size does; an output has its records only.
    void cacheOutputSize(int index, std::vector<std::size_t> dims);
    bool hasCachedOutputSize(int index) const;
    // A new 1-by-n double row (owned by the caller) of the size of output `index`; a 0-by-0
    // double when it has none.
    qxArray* copyOutputDimsVectorToDoubleQxArray(int index) const;
    // The number of outputs an index is checked against: numOutputs when it is not negative,
    // else the number of output size records.
    int getNumOutputsForIndexCheck() const;
    // Raises "quarnhost:sysobj:invalidOutputIndex" (arguments: index + 1, the number of
    // outputs) when the 0-based `index` is negative or not below getNumOutputsForIndexCheck().
    void checkOutputIndex(int index) const;
    // Records the data-type name of a port; for a fixed-point port also its type (an
    // "embedded.fi" object, of which a deep copy is kept; null: none). A fixed-point type that
    // is not an "embedded.fi" object raises "quarnhost:sysobj:invalidFixedPointType" ("input"
    // or "output", index + 1) and records nothing.
    void cacheInputDataType(int index, std::string name, const qxArray* fixedPointType = nullptr);
    void cacheOutputDataType(int index, std::string name, const qxArray* fixedPointType = nullptr);
    // An input: a record, or a cached input format of a built-in numeric or logical class.
    bool hasCachedInputDataType(int index) const;
    // An output: a record only.
    bool hasCachedOutputDataType(int index) const;
    // The recorded name, else (inputs) the class of the cached input format, "logical"
    // reported as "boolean"; "" when there is neither.
    std::string getInputDataType(int index) const;
    std::string getOutputDataType(int index) const;
    // A new copy (owned by the caller) of the recorded fixed-point type; null when none.
    qxArray* getInputFixedPointType(int index) const;
    qxArray* getOutputFixedPointType(int index) const;
    void cacheInputComplexity(int index, bool isComplex);
    void cacheOutputComplexity(int index, bool isComplex);
    // An input: a record, or a cached input format. An output: a record only.
    bool hasCachedInputComplexity(int index) const;
    bool hasCachedOutputComplexity(int index) const;
    // The recorded complexity, else (inputs) that of the cached input format; false when
    // there is neither.
    bool isInputComplex(int index) const;
    bool isOutputComplex(int index) const;

    // ---- object creation, life-cycle methods (release, reset, delete, load) ----
    // Forgets the run state of the last set-up when the object is released: the set-up stage
    // goes back to 0, pending input-size and tunable changes are dropped and port counts that
    // are marked to be forgotten go (the next set-up starts from the current properties
    // and inputs, and asks the class for those counts).
    void cleanup();
    // Forgets the dimension modes recorded at set-up: no port has a record, and every port
    // answers 0 (fixed size) until the next initDimsModeFlags.
    void cleanupVarsize();
    // Values of setupOrReleaseRunning: the object's own set-up (or its release) is running, or
    // the object's isInactiveProperty, asked by a property set or read.
    static constexpr std::uint8_t kSetupRunning = 1;
    static constexpr std::uint8_t kReleaseRunning = 2;
    static constexpr std::uint8_t kInactivityQueryRunning = 3;
    // setup and step of the object are refused while its own set-up or release runs (a nested
    // call would set the object up twice, or leave a release with the object locked), and while
    // a set or read asks isInactiveProperty (the object would change under the set):
    // "quarnhost:sysobj:callDuringSetupOrRelease" (class name, `methodName`, "setup",
    // "release" or "isInactiveProperty") when setupOrReleaseRunning is not 0.
    void checkNoSetupOrReleaseRunning(const std::string& methodName) const;
    // A method body that reads `required` inputs after the object, given `given` of them (a
    // call that reached the body without the host's count check):
    // "quarnhost:sysobj:notEnoughInputs" (`className`, `methodName`, required, given) when
    // given < required.
    static void checkEnoughInputs(const std::string& className, const std::string& methodName,
                                  int required, int given);

    // ---- setup and step: isSetupNeeded, count checks, format caching and comparison ----
    // What the state library records of one port value: its class, its dimensions and whether
    // it is complex. A value that is not an array (null) records the class "" and no dimensions.
    struct PortSpec {
        std::string className;
        std::vector<std::size_t> dims;
        bool complex = false;
        // The class ID of the recorded array (-1 for none): an input of the same built-in class
        // is recognised without comparing class names.
        int classID = -1;
        bool operator==(const PortSpec& o) const {
            return className == o.className && dims == o.dims && complex == o.complex;
        }
        bool operator!=(const PortSpec& o) const { return !(*this == o); }
    };
    static PortSpec specOf(const qxArray* value);

    // Set-up decision. An unlocked object needs set-up. A locked one compares the inputs
    // inArgs[1..] with the cached formats: a number of inputs other than the cached one
    // needs set-up (not when `strict`: a strict object caches only the inputs its fixed count
    // names); a change of class, complexity or size of an input whose records do not allow it
    // needs set-up. When no set-up is needed, each allowed change updates the cached
    // format and sets inputSizeChanged. An input whose entry in `hits` (null: all
    // inputs hit) is 0 has no sample hit on this call and is not compared.
    bool isSetupNeeded(const qcos::COSValue* inArgs, int nInArgs,
                       const std::vector<std::uint8_t>* hits, bool strict);
    // The formats changed beyond what the object allows: the cached input and output
    // formats and a pending input change are dropped before the object is set up anew.
    void handleInputSpecChange();

    // Count checks. Counts are without the object and include the parameter inputs; errors
    // name the class and the step method `methodName` and give the counts expected and given:
    // "quarnhost:sysobj:wrongNumInputs", "notEnoughInputs", "tooManyInputs", "tooManyOutputs".
    // A number of fixed inputs N >= 0 means N inputs (plus the parameter inputs); a negative
    // N other than kNotFixed means |N| - 1 inputs followed by a variable list; kNotFixed
    // checks nothing.
    // For classes deriving from the S-function system: exactly N plus parameter inputs.
    void checkNumInputs(int numInputs, const std::string& methodName = "stepImpl") const;
    // At set-up of a class that answers its own number of inputs while its step method takes
    // `declared` inputs: the inputs passed on to the step method (without the parameter
    // inputs) must be exactly `declared`.
    void checkNumInputsSetup(int numInputs, int declared, const std::string& methodName) const;
    // Against the number of fixed inputs: `isExact` requires exactly that many; `isVariable`
    // requires at least that many (the step method takes a variable list); neither requires at
    // most that many. A variable count (negative N) requires at least its fixed part.
    void checkNumInputsStrict(int numInputs, bool isVariable, const std::string& methodName,
                              bool isExact) const;
    // The caller may not request more outputs than the fixed number of outputs, unless
    // `isVariable` or that number is negative (variable) or not fixed.
    void checkNumOutputs(int numOutputs, bool isVariable, const std::string& methodName) const;

    // Input formats: the first `count` inputs after the object (at most nInArgs - 1)
    // are recorded. Recording also forgets the recorded output formats, so the first
    // checked step after it records them anew.
    void cacheInputSpecs(const qcos::COSValue* inArgs, int nInArgs, int count);
    int getNumCachedInputSpecs() const { return static_cast<int>(inputSpecs_.size()); }
    // The recorded format of input `index` (0-based); null outside the records.
    const PortSpec* getCachedInputSpec(int index) const;
    // True when input `index` of the call differs from its cached format (an input
    // without a record always differs).
    bool checkInputSpecs(const qcos::COSValue* inArgs, int nInArgs, int index) const;
    // Compares the `count` outputs with the recorded output formats. The first call
    // after cacheInputSpecs (or with more outputs than recorded) records the new ones and
    // reports no change for them. Returns true when an output changed; the first changed
    // output is kept for the errors below, and outputChangeComplexOnly tells whether only its
    // complexity changed. The records are not updated for a changed output.
    bool checkOutputSpecs(const qcos::COSValue* outputs, int count);
    bool outputChangeComplexOnly() const { return changedOutputComplexOnly_; }
    // "quarnhost:sysobj:outputComplexityChanged" / "outputSpecificationChanged" with the
    // class name and the 1-based number of the changed output.
    [[noreturn]] void errorAboutRealComplexOutput() const;
    [[noreturn]] void errorAboutUnlockOutput() const;
    // outputCheckMode with bit 3 masked out equal to this value lets outputs change after
    // set-up without an error (bit 3 is left to the block).
    static constexpr std::uint8_t kOutputChangesAllowed = 1;

    // Every input after the object must be an array, and not a cell array:
    // "quarnhost:sysobj:invalidInputType" (1-based input number, the input's class).
    void validateInputs(const qcos::COSValue* inArgs, int nInArgs) const;

    // Strict objects record per output whether its complexity may not change (false outside
    // the records; a negative index is ignored).
    void setOutputComplexityLocked(int index, bool locked);
    bool isOutputComplexityLocked(int index) const;

    // Multirate objects: the step's sample-hit input `hitsInput` (the argument at position k of
    // the step's argument list, position 0 being the object) must be a real double or logical
    // array with at least k elements:
    // "quarnhost:sysobj:invalidSampleHitInput" (`what`, k) otherwise.
    void checkMultirateIndices(const qcos::COSValue& hitsInput, int k, const char* what) const;
    // Position of the sample-hit input in a step's argument list (0 is the object): the number
    // of fixed inputs plus the parameter inputs (minus them for a negative count).
    int getSampleHitPosition() const;
    // Before the step: the sample-hit input is present (nInArgs > position) and valid as above;
    // "quarnhost:sysobj:invalidSampleHitInput" otherwise. After it: every input with a sample
    // hit counts one more hit (getInputHitCount; 0 for inputs never hit).
    void checkMultirate(const qcos::COSValue* inArgs, int nInArgs) const;
    void updateMultirateCounters(const qcos::COSValue* inArgs, int nInArgs);
    std::uint64_t getInputHitCount(int index) const;

    // ---- custom property set: nontunable changes, port caches ----
    // Refuses a change of the nontunable property `propertyName` while the object is locked:
    // raises "quarnhost:sysobj:nontunablePropertyLocked" (argument: the property name) with
    // the object's class name beside it. Never returns.
    [[noreturn]] void errorAboutUnlockProp(const std::string& propertyName) const;

    // ---- format locking, feedthrough, Impl call layer ----
    // Per-input records of whether an input's size, complexity or data type may change after
    // set-up. initSpecLockingFlags sizes them to `numInputs` (negative: none), every input
    // starting mutable, or fixed when `strict`; the output count is kept as given (negative: 0).
    void initSpecLockingFlags(int numInputs, int numOutputs, bool strict);
    // Record one input (0-based); an index at or beyond the records extends them with the
    // initial value of the last initSpecLockingFlags. A negative index is ignored.
    void setInputSizeMutable(int index, bool isMutable);
    void setInputComplexityMutable(int index, bool isMutable);
    void setInputDataTypeMutable(int index, bool isMutable);
    // An input outside the records answers the initial value of the last initSpecLockingFlags
    // (true before any).
    bool isInputSizeMutable(int index) const;
    bool isInputComplexityMutable(int index) const;
    bool isInputDataTypeMutable(int index) const;
    // The number of inputs any of the three records covers.
    int getNumSpecLockingInputs() const;
    int getNumSpecLockingOutputs() const { return specLockingOutputs_; }

    // Raises "quarnhost:sysobj:emptyInputNotAllowed" (the 1-based input number) for the first
    // empty input array among inArgs[1..numInputs] unless emptyAllowedStatus is set. The
    // inputs are arrays (declared "any"); a null entry is skipped.
    void validateEmptyInputs(const qcos::COSValue* inArgs, int numInputs) const;

    // Direct feedthrough, one byte per input in `directFeedthrough`: initFeedthroughFlags sizes
    // it to `numInputs` (negative: none) with every byte `value`; setInputDirectFeedthrough
    // writes one input (extending the bytes with 0 when needed; a negative index is ignored).
    void initFeedthroughFlags(int numInputs, bool value);
    void setInputDirectFeedthrough(int index, bool flag);
    // False outside the recorded inputs.
    bool isInputDirectFeedthrough(int index) const;

    // The object starts single-rate: the multirate byte is cleared and each of the inputs and
    // outputs (negative counts: none) is recorded as running at the base rate (data rate 1).
    void initMultirateFlags(int numInputs, int numOutputs);
    // False outside the recorded ports.
    bool isInputMultirate(int index) const;
    bool isOutputMultirate(int index) const;

    // Dimension modes of the ports: -1 not yet known, 0 fixed size, 1 variable size.
    // initDimsModeFlags sizes the records (negative counts: none) with every port fixed;
    // setDimsModeFlags marks each of the first `numInputs` inputs variable when its size may
    // change (isInputSizeMutable) and each of the first `numOutputs` outputs variable when any
    // of those inputs is, extending the records when needed.
    void initDimsModeFlags(int numInputs, int numOutputs);
    void setDimsModeFlags(int numInputs, int numOutputs);
    // kDimsModeUnknown outside the recorded ports (0 after cleanupVarsize, see there).
    static constexpr int kDimsModeUnknown = -1;
    int getInputDimsMode(int index) const;
    int getOutputDimsMode(int index) const;

    // Discrete-state values kept to be written back after a set-up and reset (a deep copy of
    // `value` is kept; null drops the kept value of that state). restoreStates writes every
    // kept value into the discrete states (their index must be valid there, see setState) and
    // forgets them; with nothing kept it does nothing.
    void keepStateForRestore(int index, const qxArray* value);
    bool hasStatesToRestore() const { return !statesToRestore_.empty(); }
    void restoreStates();

    // The propagation phase of the block-diagram compilation (0: not propagating).
    void setPropagationPhase(int phase) { propagationPhase_ = phase; }
    int getPropagationPhase() const { return propagationPhase_; }

    // ---- sample times ----
    // The sample and offset times the block diagram gave each port. Recording port `index`
    // overwrites its times and grows the records to hold it; a port without times of its own
    // (a port in between, one beyond the records, a negative index) answers the inherited
    // sample time -1.0 and the offset 0.0. A write to a negative index is ignored.
    void cacheInputSampleTime(int index, double sampleTime, double offsetTime);
    void cacheOutputSampleTime(int index, double sampleTime, double offsetTime);
    // True once times were recorded for any input (output).
    bool hasCachedInputSampleTime() const { return !inputSampleTimes_.empty(); }
    bool hasCachedOutputSampleTime() const { return !outputSampleTimes_.empty(); }
    double getInputSampleTime(int index) const;
    double getInputOffsetTime(int index) const;
    double getOutputSampleTime(int index) const;
    double getOutputOffsetTime(int index) const;
    // Forgets the times of every port.
    void clearCachedSampleTimes();
    // The object's sample time: the times of the first output when output times are recorded,
    // else those of the first input when input times are; otherwise `sampleTime` and
    // `offsetTime` keep the values they came with. `valueClass` becomes the recorded class of
    // the object's sample-time values.
    void getCachedObjectSampleAndOffsetTime(double& sampleTime, double& offsetTime,
                                            qxClassID& valueClass) const;
    // The class of the object's sample-time values: qxSINGLE_CLASS is recorded as it is, any
    // other class as qxDOUBLE_CLASS (the initial value).
    void setObjectSampleTimeClassType(qxClassID valueClass);
    qxClassID getObjectSampleTimeClassType() const { return sampleTimeClass_; }

    // ---- saving and loading; the fixed-point data-type override ----
    // The state library's part of an object's saved data: a new 1-by-1 struct (owned by the
    // caller) with the fields "Locked", "SetupStage", "NumFixedInputs", "NumParamInputs",
    // "NumOutputs", "InputsAreVarargin", "OutputsAreVarargout" and "InputSpecs" (an N-by-1
    // struct with "ClassName", "Dims" and "Complex" per recorded input format).
    qxArray* saveAsqxArray() const;
    // Restores what saveAsqxArray saved. Null or an empty array restores nothing. Saved data
    // come from outside: every field is checked for class, size and range before any is used,
    // and a missing or bad one raises "quarnhost:sysobj:invalidSavedData" (the field, what it
    // must be) with nothing changed. Fields of other owners are ignored. A restored object
    // forgets its recorded output formats (the next checked step records them anew).
    // `inputs` and `outputs` are the counts the object's class allows: a saved
    // "NumFixedInputs" or "NumOutputs" other than kNotFixed outside its range is refused as
    // well. Restored counts other than kNotFixed are marked to be forgotten. `paramInputs` is
    // the range a saved "NumParamInputs" must lie in (any nonnegative count by default).
    struct PortCountRange {
        std::int32_t lowest = kNotFixed;
        std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    };
    void restoreFromqxArray(const qxArray* saved, const PortCountRange& inputs,
                            const PortCountRange& outputs, const PortCountRange& paramInputs);
    // The same with any nonnegative "NumParamInputs".
    void restoreFromqxArray(const qxArray* saved, const PortCountRange& inputs,
                            const PortCountRange& outputs);
    // The same with no limits on the counts.
    void restoreFromqxArray(const qxArray* saved);
    // Raises "quarnhost:sysobj:invalidSavedData" (`field`, `expected`): the error of any part of
    // an object's saved data that cannot be used.
    [[noreturn]] static void errorAboutSavedData(const std::string& field,
                                                 const std::string& expected);
    // The block diagram's fixed-point override setting (0: use the local settings, 1: double,
    // 2: single, 3: scaled doubles; other values count as 0) and the kinds of type it applies
    // to (0: all numeric types, 1: floating point, 2: fixed point). Both start at 0.
    std::int32_t getFixptDataTypeOverride() const { return fixptOverride_; }
    void setFixptDataTypeOverride(std::int32_t setting) { fixptOverride_ = setting; }
    std::int32_t getFixptDataTypeOverrideAppliesTo() const { return fixptOverrideAppliesTo_; }
    void setFixptDataTypeOverrideAppliesTo(std::int32_t kinds) { fixptOverrideAppliesTo_ = kinds; }
    // The data type that replaces `numericType` (an "embedded.numerictype" object) under the
    // override: a new array owned by the caller, the char row "double" or "single" for those
    // settings, else a copy of `numericType`.
    qxArray* overrideDataType(const qxArray* numericType) const;

    // ---- global variables inside the System block ----
    // The temporary workspace that holds the host's global variables while an author method
    // runs in the block: null until the block calls createTempWorkspace (a second call keeps
    // the workspace there is); owned, destroyed with the SysObj.
    inWorkspace* getTempWSPointer() const { return tempWorkspace_.get(); }
    void createTempWorkspace();
    // The block's record of the object's global variables; null until the block sets one.
    std::shared_ptr<GlobalVarsInfoCache> getGlobalVarsInfoCache() const { return globalVarsInfo_; }
    void setGlobalVarsInfoCache(std::shared_ptr<GlobalVarsInfoCache> cache) {
        globalVarsInfo_ = std::move(cache);
    }
    // The values put into the global workspace for the author method that runs (owned).
    std::map<std::string, matrix::unique_array>& loadedGlobals() { return loadedGlobals_; }
    // The names of the global variables of one author method; the empty set when none are
    // recorded for it.
    const std::set<std::string>& getGlobalDSMStringByMethodConst(const std::string& method) const;
    // Records `names` for `method` unless the method has names already (those stay). True when
    // recorded.
    bool cacheGlobalDSMStringsForMethod(const std::string& method, std::set<std::string> names);
    // The host's global variables set aside for a call of this object: 1 from the moment they
    // are moved into the temporary workspace until they are put back, else 0. The one byte
    // stands for three things:
    // - set aside: while it is 1 the global workspace holds the running method's globals and
    //   the temporary workspace holds the host's;
    // - a nested call: a call of the same object made while it is 1 (from inside the call that
    //   set it) moves nothing aside and leaves the globals to that outer call;
    // - restore once: the call that set it puts it back to 0 when it restores the globals; a
    //   second restore of that call finds nothing set aside and does nothing.
    // The library sets it through a scope guard, so it is 0 again on every way out of the call.
    std::uint8_t hostGlobalsAside = 0;

    // ---- per-port data rates and the output query of the block ----
    // Each port runs at a data rate, a whole number of base-rate periods (1: the base rate).
    // initMultirateFlags records every port of the counts it is given at rate 1; a port outside
    // the records also answers 1.
    std::uint64_t getInputDataRate(int index) const;
    std::uint64_t getOutputDataRate(int index) const;
    // The rates of all inputs (outputs) as a new 1-by-n double row owned by the caller: one per
    // recorded port and at least one per port of getNumInputsForIndexCheck()
    // (getNumOutputsForIndexCheck()); 1-by-0 when there is neither.
    qxArray* getInputDataRatesAsqxArray() const;
    qxArray* getOutputDataRatesAsqxArray() const;
    // Elaboration's start of a set-up: initMultirateFlags(numInputs, numOutputs) and
    // initFeedthroughFlags(numInputs, feedthrough).
    void initMultirateAndFeedthroughFlags(int numInputs, int numOutputs, bool feedthrough);
    // The output after `previous` exists: previous + 1 is a 0-based output index below
    // getNumOutputsForIndexCheck() (so -1 asks about the first output). Any value is accepted;
    // nothing outside the records is read.
    bool hasOutput(int previous) const;

private:
    // ---- private members, in the order of the sections above ----
    // port counts to forget
    PortCountsToForget countsToForget_;
    // cached input sizes, variable-size status
    std::vector<std::vector<std::size_t>> inputSizes_; // by input index
    std::vector<std::uint8_t> inputSizeCached_;        // parallel to inputSizes_
    bool varSizeAllowed_ = false;
    const std::vector<std::size_t>* cachedInputDims(int index) const;
    // propagated port values
    struct PropagatedDataType {
        std::string name;
        matrix::unique_array fixedPointType; // null unless the block gave one
    };
    // One optional record per port; an element without a value is a port without a record.
    template <class T> struct PortRecords {
        std::vector<T> values;
        std::vector<std::uint8_t> present;
        const T* at(int index) const;
        T& slot(int index); // grows the records to hold `index` (not negative)
        void clear() {
            values.clear();
            present.clear();
        }
    };
    PortRecords<std::vector<std::size_t>> outputSizes_;
    PortRecords<PropagatedDataType> inputDataTypes_;
    PortRecords<PropagatedDataType> outputDataTypes_;
    PortRecords<std::uint8_t> inputComplexities_;
    PortRecords<std::uint8_t> outputComplexities_;
    // recorded port formats, output complexity locks, sample-hit counts
    std::vector<PortSpec> inputSpecs_;
    std::vector<PortSpec> outputSpecs_;
    int changedOutput_ = -1;
    bool changedOutputComplexOnly_ = false;
    std::vector<std::uint8_t> outputComplexityLocked_;
    std::vector<std::uint64_t> inputHitCounts_;
    // format-locking, multirate and dimension-mode records, states kept for restore
    std::vector<std::uint8_t> sizeMutable_;
    std::vector<std::uint8_t> complexityMutable_;
    std::vector<std::uint8_t> dataTypeMutable_;
    bool specDefaultMutable_ = true;
    int specLockingOutputs_ = 0;
    std::vector<std::uint8_t> inputMultirate_;
    std::vector<std::uint8_t> outputMultirate_;
    std::vector<std::uint8_t> inputDimsMode_;
    std::vector<std::uint8_t> outputDimsMode_;
    bool dimsModesReleased_ = false; // cleanupVarsize ran since the last initDimsModeFlags
    std::vector<std::pair<int, matrix::unique_array>> statesToRestore_;
    int propagationPhase_ = 0;
    // life cycle, attributes, tunables and states
    bool locked_ = false;
    bool authored_ = true;
    bool strictDefaultConstraints_ = false;
    bool tunableDataTypeMutable_ = false;
    bool discreteStateSpecMutable_ = false;
    bool forceStateResetOnDimChange_ = false;
    std::string className_;
    std::vector<std::string> tunableNames_;
    std::vector<std::uint8_t> tunableChanged_; // parallel to tunableNames_
    // The index of each name's first place in tunableNames_.
    std::unordered_map<std::string, std::size_t> tunableIndex_;
    // The index of a public tunable name, or -1.
    std::ptrdiff_t tunableIndexOf(const std::string& name) const;
    StateManager discrete_;
    StateManager continuous_;
    // sample times
    struct PortSampleTime {
        double sampleTime = -1.0;
        double offsetTime = 0.0;
    };
    std::vector<PortSampleTime> inputSampleTimes_;
    std::vector<PortSampleTime> outputSampleTimes_;
    qxClassID sampleTimeClass_ = qxDOUBLE_CLASS;
    // saving and loading; the fixed-point data-type override
    std::int32_t fixptOverride_ = 0;
    std::int32_t fixptOverrideAppliesTo_ = 0;
    // global variables inside the System block
    inUniqueWorkspace tempWorkspace_;
    std::shared_ptr<GlobalVarsInfoCache> globalVarsInfo_;
    std::map<std::string, matrix::unique_array> loadedGlobals_;
    std::map<std::string, std::set<std::string>> globalNamesByMethod_;
    // per-port data rates, by port index
    std::vector<std::uint64_t> inputDataRates_;
    std::vector<std::uint64_t> outputDataRates_;
};

// The state library's profile data as a new array owned by the caller. This
// state library collects no profile data: the answer is a 0-by-0 struct with no fields.
qxArray* getSysObjProfileData();

} // namespace sysobj
