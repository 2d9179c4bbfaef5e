// Host-language classes written in C++: declaring them, and defining them into class objects.
#include "ArgumentBuffer.hpp"
#include "qcos/Registry.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <fl/i18n/MessageCatalog.hpp>
#include <foundation/except.hpp>
#include <host/Authoring.hpp>
#include <qcos/COSDataType.hpp>
#include <qcos/COSPackage.hpp>
#include <qcos/om.hpp>

namespace host::authoring {

using qcos::COSClass;
using qcos::COSInterface;
using qcos::COSNameID;
using qcos::COSValue;

qcos::COSInterface* Call::self() const {
    qxArray* a = in(0);
    return a != nullptr && qxIsObject(a) ? qxGetObjectElement(a, 0) : nullptr;
}

void Call::setOut(int i, qxArray* value) {
    matrix::unique_array owned(value);
    if (i < 0 || i >= std::max(nargout_, 1)) {
        qcos::hostError("tooManyOutputs",
                        {std::string("method"), static_cast<std::int64_t>(std::max(nargout_, 1))});
    }
    qxDestroyArray(out_[i]);
    out_[i] = owned.release();
    outputsSet_ = std::max(outputsSet_, i + 1);
}

namespace {

std::string packageOf(const std::string& full) {
    auto dot = full.rfind('.');
    return dot == std::string::npos ? std::string() : full.substr(0, dot);
}

// A raw scalar argument as a new array; arrays are borrowed as they are.
qxArray* argumentArray(const std::string& type, COSValue v, matrix::unique_array& temp) {
    if (!qcos::isRawScalarType(type.c_str())) {
        return v.array();
    }
    temp.reset(qcos::rawScalarToArray(type.c_str(), v));
    return temp.get();
}

// Whether `a` can stand for a raw scalar of `type`: one real numeric or logical element (not
// NaN for a logical). Which value the library then accepts is the library's own check.
bool isRawScalarValue(const std::string& type, const qxArray* a) {
    if (a == nullptr || qxGetNumberOfElements(a) != 1 || !(qxIsNumeric(a) || qxIsLogical(a)) ||
        qxIsComplex(a)) {
        return false;
    }
    return type != "logical scalar" || !std::isnan(qxGetScalar(a));
}

// Takes ownership of `a` (output `position` of `method`) and gives the value in the
// representation of `type`. A value that cannot be a raw scalar of that type is refused.
COSValue resultValue(const std::string& type, qxArray* a, const std::string& method, int position) {
    if (!qcos::isRawScalarType(type.c_str())) {
        return COSValue(a);
    }
    matrix::unique_array owned(a);
    if (!isRawScalarValue(type, a)) {
        owned.reset(); // the refused answer goes before the error is raised
        qcos::hostError("invalidOutputType",
                        {method, static_cast<std::int64_t>(position + 1), type});
    }
    return qcos::arrayToRawScalar(type.c_str(), a);
}

// Destroys the outputs of a body.
void destroyOutputs(qxArray** out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        qxDestroyArray(out[i]);
        out[i] = nullptr;
    }
}

const std::string& argType(const std::vector<Method::Arg>& args, bool variable, int i) {
    static const std::string any = "any";
    if (i < static_cast<int>(args.size())) {
        return args[static_cast<std::size_t>(i)].type;
    }
    return variable && !args.empty() ? args.back().type : any;
}

// Whether argument i of a list is declared a raw scalar, from flags decided once per list.
bool isRawScalarAt(const std::vector<char>& rawScalar, bool variable, int i) {
    if (i < static_cast<int>(rawScalar.size())) {
        return rawScalar[static_cast<std::size_t>(i)] != 0;
    }
    return variable && !rawScalar.empty() && rawScalar.back() != 0;
}

std::vector<char> rawScalarFlags(const std::vector<Method::Arg>& args) {
    std::vector<char> flags;
    flags.reserve(args.size());
    for (const Method::Arg& a : args) {
        flags.push_back(qcos::isRawScalarType(a.type.c_str()) ? 1 : 0);
    }
    return flags;
}

bool anyFlagSet(const std::vector<char>& flags) {
    return std::any_of(flags.begin(), flags.end(), [](char f) { return f != 0; });
}

// Room for the arguments and results of most calls without a heap allocation.
constexpr std::size_t kArgumentsInPlace = 8;

// Runs a body on array arguments. Outputs are owned by the caller; on an exception every
// output the body made is destroyed and the slots are null.
int runBody(const Body& body, const COSClass* definer, const qcos::COSClient* client, int nOut,
            qxArray** out, int nIn, qxArray* const* in) {
    Call call(client, nOut, nIn, in, out);
    call.setDefinitionContext(definer->getDefinitionContext());
    try {
        body(call);
    } catch (...) {
        for (int i = 0; i < std::max(nOut, 1); ++i) {
            qxDestroyArray(out[i]);
            out[i] = nullptr;
        }
        throw;
    }
    return call.outputsSet();
}

class HostMethodInfo final : public qcos::COSMethodInfo {
public:
    HostMethodInfo(Method def, COSClass* definer)
        : def_(std::move(def)), definer_(definer),
          sig_(qcos::COSMethodSignature::createMethodSignature()),
          constructor_(def_.name_ == definer_->getName()),
          rawScalarInputs_(rawScalarFlags(def_.inputs_)),
          rawScalarOutputs_(rawScalarFlags(def_.outputs_)),
          anyRawScalarInput_(anyFlagSet(rawScalarInputs_)),
          anyRawScalarOutput_(anyFlagSet(rawScalarOutputs_)) {
        for (const auto& a : def_.inputs_) {
            sig_->addInput(a.type.c_str(), a.name.c_str());
        }
        for (const auto& a : def_.outputs_) {
            sig_->addOutput(a.type.c_str(), a.name.c_str());
        }
        if (def_.varargin_) {
            sig_->setLastInputVarargin();
        }
        if (def_.varargout_) {
            sig_->setLastOutputVarargout();
        }
        // As in the host language, a call may leave trailing inputs out: the body sees how many
        // it got (Call::nargin) and reads a missing one as null.
        sig_->setNumRequiredInputs(0);
    }

