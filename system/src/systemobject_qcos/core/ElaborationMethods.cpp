// Bodies of elaborate, doElaborate and elaborateRelease.
#include "core/ElaborationMethods.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <foundation/except.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>
#include <soqcos/MethodInfo.hpp>
#include <soqcos/SystemInterfaceSetupCore.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <sysobj/SysObj.hpp>
#include <velquist/String.hpp>

#include "attributes/TextConversion.hpp"
#include "core/CatalogMessages.hpp"
#include "core/HostCalls.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/ImplCalls.hpp"
#include "core/LockMode.hpp"
#include "core/MethodCache.hpp"
#include "core/MethodInfo.hpp"
#include "core/ValueChecks.hpp"
#include "mixins/PropagatesClass.hpp"

namespace soqcos {

namespace {

using impl::detail::raise;
using Values = std::vector<matrix::unique_array>;

constexpr std::int64_t kMaxCount = 2147483647;

std::unique_ptr<qcos::COSMethodSignature> elaborateSignature() {
    std::unique_ptr<qcos::COSMethodSignature> signature = createVarArgInSignature();
    signature->addOutput("any", "inputInfo");
    signature->addOutput("any", "outputInfo");
    return signature;
}

std::unique_ptr<qcos::COSMethodSignature> elaborateReleaseSignature() {
    std::unique_ptr<qcos::COSMethodSignature> signature = newSignature();
    signature->addInput(kObjectArgumentType, "object");
    return signature;
}

bool derivesFromPropagates(const impl::Instance& instance) {
    return impl::derivesFrom(impl::detail::recordClass(instance), propagatesClassID());
}

// The first method `name` of the object's class; none raises "QUARN:system:methodNotFound"
// (the name, the class name beside it).
const qcos::COSMethodInfo* findMethodOnClass(impl::Instance& instance, const char* name) {
    const qcos::COSMethodInfo* method = nullptr;
    resolveMethodByName(instance.getObjectInterface(), name, method);
    return method;
}

// The number of outputs the object has fixed: 1 for a variable count under strict defaults,
// none for a variable count otherwise.
int fixedOutputCount(const sysobj::SysObj& sysObj) {
    if (sysObj.numOutputs >= 0) {
        return sysObj.numOutputs;
    }
    return sysObj.strictDefaults != 0 ? 1 : 0;
}

// A count read from a whole, finite, non-negative number up to 2^31-1; false for anything else.
bool dimensionOf(double x, std::size_t& dimension) {
    if (!std::isfinite(x) || x != std::floor(x) || x < 0.0 || x > static_cast<double>(kMaxCount)) {
        return false;
    }
    dimension = static_cast<std::size_t>(x);
    return true;
}

// The ASCII text of a char array or of a string scalar; false for any other value.
bool typeNameOf(const qxArray* type, std::string& name) {
    const std::optional<std::u16string_view> text = optionalText(type, false);
    return text && asciiOf(*text, name, NulCharacter::refused);
}

bool isExampleClass(qxClassID cls) {
    return cls == qxLOGICAL_CLASS || (cls >= qxDOUBLE_CLASS && cls <= qxUINT64_CLASS);
}

// ---- the object's own methods, as elaboration calls them ----

// The answers of the Propagates method of `slot` for `count` outputs, the object the only input,
// each read by the method's declared output type.
Values askPropagates(impl::Instance& instance, PropagatesSlot slot, int count,
                     const qcos::COSValue* inArgs) {
    PropagatesMethodCache& cache = propagatesCacheOf(instance);
    resolveMethodByName(instance.getObjectInterface(), propagatesSlotName(slot), cache[slot]);
    impl::detail::CallOutputs outputs(cache[slot], count);
    int nOut = count;
    propagates::callPropagatesMethod(instance, slot, nOut, outputs.data(), 1, inArgs);
    Values answers;
    answers.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        answers.emplace_back(k < nOut ? outputs.takeArray(k) : nullptr);
    }
    return answers;
}

std::vector<const qxArray*> borrowed(const Values& values) {
    std::vector<const qxArray*> arrays;
    arrays.reserve(values.size());
    for (const matrix::unique_array& v : values) {
        arrays.push_back(v.get());
    }
    return arrays;
}

// elaborateRelease of the object's class (an override included), with the object only.
void callElaborateRelease(impl::Instance& instance, const qcos::COSClient* client,
                          const qcos::COSValue* inArgs) {
    const qcos::COSMethodInfo* release = findMethodOnClass(instance, "elaborateRelease");
    int nOut = 0;
    impl::detail::CallOutputs discarded(release, 0);
    release->invoke(client, nOut, discarded.data(), 1, inArgs);
}

// doElaborate of the object's class (an override included) for the number of outputs the
// object has, after that number is asked when it is not fixed. Returns the outputs it
// produced; any beyond the room given are destroyed.
Values runDoElaborate(impl::Instance& instance, const qcos::COSClient* client, int nInArgs,
                      const qcos::COSValue* inArgs) {
    const qcos::COSMethodInfo* doElaborate = findMethodOnClass(instance, "doElaborate");
    sysobj::SysObj& sysObj = *instance.getSysObj();
    if (sysObj.numOutputs == sysobj::SysObj::kNotFixed) {
        sysObj.cacheNumOutputs(callGetNumOutputs(&instance, inArgs[0]));
    }
    const int count = fixedOutputCount(sysObj);
    impl::detail::CallOutputs outputs(doElaborate, count);
    int nOut = count;
    doElaborate->invoke(client, nOut, outputs.data(), nInArgs, inArgs);
    const int produced = std::clamp(nOut, 0, std::max(count, 1));
    Values values;
    values.reserve(static_cast<std::size_t>(produced));
    for (int k = 0; k < produced; ++k) {
        values.emplace_back(outputs.takeArray(k));
    }
    return values;
}

// ---- the result structs ----

matrix::unique_array inputInfo(const sysobj::SysObj& sysObj, std::int64_t count) {
    matrix::unique_array info(qxCreateStructMatrix(1, static_cast<std::size_t>(count),
                                                   {"DirectFeedthrough", "DataRate"}));
    for (std::int64_t k = 0; k < count; ++k) {
        const int port = static_cast<int>(k);
        const auto element = static_cast<std::size_t>(k);
        qxSetFieldByNumber(info.get(), element, 0,
                           qxCreateLogicalScalar(sysObj.isInputDirectFeedthrough(port)));
        qxSetFieldByNumber(
            info.get(), element, 1,
            qxCreateDoubleScalar(static_cast<double>(sysObj.getInputDataRate(port))));
    }
    return info;
}

matrix::unique_array outputInfo(const sysobj::SysObj& sysObj, Values& outputs) {
    matrix::unique_array info(qxCreateStructMatrix(1, outputs.size(), {"Value", "DataRate"}));
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        const int port = static_cast<int>(k);
        qxSetFieldByNumber(info.get(), k, 0, outputs[k].release());
        qxSetFieldByNumber(
            info.get(), k, 1,
            qxCreateDoubleScalar(static_cast<double>(sysObj.getOutputDataRate(port))));
    }
    return info;
}

