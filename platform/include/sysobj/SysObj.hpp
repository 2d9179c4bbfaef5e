// Run-time state of one System object: life-cycle flags, port counts, tunables and states.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <qx/qxArray.hpp>
#include <sysobj/StateManager.hpp>

namespace sysobj {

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
    std::uint8_t inImplCall = 0;          // an author ...Impl method is running
    std::uint8_t inQueryCall = 0;         // an author query method is running
    std::uint8_t inPortCountCall = 0;     // getNumInputsImpl / getNumOutputsImpl is running
    std::uint8_t inSystemBlock = 0;       // the object runs inside the System block
    std::uint8_t blockCacheKeep = 0;      // the block keeps its port caches across a set
    std::uint8_t tunableWriteGuard = 0;   // tunable properties may be written by the block
    std::uint8_t tunableReadGuard = 0;    // tunable properties may be read by the block
    std::uint8_t internalUpdate = 0;      // the framework itself writes properties
    std::uint8_t stateWrite = 0;          // the framework itself writes state properties
    std::uint8_t restoringLockStatus = 0; // a load is restoring the lock status
    std::uint8_t strictDefaults = 0;      // strict default constraints apply to this object
    std::uint8_t legacyLockMode = 0;      // the author uses the "...Locked" method style
    std::uint8_t tunablesChanged = 0;     // a tunable property changed since the last step
    std::uint8_t inputSizeChanged = 0;    // an input size changed since the last step
    std::uint8_t inputSpecsPending = 0;   // input specifications still to be cached
    std::uint8_t multirate = 0;           // the object has several sample rates
    std::uint8_t maskFlag = 0;            // nonzero: feedthrough flags are not used as a mask
    std::uint8_t inputsAreVarargin = 0;   // the step method takes variable inputs
    std::uint8_t outputsAreVarargout = 0; // the step method gives variable outputs
    std::uint8_t outputCheckMode = 0;     // how output specifications are checked (bit field)
    std::uint8_t inNondirectStep = 0;     // a Nondirect mixin step (output/update) is running
    std::uint8_t runtimeGlobals = 0;      // global names came from the run-time search
    std::uint8_t emptyAllowedStatus = 0;  // empty inputs are allowed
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
    double currentTime = -1.0;        // negative while no time was set
    double internalSampleTime = -1.0; // -1: inherited
    std::uint64_t ticksUntilNextHit = 0;
    std::vector<StsDisallowST> sampleTimeExclusions;

    SysObj() = default;
    virtual ~SysObj();
    SysObj(const SysObj&) = delete;
    SysObj& operator=(const SysObj&) = delete;

    // ---- life cycle ----
    void setLocked(bool locked) { locked_ = locked; }
    bool isLocked() const { return locked_; }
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
    void cacheNumFixedInputs(int n) { numFixedInputs = n; }
    void cacheNumOutputs(int n) { numOutputs = n; }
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
    // (section owned by the default-Impl work; add members here)

    // ---- object creation, life-cycle methods (release, reset, delete, load) ----
    // (section owned by the SystemInterface work; add members here)

    // ---- specification locking, feedthrough, Impl call layer ----
    // (section owned by the Impl-call work; add members here)

private:
    // ---- private members of the three sections above, in the same order ----
    // (default-Impl work)
    // (SystemInterface work)
    // (Impl-call work)
    bool locked_ = false;
    bool authored_ = true;
    bool strictDefaultConstraints_ = false;
    bool tunableDataTypeMutable_ = false;
    bool discreteStateSpecMutable_ = false;
    bool forceStateResetOnDimChange_ = false;
    std::string className_;
    std::vector<std::string> tunableNames_;
    std::vector<std::uint8_t> tunableChanged_; // parallel to tunableNames_
    StateManager discrete_;
    StateManager continuous_;
};

} // namespace sysobj
