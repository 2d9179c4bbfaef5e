// The call discipline of the author's ...Impl methods: signature checks, flags raised for the
// call, result checks; the mutability and property-validation callers; isExternalClient.
#include "core/ImplCalls.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include <foundation/except.hpp>
#include <qcos/COSClass.hpp>
#include <soqcos/ImplCalls.hpp>
#include <sysobj/ErrorHandling.hpp>

#include "core/CallLayer.hpp"
#include "core/CatalogMessages.hpp"
#include "core/ClassInfos.hpp"
#include "core/FlagGuard.hpp"
#include "core/FrameworkClassNames.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/LockMode.hpp"
#include "core/SystemImplClass.hpp"
#include "core/ValueChecks.hpp"

namespace soqcos {

using soqcos::detail::SaveAndRestore;
using soqcos::detail::TunableWriteRefusal;

// Asks whether the client has protected access to one of four framework classes and returns the
// opposite. The tests are joined by ||, so the first class that grants protected access ends the
// asking.
bool isExternalClient(const qcos::COSClient* client) {
    // The two name IDs are bound as function-local statics, so frameworkClass is asked for them on
    // the first call only and later calls reuse the references.
    static const qcos::COSNameID& displayPropertyClassID = frameworkClass::DisplayProperty();
    static const qcos::COSNameID& coderSystemCoreClassID = frameworkClass::CoderSystemCore();
    const bool protectedClient = qcos::COSIsProtectedClient(client, getSystemImplClassID()) ||
                                 qcos::COSIsProtectedClient(client, getSystemAttributesClassID()) ||
                                 qcos::COSIsProtectedClient(client, displayPropertyClassID) ||
                                 qcos::COSIsProtectedClient(client, coderSystemCoreClassID);
    return !protectedClient;
}

namespace impl {

namespace detail {

// The reference is bound to the cache slot itself, so resolving the name fills the object's cache
// and not a local copy. Callers use the returned method to learn the declared output types before
// they make the call.
const qcos::COSMethodInfo* resolveImplMethod(Instance& instance, MethodSlot slot) {
    const qcos::COSMethodInfo*& cached = methodCacheSlot(instance, slot);
    resolveMethodByName(instance.getObjectInterface(), methodSlotName(slot), cached);
    return cached;
}

// nOutArgs goes in as the number of outputs wanted and is passed on by reference, so callers read
// it again afterwards to see whether an answer came back.
void callImplMethod(Instance& instance, MethodSlot slot, int& nOutArgs, qcos::COSValue* outArgs,
                    int nInArgs, const qcos::COSValue* inArgs) {
    // The call goes through the Instance found from the object interface, not through the one
    // passed in, and uses that Instance's cache slot. An object without such data cannot be called
    // and ends in the internal error below.
    soqcos::Instance* handle = soqcos::getInstance(instance.getObjectInterface());
    if (handle == nullptr || handle->getImpl() == nullptr) {
        throw foundation::core::except::InternalError(
            std::string("the method ") + methodSlotName(slot) +
            " was called through an object without System object data");
    }
    impl::Instance& self = *handle->getImpl();
    callMethodDirect(&self, nOutArgs, outArgs, nInArgs, inArgs, methodSlotName(slot),
                     methodCacheSlot(self, slot));
}

// Decides whether a slot holds a number or an array pointer, which in turn decides whether it may
// be destroyed as an array. A null method, a method without a signature and a negative index all
// answer false, so the value is then treated as an array.
bool isRawScalarOutput(const qcos::COSMethodInfo* method, int i) {
    const qcos::COSMethodSignature* sig = method != nullptr ? method->getSignature() : nullptr;
    if (sig == nullptr || i < 0) {
        return false;
    }
    // Each argument knows from its declaration whether its type is a raw scalar.
    const auto& outputs = sig->outputs();
    if (i < static_cast<int>(outputs.size())) {
        return outputs[static_cast<std::size_t>(i)].rawScalar;
    }
    // Reached for an index past the declared outputs. With two declared outputs, the second being
    // the variable list, index 4 takes the type of the second; without a variable list the answer
    // is false.
    return sig->endsInVarargout() && !outputs.empty() && outputs.back().rawScalar;
}

namespace {
// True when any output of the method is declared with a raw scalar type.
bool hasRawScalarOutput(const qcos::COSMethodInfo* method) {
    const qcos::COSMethodSignature* sig = method != nullptr ? method->getSignature() : nullptr;
    return sig != nullptr && sig->hasRawScalarOutput();
}
} // namespace

// A count of 0 or less still gives one slot, so a method called for no outputs has somewhere to
// put an answer it gives anyway. Counts 1 to 4 use the inline slots and 5 is the first to use the
// heap. values_ may point into the object itself, which is why the holder must not be copied.
CallOutputs::CallOutputs(const qcos::COSMethodInfo* method, int count)
    : method_(method), count_(static_cast<std::size_t>(count > 1 ? count : 1)),
      anyRawScalar_(hasRawScalarOutput(method)) {
    if (count_ > kInline) {
        // A count the author may answer (up to 2^31-1) can be more than the memory there is:
        // the failure is the foundation's, and the holder owns nothing yet.
        foundation::core::except::translateAllocFailure([this] { heap_.resize(count_); });
        // Taken after the resize, which may move the storage. The vector is not resized again, so
        // the pointer holds for the life of the holder.
        values_ = heap_.data();
    } else {
        values_ = inline_;
    }
}

// Walks all the room and not just the number of outputs the call reported, so an unrequested
// answer is freed too. Raw scalar slots are skipped because their content is a value, not an array
// pointer, and must not reach qxDestroyArray.
CallOutputs::~CallOutputs() {
    for (std::size_t i = 0; i < count_; ++i) {
        if (!anyRawScalar_ || !isRawScalarOutput(method_, static_cast<int>(i))) {
            qxDestroyArray(values_[i].array());
        }
    }
}

// Moves output i out of the holder. The index is not checked against the room, so callers first
// make sure that the call gave that output.
qxArray* CallOutputs::takeArray(int i) {
    qcos::COSValue& value = values_[static_cast<std::size_t>(i)];
    const qcos::COSValue taken = value;
    // Emptying the slot is what transfers ownership: the destructor would otherwise destroy an
    // array the caller now holds.
    value = qcos::COSValue();
    if (anyRawScalar_ && isRawScalarOutput(method_, i)) {
        return rawScalarAsArray(method_, i, taken);
    }
    return taken.array();
}

// To be called only when isRawScalarOutput is true for the same method and index: that guarantees
// a signature and at least one declared output, which are used here without a test. An index past
// the declared list takes the last entry's type, by the same rule as there.
qxArray* rawScalarAsArray(const qcos::COSMethodInfo* method, int i, qcos::COSValue value) {
    const qcos::COSMethodSignature* sig = method->getSignature();
    const auto& outputs = sig->outputs();
    const std::string& type = i < static_cast<int>(outputs.size())
                                  ? outputs[static_cast<std::size_t>(i)].type
                                  : outputs.back().type;
    return qcos::rawScalarToArray(type.c_str(), value);
}

// The returned reference is either the object's own record or one empty record shared by all
// callers, so callers can read its fields without a null test.
const MetaClass& recordOf(const Instance& instance) {
    // A System object always has a record; an empty one answers "nothing authored" otherwise.
    static const MetaClass noRecord;
    const MetaClass* record = instance.getMetaClass();
    return record != nullptr ? *record : noRecord;
}

const qcos::COSClass* recordClass(const Instance& instance) {
    const MetaClass* record = instance.getMetaClass();
    const qcos::COSInterfacePtr& classInterface =
        record != nullptr ? record->classInterface : instance.getClassInterface();
    return qcos::COSClassPtrHelper::getObject(classInterface);
}

// With 5 inputs and 2 parameter inputs the author method gets 3. With 2 inputs and 3 parameter
// inputs the difference is -1 and the result is raised to 1, the object. A parameter count of -1
// is taken as 0 and removes nothing.
int withoutParameterInputs(const sysobj::SysObj& sysObj, int nInArgs) {
    const int params = sysObj.numParamInputs > 0 ? sysObj.numParamInputs : 0;
    return std::max(nInArgs - params, 1);
}

// The parameter inputs move the count away from zero: 2 with 3 gives 5, and -2 with 3 gives -5.
// The most negative int32 with 1 gives -2147483649, which only the 64-bit form can hold.
std::int64_t withParameterInputs(std::int32_t fixed, std::int32_t params) {
    return fixed >= 0 ? std::int64_t{fixed} + params : std::int64_t{fixed} - params;
}

void callWithObjectOnly(Instance& instance, MethodSlot slot, qcos::COSValue obj) {
    // Resolved before the call because the holder needs the declared output types to know which
    // slots it may destroy.
    const qcos::COSMethodInfo* method = resolveImplMethod(instance, slot);
    // Room for one output exists although none is requested; whatever lands there is destroyed
    // when the holder ends, also when the author's method throws.
    CallOutputs outputs(method, 0);
    int nOut = 0;
    const qcos::COSValue in[1] = {obj};
    callImplMethod(instance, slot, nOut, outputs.data(), 1, in);
}

matrix::unique_array askWithObjectOnly(Instance& instance, MethodSlot slot, qcos::COSValue obj) {
    const qcos::COSMethodInfo* method = resolveImplMethod(instance, slot);
    CallOutputs outputs(method, 1);
    int nOut = 1;
    const qcos::COSValue in[1] = {obj};
    callImplMethod(instance, slot, nOut, outputs.data(), 1, in);
    // nOut is read after the call, so a method that gave nothing yields null and the empty slot is
    // never taken. Otherwise the array passes from the holder to the returned pointer.
    return matrix::unique_array(nOut >= 1 ? outputs.takeArray(0) : nullptr);
}

bool askIsInactiveProperty(Instance& instance, qcos::COSValue obj, qcos::COSValue name) {
    const MethodSlot slot = MethodSlot::isInactiveProperty;
    const qcos::COSMethodInfo* method = resolveImplMethod(instance, slot);
    CallOutputs outputs(method, 1);
    int nOut = 1;
    const qcos::COSValue in[2] = {obj, name};
    callImplMethod(instance, slot, nOut, outputs.data(), 2, in);
    const matrix::unique_array answer(nOut > 0 ? outputs.takeArray(0) : nullptr);
    const qxArray* a = answer.get();
    // The order matters: null, empty and unsuitable types are ruled out before an element is read.
    // Only the first element counts, so a logical [0 1] answers false and [1 0] answers true. An
    // unsuitable answer is simply false and raises nothing.
    return a != nullptr && qxGetNumberOfElements(a) > 0 &&
           (qxIsLogical(a) || qxIsNumeric(a) || qxIsChar(a)) && qxGetElementAsDouble(a, 0) != 0.0;
}

[[noreturn]] void raise(const Instance& instance, const resource_core::BaseMsgID& msg) {
    sysObjHandleError(msg, getImplClassName(&instance), true);
}

// Works in place on the caller's output slot. A raw scalar is first wrapped in a new array, so the
// conversion sees an array for both kinds of declaration. When the method gave no answer, a null
// pointer goes to the conversion, which then raises the error.
void convertLogicalAnswer(Instance& instance, const qcos::COSMethodInfo* method, const char* name,
                          int& nOutArgs, qcos::COSValue* outArgs) {
    qxArray* answer = nullptr;
    if (nOutArgs >= 1) {
        answer = isRawScalarOutput(method, 0) ? rawScalarAsArray(method, 0, outArgs[0])
                                              : outArgs[0].array();
    }
    // The conversion owns the answer from here on, also when it fails.
    outArgs[0] = qcos::COSValue();
    outArgs[0] = qcos::COSValue(toLogicalScalarOrError(
        answer, QUARN::system::invalidLogicalReturn(name), getImplClassName(&instance)));
    // Reached only when the conversion succeeded. After a failure the count is unchanged and
    // outArgs[0] is empty, so a caller that cleans up does not destroy the consumed array again.
    nOutArgs = 1;
}

} // namespace detail

namespace {

using detail::raise;

std::int64_t count64(int n) { return static_cast<std::int64_t>(n); }

// A query that answers a logical scalar for one index: signature (1, 1), the caller's arguments.
void callLogicalIndexQuery(Instance& instance, MethodSlot slot, int& nOutArgs,
                           qcos::COSValue* outArgs, int nInArgs, const qcos::COSValue* inArgs) {
    const char* name = methodSlotName(slot);
    // Refuses a method with the wrong counts before any of its code runs. The expected 1 input is
    // the index, since the check leaves the object out of the count.
    checkImplMethodSignature(instance, name, slot, 1, 1);
    // The check has already filled the cache slot; the method is fetched here because the
    // conversion must know whether output 0 is declared as a raw scalar.
    const qcos::COSMethodInfo* method = detail::resolveImplMethod(instance, slot);
    detail::callImplMethod(instance, slot, nOutArgs, outArgs, nInArgs, inArgs);
    detail::convertLogicalAnswer(instance, method, name, nOutArgs, outArgs);
}

// The setup-time form: the object only, one output, no signature check, only the in-query-call
// flag raised. Returns whether the answer is not 0.
bool askSetupQuery(Instance& instance, MethodSlot slot, qcos::COSValue obj) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    // The guard puts the flag back to its value at entry, on return and on exception alike, so a
    // query nested in another leaves the outer one's flag raised.
    SaveAndRestore queryCall(sysObj.inQueryCall, std::uint8_t{1});
    const qcos::COSMethodInfo* method = detail::resolveImplMethod(instance, slot);
    detail::CallOutputs outputs(method, 1);
    int nOut = 1;
    const qcos::COSValue in[1] = {obj};
    detail::callImplMethod(instance, slot, nOut, outputs.data(), 1, in);
    qxArray* answer = nOut >= 1 ? outputs.takeArray(0) : nullptr;
    // Owns the converted scalar just long enough to read it. A missing answer arrives as null and
    // raises, so the read below has a value.
    const matrix::unique_array flag(
        toLogicalScalarOrError(answer, QUARN::system::invalidLogicalReturn(methodSlotName(slot)),
                               getImplClassName(&instance)));
    return qxGetScalar(flag.get()) != 0.0;
}

} // namespace

// ---- signature checks ----

void checkImplMethodSignature(Instance& instance, const char* name, MethodSlot slot,
                              int expectedInputs, int expectedOutputs) {
    checkImplMethodSignature(instance, name, methodCacheSlot(instance, slot), expectedInputs,
                             expectedOutputs);
}

void checkImplMethodSignature(Instance& instance, const char* name,
                              const qcos::COSMethodInfo*& cached, int expectedInputs,
                              int expectedOutputs) {
    // Raises when the method does not exist, so cached can be used below without a null test.
    resolveMethodByName(instance.getObjectInterface(), name, cached);
    const qcos::COSMethodSignature* sig = cached->getSignature();
    // The declared inputs include the object, so 2 declared inputs count as 1 here. A method
    // without a signature counts as -1 inputs and 0 outputs: it fails even an expected (0, 0),
    // with the message about inputs, and an expected (1, 1) gives the message about both.
    const int inputs = (sig != nullptr ? sig->getNumInputs() : 0) - 1;
    const int outputs = sig != nullptr ? sig->getNumOutputs() : 0;
    if (inputs == expectedInputs && outputs == expectedOutputs) {
        return;
    }
    // The class name is made only for the message.
    const std::string className = getImplClassName(&instance);
    // The counts are known to differ in at least one place, so matching inputs mean that the
    // outputs are wrong, and the other way round below. Only when neither matches does the
    // combined message go out.
    if (inputs == expectedInputs) {
        raise(instance, QUARN::system::invalidImplMethodNumOutArgs(name, className, name,
                                                                   count64(expectedOutputs)));
    }
    if (outputs == expectedOutputs) {
        raise(instance, QUARN::system::invalidImplMethodNumInArgs(name, className, name,
                                                                  count64(expectedInputs)));
    }
    raise(instance, QUARN::system::invalidImplMethodNumArgs(
                        name, className, name, count64(expectedInputs), count64(expectedOutputs)));
}

void checkImplMethodNumOutputs(Instance& instance, const char* name, MethodSlot slot,
                               int expectedOutputs) {
    const qcos::COSMethodInfo*& cached = methodCacheSlot(instance, slot);
    resolveMethodByName(instance.getObjectInterface(), name, cached);
    const qcos::COSMethodSignature* sig = cached->getSignature();
    // A method without a signature counts as having no outputs, so it passes only when none are
    // expected.
    const int outputs = sig != nullptr ? sig->getNumOutputs() : 0;
    if (outputs != expectedOutputs) {
        const std::string className = getImplClassName(&instance);
        raise(instance, QUARN::system::invalidImplMethodNumOutArgs(name, className, name,
                                                                   count64(expectedOutputs)));
    }
}

void fitImplCallToSignature(Instance& instance, MethodSlot slot, const char* name, bool authored,
                            int* nInputs, int* nOutputs) {
    // Tested before the cache slot is touched, so a default method is not even resolved here.
    if (!authored) {
        return;
    }
    fitImplCallToSignature(instance, methodCacheSlot(instance, slot), name, authored, nInputs,
                           nOutputs);
}

void fitImplCallToSignature(Instance& instance, const qcos::COSMethodInfo*& cached,
                            const char* name, bool authored, int* nInputs, int* nOutputs) {
    if (!authored) {
        return;
    }
    resolveMethodByName(instance.getObjectInterface(), name, cached);
    const qcos::COSMethodSignature* sig = cached->getSignature();
    if (sig == nullptr) {
        return;
    }
    // The output count can grow as well as stay: a call for 1 output of a method that declares 3
    // becomes a call for 3, while a call for 4 raises. Callers must therefore make room for the
    // outputs after this fit, not before it.
    if (!sig->endsInVarargout()) {
        if (sig->getNumOutputs() < *nOutputs) {
            const std::string className = getImplClassName(&instance);
            raise(instance, QUARN::system::invalidImplMethodNumOutArgs(name, className, name,
                                                                       count64(*nOutputs)));
        }
        *nOutputs = sig->getNumOutputs();
    }
    // Surplus inputs are dropped from the end without an error: 5 inputs to a method that declares
    // 3 become 3. Fewer inputs than declared are left as they are, so 2 stays 2.
    if (!sig->endsInVarargin() && sig->getNumInputs() < *nInputs) {
        *nInputs = sig->getNumInputs();
    }
}

// Unlike fitImplCallToSignature, this changes no counts: surplus inputs raise an error instead of
// being cut. Fewer arguments than declared pass here.
void checkStepImplArguments(Instance& instance, int nInArgs, int nOutArgs) {
    if (!detail::recordOf(instance).hasStepImpl) {
        return;
    }
    const qcos::COSMethodInfo* step = detail::resolveImplMethod(instance, MethodSlot::stepImpl);
    const qcos::COSMethodSignature* sig = step->getSignature();
    if (sig == nullptr) {
        return;
    }
    const char* name = methodSlotName(MethodSlot::stepImpl);
    const std::string className = getImplClassName(&instance);
    // Both counts include the object, while the message leaves it out. A stepImpl that declares 2
    // inputs and is called with 4 is reported with an expected count of 3.
    if (!sig->endsInVarargin() && nInArgs > sig->getNumInputs()) {
        raise(instance, QUARN::system::invalidImplMethodNumInArgs(name, className, name,
                                                                  count64(nInArgs) - 1));
    }
    if (!sig->endsInVarargout() && nOutArgs > sig->getNumOutputs()) {
        raise(instance,
              QUARN::system::invalidImplMethodNumOutArgs(name, className, name, count64(nOutArgs)));
    }
}

// ---- the Impl callers ----

void callIsInputComplexityMutableImpl(Instance& instance, int& nOutArgs, qcos::COSValue* outArgs,
                                      int nInArgs, const qcos::COSValue* inArgs) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    SaveAndRestore queryCall(sysObj.inQueryCall, std::uint8_t{1});
    SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});
    // The lock mode picks which of two methods is asked. The answer is converted to a logical but
    // not inverted, so its sense is that of the method that was asked.
    const MethodSlot slot = sysObj.legacyLockMode != 0 ? MethodSlot::isInputComplexityLockedImpl
                                                       : MethodSlot::isInputComplexityMutableImpl;
    callLogicalIndexQuery(instance, slot, nOutArgs, outArgs, nInArgs, inArgs);
}

