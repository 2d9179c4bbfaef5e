// Bodies of parenReference, feval, info, isChangedProperty and the data-type override queries.
#include "core/OtherPublicMethods.hpp"
#include "attributes/TextConversion.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <fl/i18n/MessageCatalog.hpp>
#include <foundation/except.hpp>
#include <host/HostFunctions.hpp>
#include <qx/qxArray.hpp>
#include <soqcos/MethodInfo.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <sysobj/SysObj.hpp>
#include <velquist/String.hpp>

#include "core/CatalogMessages.hpp"
#include "core/FlagGuard.hpp"
#include "core/FrameworkClassNames.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/ImplCalls.hpp"
#include "core/MethodCache.hpp"
#include "core/MethodInfo.hpp"

namespace soqcos {

namespace {

using detail::SaveAndRestore;

// The class that overrideDataType requires of its argument, checked by name with qxIsA.
constexpr const char* kNumericTypeClass = "embedded.numerictype";

// The inputs a method body reads after the object.
void requireInputs(int nInArgs, const qcos::COSValue* inArgs, const char* method, int required) {
    // nInArgs counts the object too, so a method that requires 1 input needs 2 here. For
    // isChangedProperty(obj), 1 < 2 holds and the check is told 1 required, 0 given. A call
    // without even an object reports an empty class name and 0 given, so inArgs[0] is not read and
    // the count is not -1.
    if (nInArgs < required + 1) {
        sysobj::SysObj::checkEnoughInputs(nInArgs >= 1 ? qxGetClassName(inArgs[0].array())
                                                       : std::string(),
                                          method, required, nInArgs >= 1 ? nInArgs - 1 : 0);
    }
}

// ---- signatures ----

std::unique_ptr<qcos::COSMethodSignature> varArgInToStruct() {
    auto signature = createVarArgInSignature();
    signature->addOutput("struct");
    return signature;
}

// (obj, "prop" : "any") -> ("flag" : "logical")
std::unique_ptr<qcos::COSMethodSignature> objectAndPropToFlag() {
    // The object is added first, which makes "prop" the second input: the body reads it as
    // inArgs[1].
    auto signature = createObjectOnlySignature();
    signature->addInput("any", "prop");
    signature->addOutput("logical", "flag");
    return signature;
}

// (obj, "datatype" : "any") -> ("datatype" : "any")
std::unique_ptr<qcos::COSMethodSignature> objectAndDataType() {
    auto signature = createObjectOnlySignature();
    signature->addInput("any", "datatype");
    signature->addOutput("any", "datatype");
    return signature;
}

// (obj) -> (<"any">)
std::unique_ptr<qcos::COSMethodSignature> objectToAny() {
    auto signature = createObjectOnlySignature();
    signature->addOutput("any");
    return signature;
}

// ---- parenReference and feval ----

// A method that runs the class's own "step" (the method info the table added before it, owned
// by the class).
class StepForwardingMI : public SignedSystemInterfaceMI<createVarArgInOutSignature> {
public:
    StepForwardingMI(const CommonCI& owner, const SystemInterfaceMethodRow& row)
        : SignedSystemInterfaceMI(owner, row) {
        // The step lookup happens once, at construction, so "step" must already be on the class by
        // then. A missing class or step does not fail here: the pointer stays null and invokeStep
        // reports it at the first call.
        const qcos::COSClass* cls = owner.definingClass();
        const qcos::COSInterfacePtr step =
            cls != nullptr ? findMethodInfoByName(cls, "step") : qcos::COSInterfacePtr();
        // The raw pointer outlives the local smart pointer because the class keeps the step method
        // info, so this object must not be used after the class is gone.
        stepMethodInfo_ = step.get() != nullptr ? qcos::cosiToMethod(step.get()) : nullptr;
    }

protected:
    void invokeStep(const qcos::COSClient* client, int& nOutArgs, qcos::COSValue* outArgs,
                    int nInArgs, const qcos::COSValue* inArgs) const {
        if (stepMethodInfo_ == nullptr) {
            throw foundation::core::except::InternalError(
                "the class defines no step method for obj(...) and feval to run");
        }
        // Runs the stored method info directly, with no lookup by name per call. nOutArgs is
        // passed by reference, so a count that step changes reaches the caller.
        stepMethodInfo_->invoke(client, nOutArgs, outArgs, nInArgs, inArgs);
    }

private:
    const qcos::COSMethodInfo* stepMethodInfo_ = nullptr; // not owned
};

// The arguments go on unchanged, so obj(x) runs the same step method with the same inputs as
// step(obj, x). Unlike feval, nothing here tests the first argument.
class UserParenReferenceMI final : public StepForwardingMI {
public:
    using StepForwardingMI::StepForwardingMI;