    const char* getName() const override { return def_.name_.c_str(); }
    int getMemberAccess() const override { return def_.access_; }
    std::vector<std::string> getExtendedAccess() const override { return def_.extended_; }
    const qcos::COSMethodSignature* getSignature() const override { return sig_.get(); }
    bool isStatic() const override { return def_.static_; }
    bool isAbstract() const override { return def_.abstract_; }
    bool isSealed() const override { return def_.sealed_; }
    bool isVisible() const override { return !def_.hidden_; }

    void invoke(const qcos::COSClient* client, int& nOutArgs, COSValue* outArgs, int nInArgs,
                const COSValue* inArgs) const override {
        const int declaredIn = sig_->getNumInputs();
        const int declaredOut = sig_->getNumOutputs();
        // A constructor gets the object under construction as an extra input 0.
        const int shift = isConstructor() ? 1 : 0;
        if (!def_.varargin_ && nInArgs - shift > declaredIn) {
            qcos::hostError("tooManyInputs", {def_.name_, static_cast<std::int64_t>(declaredIn)});
        }
        if (nInArgs - shift < sig_->getNumRequiredInputs()) {
            qcos::hostError("notEnoughInputs",
                            {def_.name_, static_cast<std::int64_t>(sig_->getNumRequiredInputs())});
        }
        if (!def_.varargout_ && nOutArgs > declaredOut) {
            qcos::hostError("tooManyOutputs", {def_.name_, static_cast<std::int64_t>(declaredOut)});
        }
        if (!def_.body_) {
            qcos::hostError("noSuchMethod", {def_.name_, definer_->getFullName()});
        }
        const auto count = static_cast<std::size_t>(std::max(nInArgs, 0));
        // Exactly as many inputs as given: a body that reads past them reads past the array.
        host::detail::ArgumentBuffer<qxArray*, kArgumentsInPlace> in(count);
        if (!anyRawScalarInput_) {
            // Every input is borrowed as it is: no temporaries to hold.
            for (std::size_t i = 0; i < count; ++i) {
                in[i] = inArgs[i].array();
            }
            finishCall(client, nOutArgs, outArgs, nInArgs, in.data());
            return;
        }
        host::detail::ArgumentBuffer<matrix::unique_array, kArgumentsInPlace> temps(count);
        for (int i = 0; i < nInArgs; ++i) {
            const auto ui = static_cast<std::size_t>(i);
            if (i < shift || !isRawScalarAt(rawScalarInputs_, def_.varargin_, i - shift)) {
                in[ui] = inArgs[i].array();
            } else {
                in[ui] = argumentArray(argType(def_.inputs_, def_.varargin_, i - shift), inArgs[i],
                                       temps[ui]);
            }
        }
        finishCall(client, nOutArgs, outArgs, nInArgs, in.data());
    }

private:
    // Runs the body on the array inputs and hands its outputs over in the method's
    // representation.
    void finishCall(const qcos::COSClient* client, int& nOutArgs, COSValue* outArgs, int nInArgs,
                    qxArray** in) const {
        const int room = std::max(nOutArgs, 1);
        host::detail::ArgumentBuffer<qxArray*, kArgumentsInPlace> out(
            static_cast<std::size_t>(room));
        const int produced =
            runBody(def_.body_, definer_, client, nOutArgs, out.data(), nInArgs, in);
        // An answer refused for its declared type fails the call: every output is destroyed
        // before the error. The conversion of the others cannot fail.
        if (!anyRawScalarOutput_) {
            for (int i = 0; i < produced; ++i) {
                outArgs[i] = COSValue(out[static_cast<std::size_t>(i)]);
                out[static_cast<std::size_t>(i)] = nullptr;
            }
            nOutArgs = produced;
            return;
        }
        for (int i = 0; i < produced; ++i) {
            if (!isRawScalarAt(rawScalarOutputs_, def_.varargout_, i)) {
                continue;
            }
            const std::string& type = argType(def_.outputs_, def_.varargout_, i);
            if (!isRawScalarValue(type, out[static_cast<std::size_t>(i)])) {
                destroyOutputs(out.data(), out.size());
                qcos::hostError("invalidOutputType",
                                {def_.name_, static_cast<std::int64_t>(i + 1), type});
            }
        }
        for (int i = 0; i < produced; ++i) {
            qxArray* a = out[static_cast<std::size_t>(i)];
            out[static_cast<std::size_t>(i)] = nullptr;
            outArgs[i] =
                isRawScalarAt(rawScalarOutputs_, def_.varargout_, i)
                    ? resultValue(argType(def_.outputs_, def_.varargout_, i), a, def_.name_, i)
                    : COSValue(a);
        }
        nOutArgs = produced;
    }