void callIsInputDataTypeMutableImpl(Instance& instance, int& nOutArgs, qcos::COSValue* outArgs,
                                    int nInArgs, const qcos::COSValue* inArgs) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    SaveAndRestore queryCall(sysObj.inQueryCall, std::uint8_t{1});
    SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});
    callLogicalIndexQuery(instance, MethodSlot::isInputDataTypeMutableImpl, nOutArgs, outArgs,
                          nInArgs, inArgs);
}

void callIsOutputComplexityLockedImpl(Instance& instance, int& nOutArgs, qcos::COSValue* outArgs,
                                      int nInArgs, const qcos::COSValue* inArgs) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    // Only this flag is raised here; the in-query-call flag keeps the value it had at entry,
    // unlike in the two input queries above.
    SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});
    callLogicalIndexQuery(instance, MethodSlot::isOutputComplexityLockedImpl, nOutArgs, outArgs,
                          nInArgs, inArgs);
}

void callIsDiscreteStateSpecificationMutableImpl(Instance& instance, qcos::COSValue obj) {
    // The answer is complete before anything is stored, so a method that throws or gives no
    // logical value leaves the SysObj setting as it was.
    const bool answer =
        askSetupQuery(instance, MethodSlot::isDiscreteStateSpecificationMutableImpl, obj);
    instance.getSysObj()->setIsDiscreteStateSpecificationMutable(answer);
}

