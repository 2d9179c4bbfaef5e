// Host functions callable by name, the host's call entry for methods, constructors and features.
#include "ArgumentBuffer.hpp"
#include "ObjectServiceBuiltins.hpp"
#include "qcos/Registry.hpp"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <foundation/except.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSDataType.hpp>
#include <qcos/om.hpp>

namespace host {

namespace {

struct FunctionEntry {
    HostFunction fn;
    int calls = 0;
};

std::unordered_map<std::string, FunctionEntry>& functions() {
    static auto* table = [] {
        auto* entries = new std::unordered_map<std::string, FunctionEntry>();
        // The host's built-in functions are there from the start; tests may replace them.
        for (auto& [name, fn] : builtins::objectServiceBuiltins()) {
            (*entries)[name] = FunctionEntry{std::move(fn), 0};
        }
        return entries;
    }();
    return *table;
}

std::vector<Feature>& features() {
    static auto* list = new std::vector<Feature>();
    return *list;
}

bool& dispatcherAvailable() {
    static bool available = true;
    return available;
}

[[noreturn]] void undefinedFunction(const std::string& name) {
    foundation::core::except::throwHostError(
        resource_core::BaseMsgID("quarnhost:function", "undefinedFunction", {name}));
}

void clearOutputs(int nOut, qxArray** out) {
    for (int i = 0; i < std::max(nOut, 1); ++i) {
        qxDestroyArray(out[i]);
        out[i] = nullptr;
    }
}

using Argument = qcos::COSMethodSignature::Argument;

const Argument& anyArgument() {
    static const Argument any = [] {
        Argument a;
        a.type = "any";
        a.any = true;
        return a;
    }();
    return any;
}

const Argument& argAt(const std::vector<Argument>& args, bool variable, int i) {
    if (i < static_cast<int>(args.size())) {
        return args[static_cast<std::size_t>(i)];
    }
    return variable && !args.empty() ? args.back() : anyArgument();
}

// The user's array argument in the callee's representation, validated against its declared type.
qcos::COSValue toArgument(const Argument& arg, qxArray* a, const char* method, int position) {
    if (arg.rawScalar) {
        const bool scalarNumber = a != nullptr && qxGetNumberOfElements(a) == 1 &&
                                  (qxIsNumeric(a) || qxIsLogical(a)) && !qxIsComplex(a);
        if (!scalarNumber) {
            qcos::hostError(
                "invalidArgumentType",
                {std::string(method), static_cast<std::int64_t>(position + 1), arg.type});
        }
        return qcos::arrayToRawScalar(arg.type.c_str(), a);
    }
    qcos::COSValue v(a);
    if (!arg.any) {
        if (qcos::COSDataType* t = arg.resolvedType.get(arg.type.c_str())) {
            t->validate(v, true);
        }
    }
    return v;
}

qxArray* toArray(const Argument& arg, qcos::COSValue v) {
    if (!arg.rawScalar) {
        return v.array();
    }
    return qcos::rawScalarToArray(arg.type.c_str(), v);
}

const std::string& outputName(const std::vector<Argument>& outputs, bool variable, int i) {
    static const std::string unnamed;
    if (i < static_cast<int>(outputs.size())) {
        return outputs[static_cast<std::size_t>(i)].name;
    }
    return variable && !outputs.empty() ? outputs.back().name : unnamed;
}

// Room for the arguments and results of most calls without a heap allocation.
constexpr std::size_t kArgumentsInPlace = 8;

// The outputs a method gave, in the method's representation, destroyed unless handed over.
class MethodResults {
public:
    MethodResults(const std::vector<Argument>& outputs, bool varargout, std::size_t room)
        : outputs_(outputs), varargout_(varargout), values_(room) {}
    MethodResults(const MethodResults&) = delete;
    MethodResults& operator=(const MethodResults&) = delete;
    ~MethodResults() { destroyAll(); }
    void destroyAll() {
        for (std::size_t i = 0; i < values_.size(); ++i) {
            if (!isRawScalar(static_cast<int>(i))) {
                qxDestroyArray(values_[i].array());
            }
            values_[i] = qcos::COSValue();
        }
    }
    qcos::COSValue* data() { return values_.data(); }
    int room() const { return static_cast<int>(values_.size()); }
    bool isRawScalar(int i) const { return argAt(outputs_, varargout_, i).rawScalar; }
    // Output i as an array owned by the caller; its slot is emptied.
    qxArray* take(int i) {
        qcos::COSValue& v = values_[static_cast<std::size_t>(i)];
        qxArray* a = toArray(argAt(outputs_, varargout_, i), v);
        v = qcos::COSValue();
        return a;
    }

private:
    const std::vector<Argument>& outputs_;
    bool varargout_;
    detail::ArgumentBuffer<qcos::COSValue, kArgumentsInPlace> values_;
};

// `implicitObject`: a constructor call, whose input 0 is the object under construction and is not
// part of the declared signature.
void invokeMember(const qcos::COSInterface* member, const char* name, int nOut, qxArray** out,
                  int nIn, qxArray* const* in, const qcos::COSClient* client,
                  bool implicitObject = false) {
    const qcos::COSMethodInfo* mi = qcos::cosiToMethod(member);
    qcos::COSClass* definer = qcos::cosiClassOfMember(member);
    // A public method needs no check (and no copy of the list of classes with extended access).
    const int access = mi->getMemberAccess();
    if (access != qcos::kAccessPublic &&
        !qcos::hasAccess(client, access, mi->getExtendedAccess(), definer)) {
        qcos::hostError("methodAccessDenied", {std::string(name), definer->getFullName()});
    }
    const qcos::COSMethodSignature* sig = mi->getSignature();
    const int declaredIn = sig != nullptr ? sig->getNumInputs() : 0;
    const int declaredOut = sig != nullptr ? sig->getNumOutputs() : 0;
    const int requiredIn = sig != nullptr ? sig->getNumRequiredInputs() : 0;
    const bool varargin = sig != nullptr && sig->endsInVarargin();
    const bool varargout = sig != nullptr && sig->endsInVarargout();
    const int shift = implicitObject ? 1 : 0;
    if (!varargin && nIn - shift > declaredIn) {
        qcos::hostError("tooManyInputs",
                        {std::string(name), static_cast<std::int64_t>(declaredIn)});
    }
    if (nIn - shift < requiredIn) {
        qcos::hostError("notEnoughInputs",
                        {std::string(name), static_cast<std::int64_t>(requiredIn)});
    }
    if (!varargout && nOut > declaredOut) {
        qcos::hostError("tooManyOutputs",
                        {std::string(name), static_cast<std::int64_t>(declaredOut)});
    }
    static const std::vector<Argument> none;
    const auto& inputs = sig != nullptr ? sig->inputs() : none;
    const auto& outputs = sig != nullptr ? sig->outputs() : none;
    // Exactly as many arguments as given: a body that reads past them reads past the array.
    detail::ArgumentBuffer<qcos::COSValue, kArgumentsInPlace> args(
        static_cast<std::size_t>(std::max(nIn, 0)));
    for (int i = 0; i < nIn; ++i) {
        args[static_cast<std::size_t>(i)] =
            i < shift ? qcos::COSValue(in[i])
                      : toArgument(argAt(inputs, varargin, i - shift), in[i], name, i - shift);
    }
    MethodResults results(outputs, varargout,
                          static_cast<std::size_t>(std::max({nOut, declaredOut, 1})));
    int produced = nOut;
    mi->invoke(client, produced, results.data(), nIn, args.data());
    produced = std::min(produced, results.room());
    // Every output asked for must have been set; a raw scalar is set by being produced.
    for (int i = 0; i < nOut; ++i) {
        if (i >= produced || (!results.isRawScalar(i) && results.data()[i].isNull())) {
            results.destroyAll(); // the outputs it did give go before the error
            qcos::hostError("outputNotSet", {std::string(name), outputName(outputs, varargout, i),
                                             static_cast<std::int64_t>(i + 1)});
        }
    }
    // Hand over what the caller has room for; the surplus goes with `results`.
    for (int i = 0; i < std::min(produced, std::max(nOut, 1)); ++i) {
        out[i] = results.take(i);
    }
}

} // namespace

void registerFunction(const std::string& name, HostFunction f) {
    functions()[name] = FunctionEntry{std::move(f), 0};
}
void unregisterFunction(const std::string& name) { functions().erase(name); }
bool hasFunction(const std::string& name) { return functions().count(name) != 0; }
int callCount(const std::string& name) {
    auto it = functions().find(name);
    return it != functions().end() ? it->second.calls : 0;
}

void callFunction(const std::string& name, int nOut, qxArray** out, int nIn, qxArray* const* in) {
    if (out == nullptr) {
        // No room for outputs: a result the function gives anyway is dropped.
        matrix::unique_array ignored;
        qxArray* scratch[1] = {nullptr};
        callFunction(name, 0, scratch, nIn, in);
        ignored.reset(scratch[0]);
        return;
    }
    for (int i = 0; i < std::max(nOut, 1); ++i) {
        out[i] = nullptr;
    }
    auto it = functions().find(name);
    if (it != functions().end()) {
        ++it->second.calls;
        HostFunction fn = it->second.fn; // the table may change while the function runs
        try {
            fn(nOut, out, nIn, in);
        } catch (...) {
            clearOutputs(nOut, out);
            throw;
        }
        return;
    }
    if (nIn > 0 && in[0] != nullptr && qxIsObject(in[0])) {
        qcos::COSInterface* object = qxGetObjectElement(in[0], 0);
        qcos::COSClass* cls = object != nullptr ? object->getClass() : nullptr;
        if (cls != nullptr && cls->findMethodMember(name.c_str()) != nullptr) {
            callMethod(name.c_str(), nOut, out, nIn, in, qcos::COSGetPublicClient());
            return;
        }
    }
    if (qcos::COSClass::getClassInterface(qcos::COSNameID(name)) != nullptr) {
        out[0] = construct(name.c_str(), nIn, in);
        return;
    }
    undefinedFunction(name);
}

void callMethod(const char* name, int nOut, qxArray** out, int nIn, qxArray* const* in,
                const qcos::COSClient* client) {
    if (out == nullptr) {
        matrix::unique_array ignored;
        qxArray* scratch[1] = {nullptr};
        callMethod(name, 0, scratch, nIn, in, client);
        ignored.reset(scratch[0]);
        return;
    }
    for (int i = 0; i < std::max(nOut, 1); ++i) {
        out[i] = nullptr;
    }
    qcos::COSInterface* object =
        nIn > 0 && in[0] != nullptr && qxIsObject(in[0]) ? qxGetObjectElement(in[0], 0) : nullptr;
    if (object == nullptr) {
        qcos::hostError("notAnObject", {std::string(name)});
    }
    qcos::COSClass* cls = object->getClass();
    qcos::COSInterface* member = cls->findMethodMember(name);
    if (member == nullptr) {
        qcos::hostError("noSuchMethod", {std::string(name), cls->getFullName()});
    }
    const bool isDelete = qcos::cosiIsDeleteMethod(member);
    if (object->isDeleted()) {
        // A deleted handle takes no call; deleting it again does nothing.
        if (isDelete) {
            return;
        }
        qcos::hostError("deletedObject", {std::string(name), cls->getFullName()});
    }
    try {
        invokeMember(member, name, nOut, out, nIn, in, client);
    } catch (...) {
        clearOutputs(nOut, out);
        throw;
    }
    if (isDelete) {
        // Once its delete has run, the object counts as deleted.
        qcos::COSHostAccess::setDeleted(object);
    }
}

qxArray* construct(const char* className, int nIn, qxArray* const* in) {
    qcos::COSClass* cls = qcos::COSClass::getClassInterface(qcos::COSNameID(className));
    if (cls == nullptr) {
        qcos::hostError("undefinedClass", {std::string(className)});
    }
    qcos::COSInterface* object = qcos::createPlainObject(cls);
    matrix::unique_array array(qxCreateObjectArray(cls->getFullName(), {object}));
    // Constructors (methods named after their class) run base first; the most-derived one gets
    // the caller's arguments, the others the object only.
    for (qcos::COSClass* c : qcos::ancestorsBaseFirst(cls)) {
        for (qcos::COSInterface* m : c->getOwnMethods()) {
            if (std::strcmp(qcos::cosiToMethod(m)->getName(), c->getName()) != 0) {
                continue;
            }
            std::vector<qxArray*> args{array.get()};
            if (c == cls) {
                args.insert(args.end(), in, in + std::max(nIn, 0));
            }
            qxArray* ignored[1] = {nullptr};
            invokeMember(m, c->getName(), 0, ignored, static_cast<int>(args.size()), args.data(),
                         c->getDefinitionContext(), true);
            qxDestroyArray(ignored[0]);
        }
    }
    return array.release();
}

bool isDispatcherAvailable() { return dispatcherAvailable(); }
void setDispatcherAvailable(bool available) { dispatcherAvailable() = available; }

int dispatcherBuiltinClassID(const char* name) {
    static const std::unordered_map<std::string, int> ids = {
        {"cell", qxCELL_CLASS},
        {"struct", qxSTRUCT_CLASS},
        {"logical", qxLOGICAL_CLASS},
        {"char", qxCHAR_CLASS},
        {"double", qxDOUBLE_CLASS},
        {"single", qxSINGLE_CLASS},
        {"int8", qxINT8_CLASS},
        {"uint8", qxUINT8_CLASS},
        {"int16", qxINT16_CLASS},
        {"uint16", qxUINT16_CLASS},
        {"int32", qxINT32_CLASS},
        {"uint32", qxUINT32_CLASS},
        {"int64", qxINT64_CLASS},
        {"uint64", qxUINT64_CLASS},
        {"function_handle", qxFUNCTION_CLASS},
        {"string", qxSTRING_CLASS},
    };
    auto it = ids.find(name != nullptr ? name : "");
    return it != ids.end() ? it->second : 0;
}

const std::vector<Feature>& registeredFeatures() { return features(); }

} // namespace host

void qexCallQUARN(int nOut, qxArray** out, int nIn, qxArray* const* in, const char* name) {
    host::callFunction(name, nOut, out, nIn, in);
}

void omCallBuiltin(const char* name, int nOut, qxArray** out, int nIn, qxArray* const* in) {
    host::callFunction(name, nOut, out, nIn, in);
}

void svRegisterFeature(const char* name, int defaultValue, void* /*reserved1*/,
                       void* /*reserved2*/) {
    host::features().push_back(host::Feature{name, defaultValue});
}