// The number of elements of inputInfo: the fixed inputs (1 for a variable count under strict
// defaults), with the parameter inputs for a step with variable inputs; a count still not fixed
// counts the inputs passed. Formed in 64 bits; never negative.
std::int64_t reportedInputCount(const sysobj::SysObj& sysObj, int nInArgs) {
    const std::int32_t fixed = sysObj.numFixedInputs;
    std::int64_t count;
    if (fixed == sysobj::SysObj::kNotFixed) {
        count = std::int64_t{nInArgs} - 1;
    } else if (sysObj.strictDefaults != 0) {
        count = fixed < 0 ? 1 : fixed;
    } else if (sysObj.inputsAreVarargin != 0) {
        count = impl::detail::withParameterInputs(fixed, sysObj.numParamInputs);
    } else {
        count = fixed;
    }
    return std::clamp<std::int64_t>(count, 0, kMaxCount);
}

// ---- the method infos ----

class SystemInterfaceElaborateMI final : public SignedSystemInterfaceMI<elaborateSignature> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    // A lack of memory anywhere on the way reaches the caller as the foundation's bad_alloc.
    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        foundation::core::except::translateAllocFailure(
            [&] { elaborate(nOutArgs, outArgs, nInArgs, inArgs); });
    }

private:
    void elaborate(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                   const qcos::COSValue* inArgs) const {
        markInputsNotReusable(nInArgs, inArgs);
        impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
        sysobj::SysObj& sysObj = *instance.getSysObj();
        if (sysObj.isLocked()) {
            sysObjHandleError(QUARN::system::notUnlocked("elaborate"), true);
        }

        // From here on the object may be set up (a class with the Propagates mixin only as far as
        // its set-up records, never locked): every way out ends with elaborateRelease. On a
        // failure the release's own error gives way to the first one.
        matrix::unique_array inputs;
        matrix::unique_array outputs;
        try {
            sysObj.initMultirateAndFeedthroughFlags(initialInputCount(sysObj, nInArgs),
                                                    initialOutputCount(sysObj, nOutArgs), true);
            Values values = runDoElaborate(instance, definitionContext(), nInArgs, inArgs);
            outputs = outputInfo(sysObj, values);
            inputs = inputInfo(sysObj, reportedInputCount(sysObj, nInArgs));
        } catch (...) {
            try {
                callElaborateRelease(instance, definitionContext(), inArgs);
            } catch (...) { // NOLINT(bugprone-empty-catch): the first error is the one reported
            }
            throw;
        }
        callElaborateRelease(instance, definitionContext(), inArgs);
        // The caller's room holds max(nOutArgs, 1) values: outputInfo only for a caller that asks
        // for both (a result not handed out is destroyed here).
        outArgs[0] = qcos::COSValue(inputs.release());
        if (nOutArgs >= 2) {
            outArgs[1] = qcos::COSValue(outputs.release());
            nOutArgs = 2;
        } else {
            nOutArgs = 1;
        }
    }

    // The port counts the flags are first sized for; set-up sizes them again.
    static int initialOutputCount(const sysobj::SysObj& sysObj, int nOutArgs) {
        const std::int32_t fixed = sysObj.numOutputs;
        if (sysObj.strictDefaults != 0) {
            return fixed < 0 ? 1 : fixed;
        }
        if (fixed == sysobj::SysObj::kNotFixed || sysObj.outputsAreVarargout != 0 ||
            nOutArgs < fixed) {
            return nOutArgs;
        }
        return fixed;
    }
    static int initialInputCount(const sysobj::SysObj& sysObj, int nInArgs) {
        const std::int32_t fixed = sysObj.numFixedInputs;
        if (sysObj.strictDefaults != 0) {
            return fixed < 0 ? 1 : fixed;
        }
        if (fixed == sysobj::SysObj::kNotFixed || sysObj.inputsAreVarargin != 0 ||
            nInArgs - 1 < fixed) {
            return nInArgs - 1;
        }
        return fixed;
    }
};