void callIsTunablePropertyDataTypeMutableImpl(Instance& instance, qcos::COSValue obj) {
    // Stored only after a valid answer, as for the discrete-state question.
    const bool answer =
        askSetupQuery(instance, MethodSlot::isTunablePropertyDataTypeMutableImpl, obj);
    instance.getSysObj()->setIsTunablePropertyDataTypeMutable(answer);
}

void callValidatePropertiesImpl(Instance& instance, qcos::COSValue obj) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    SaveAndRestore queryCall(sysObj.inQueryCall, std::uint8_t{1});
    SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});
    // Both checks come before the author's method and with the flags already raised, so a
    // lock-mode conflict is reported ahead of a wrong signature.
    checkLockModeConflicts(instance);
    checkImplMethodSignature(instance, "validatePropertiesImpl", MethodSlot::validatePropertiesImpl,
                             0, 0);
    detail::callWithObjectOnly(instance, MethodSlot::validatePropertiesImpl, obj);
}

void callProcessTunedPropertiesImpl(Instance& instance, qcos::COSValue obj) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    // Lives until the function ends, so it covers the signature check, the author's method and the
    // clearing of the mark.
    TunableWriteRefusal tunableWrite(sysObj);
    SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});
    checkImplMethodSignature(instance, "processTunedPropertiesImpl",
                             MethodSlot::processTunedPropertiesImpl, 0, 0);
    detail::callWithObjectOnly(instance, MethodSlot::processTunedPropertiesImpl, obj);
    // Only after a successful call: a failure leaves the changes for the next step to retry.
    sysObj.setTunableParamsHaveChanged(false);
}

