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
#include "core/HostCalls.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/ImplCalls.hpp"
#include "core/ImpulseResponse.hpp"
#include "core/LockMode.hpp"
#include "core/MetaRecords.hpp"
#include "core/MethodCache.hpp"
#include "core/ValueChecks.hpp"

namespace soqcos {

using soqcos::detail::SaveAndRestore;

namespace {

bool isFixed(std::int32_t count) { return count >= 0; }

int clampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

bool derivesFrom(const qcos::COSClass* cls, const char* name) {
    return cls != nullptr && cls->derivesFrom(qcos::COSNameID(name));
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

class UserSetupMI final : public SystemInterfaceSetupCore {
public:
    UserSetupMI(const CommonCI& owner, const SystemInterfaceMethodRow& row)
        : SystemInterfaceSetupCore(row.name, &owner), row_(row) {
        setSignature(createVarArgInSignature());
    }

    int getMemberAccess() const override { return row_.access; }
    std::vector<std::string> getExtendedAccess() const override { return row_.allowedClasses; }
    bool isSealed() const override { return row_.sealed; }
    bool isVisible() const override { return !row_.hidden; }

    // The sequence, then the author's setupImpl as a framework update, then the lock. Any
    // failure leaves the object unlocked. Refused while the object's own set-up or release
    // runs.
    void invoke(const qcos::COSClient* client, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        (void)client;
        (void)nOutArgs;
        (void)outArgs;
        // A lack of memory anywhere on the way reaches the caller as the foundation's bad_alloc.
        foundation::core::except::translateAllocFailure([&] { setup(nInArgs, inArgs); });
    }

private:
    void setup(int nInArgs, const qcos::COSValue* inArgs) const {
        markInputsNotReusable(nInArgs, inArgs);
        impl::Instance& instance = systemObjectOf(inArgs);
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

    const SystemInterfaceMethodRow& row_; // a row of the static table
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
    const impl::MetaClass& record = impl::detail::recordOf(self);
    const qcos::COSValue obj = inArgs[0];
    const std::string& stepName = record.stepMethodName;

    // A direct call on a locked object: warn, release (the class's own release runs), go on.
    if (sysObj.isLocked()) {
        sysObjHandleWarning(QUARN::system::setupCalledWhenLocked(getImplClassName(&self)));
        impl::callRelease(self, obj);
    }

    if (sysObj.generatedCodeHandle != nullptr) {
        setupGeneratedCode(self, nInArgs, inArgs);
        return;
    }

    impl::callValidatePropertiesImpl(self, obj);

    int n0 = sysObj.numFixedInputs;
    if (n0 == sysobj::SysObj::kNotFixed) {
        n0 = callGetNumInputs(&self, obj);
    }

    impl::callIsDiscreteStateSpecificationMutableImpl(self, obj);
    impl::callIsTunablePropertyDataTypeMutableImpl(self, obj);

    impl::checkLockModeConflicts(self);
    const bool strict = sysObj.strictDefaults != 0;

    const qcos::COSClass* cls = impl::detail::recordClass(self);
    const bool sfun = derivesFrom(cls, "quarn.system.SFunSystem");

    const std::int32_t f = record.stepNumInputs;
    const std::int32_t g = record.stepNumOutputs;
    const bool a = record.hasGetNumInputsImpl;
    const bool b = record.hasGetNumOutputsImpl;
    const int nin = nInArgs - 1;

    if (sfun) {
        sysObj.checkNumInputs(nin, stepName);
    } else {
        if (isFixed(f) && a) {
            sysObj.checkNumInputsSetup(nin, f - 1, stepName);
        }
        if (strict) {
            sysObj.checkNumInputsStrict(nin, !a && !isFixed(f), stepName, false);
        } else if (isFixed(f) || a) {
            sysObj.checkNumInputsStrict(nin, false, stepName, !a);
        }
    }

    if (sysObj.numOutputs == sysobj::SysObj::kNotFixed) {
        sysObj.cacheNumOutputs(callGetNumOutputs(&self, obj));
    }

    sysObj.setupStage = 8;
    sysObj.validateInputs(inArgs, nInArgs);

    int nout = 0;
    if (sysObj.numOutputs == sysobj::SysObj::kNotFixed) {
        sysObj.cacheNumOutputs(callGetNumOutputs(&self, obj));
        nout = sysObj.numOutputs;
        if (strict && nout < 0) {
            nout = 1;
        }
    }

    const std::int32_t c = impl::recordedInputCount(sysObj, strict, nin);
    if (sysObj.numFixedInputs != c && sysObj.numFixedInputs != sysobj::SysObj::kNotFixed) {
        sysObj.inputSizeChanged = 1;
    }

    sysObj.initSpecLockingFlags(nin, nout, strict);

    if (sfun) {
        const int total = clampToInt(
            impl::detail::withParameterInputs(sysObj.numFixedInputs, sysObj.numParamInputs));
        impl::lockInputSize(self, obj, total);
        impl::lockInputComplexity(self, obj, total);
    } else {
        impl::lockInputSize(self, obj, nin);
        impl::lockInputComplexity(self, obj, nin);
        impl::lockInputDataType(self, obj, nin);
        if (!strict) {
            if (!a && !isFixed(f)) {
                sysObj.cacheNumFixedInputs(nin);
            }
            if (!b && !isFixed(g)) {
                sysObj.cacheNumOutputs(nout);
            }
        }
    }

    const std::int64_t params = sysObj.numParamInputs > 0 ? sysObj.numParamInputs : 0;
    const std::int32_t c2 = impl::recordedInputCount(sysObj, strict, nin);
    sysObj.cacheInputSpecs(inArgs, nInArgs, clampToInt(params + c2));
    sysObj.validateEmptyInputs(inArgs, nin);

    {
        SaveAndRestore internalUpdate(sysObj.internalUpdate, std::uint8_t{1});
        impl::callValidateInputsImpl(self, nInArgs, inArgs);
    }

    int feedthrough = nin;
    if (strict) {
        lockOutputComplexity(self, obj);
    } else if (isFixed(f) && !a) {
        feedthrough = std::max(n0, nin);
    }
    sysObj.initFeedthroughFlags(feedthrough, false);
    sysObj.initMultirateFlags(nin, nout);

    if (derivesFrom(cls, "quarn.system.mixin.NondirectCore") &&
        cls->derivesFrom(getSystemClassID())) {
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
