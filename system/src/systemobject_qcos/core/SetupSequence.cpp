// The setup sequence and the body of "setup".
#include "core/SetupSequence.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <foundation/except.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/om.hpp>
#include <soqcos/MethodInfo.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <sysobj/SysObj.hpp>

#include "core/CallLayer.hpp"
#include "core/CatalogMessages.hpp"
#include "core/FlagGuard.hpp"
#include "core/FrameworkClassNames.hpp"
#include "core/HostCalls.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/ImplCalls.hpp"
#include "core/LockMode.hpp"
#include "core/MetaRecords.hpp"
#include "core/MethodCache.hpp"
#include "core/ValueChecks.hpp"
#include "mixins/ImpulseResponse.hpp"

namespace soqcos {

using soqcos::detail::SaveAndRestore;

namespace {

int clampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// Calls "setupQex" with the generated-code handle in front of all the call's arguments.
void setupGeneratedCode(impl::Instance& instance, int nInArgs, const qcos::COSValue* inArgs) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    const qcos::COSValue obj = inArgs[0];
    (void)callGetNumInputs(&instance, obj);
    sysObj.cacheNumOutputs(callGetNumOutputs(&instance, obj));
    std::vector<qcos::COSValue> args;
    args.reserve(static_cast<std::size_t>(nInArgs) + 1);
    args.emplace_back(sysObj.generatedCodeHandle);
    args.insert(args.end(), inArgs, inArgs + nInArgs);
    int nOut = 0;
    qcos::COSValue none[1];
    callHostFunction(nOut, none, static_cast<int>(args.size()), args.data(), "setupQex");
}

// Strict objects: whether the complexity of each output may change, asked with 1-based
// indices while the in-query-call flag is raised.
void lockOutputComplexity(impl::Instance& instance, qcos::COSValue obj) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    SaveAndRestore queryCall(sysObj.inQueryCall, std::uint8_t{1});
    const matrix::unique_array index(qxCreateDoubleScalar(0.0));
    for (int i = 0; i < sysObj.numOutputs; ++i) {
        qxGetPr(index.get())[0] = static_cast<double>(i) + 1.0;
        const qcos::COSValue in[2] = {obj, qcos::COSValue(index.get())};
        qcos::COSValue out[1];
        int nOut = 1;
        impl::callIsOutputComplexityLockedImpl(instance, nOut, out, 2, in);
        const matrix::unique_array answer(out[0].array());
        sysObj.setOutputComplexityLocked(i, qxGetScalar(answer.get()) != 0.0);
    }
}

// ---- the steps of the set-up sequence ----

// A direct call on a locked object: warn, release (the class's own release runs), go on.
void releaseIfLocked(impl::Instance& instance, qcos::COSValue obj) {
    if (instance.getSysObj()->isLocked()) {
        sysObjHandleWarning(QUARN::system::setupCalledWhenLocked(getImplClassName(&instance)));
        impl::callRelease(instance, obj);
    }
}

// The number of inputs fixed before this set-up, else the object's own count.
int numInputsAtStart(impl::Instance& instance, qcos::COSValue obj) {
    const std::int32_t fixed = instance.getSysObj()->numFixedInputs;
    return fixed != sysobj::SysObj::kNotFixed ? fixed : callGetNumInputs(&instance, obj);
}

// What the steps after the lock-mode check share.
struct SetupCall {
    SetupCall(impl::Instance& instance, int nInArgs, const qcos::COSValue* inArgs)
        : instance(instance), sysObj(*instance.getSysObj()),
          record(impl::detail::recordOf(instance)), cls(impl::detail::recordClass(instance)),
          obj(inArgs[0]), nInArgs(nInArgs), inArgs(inArgs), numInputs(nInArgs - 1),
          strict(sysObj.strictDefaults != 0),
          sFunction(impl::derivesFrom(cls, frameworkClass::SFunSystem())) {}

    bool inputsFixed() const { return impl::isFixedCount(record.stepNumInputs); }
    bool outputsFixed() const { return impl::isFixedCount(record.stepNumOutputs); }
    bool inputsCounted() const { return record.hasGetNumInputsImpl; }
    bool outputsCounted() const { return record.hasGetNumOutputsImpl; }

    impl::Instance& instance;
    sysobj::SysObj& sysObj;
    const impl::MetaClass& record;
    const qcos::COSClass* cls; // null when the object has no class record
    qcos::COSValue obj;
    int nInArgs;
    const qcos::COSValue* inArgs;
    int numInputs; // the inputs passed, without the object
    bool strict;   // the strict-defaults flag that the lock-mode check set
    bool sFunction;
};

