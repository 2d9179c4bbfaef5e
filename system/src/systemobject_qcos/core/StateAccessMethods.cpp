// Bodies of the state access methods: guarded fronts of the author's ...StateImpl methods, with
// the detour to generated code for the discrete-state pair.
#include "core/StateAccessMethods.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <qx/qxArray.hpp>
#include <sysobj/SysObj.hpp>

#include "core/CatalogMessages.hpp"
#include "core/FlagGuard.hpp"
#include "core/HostCalls.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/ImplCalls.hpp"
#include "core/MethodCache.hpp"
#include "core/MethodInfo.hpp"
#include "core/QueryFrame.hpp"
#include "core/ValueChecks.hpp"

namespace soqcos {

namespace {

using detail::SaveAndRestore;

// ---- signatures ----

// (obj, "state" : "any") -> (). Declared "any" so that the method's own checks decide, in their
// order: the lock before the value, and [] accepted.
std::unique_ptr<qcos::COSMethodSignature> objectAndState() {
    auto signature = createObjectOnlySignature();
    signature->addInput("any", "state");
    return signature;
}

// (obj) -> ("flag" : "logical", "num" : "double")
std::unique_ptr<qcos::COSMethodSignature> objectToFlagAndNum() {
    auto signature = createObjectOnlySignature();
    signature->addOutput("logical", "flag");
    signature->addOutput("double", "num");
    return signature;
}

// The author's method of `slot` called with the object only for `count` outputs, each read by
// its declared type. `produced` becomes the number the author gave; the arrays of the outputs it
// did not give are null.
struct AuthorAnswers {
    std::array<matrix::unique_array, 2> values;
    int produced = 0;
};

AuthorAnswers askAuthor(impl::Instance& instance, MethodSlot slot, int count,
                        const qcos::COSValue* inArgs) {
    const qcos::COSMethodInfo* method = impl::detail::resolveImplMethod(instance, slot);
    impl::detail::CallOutputs outputs(method, count);
    int nOut = count;
    impl::detail::callImplMethod(instance, slot, nOut, outputs.data(), 1, inArgs);
    AuthorAnswers answers;
    answers.produced = nOut < count ? nOut : count;
    for (int i = 0; i < answers.produced; ++i) {
        answers.values[static_cast<std::size_t>(i)].reset(outputs.takeArray(i));
    }
    return answers;
}

// ---- the getters ----

// getDiscreteState / getContinuousState: the author's answer when it is a state value; no
// answer, or any other one, is destroyed and raises `invalid` with the class name.
template <MethodSlot slot, resource_core::BaseMsgID (*invalid)()>
void getState(impl::Instance& instance, int& nOutArgs, qcos::COSValue* outArgs,
              const qcos::COSValue* inArgs) {
    if (nOutArgs == 0) {
        nOutArgs = 1;
    }
    AuthorAnswers answers;
    {
        const impl::detail::QueryFrameWithoutTunableWrite frame(*instance.getSysObj());
        answers = askAuthor(instance, slot, 1, inArgs);
    }
    if (answers.produced < 1 || !isStateValue(answers.values[0].get())) {
        answers.values[0].reset();
        impl::detail::raise(instance, invalid());
    }
    outArgs[0] = qcos::COSValue(answers.values[0].release());
}

resource_core::BaseMsgID discreteInvalid() { return QUARN::system::getDiscreteStateInvalid(); }
resource_core::BaseMsgID continuousInvalid() { return QUARN::system::getContinuousStateInvalid(); }

class UserGetDiscreteStateMI final : public SignedSystemInterfaceMI<createObjectToStructSignature> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        markInputsNotReusable(nInArgs, inArgs);
        impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
        const sysobj::SysObj& sysObj = *instance.getSysObj();
        if (sysObj.isCompiled()) {
            // Generated code answers for itself: the handle in place of the object.
            std::vector<qcos::COSValue> args(static_cast<std::size_t>(nInArgs));
            args[0] = qcos::COSValue(sysObj.generatedCodeHandle);
            callHostFunction(nOutArgs, outArgs, nInArgs, args.data(), "getDiscreteStateQex");
            return;
        }
        getState<MethodSlot::getDiscreteStateImpl, discreteInvalid>(instance, nOutArgs, outArgs,
                                                                    inArgs);
    }
};

class UserGetContinuousStateMI final
    : public SignedSystemInterfaceMI<createObjectToStructSignature> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        getState<MethodSlot::getContinuousStateImpl, continuousInvalid>(
            systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod), nOutArgs, outArgs, inArgs);
    }
};

// ---- the setters ----

