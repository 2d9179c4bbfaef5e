// Bodies of the constant-valued queries: one base raises the query flags around every member;
// each member asks the author's ...Impl method (or its default) and checks the answer.
#include "core/ConstantQueries.hpp"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include <qx/qxArray.hpp>
#include <soqcos/MethodInfo.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <sysobj/SysObj.hpp>
#include <velquist/String.hpp>

#include "core/CatalogMessages.hpp"
#include "core/FlagGuard.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/ImplCalls.hpp"
#include "core/MethodCache.hpp"
#include "core/MethodInfo.hpp"
#include "core/QueryFrame.hpp"
#include "core/ValueChecks.hpp"
#include "mixins/DimensionConstraints.hpp"
#include "mixins/ImpulseResponse.hpp"

namespace soqcos {

namespace {

using detail::SaveAndRestore;

// ---- signatures ----

template <const char* type, const char* name>
std::unique_ptr<qcos::COSMethodSignature> objectToOne() {
    std::unique_ptr<qcos::COSMethodSignature> signature = createObjectOnlySignature();
    signature->addOutput(type, name);
    return signature;
}

std::unique_ptr<qcos::COSMethodSignature> varArgInToFlag() {
    std::unique_ptr<qcos::COSMethodSignature> signature = createVarArgInSignature();
    signature->addOutput("any", "flag");
    return signature;
}

constexpr char kLogical[] = "logical";
constexpr char kAny[] = "any";
constexpr char kFlag[] = "flag";
constexpr char kNum[] = "num";

// ---- the base ----

// A query whose answer is fixed for the life of the object. `invoke` raises the in-query-call
// and in-Impl-call flags around the member's `computeValue`, and puts both back on every way
// out.
template <auto makeSignature> class ConstMI : public SignedSystemInterfaceMI<makeSignature> {
public:
    using SignedSystemInterfaceMI<makeSignature>::SignedSystemInterfaceMI;

    void invoke(const qcos::COSClient* client, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const final {
        impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
        sysobj::SysObj& sysObj = *instance.getSysObj();
        const SaveAndRestore queryCall(sysObj.inQueryCall, std::uint8_t{1});
        const SaveAndRestore implCall(sysObj.inImplCall, std::uint8_t{1});
        computeValue(instance, client, nOutArgs, outArgs, nInArgs, inArgs);
    }

protected:
    // The member's answer into outArgs[0], owned by the caller.
    virtual void computeValue(impl::Instance& instance, const qcos::COSClient* client,
                              int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                              const qcos::COSValue* inArgs) const = 0;
};

// ---- the four members that check their answer here ----

// True for a char row vector whose text is exactly one of `texts`.
bool isCharRowOneOf(const qxArray* a, std::initializer_list<const char16_t*> texts) {
    if (!Velquist::String::isCharRow(a)) {
        return false;
    }
    const char16_t* chars = qxGetChars(a);
    const std::u16string text(chars != nullptr ? chars : u"", qxGetNumberOfElements(a));
    for (const char16_t* allowed : texts) {
        if (text == allowed) {
            return true;
        }
    }
    return false;
}

bool isConstantSampleTimePropagation(const qxArray* a) {
    return isCharRowOneOf(a, {u"Allow", u"Disallow", u"Error"});
}

bool isExecutionSemanticsText(const qxArray* a) {
    return isCharRowOneOf(a, {u"Classic", u"Synchronous", u"SynchronousWithResetPort"});
}

// One of the texts, or a cell of exactly two of them.
bool isExecutionSemantics(const qxArray* a) {
    if (a == nullptr) {
        return false;
    }
    if (!qxIsCell(a)) {
        return isExecutionSemanticsText(a);
    }
    return qxGetNumberOfElements(a) == 2 && isExecutionSemanticsText(qxGetCell(a, 0)) &&
           isExecutionSemanticsText(qxGetCell(a, 1));
}

using ObjectQueryMI = ConstMI<objectToOne<kAny, kFlag>>;
using LogicalQueryMI = ConstMI<objectToOne<kLogical, kFlag>>;

// A text answer, checked after the flags are put back; a refused one is destroyed before the
// error, which carries the author method's name and no class name.
template <MethodSlot slot, bool (*isValid)(const qxArray*),
          resource_core::BaseMsgID (*refusal)(const char*)>
class TextQueryMI final : public ObjectQueryMI {
public:
    using ObjectQueryMI::ObjectQueryMI;

protected:
    void computeValue(impl::Instance& instance, const qcos::COSClient*, int& nOutArgs,
                      qcos::COSValue* outArgs, int, const qcos::COSValue* inArgs) const override {
        if (nOutArgs == 0) {
            nOutArgs = 1;
        }
        matrix::unique_array answer;
        {
            const impl::detail::QueryFrame frame(*instance.getSysObj());
            answer = impl::detail::askWithObjectOnly(instance, slot, inArgs[0]);
        }
        if (!isValid(answer.get())) {
            answer.reset();
            sysObjHandleError(refusal(methodSlotName(slot)), true);
        }
        outArgs[0] = qcos::COSValue(answer.release());
    }
};

resource_core::BaseMsgID invalidConstSampleTimeProp(const char* method) {
    return QUARN::system::invalidConstSampleTimeProp(method);
}

resource_core::BaseMsgID invalidCondExecSemantics(const char* method) {
    return QUARN::system::invalidCondExecSemantics(method);
}

using UserConstantSampleTimePropagationMI =
    TextQueryMI<MethodSlot::constantSampleTimePropagationImpl, &isConstantSampleTimePropagation,
                &invalidConstSampleTimeProp>;
using UserGetExecutionSemanticsMI = TextQueryMI<MethodSlot::getExecutionSemanticsImpl,
                                                &isExecutionSemantics, &invalidCondExecSemantics>;

// A logical answer, converted to a logical scalar while the flags are still raised; one that does
// not convert raises "QUARN:system:invalidLogicalReturn" (the author method's name) with the
// class name.
template <class Base, MethodSlot slot, class AuthorCallFrame, bool queryCallAroundAll>
class LogicalAnswerMI final : public Base {
public:
    using Base::Base;

protected:
    void computeValue(impl::Instance& instance, const qcos::COSClient*, int& nOutArgs,
                      qcos::COSValue* outArgs, int, const qcos::COSValue* inArgs) const override {
        sysobj::SysObj& sysObj = *instance.getSysObj();
        std::optional<SaveAndRestore<std::uint8_t>> aroundAll;
        if (queryCallAroundAll && sysObj.inSystemBlock != 0) {
            aroundAll.emplace(sysObj.inQueryCall, std::uint8_t{1});
        }
        if (nOutArgs == 0) {
            nOutArgs = 1;
        }
        const AuthorCallFrame frame(sysObj);
        matrix::unique_array answer = impl::detail::askWithObjectOnly(instance, slot, inArgs[0]);
        const char* name = methodSlotName(slot);
        // The conversion owns the answer from here on, also when it fails.
        outArgs[0] = qcos::COSValue(
            toLogicalScalarOrError(answer.release(), QUARN::system::invalidLogicalReturn(name),
                                   getImplClassName(&instance)));
    }
};

using UserSupportsMultipleInstanceMI =
    LogicalAnswerMI<LogicalQueryMI, MethodSlot::supportsMultipleInstanceImpl,
                    impl::detail::QueryFrameWithoutTunableWrite, false>;
using UserModelReferenceDiscreteSampleTimeInheritanceMI =
    LogicalAnswerMI<ObjectQueryMI, MethodSlot::allowModelReferenceDiscreteSampleTimeInheritanceImpl,
                    impl::detail::QueryFrame, true>;

// ---- the three members whose bodies live with the dimension constraints and the impulse
// response ----

template <class Base,
          void (*body)(impl::Instance&, int&, qcos::COSValue*, int, const qcos::COSValue*)>
class ForwardingQueryMI final : public Base {
public:
    using Base::Base;

protected:
    void computeValue(impl::Instance& instance, const qcos::COSClient*, int& nOutArgs,
                      qcos::COSValue* outArgs, int nInArgs,
                      const qcos::COSValue* inArgs) const override {
        body(instance, nOutArgs, outArgs, nInArgs, inArgs);
    }
};

using VarArgInQueryMI = ConstMI<varArgInToFlag>;
using UserGetInputDimensionConstraintMI =
    ForwardingQueryMI<VarArgInQueryMI, &impl::getInputDimensionConstraint>;
using UserGetOutputDimensionConstraintMI =
    ForwardingQueryMI<VarArgInQueryMI, &impl::getOutputDimensionConstraint>;
using UserGetImpulseResponseLengthMI =
    ForwardingQueryMI<ConstMI<objectToOne<kAny, kNum>>, &impl::getImpulseResponseLength>;

} // namespace

CommonMI* createUserSupportsMultipleInstanceMI(const CommonCI& owner,
                                               const SystemInterfaceMethodRow& row) {
    return new UserSupportsMultipleInstanceMI(owner, row);
}

CommonMI* createUserGetExecutionSemanticsMI(const CommonCI& owner,
                                            const SystemInterfaceMethodRow& row) {
    return new UserGetExecutionSemanticsMI(owner, row);
}

CommonMI* createUserConstantSampleTimePropagationMI(const CommonCI& owner,
                                                    const SystemInterfaceMethodRow& row) {
    return new UserConstantSampleTimePropagationMI(owner, row);
}

CommonMI*
createUserModelReferenceDiscreteSampleTimeInheritanceMI(const CommonCI& owner,
                                                        const SystemInterfaceMethodRow& row) {
    return new UserModelReferenceDiscreteSampleTimeInheritanceMI(owner, row);
}

CommonMI* createUserGetInputDimensionConstraintMI(const CommonCI& owner,
                                                  const SystemInterfaceMethodRow& row) {
    return new UserGetInputDimensionConstraintMI(owner, row);
}

CommonMI* createUserGetOutputDimensionConstraintMI(const CommonCI& owner,
                                                   const SystemInterfaceMethodRow& row) {
    return new UserGetOutputDimensionConstraintMI(owner, row);
}

CommonMI* createUserGetImpulseResponseLengthMI(const CommonCI& owner,
                                               const SystemInterfaceMethodRow& row) {
    return new UserGetImpulseResponseLengthMI(owner, row);
}

} // namespace soqcos