    // A method named after its class; the names do not change once the class is defined.
    bool isConstructor() const { return constructor_; }

    Method def_;
    COSClass* definer_;
    std::unique_ptr<qcos::COSMethodSignature> sig_;
    bool constructor_;
    std::vector<char> rawScalarInputs_;
    std::vector<char> rawScalarOutputs_;
    // Whether any input (output) is declared a raw scalar: without one, no argument needs a
    // conversion and no answer a check of its type.
    bool anyRawScalarInput_;
    bool anyRawScalarOutput_;
};

class HostPropInfo final : public qcos::COSPropInfo {
public:
    HostPropInfo(const Prop& def, COSClass* definer) : def_(def), definer_(definer) {
        if (qcos::isRawScalarType(def_.type_.c_str()) && def_.default_) {
            default_ = qcos::arrayToRawScalar(def_.type_.c_str(), def_.default_.get());
        } else {
            default_ = COSValue(def_.default_.get());
        }
    }

    const char* getName() const override { return def_.name_.c_str(); }
    COSValue getFactoryDefault() const override { return default_; }
    qcos::COSDataType* getDataType() const override { return type_.get(def_.type_.c_str()); }
    int getMemberGetAccess() const override { return def_.getAccess_; }
    // A constant property keeps the value its class gives it: nobody may set it.
    int getMemberSetAccess() const override {
        return (def_.flags_ & qcos::kPropConstant) != 0 ? qcos::kAccessNone : def_.setAccess_;
    }
    unsigned flags() const override { return def_.flags_; }
    bool hasSetMethod() const override { return static_cast<bool>(def_.set_); }
    bool hasGetMethod() const override { return static_cast<bool>(def_.get_); }

    COSValue getValue(COSInterface* object) const override {
        if (!def_.get_) {
            return COSPropInfo::getValue(object);
        }
        matrix::unique_array self(qxCreateObjectArray(qcos::cosClassNameOf(object), {object}));
        qxArray* in[] = {self.get()};
        qxArray* out[] = {nullptr};
        runBody(def_.get_, definer_, definer_->getDefinitionContext(), 1, out, 1, in);
        return resultValue(def_.type_, out[0] != nullptr ? out[0] : qxCreateDoubleMatrix(0, 0),
                           "get." + def_.name_, 0);
    }

    // Host-language properties keep their values in the object's storage.
    COSValue getStoredValue(COSInterface* object) const override {
        return COSPropInfo::getValue(object);
    }
    void setStoredValue(COSInterface* object, COSValue value) const override {
        COSPropInfo::setValue(object, value);
    }

