// Dispatch through the per-object method cache, authored-method tests and "Set" properties.
#include "core/MethodCache.hpp"

#include <cstring>
#include <unordered_set>
#include <vector>

#include <foundation/except.hpp>
#include <qcos/COSDataType.hpp>
#include <sysobj/ErrorHandling.hpp>

#include "core/CatalogMessages.hpp"
#include "core/FrameworkClassNames.hpp"

namespace soqcos {

// ---- dispatch ----

namespace {

// A class with the Nondirect mixin steps through the mixin's sealed stepImpl (its output half,
// then its update half), and a class with the Propagates mixin answers propagatedInputSize
// through the mixin's sealed method, whatever the order of the class's superclasses. The member
// lists put a class before each of its bases, but the mixin classes derive from "handle" only,
// not from SystemImpl or SystemInterface: for a class that lists quarn.System before the mixin,
// the framework's default of those two comes first. Null when `cls` does not derive from
// `mixin`, or when the mixin's definition is not among `definitions`.
const qcos::COSMethodInfo* mixinDefinition(const qcos::COSClass* cls, const qcos::COSNameID& mixin,
                                           const std::vector<qcos::COSInterface*>& definitions) {
    if (!cls->derivesFrom(mixin)) {
        return nullptr;
    }
    for (qcos::COSInterface* member : definitions) {
        const qcos::COSClass* definer = qcos::cosiClassOfMember(member);
        if (definer != nullptr && definer->getNameID() == mixin) {
            return qcos::cosiToMethod(member);
        }
    }
    return nullptr;
}

// The mixin whose sealed definition of `name` wins over the framework's; null for other names.
const qcos::COSNameID* mixinOwningMethod(const char* name) {
    if (std::strcmp(name, methodSlotName(MethodSlot::stepImpl)) == 0) {
        return &frameworkClass::NondirectCore();
    }
    if (std::strcmp(name, methodSlotName(MethodSlot::propagatedInputSize)) == 0) {
        return &frameworkClass::PropagatesCore();
    }
    return nullptr;
}

} // namespace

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
    // Asked only while the slot is empty: a filled slot answers before any name is compared.
    if (const qcos::COSNameID* mixin = mixinOwningMethod(name)) {
        if (const qcos::COSMethodInfo* sealed = mixinDefinition(cls, *mixin, methods)) {
            cacheSlot = sealed;
            return;
        }
    }
    cacheSlot = qcos::cosiToMethod(methods.front());
}

void callMethodDirect(impl::Instance* instance, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                      const qcos::COSValue* inArgs, const char* name,
                      const qcos::COSMethodInfo*& cacheSlot) {
    resolveMethodByName(instance->getObjectInterface(), name, cacheSlot);
    const qcos::COSClient* client = qcos::COSGetPublicClient();
    cacheSlot->invoke(client, nOutArgs, outArgs, nInArgs, inArgs);
}

void callMethodDirect(Instance* instance, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                      const qcos::COSValue* inArgs, const char* name,
                      const qcos::COSMethodInfo*& cacheSlot) {
    // From the block: the method's body reads its object from inArgs[0].
    const char* call = name != nullptr ? name : "callMethodDirect";
    impl::Instance& impl = systemObjectOf(instance, call);
    systemObjectOf(nInArgs, inArgs, call);
    if (name == nullptr) {
        throw foundation::core::except::InternalError("callMethodDirect was called without a name");
    }
    callMethodDirect(&impl, nOutArgs, outArgs, nInArgs, inArgs, name, cacheSlot);
}

// ---- framework classes ----

namespace {

const std::unordered_set<qcos::COSNameID>& frameworkClassSet() {
    static const std::unordered_set<qcos::COSNameID> classes = [] {
        static const char* const names[] = {
            frameworkClass::SystemImpl().c_str(),
            frameworkClass::SystemInterface().c_str(),
            frameworkClass::SystemAttributes().c_str(),
            frameworkClass::NondirectCore().c_str(),
            frameworkClass::PropagatesCore().c_str(),
            frameworkClass::SampleTimeCore().c_str(),
            frameworkClass::SampleTimeInternalCore().c_str(),
            frameworkClass::SystemAdaptor().c_str(),
            frameworkClass::SystemAdaptorSFun().c_str(),
            frameworkClass::SystemProp().c_str(),
            frameworkClass::SystemAdaptorCoreBlock().c_str(),
            frameworkClass::SFunSystem().c_str(),
            frameworkClass::CoreBlockSystem().c_str(),
            frameworkClass::CustomDisplayMixin().c_str(),
            frameworkClass::SampleTimeMixin().c_str(),
            frameworkClass::PropagatesMixin().c_str(),
            frameworkClass::NondirectMixin().c_str(),
            frameworkClass::FiniteSourceMixin().c_str(),
            frameworkClass::CustomIconMixin().c_str(),
            frameworkClass::CustomIconInternalMixin().c_str(),
            frameworkClass::SampleTimeInternalMixin().c_str(),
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
    static const qcos::COSNameID& systemClassID = frameworkClass::System();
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
    const qcos::COSPropInfo* info = propInfoOf(property);
    if (info == nullptr) {
        return false;
    }
    // A property declared with a scalar type keeps its default as the raw scalar, which is no
    // array and so never an object of the class asked for.
    if (qcos::rawScalarTypeOf(*info) != nullptr) {
        return false;
    }
    const qxArray* value = info->getFactoryDefault().array();
    return value != nullptr && !qxIsEmpty(value) && qxIsA(value, className.c_str());
}

} // namespace detail

} // namespace soqcos