// The number of inputs passed, against the step method's declared count or the object's.
void checkNumInputs(const SetupCall& call) {
    const std::string& stepName = call.record.stepMethodName;
    if (call.sFunction) {
        call.sysObj.checkNumInputs(call.numInputs, stepName);
        return;
    }
    if (call.inputsFixed() && call.inputsCounted()) {
        call.sysObj.checkNumInputsSetup(call.numInputs, call.record.stepNumInputs - 1, stepName);
    }
    if (call.strict) {
        call.sysObj.checkNumInputsStrict(
            call.numInputs, !call.inputsCounted() && !call.inputsFixed(), stepName, false);
    } else if (call.inputsFixed() || call.inputsCounted()) {
        call.sysObj.checkNumInputsStrict(call.numInputs, false, stepName, !call.inputsCounted());
    }
    // Fewer inputs than the object counts are refused here, before any input is asked about:
    // the questions go by the object's count, which may be as large as an int32 holds. An
    // object whose inputs follow the step call (varargin) has no count of its own to miss.
    if (call.sysObj.inputsAreVarargin == 0) {
        call.sysObj.checkNumInputsStrict(call.numInputs, true, stepName, false);
    }
}

void cacheNumOutputsIfNotFixed(const SetupCall& call) {
    if (call.sysObj.numOutputs == sysobj::SysObj::kNotFixed) {
        call.sysObj.cacheNumOutputs(callGetNumOutputs(&call.instance, call.obj));
    }
}

// The number of outputs the format records are made for: 0 when the number is fixed; else the
// object's count, asked again and cached (1 for a strict object that answers a variable one).
int numOutputsToRecord(const SetupCall& call) {
    if (call.sysObj.numOutputs != sysobj::SysObj::kNotFixed) {
        return 0;
    }
    call.sysObj.cacheNumOutputs(callGetNumOutputs(&call.instance, call.obj));
    const int numOutputs = call.sysObj.numOutputs;
    return call.strict && numOutputs < 0 ? 1 : numOutputs;
}

// A fixed number of inputs that the formats now recorded would change marks an input-size
// change.
void markInputSizeChange(const SetupCall& call) {
    const std::int32_t recorded =
        impl::recordedInputCount(call.sysObj, call.strict, call.numInputs);
    if (call.sysObj.numFixedInputs != recorded &&
        call.sysObj.numFixedInputs != sysobj::SysObj::kNotFixed) {
        call.sysObj.inputSizeChanged = 1;
    }
}

// Asks, input by input, which formats may change; an S-function counts its parameter inputs
// and has no data-type records. Without strict defaults, counts the step method leaves open
// become the ones passed (inputs) and recorded (outputs).
void recordInputMutability(const SetupCall& call, int numOutputs) {
    impl::Instance& instance = call.instance;
    if (call.sFunction) {
        const int total = clampToInt(impl::detail::withParameterInputs(call.sysObj.numFixedInputs,
                                                                       call.sysObj.numParamInputs));
        impl::lockInputSize(instance, call.obj, total);
        impl::lockInputComplexity(instance, call.obj, total);
        return;
    }
    impl::lockInputSize(instance, call.obj, call.numInputs);
    impl::lockInputComplexity(instance, call.obj, call.numInputs);
    impl::lockInputDataType(instance, call.obj, call.numInputs);
    if (!call.strict) {
        if (!call.inputsCounted() && !call.inputsFixed()) {
            call.sysObj.cacheNumFixedInputs(call.numInputs);
        }
        if (!call.outputsCounted() && !call.outputsFixed()) {
            call.sysObj.cacheNumOutputs(numOutputs);
        }
    }
}

// The formats of the parameter inputs and of the recorded inputs, then the check of the empty
// inputs.
void cacheInputSpecs(const SetupCall& call) {
    const std::int64_t params = call.sysObj.numParamInputs > 0 ? call.sysObj.numParamInputs : 0;
    const std::int32_t recorded =
        impl::recordedInputCount(call.sysObj, call.strict, call.numInputs);
    call.sysObj.cacheInputSpecs(call.inArgs, call.nInArgs, clampToInt(params + recorded));
    call.sysObj.validateEmptyInputs(call.inArgs, call.numInputs);
}

// The number of inputs the feedthrough flags are made for: the inputs passed, or the declared
// count when that is larger and the object does not count its inputs itself. A strict object
// instead records which outputs may change complexity.
int initFeedthroughFlags(const SetupCall& call, int numInputsAtStart) {
    int feedthrough = call.numInputs;
    if (call.strict) {
        lockOutputComplexity(call.instance, call.obj);
    } else if (call.inputsFixed() && !call.inputsCounted()) {
        feedthrough = std::max(numInputsAtStart, call.numInputs);
    }
    call.sysObj.initFeedthroughFlags(feedthrough, false);
    return feedthrough;
}

class UserSetupMI final : public SystemInterfaceRowMI<SystemInterfaceSetupCore> {
public:
    UserSetupMI(const CommonCI& owner, const SystemInterfaceMethodRow& row)
        : SystemInterfaceRowMI(owner, row) {
        setSignature(createVarArgInSignature());
    }