// setDiscreteState / setContinuousState on a locked object with a state value: the author's
// method with all of the call's arguments. Refused on an unlocked object before the value is
// looked at.
void setState(impl::Instance& instance, MethodSlot slot, const char* method, const char* kind,
              int nInArgs, const qcos::COSValue* inArgs) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    if (!sysObj.isLocked()) {
        impl::detail::raise(instance, QUARN::system::setStateNotLocked(method));
    }
    if (!isStateValue(inArgs[1].array())) {
        impl::detail::raise(instance, QUARN::system::setStateInputNotStruct(method, kind));
    }
    const SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});
    // The author's method gives no outputs; anything it gives anyway is destroyed.
    const qcos::COSMethodInfo* author = impl::detail::resolveImplMethod(instance, slot);
    impl::detail::CallOutputs ignored(author, 0);
    int nOut = 0;
    impl::detail::callImplMethod(instance, slot, nOut, ignored.data(), nInArgs, inArgs);
}

class UserSetDiscreteStateMI final : public SignedSystemInterfaceMI<objectAndState> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        markInputsNotReusable(nInArgs, inArgs);
        nOutArgs = 0;
        requireInputAfterObject(nInArgs, inArgs, "setDiscreteState");
        impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
        const sysobj::SysObj& sysObj = *instance.getSysObj();
        if (sysObj.isCompiled()) {
            const qcos::COSValue args[2] = {qcos::COSValue(sysObj.generatedCodeHandle), inArgs[1]};
            callHostFunction(nOutArgs, outArgs, 2, args, "setDiscreteStateQex");
            return;
        }
        setState(instance, MethodSlot::setDiscreteStateImpl, "setDiscreteState", "discrete",
                 nInArgs, inArgs);
    }
};

class UserSetContinuousStateMI final : public SignedSystemInterfaceMI<objectAndState> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue*, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        markInputsNotReusable(nInArgs, inArgs);
        nOutArgs = 0;
        requireInputAfterObject(nInArgs, inArgs, "setContinuousState");
        setState(systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod),
                 MethodSlot::setContinuousStateImpl, "setContinuousState", "continuous", nInArgs,
                 inArgs);
    }
};

// ---- hasDiscreteState ----

// A real double scalar, finite or infinite.
bool isStateCount(const qxArray* a) {
    return a != nullptr && qxGetClassID(a) == qxDOUBLE_CLASS && qxIsRealOrInfScalar(a);
}

class UserHasDiscreteStateMI final : public SignedSystemInterfaceMI<objectToFlagAndNum> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    // The author is asked for at least the flag; the count is checked only when the caller
    // asked for it and the author gave it.
    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
        sysobj::SysObj& sysObj = *instance.getSysObj();
        const int wanted = nOutArgs >= 2 ? 2 : 1;
        AuthorAnswers answers;
        {
            const SaveAndRestore queryCall(sysObj.inQueryCall, std::uint8_t{1});
            const SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});
            answers = askAuthor(instance, MethodSlot::hasDiscreteStateImpl, wanted, inArgs);
        }
        const qxArray* flag = answers.values[0].get();
        const bool flagValid =
            answers.produced >= 1 && flag != nullptr && !qxIsEmpty(flag) && qxIsLogical(flag);
        const bool countValid = answers.produced < 2 || isStateCount(answers.values[1].get());
        if (!flagValid || !countValid) {
            answers = AuthorAnswers();
            impl::detail::raise(instance, QUARN::system::getDiscreteStateInvalid());
        }
        nOutArgs = answers.produced;
        for (int i = 0; i < answers.produced; ++i) {
            outArgs[i] = qcos::COSValue(answers.values[static_cast<std::size_t>(i)].release());
        }
    }
};

} // namespace

bool isStateValue(const qxArray* value) {
    return value != nullptr && (qxIsEmpty(value) || qxIsStruct(value) || qxIsObject(value));
}

CommonMI* createUserGetDiscreteStateMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return createTableMI<UserGetDiscreteStateMI>(owner, row);
}
CommonMI* createUserSetDiscreteStateMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return createTableMI<UserSetDiscreteStateMI>(owner, row);
}
CommonMI* createUserGetContinuousStateMI(const CommonCI& owner,
                                         const SystemInterfaceMethodRow& row) {
    return createTableMI<UserGetContinuousStateMI>(owner, row);
}
CommonMI* createUserSetContinuousStateMI(const CommonCI& owner,
                                         const SystemInterfaceMethodRow& row) {
    return createTableMI<UserSetContinuousStateMI>(owner, row);
}
CommonMI* createUserHasDiscreteStateMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return createTableMI<UserHasDiscreteStateMI>(owner, row);
}

} // namespace soqcos