class SystemInterfaceDoElaborateMI final : public SystemInterfaceRowMI<SystemInterfaceSetupCore> {
public:
    SystemInterfaceDoElaborateMI(const CommonCI& owner, const SystemInterfaceMethodRow& row)
        : SystemInterfaceRowMI(owner, row) {
        setSignature(createVarArgInOutSignature());
    }

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        foundation::core::except::translateAllocFailure(
            [&] { doElaborate(nOutArgs, outArgs, nInArgs, inArgs); });
    }

private:
    // A class with the Propagates mixin is set up only as far as its port counts and formats
    // (no setupImpl, no lock) and gives example values of the outputs it propagates; any other
    // class runs one real step.
    void doElaborate(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                     const qcos::COSValue* inArgs) const {
        impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
        if (!derivesFromPropagates(instance)) {
            if (!omCallMethod(definingClass()->getNameID(), "step", definitionContext(), nOutArgs,
                              outArgs, nInArgs, inArgs, false)) {
                raise(instance, QUARN::system::methodNotFound("step"));
            }
            return;
        }
        setupCore(&instance, nInArgs, inArgs);
        const int count = fixedOutputCount(*instance.getSysObj());
        Values values;
        if (count > 0) {
            const Values types =
                askPropagates(instance, PropagatesSlot::getOutputDataType, count, inArgs);
            const Values sizes =
                askPropagates(instance, PropagatesSlot::getOutputSize, count, inArgs);
            const Values complexities =
                askPropagates(instance, PropagatesSlot::isOutputComplex, count, inArgs);
            values = elaboration::makeExampleOutputs(borrowed(types), borrowed(sizes),
                                                     borrowed(complexities),
                                                     getImplClassName(&instance));
        }
        // The caller's room holds max(nOutArgs, 1) values; any beyond are destroyed with
        // `values`.
        const std::size_t handed =
            std::min(values.size(), static_cast<std::size_t>(std::max(nOutArgs, 1)));
        for (std::size_t k = 0; k < handed; ++k) {
            outArgs[k] = qcos::COSValue(values[k].release());
        }
        nOutArgs = static_cast<int>(handed);
    }
};