    // The sequence, then the author's setupImpl as a framework update, then the lock. Any
    // failure leaves the object unlocked. Refused while the object's own set-up or release
    // runs.
    void invoke(const qcos::COSClient*, int&, qcos::COSValue*, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        // A lack of memory anywhere on the way reaches the caller as the foundation's bad_alloc.
        foundation::core::except::translateAllocFailure([&] { setup(nInArgs, inArgs); });
    }

private:
    void setup(int nInArgs, const qcos::COSValue* inArgs) const {
        markInputsNotReusable(nInArgs, inArgs);
        impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
        sysobj::SysObj& sysObj = *instance.getSysObj();
        // A setup from inside the object's own set-up or release is refused; this one raises
        // the mark for its whole length.
        sysObj.checkNoSetupOrReleaseRunning("setup");
        SaveAndRestore setupRunning(sysObj.setupOrReleaseRunning, sysobj::SysObj::kSetupRunning);
        setupCore(&instance, nInArgs, inArgs);
        {
            SaveAndRestore internalUpdate(sysObj.internalUpdate, std::uint8_t{1});
            impl::callSetupImpl(instance, nInArgs, inArgs);
        }
        sysObj.setLocked(true);
    }
};

} // namespace

SystemInterfaceSetupCore::SystemInterfaceSetupCore(const char* name, const CommonCI* owner)
    : CommonMI(name, owner) {}

SystemInterfaceSetupCore::~SystemInterfaceSetupCore() = default;

SystemInterfaceSetupCore::SystemInterfaceSetupCore(const SystemInterfaceSetupCore& other) = default;

SystemInterfaceSetupCore::SystemInterfaceSetupCore(SystemInterfaceSetupCore&& other) noexcept =
    default;

SystemInterfaceSetupCore&
SystemInterfaceSetupCore::operator=(const SystemInterfaceSetupCore& other) = default;

SystemInterfaceSetupCore&
SystemInterfaceSetupCore::operator=(SystemInterfaceSetupCore&& other) noexcept = default;

void SystemInterfaceSetupCore::setupCore(Instance* instance, int nInArgs,
                                         const qcos::COSValue* inArgs) const {
    setupCore(instance->getImpl(), nInArgs, inArgs);
}

void SystemInterfaceSetupCore::setupCore(impl::Instance* instance, int nInArgs,
                                         const qcos::COSValue* inArgs) const {
    impl::Instance& self = *instance;
    sysobj::SysObj& sysObj = *self.getSysObj();
    const qcos::COSValue obj = inArgs[0];

    releaseIfLocked(self, obj);
    // Counts marked to be forgotten (from saved data, or of a class since redefined) served the
    // set-up they came with; this one asks the class.
    sysObj.forgetMarkedPortCounts();
    if (sysObj.generatedCodeHandle != nullptr) {
        setupGeneratedCode(self, nInArgs, inArgs);
        return;
    }

    impl::callValidatePropertiesImpl(self, obj);
    const int inputsAtStart = numInputsAtStart(self, obj);
    impl::callIsDiscreteStateSpecificationMutableImpl(self, obj);
    impl::callIsTunablePropertyDataTypeMutableImpl(self, obj);
    impl::checkLockModeConflicts(self);

    const SetupCall call(self, nInArgs, inArgs);
    const int nin = call.numInputs;
    checkNumInputs(call);
    cacheNumOutputsIfNotFixed(call);
    sysObj.setupStage = 8;
    sysObj.validateInputs(inArgs, nInArgs);
    const int nout = numOutputsToRecord(call);
    markInputSizeChange(call);

    sysObj.initSpecLockingFlags(nin, nout, call.strict);
    recordInputMutability(call, nout);
    cacheInputSpecs(call);
    {
        SaveAndRestore internalUpdate(sysObj.internalUpdate, std::uint8_t{1});
        impl::callValidateInputsImpl(self, nInArgs, inArgs);
    }

    int feedthrough = initFeedthroughFlags(call, inputsAtStart);
    sysObj.initMultirateFlags(nin, nout);
    if (impl::isNondirectSystemClass(call.cls)) {
        impl::initDirectFeedthrough(self, inArgs, &feedthrough, nInArgs);
    }
    {
        SaveAndRestore internalUpdate(sysObj.internalUpdate, std::uint8_t{1});
        sysObj.impulseResponseLength =
            impl::queryImpulseResponseLengthForSetup(self, nInArgs, inArgs);
    }

    sysObj.initDimsModeFlags(nin, nout);
    sysObj.setDimsModeFlags(nin, nout);
}

CommonMI* createUserSetupMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return new UserSetupMI(owner, row);
}

} // namespace soqcos