    void invoke(const qcos::COSClient* client, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        invokeStep(client, nOutArgs, outArgs, nInArgs, inArgs);
    }
};

// Being declared on the class does not mean the object comes first: in feval("f", obj) the object
// is only an argument of f. The first input therefore decides between the class's step and the
// host's feval.
class UserFevalMI final : public StepForwardingMI {
public:
    using StepForwardingMI::StepForwardingMI;

    // feval(obj, ...) is step(obj, ...); any other first argument goes to the host's feval.
    void invoke(const qcos::COSClient* client, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        // The count is tested first, so a call without inputs skips inArgs[0] and falls through to
        // the host's feval, which then judges the empty call.
        if (nInArgs >= 1 && qxIsA(inArgs[0].array(), frameworkClass::SystemInterface().c_str())) {
            invokeStep(client, nOutArgs, outArgs, nInArgs, inArgs);
            return;
        }
        // The builtin takes plain array pointers. This vector only borrows them from inArgs and
        // frees none of them. A negative count is treated as 0, since the cast to size_t would
        // turn it into a huge size.
        std::vector<qxArray*> inputs(static_cast<std::size_t>(nInArgs > 0 ? nInArgs : 0));
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            inputs[i] = inArgs[i].array();
        }
        const int nOut = nOutArgs > 0 ? nOutArgs : 0;
        // There is one slot even when no output is asked for, because the host may still hand back
        // an answer: nOut 0 gives 1 slot, nOut 3 gives 3. All start as null, so a slot that was
        // not filled can be told from a result.
        std::vector<qxArray*> outputs(static_cast<std::size_t>(nOut > 0 ? nOut : 1), nullptr);
        omCallBuiltin("feval", nOut, outputs.data(), nInArgs, inputs.data());
        if (nOut == 0) {
            // No room was asked for: a result given anyway is dropped.
            qxDestroyArray(outputs[0]);
            return;
        }
        // Only the nOut requested slots are wrapped, in order; from here on the values hold the
        // arrays and the vector does not free them.
        for (int i = 0; i < nOut; ++i) {
            outArgs[i] = qcos::COSValue(outputs[static_cast<std::size_t>(i)]);
        }
    }
};

// ---- info ----

class UserInfoMI final : public SignedSystemInterfaceMI<varArgInToStruct> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    // The author's infoImpl (declared with exactly one output) with all of the call's
    // arguments; its answer read by its declared type.
    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        impl::Instance& instance = oneAnswerObjectOf(nOutArgs, nInArgs, inArgs);
        // Marks the object as being inside an Impl call for the rest of this scope. The guard puts
        // the earlier value back on every way out, also when infoImpl raises an error, so a nested
        // call does not clear the mark of the outer one.
        const SaveAndRestore implCall(instance.getSysObj()->inImplCall, std::uint8_t{1});
        impl::checkImplMethodNumOutputs(instance, "infoImpl", MethodSlot::infoImpl, 1);
        const qcos::COSMethodInfo* method =
            impl::detail::resolveImplMethod(instance, MethodSlot::infoImpl);
        impl::detail::CallOutputs outputs(method, 1);
        int nOut = 1;
        impl::detail::callImplMethod(instance, MethodSlot::infoImpl, nOut, outputs.data(), nInArgs,
                                     inArgs);
        // nOut goes in as 1 and is read back after the call; if it comes back as 0, outArgs[0] is
        // left untouched.
        if (nOut >= 1) {
            outArgs[0] = qcos::COSValue(outputs.takeArray(0));
        }
    }
};

// ---- isChangedProperty ----

// The names asked about, one per flag, as UTF-16 text.
std::vector<std::u16string> namesAskedAbout(const impl::Instance& instance, const qxArray* prop) {
    // A char row is one name, and "" is a name (that of no property).
    constexpr NameListRules kAskedNameRules{true, true};
    std::vector<std::u16string> names;
    // A missing string and an input that is not text are told apart here because each has its own
    // error message.
    switch (readNameList(prop, kAskedNameRules, names)) {
    case NameListFault::none:
        break;
    case NameListFault::missingName:
        sysObjHandleError(QUARN::string::MissingNotSupported(), true);
    case NameListFault::notText:
    case NameListFault::emptyName: // not given: empty names are allowed
        impl::detail::raise(instance, QUARN::system::IsChangedPropertyExpectedText());
    }
    return names;
}

