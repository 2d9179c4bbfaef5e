// Dispatch through the per-object method cache, authored-method tests and "Set" properties.
#include "core/MethodCache.hpp"

#include <unordered_set>
#include <vector>

#include <qcos/COSDataType.hpp>
#include <sysobj/ErrorHandling.hpp>

#include "core/CatalogMessages.hpp"

namespace soqcos {

// ---- dispatch ----

void resolveMethodByName(const qcos::COSInterfacePtr& object, const char* name,
                         const qcos::COSMethodInfo*& cacheSlot) {
    if (cacheSlot != nullptr) {
        return;
    }
    const qcos::COSClass* cls = object->getClass();
    const std::vector<qcos::COSInterface*> methods = cls->getMethodsNamed(name);
    if (methods.empty()) {
        sysObjHandleError(QUARN::system::methodNotFound(name), cls->getNameID().str(), true);
    }
    cacheSlot = qcos::cosiToMethod(methods.front());
}

void callMethodDirect(impl::Instance* instance, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                      const qcos::COSValue* inArgs, const char* name,
                      const qcos::COSMethodInfo*& cacheSlot) {
    const qcos::COSInterfacePtr object = instance->getObjectInterface();
    resolveMethodByName(object, name, cacheSlot);
    const qcos::COSClient* client = qcos::COSGetPublicClient();
    cacheSlot->invoke(client, nOutArgs, outArgs, nInArgs, inArgs);
}

void callMethodDirect(Instance* instance, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                      const qcos::COSValue* inArgs, const char* name,
                      const qcos::COSMethodInfo*& cacheSlot) {
    callMethodDirect(instance->getImpl(), nOutArgs, outArgs, nInArgs, inArgs, name, cacheSlot);
}

// ---- framework classes ----

namespace {

const std::unordered_set<qcos::COSNameID>& frameworkClassSet() {
    static const std::unordered_set<qcos::COSNameID> classes = [] {
        static const char* const names[] = {
            "quarn.system.SystemImpl",
            "quarn.system.SystemInterface",
            "quarn.system.SystemAttributes",
            "quarn.system.mixin.NondirectCore",
            "quarn.system.mixin.PropagatesCore",
            "quarn.system.mixin.SampleTimeCore",
            "quarn.system.mixin.SampleTimeInternalCore",
            "quarn.system.SystemAdaptor",
            "quarn.system.SystemAdaptorSFun",
            "quarn.system.SystemProp",
            "quarn.system.SystemAdaptorCoreBlock",
            "quarn.system.SFunSystem",
            "quarn.system.CoreBlockSystem",
            "quarn.mixin.CustomDisplay",
            "quarn.system.mixin.SampleTime",
            "quarn.system.mixin.Propagates",
            "quarn.system.mixin.Nondirect",
            "quarn.system.mixin.FiniteSource",
            "quarn.system.mixin.CustomIcon",
            "quarn.system.mixin.internal.CustomIcon",
            "quarn.system.mixin.internal.SampleTime",
        };
        std::unordered_set<qcos::COSNameID> set;
        for (const char* n : names) {
            set.insert(qcos::COSNameID(n));
        }
        return set;
    }();
    return classes;
}

// Built when the module loads, destroyed when it unloads.
const std::string kSetSuffix = "Set";

} // namespace

bool isFrameworkClass(const qcos::COSClass* cls) {
    return frameworkClassSet().count(cls->getNameID()) != 0;
}

const qcos::COSNameID& getSystemClassID() {
    static const qcos::COSNameID systemClassID("quarn.System");
    return systemClassID;
}

// ---- authored methods ----

bool isMethodAuthored(const qcos::COSClass* cls, const std::string& name) {
    const std::vector<qcos::COSInterface*> definitions =
        cls->getMethodDefinitionsNamed(name.c_str());
    if (definitions.empty()) {
        return false;
    }
    const qcos::COSClass* definer = qcos::cosiClassOfMember(definitions.front());
    return definer != nullptr && !isFrameworkClass(definer);
}

const qcos::COSMethodSignature* getAuthoredMethodSignature(const qcos::COSClass* cls,
                                                           const char* name) {
    if (!isMethodAuthored(cls, name)) {
        return nullptr;
    }
    const std::vector<qcos::COSInterface*> methods = cls->getMethodsNamed(name);
    if (methods.empty()) {
        return nullptr;
    }
    const qcos::COSMethodInfo* info = qcos::cosiToMethod(methods.front());
    return info != nullptr ? info->getSignature() : nullptr;
}

int getAuthoredMethodNumInputs(const qcos::COSClass* cls, const char* name) {
    const qcos::COSMethodSignature* sig = getAuthoredMethodSignature(cls, name);
    return sig == nullptr || sig->endsInVarargin() ? -1 : sig->getNumInputs();
}

int getAuthoredMethodNumOutputs(const qcos::COSClass* cls, const char* name) {
    const qcos::COSMethodSignature* sig = getAuthoredMethodSignature(cls, name);
    return sig == nullptr || sig->endsInVarargout() ? -1 : sig->getNumOutputs();
}

// ---- "Set" properties ----

bool endsWithSetSuffix(const impl::MetaProperty& property) {
    const std::string& name = property.propertyName.str();
    return name.size() >= kSetSuffix.size() &&
           name.compare(name.size() - kSetSuffix.size(), kSetSuffix.size(), kSetSuffix) == 0;
}

std::string stripSetSuffix(const std::string& name) {
    if (name.size() < kSetSuffix.size()) {
        return name;
    }
    return name.substr(0, name.size() - kSetSuffix.size());
}

namespace detail {

bool hasSetDefaultOfClass(const impl::MetaProperty& property, const std::string& className) {
    const qcos::COSPropInfo* info = qcos::cosiToProp(property.propertyInterface.get());
    if (info == nullptr) {
        return false;
    }
    // A property declared with a scalar type keeps its default as the raw scalar, which is no
    // array and so never an object of the class asked for.
    const qcos::COSDataType* type = info->getDataType();
    if (type != nullptr && qcos::isRawScalarType(type->getName())) {
        return false;
    }
    const qxArray* value = info->getFactoryDefault().array();
    return value != nullptr && !qxIsEmpty(value) && qxIsA(value, className.c_str());
}

} // namespace detail

} // namespace soqcos