void processTunedPropertiesIfChanged(Instance& instance, qcos::COSValue obj) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    // Raised even when nothing changed. The two callers below raise the same flag again and each
    // restores the value it found, which is 1, so it stays up between them; with 0 at entry it is
    // 0 again only when this function ends.
    SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});
    if (sysObj.tunablesChanged == 0) {
        return;
    }
    // Validation comes first: if it throws, processTunedPropertiesImpl is not run and the changed
    // mark stays set, so the next call tries both again.
    callValidatePropertiesImpl(instance, obj);
    callProcessTunedPropertiesImpl(instance, obj);
}

void callRelease(Instance& instance, qcos::COSValue obj) {
    detail::callWithObjectOnly(instance, MethodSlot::release, obj);
}

// inArgs[0] is read as the object, so there must be at least one input. An exception from setup
// skips both the reset and the restoring of states.
void callSetupAndReset(Instance& instance, int nInArgs, const qcos::COSValue* inArgs) {
    {
        // The inner block ends the holder, and with it any output setup gave, before reset is
        // called.
        const qcos::COSMethodInfo* setup = detail::resolveImplMethod(instance, MethodSlot::setup);
        detail::CallOutputs outputs(setup, 0);
        int nOut = 0;
        detail::callImplMethod(instance, MethodSlot::setup, nOut, outputs.data(), nInArgs, inArgs);
    }
    // The reset belongs to the set-up of the step: setup and step stay refused in it.
    SaveAndRestore setupRunning(instance.getSysObj()->setupOrReleaseRunning,
                                sysobj::SysObj::kSetupRunning);
    detail::callWithObjectOnly(instance, MethodSlot::reset, inArgs[0]);
    // Must follow the reset, which could otherwise overwrite the states just restored. The set-up
    // mark is still raised at this point and is put back when the function ends.
    instance.getSysObj()->restoreStates();
}

} // namespace impl

// ---- exported ----

int callGetNumInputsImpl(Instance* instance, qcos::COSValue obj) {
    // The Impl comes from the handle, while the second call looks at the object value itself and
    // its result is not used. Both come before the author's method is called, and the method name
    // is passed along to them.
    impl::Instance& impl = systemObjectOf(instance, "getNumInputsImpl");
    systemObjectOf(1, &obj, "getNumInputsImpl");
    return impl::callGetNumInputsImpl(impl, obj);
}

void callProcessTunedPropertiesImpl(Instance* instance, qcos::COSValue obj) {
    impl::Instance& impl = systemObjectOf(instance, "processTunedPropertiesImpl");
    systemObjectOf(1, &obj, "processTunedPropertiesImpl");
    // The qualified name selects the internal caller, which raises the flags, checks the signature
    // and clears the changed mark after success.
    impl::callProcessTunedPropertiesImpl(impl, obj);
}

} // namespace soqcos