class UserIsChangedPropertyMI final : public SignedSystemInterfaceMI<objectAndPropToFlag> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    // One flag per name: whether that public tunable property changed since the object last
    // processed its tunable properties.
    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        // Has to come before inArgs[1] is read below.
        requireInputs(nInArgs, inArgs, "isChangedProperty", 1);
        const impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
        const qxArray* prop = inArgs[1].array();
        const std::vector<std::u16string> names = namesAskedAbout(instance, prop);
        // A char input is one name however long it is, so 'Gain' gives a single flag, not four.
        // Any other list gives a column with one flag per name: three names give 3-by-1, no names
        // 0-by-1.
        const bool column = !qxIsChar(prop);
        // Held by a smart pointer until the end, so the array is freed if a property query in the
        // loop throws.
        matrix::unique_array flags(column ? qxCreateLogicalMatrix(names.size(), 1)
                                          : qxCreateLogicalMatrix(1, 1));
        bool* values = qxGetLogicals(flags.get());
        const sysobj::SysObj& sysObj = *instance.getSysObj();
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The names were read as UTF-16, while the SysObj looks properties up by narrow text.
            values[i] = sysObj.getTunableParamHasChanged(fl::i18n::to_narrow(names[i]));
        }
        // The flags are returned even when the caller asks for no output, so a count of 0 becomes
        // 1.
        if (nOutArgs == 0) {
            nOutArgs = 1;
        }
        // release() gives up ownership, so the array is not destroyed when flags leaves scope.
        outArgs[0] = qcos::COSValue(flags.release());
    }
};

// ---- the data-type override ----

class UserOverrideDataTypeMI final : public SignedSystemInterfaceMI<objectAndDataType> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        // Exactly one output is reported, whatever count was asked for.
        nOutArgs = 1;
        requireInputs(nInArgs, inArgs, "overrideDataType", 1);
        const sysobj::SysObj& sysObj =
            *systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod).getSysObj();
        const qxArray* type = inArgs[1].array();
        // Both tests must pass: an array of several numerictype objects is refused just as a value
        // of another class is.
        if (!qxIsScalar(type) || !qxIsA(type, kNumericTypeClass)) {
            sysObjHandleError(QUARN::system::invalidOverrideDataType(sysObj.getClassName()), true);
        }
        outArgs[0] = qcos::COSValue(sysObj.overrideDataType(type));
    }
};

// The getter is a template argument, so each setting gets its own method info class without
// storing anything per instance. Both aliases below share this one body.
template <std::int32_t (sysobj::SysObj::*setting)() const>
class FixptSettingMI final : public SignedSystemInterfaceMI<objectToAny> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        nOutArgs = 1;
        const sysobj::SysObj& sysObj =
            *systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod).getSysObj();
        // The int32 setting becomes a double scalar without loss, as a double holds every 32-bit
        // integer exactly.
        outArgs[0] = qcos::COSValue(qxCreateDoubleScalar((sysObj.*setting)()));
    }
};

using InternalGetFixptDataTypeOverrideMI =
    FixptSettingMI<&sysobj::SysObj::getFixptDataTypeOverride>;
using InternalGetFixptDataTypeOverrideAppliesToMI =
    FixptSettingMI<&sysobj::SysObj::getFixptDataTypeOverrideAppliesTo>;

} // namespace

// Must run after the class has received "step", because the constructor looks it up. Run earlier,
// it would still create the method, but each call would end in the InternalError of invokeStep.
CommonMI* createUserParenReferenceMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return createTableMI<UserParenReferenceMI>(owner, row);
}
// Depends on "step" being present in the same way as parenReference.
CommonMI* createUserFevalMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return createTableMI<UserFevalMI>(owner, row);
}
CommonMI* createUserInfoMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return createTableMI<UserInfoMI>(owner, row);
}
CommonMI* createUserIsChangedPropertyMI(const CommonCI& owner,
                                        const SystemInterfaceMethodRow& row) {
    return createTableMI<UserIsChangedPropertyMI>(owner, row);
}
CommonMI* createUserOverrideDataTypeMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return createTableMI<UserOverrideDataTypeMI>(owner, row);
}
// Differs from the factory below only in the SysObj getter its class is instantiated with.
CommonMI* createInternalGetFixptDataTypeOverrideMI(const CommonCI& owner,
                                                   const SystemInterfaceMethodRow& row) {
    return createTableMI<InternalGetFixptDataTypeOverrideMI>(owner, row);
}
CommonMI* createInternalGetFixptDataTypeOverrideAppliesToMI(const CommonCI& owner,
                                                            const SystemInterfaceMethodRow& row) {
    return createTableMI<InternalGetFixptDataTypeOverrideAppliesToMI>(owner, row);
}

} // namespace soqcos