class SystemInterfaceElaborateReleaseMI final
    : public SignedSystemInterfaceMI<elaborateReleaseSignature> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    // Undoes doElaborate: a class with the Propagates mixin was only set up as far as setupCore,
    // so its lock flag and set-up records are cleared directly (no author method runs); any other
    // class is released through its public release.
    void invoke(const qcos::COSClient*, int&, qcos::COSValue*, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
        sysobj::SysObj& sysObj = *instance.getSysObj();
        if (derivesFromPropagates(instance)) {
            sysObj.setLocked(false);
            sysObj.cleanup();
            sysObj.cleanupVarsize();
            return;
        }
        impl::callRelease(instance, inArgs[0]);
    }
};

} // namespace

CommonMI* createSystemInterfaceElaborateMI(const CommonCI& owner,
                                           const SystemInterfaceMethodRow& row) {
    return new SystemInterfaceElaborateMI(owner, row);
}

CommonMI* createSystemInterfaceDoElaborateMI(const CommonCI& owner,
                                             const SystemInterfaceMethodRow& row) {
    return new SystemInterfaceDoElaborateMI(owner, row);
}

CommonMI* createSystemInterfaceElaborateReleaseMI(const CommonCI& owner,
                                                  const SystemInterfaceMethodRow& row) {
    return new SystemInterfaceElaborateReleaseMI(owner, row);
}

namespace elaboration {

Values makeExampleOutputs(const std::vector<const qxArray*>& types,
                          const std::vector<const qxArray*>& sizes,
                          const std::vector<const qxArray*>& complexities,
                          const std::string& className) {
    const std::size_t count = std::min({types.size(), sizes.size(), complexities.size()});
    Values values;
    values.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        // Dimensions: every element of the size, of any real numeric class.
        const qxArray* size = sizes[k];
        if (size == nullptr || !qxIsNumeric(size) || qxIsComplex(size) || qxIsSparse(size)) {
            sysObjHandleError(QUARN::system::sizeMustBeNonnegativeIntScalarCodegen(
                                  className, "getOutputSize", "2^31-1"),
                              className, true);
        }
        std::vector<std::size_t> dims(qxGetNumberOfElements(size));
        for (std::size_t d = 0; d < dims.size(); ++d) {
            if (!dimensionOf(qxGetElementAsDouble(size, d), dims[d])) {
                sysObjHandleError(QUARN::system::sizeMustBeNonnegativeIntScalarCodegen(
                                      className, "getOutputSize", "2^31-1"),
                                  className, true);
            }
        }
        const bool complex = qxIsLogicalScalarTrue(complexities[k]);

        // Class: a numerictype becomes a double array given to "fi"; else the named class.
        const qxArray* type = types[k];
        const bool numericType = qxIsScalar(type) && qxIsA(type, "embedded.numerictype");
        qxClassID cls = qxDOUBLE_CLASS;
        std::string typeName;
        if (!numericType) {
            cls = typeNameOf(type, typeName) ? qxClassIDFromClassName(typeName.c_str())
                                             : qxUNKNOWN_CLASS;
            if (!isExampleClass(cls)) {
                sysObjHandleError(QUARN::system::invalidOutputDataType(className), className, true);
            }
            if (complex && cls == qxLOGICAL_CLASS) {
                sysObjHandleError(QUARN::system::invalidOutputComplexity(className), className,
                                  true);
            }
        }
        matrix::unique_array value(qxCreateNumericArray(dims, cls, complex ? qxCOMPLEX : qxREAL));
        if (numericType) {
            qxArray* fiOut[1] = {nullptr};
            qxArray* fiIn[2] = {value.get(), const_cast<qxArray*>(type)}; // read only
            qexCallQUARN(1, fiOut, 2, fiIn, "fi");
            value.reset(fiOut[0]);
            if (!value) {
                sysObjHandleError(QUARN::system::invalidOutputDataType(className), className, true);
            }
        }
        values.push_back(std::move(value));
    }
    return values;
}

} // namespace elaboration

} // namespace soqcos