    void setValue(COSInterface* object, COSValue value) const override {
        if (!def_.set_) {
            COSPropInfo::setValue(object, value);
            return;
        }
        matrix::unique_array self(qxCreateObjectArray(qcos::cosClassNameOf(object), {object}));
        matrix::unique_array temp;
        qxArray* in[] = {self.get(), argumentArray(def_.type_, value, temp)};
        qxArray* out[] = {nullptr};
        runBody(def_.set_, definer_, definer_->getDefinitionContext(), 0, out, 2, in);
        qxDestroyArray(out[0]);
    }

private:
    Prop def_; // keeps the default array alive for as long as the property info
    COSClass* definer_;
    COSValue default_;
    qcos::COSTypeCache type_;
};

// Writes an attribute through the attribute property of the meta-object's class (the meta-class
// for class attributes, the meta-property class for property attributes).
bool setAttribute(COSInterface* metaObject, const std::string& name, bool value) {
    COSClass* metaClass = metaObject->getClass();
    COSInterface* attr =
        metaClass != nullptr ? metaClass->findPropertyMember(name.c_str()) : nullptr;
    if (attr == nullptr) {
        return false;
    }
    qcos::cosiToProp(attr)->setValueWithConversion(metaObject, COSValue::fromBool(value));
    return true;
}

bool isHostClassAttribute(const std::string& name) {
    return name == "Abstract" || name == "Hidden" || name == "Sealed";
}

} // namespace

namespace {

// A new 1-by-n string array of `texts`.
qxArray* stringRow(const std::vector<std::string>& texts) {
    matrix::unique_array row(qxCreateStringArray(1, texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        qxSetStringElement(row.get(), i, fl::i18n::to_u16(texts[i]));
    }
    return row.release();
}

} // namespace

ClassDef& ClassDef::runtimeGlobals(std::vector<std::string> names,
                                   std::vector<std::string> stepOrOutput,
                                   std::vector<std::string> update) {
    auto lists = std::make_shared<const std::vector<std::vector<std::string>>>(
        std::vector<std::vector<std::string>>{std::move(names), std::move(stepOrOutput),
                                              std::move(update)});
    return method(Method("findRuntimeGlobals")
                      .in("obj")
                      .out("names")
                      .out("stepOrOutput")
                      .out("update")
                      .hidden()
                      .body([lists](Call& c) {
                          for (int i = 0; i < 3 && i < std::max(c.nargout(), 1); ++i) {
                              c.setOut(i, stringRow((*lists)[static_cast<std::size_t>(i)]));
                          }
                      }));
}

void ClassDef::define() const {
    qcos::Registry& r = qcos::registry();
    const COSNameID id(name_);
    auto found = r.sources.find(id);
    if (found != r.sources.end() && found->second.info != nullptr) {
        qcos::hostError("duplicateClass", {name_});
    }
    const std::string package = packageOf(name_);
    if (!package.empty()) {
        qcos::COSPackage::ensurePackage(package);
    }
    auto def = std::make_shared<const ClassDef>(*this);
    r.sources[id] = qcos::ClassSource{nullptr, std::move(def), package};
    if (COSClass::findDefinedClass(id) != nullptr) {
        qcos::redefineClass(id);
    }
}

void undeclare(const std::string& fullName) {
    qcos::Registry& r = qcos::registry();
    const COSNameID id(fullName);
    if (r.classes.count(id) == 0) {
        r.sources.erase(id);
    }
}

} // namespace host::authoring

namespace qcos {

void applyHostDefinition(COSClass* cls, const host::authoring::ClassDef& def) {
    using namespace host::authoring;
    for (const std::string& s : def.supers_) {
        cls->addSuperclass(COSNameID(s), true, kAccessPublic, true);
    }
    bool abstract = false;
    bool enumeration = false;
    for (const auto& [name, value] : def.attributes_) {
        if (name == "Abstract") {
            abstract = value;
        } else if (name == "Enumeration") {
            enumeration = value;
        } else if (!isHostClassAttribute(name) && !setAttribute(cls, name, value)) {
            hostError("unknownAttribute", {name, def.name_});
        }
    }
    for (const auto& m : def.methods_) {
        abstract = abstract || m.abstract_;
    }
    enumeration = enumeration || !def.enumMembers_.empty();
    COSHostAccess::setClassFlags(cls, true, abstract, enumeration);
    for (const Method& m : def.methods_) {
        cls->addMethodInfo(new HostMethodInfo(m, cls));
    }
    for (const Prop& p : def.props_) {
        COSInterface* member = cls->addPropInfo(new HostPropInfo(p, cls));
        for (const auto& [name, value] : p.attributes_) {
            if (!setAttribute(member, name, value)) {
                hostError("unknownAttribute", {name, def.name_});
            }
        }
    }
}

} // namespace qcos
