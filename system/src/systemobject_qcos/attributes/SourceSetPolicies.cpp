// The source-set policies of one object: the policy cache built from the host's source-set info
// (or from saved data), the set and get decisions for paired properties, the copy of parameter
// inputs into paired properties inside the System block, and the saved field "SourceSet".
//
// Everything read from an info struct or from saved data is checked before the cache changes:
// the policies are built into a new cache, which replaces the object's only when all of it was
// read. A duplicate target keeps its first policy; only a policy that entered the map is entered
// in the list of input-fed policies.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <foundation/except.hpp>
#include <qcos/COSDataType.hpp>
#include <qcos/COSProp.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <sysobj/SysObj.hpp>

#include "attributes/SourceSets.hpp"
#include "core/CatalogMessages.hpp"
#include "core/FlagGuard.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/InputCache.hpp"
#include "core/MethodCache.hpp"

namespace soqcos {

namespace {

using detail::SaveAndRestore;

constexpr std::int32_t kOriginFramework = 1; // a property set made by the framework itself

enum PolicyKind : int {
    kPropertyOrInput = 0,
    kPropertyOrMethod = 1,
    kPropertyOnly = 2,
    kDisabled = 3,
};

// The info struct's lists, in the order they are read and written.
constexpr const char* kListNames[] = {"PropertyOrInput", "PropertyOrMethod", "PropertyOnly",
                                      "Disabled"};

const impl::InputCache* openInputCache(const impl::Instance& instance) {
    const impl::InputCache* cache =
        const_cast<impl::Instance&>(instance).pluginData().find<impl::InputCache>(
            impl::kInputCacheKey);
    return cache != nullptr && cache->depth > 0 ? cache : nullptr;
}

const qcos::COSPropInfo& infoOf(const impl::MetaProperty& property) {
    return *qcos::cosiToProp(property.propertyInterface.get());
}

// The stored value of the property as the storage hands it out (owned by the caller).
qcos::COSValue storedValue(const impl::Instance& instance, const impl::MetaProperty& property) {
    return qcos::COSCustomMetaClass::getPropertyValue(instance.getObjectInterface().get(),
                                                      property.propertyInterface.get());
}

// `array` (owned) in the property's representation: the array, or for a raw-scalar-typed
// property its scalar (the array destroyed).
qcos::COSValue inRepresentationOf(const impl::MetaProperty& property, qxArray* array) {
    matrix::unique_array owned(array);
    const qcos::COSDataType* rawType = qcos::rawScalarTypeOf(infoOf(property));
    if (rawType == nullptr) {
        return qcos::COSValue(owned.release());
    }
    return rawType->convertValue(qcos::COSValue(owned.get()));
}

class SourceSetPolicy {
public:
    explicit SourceSetPolicy(qcos::COSNameID target) : targetProperty(target) {}
    SourceSetPolicy(const SourceSetPolicy&) = delete;
    SourceSetPolicy& operator=(const SourceSetPolicy&) = delete;
    virtual ~SourceSetPolicy() = default;

    virtual int kind() const = 0;
    virtual bool canSet(impl::Instance& instance) = 0;
    // Owned by the caller, in the property's representation.
    virtual qcos::COSValue getValue(impl::Instance& instance, const impl::MetaProperty& paired) {
        return storedValue(instance, paired);
    }

    qcos::COSNameID targetProperty;
};

class PropertyOrInputPolicy final : public SourceSetPolicy {
public:
    PropertyOrInputPolicy(qcos::COSNameID target, bool useInput, std::uint64_t inputIndex)
        : SourceSetPolicy(target), useInput(useInput), inputIndex(inputIndex) {}

    int kind() const override { return kPropertyOrInput; }

    bool canSet(impl::Instance& instance) override {
        if (!useInput || openInputCache(instance) != nullptr) {
            return true;
        }
        sysObjHandleWarning(
            QUARN::system::cannotSetNonDefInputSourceSetPairedProperty(targetProperty.str()));
        return false;
    }

    // The input of the open call that feeds the property; the stored value when the property
    // takes no input, no call is open, or the call did not give that input.
    qcos::COSValue getValue(impl::Instance& instance, const impl::MetaProperty& paired) override {
        const impl::InputCache* cache = useInput ? openInputCache(instance) : nullptr;
        const std::int32_t fixed = instance.getSysObj()->numFixedInputs;
        if (cache != nullptr && fixed >= 0) {
            const std::uint64_t position = static_cast<std::uint64_t>(fixed) + inputIndex;
            if (position < cache->inputs.size() && cache->inputs[position] != nullptr) {
                return inRepresentationOf(paired, qxDuplicateArray(cache->inputs[position]));
            }
        }
        return storedValue(instance, paired);
    }

    bool useInput;
    std::uint64_t inputIndex; // 1-based number of the parameter input
};

class PropertyOrMethodPolicy final : public SourceSetPolicy {
public:
    PropertyOrMethodPolicy(const impl::Instance& instance, qcos::COSNameID target, bool useMethod,
                           std::string methodName, bool wasRetrieved)
        : SourceSetPolicy(target), useMethod(useMethod), methodName(std::move(methodName)),
          wasRetrieved(wasRetrieved) {
        const impl::MetaClass* record = instance.getMetaClass();
        const impl::MetaProperty* property =
            record != nullptr ? findPropertyState(*record, target) : nullptr;
        if (property != nullptr) {
            targetNontunable = property->Nontunable;
        } else {
            this->useMethod = false; // nothing to compute the value of
        }
    }

    int kind() const override { return kPropertyOrMethod; }

    bool canSet(impl::Instance& instance) override {
        if (!useMethod || openInputCache(instance) != nullptr) {
            return true;
        }
        sysObjHandleWarning(
            QUARN::system::cannotSetNonDefMethodSourceSetPairedProperty(targetProperty.str()));
        return false;
    }

    // While the object is locked (or the framework updates it), the author method computes the
    // value and it is stored; a Nontunable property computes it once.
    qcos::COSValue getValue(impl::Instance& instance, const impl::MetaProperty& paired) override {
        const sysobj::SysObj& sysObj = *instance.getSysObj();
        if (useMethod && (sysObj.isLocked() || sysObj.internalUpdate != 0) &&
            !(targetNontunable && wasRetrieved)) {
            retrieve(instance, paired);
        }
        return storedValue(instance, paired);
    }

    bool useMethod;
    std::string methodName;
    bool inGet = false;
    bool targetNontunable = false;
    bool wasRetrieved;

private:
    void retrieve(impl::Instance& instance, const impl::MetaProperty& paired) {
        if (inGet) {
            sysObjHandleError(
                QUARN::system::customGetRecursionGuard(targetProperty.str(), methodName), true);
        }
        const SaveAndRestore<bool> guard(inGet, true);
        // Looked up on every call: the object's class may have been redefined since the
        // policy was made.
        const qcos::COSMethodInfo* method = nullptr;
        resolveMethodByName(instance.getObjectInterface(), methodName.c_str(), method);
        const matrix::unique_array self(omCreateQCOSScalar(instance.getObjectInterface()));
        const qcos::COSValue in[] = {qcos::COSValue(self.get())};
        // The answer is read by the method's declared output type.
        impl::detail::CallOutputs outputs(method, 1);
        int nOut = 1;
        callMethodDirect(&instance, nOut, outputs.data(), 1, in, methodName.c_str(), method);
        const matrix::unique_array answer(nOut >= 1 ? outputs.takeArray(0) : nullptr);
        if (answer) {
            const qcos::COSDataType* rawType = qcos::rawScalarTypeOf(infoOf(paired));
            const qcos::COSValue value =
                rawType != nullptr ? qcos::arrayToRawScalar(rawType->getName(), answer.get())
                                   : qcos::COSValue(answer.get());
            qcos::COSCustomMetaClass::setPropertyValue(instance.getObjectInterface().get(),
                                                       paired.propertyInterface.get(), value);
        }
        wasRetrieved = true;
    }
};

class PropertyOnlyPolicy final : public SourceSetPolicy {
public:
    using SourceSetPolicy::SourceSetPolicy;
    int kind() const override { return kPropertyOnly; }
    bool canSet(impl::Instance&) override { return true; }
};

class DisabledPolicy final : public SourceSetPolicy {
public:
    using SourceSetPolicy::SourceSetPolicy;
    int kind() const override { return kDisabled; }
    bool canSet(impl::Instance&) override {
        sysObjHandleWarning(
            QUARN::system::cannotSetDisabledSourceSetPairedProperty(targetProperty.str()));
        return false;
    }
};

} // namespace

// The object's policies (plug-in data kObjectSourceSetPoliciesKey).
struct SourceSetPolicyCache {
    std::map<qcos::COSNameID, std::unique_ptr<SourceSetPolicy>> policies;
    // Entry k-1: the policy fed by parameter input k (null for a gap). Not owned.
    std::vector<PropertyOrInputPolicy*> inputPolicies;
    bool isCurrent = false;

    void clear() {
        inputPolicies.clear();
        policies.clear();
        isCurrent = false;
    }
};

namespace {

SourceSetPolicyCache* findCache(impl::Instance& instance) {
    return instance.pluginData().find<SourceSetPolicyCache>(kObjectSourceSetPoliciesKey);
}

[[noreturn]] void malformed(const std::string& where, const std::string& what) {
    throw foundation::core::except::InternalError("source-set policy data: " + where + " " + what);
}

// Reads the fields of one list of an info struct or of a saved map, naming what it finds wrong.
class ElementReader {
public:
    ElementReader(const qxArray* list, std::string listName, std::size_t i)
        : list_(list), i_(i), where_(std::move(listName) + "(" + std::to_string(i + 1) + ")") {}

    const qxArray* field(const char* name, bool required = true) const {
        if (qxGetFieldNumber(list_, name) < 0) {
            if (required) {
                malformed(where_, std::string("has no field \"") + name + "\"");
            }
            return nullptr;
        }
        return qxGetField(list_, i_, name);
    }

    // A char row vector or a string scalar; non-empty unless `mayBeEmpty`.
    std::string text(const char* name, bool mayBeEmpty = false) const {
        const qxArray* value = field(name);
        std::string text;
        if (value != nullptr && qxIsChar(value) && qxGetDimensions(value).size() == 2 &&
            (qxGetM(value) == 1 || qxIsEmpty(value))) {
            text = qxArrayToUTF8(value);
        } else if (value != nullptr && qxIsStringArray(value) && qxIsScalar(value) &&
                   !qxIsStringElementMissing(value, 0)) {
            const std::u16string& chars = *qxGetStringElement(value, 0);
            const matrix::unique_array asChars(qxCreateStringFromUTF16(chars));
            text = qxArrayToUTF8(asChars.get());
        } else {
            malformed(where_, std::string("field \"") + name + "\" is not text");
        }
        if (text.empty() && !mayBeEmpty) {
            malformed(where_, std::string("field \"") + name + "\" is empty");
        }
        return text;
    }

    // True only for a logical scalar holding true; an absent optional field is false.
    bool flag(const char* name, bool required = true) const {
        return qxIsLogicalScalarTrue(field(name, required));
    }

    // A real integer-valued numeric scalar from `low` to `high`; anything else raises.
    std::int64_t integer(const char* name, std::int64_t low, std::int64_t high) const {
        const qxArray* value = field(name);
        const bool scalar = value != nullptr && qxIsNumeric(value) && qxIsScalar(value) &&
                            !qxIsComplex(value) && !qxIsSparse(value);
        const double d = scalar ? qxGetElementAsDouble(value, 0) : 0.0;
        if (!scalar || !std::isfinite(d) || std::floor(d) != d || d < static_cast<double>(low) ||
            d > static_cast<double>(high)) {
            malformed(where_, std::string("field \"") + name + "\" is not an integer from " +
                                  std::to_string(low) + " to " + std::to_string(high));
        }
        return static_cast<std::int64_t>(d);
    }

private:
    const qxArray* list_;
    std::size_t i_;
    std::string where_;
};

// Enters a policy: into the map first (a duplicate target keeps the first), then, when it went
// in and is fed by an input, into the input list at its index.
void enterPolicy(SourceSetPolicyCache& cache, std::unique_ptr<SourceSetPolicy> policy,
                 const std::string& where) {
    const qcos::COSNameID target = policy->targetProperty;
    auto [it, inserted] = cache.policies.emplace(target, std::move(policy));
    if (!inserted || it->second->kind() != kPropertyOrInput) {
        return;
    }
    auto* input = static_cast<PropertyOrInputPolicy*>(it->second.get());
    if (!input->useInput) {
        return;
    }
    const auto slot = static_cast<std::size_t>(input->inputIndex - 1);
    if (cache.inputPolicies.size() <= slot) {
        cache.inputPolicies.resize(slot + 1, nullptr);
    }
    if (cache.inputPolicies[slot] != nullptr) {
        malformed(where, "uses input " + std::to_string(input->inputIndex) +
                             ", which another entry uses already");
    }
    cache.inputPolicies[slot] = input;
}

// The list `name` of an info struct: a struct array (an empty array of any class counts as no
// elements). Raises when it is absent or of another kind.
const qxArray* infoList(const qxArray* info, const char* name) {
    if (qxGetFieldNumber(info, name) < 0) {
        malformed("the info struct", std::string("has no field \"") + name + "\"");
    }
    const qxArray* list = qxGetField(info, 0, name);
    if (list != nullptr && !qxIsStruct(list) && !qxIsEmpty(list)) {
        malformed(std::string("field \"") + name + "\"", "is not a struct array");
    }
    return list;
}

std::size_t elementsOf(const qxArray* list) {
    return qxIsStruct(list) ? qxGetNumberOfElements(list) : 0;
}

// The number of elements of an input list whose "UseInput" is true: the highest input index.
std::int64_t inputFedCount(const qxArray* list, const char* useInputField) {
    std::int64_t n = 0;
    for (std::size_t i = 0; i < elementsOf(list); ++i) {
        if (qxGetFieldNumber(list, useInputField) >= 0 &&
            qxIsLogicalScalarTrue(qxGetField(list, i, useInputField))) {
            ++n;
        }
    }
    return n;
}

std::unique_ptr<SourceSetPolicyCache> buildFromInfo(const impl::Instance& instance,
                                                    const qxArray* info) {
    if (info == nullptr || !qxIsStruct(info) || !qxIsScalar(info)) {
        malformed("the info", "is not a 1x1 struct");
    }
    auto cache = std::make_unique<SourceSetPolicyCache>();
    const qxArray* lists[4] = {};
    for (int k = 0; k < 4; ++k) {
        lists[k] = infoList(info, kListNames[k]);
    }
    const std::int64_t inputs = inputFedCount(lists[kPropertyOrInput], "UseInput");
    const auto listLength = static_cast<std::int64_t>(elementsOf(lists[kPropertyOrInput]));
    for (int k = 0; k < 4; ++k) {
        const qxArray* list = lists[k];
        for (std::size_t i = 0; i < elementsOf(list); ++i) {
            const ElementReader e(list, kListNames[k], i);
            const qcos::COSNameID target(e.text("TargetProp"));
            std::unique_ptr<SourceSetPolicy> policy;
            if (k == kPropertyOrInput) {
                const bool useInput = e.flag("UseInput");
                // An input-fed entry names one of the inputs; another may carry any index up
                // to the length of the list (0 included), which is never used.
                const std::int64_t index =
                    useInput ? e.integer("Index", 1, inputs) : e.integer("Index", 0, listLength);
                policy = std::make_unique<PropertyOrInputPolicy>(target, useInput,
                                                                 static_cast<std::uint64_t>(index));
            } else if (k == kPropertyOrMethod) {
                const bool useMethod = e.flag("UseMethod");
                policy = std::make_unique<PropertyOrMethodPolicy>(instance, target, useMethod,
                                                                  e.text("MethodName", !useMethod),
                                                                  e.flag("WasRetrieved", false));
            } else if (k == kPropertyOnly) {
                policy = std::make_unique<PropertyOnlyPolicy>(target);
            } else {
                policy = std::make_unique<DisabledPolicy>(target);
            }
            enterPolicy(*cache, std::move(policy),
                        std::string(kListNames[k]) + "(" + std::to_string(i + 1) + ")");
        }
    }
    cache->isCurrent = true;
    return cache;
}

// The older saved form: one element per paired property, its kind coded in "InputIndex".
std::unique_ptr<SourceSetPolicyCache> buildFromLegacyMap(const impl::Instance& instance,
                                                         const qxArray* map) {
    if (!qxIsStruct(map)) {
        malformed("the saved \"SourceSetMap\"", "is not a struct array");
    }
    auto cache = std::make_unique<SourceSetPolicyCache>();
    const std::size_t n = qxGetNumberOfElements(map);
    // Input-fed elements: "UseDefault" true and a positive "InputIndex".
    std::int64_t inputs = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const qxArray* index = qxGetField(map, i, "InputIndex");
        if (qxIsLogicalScalarTrue(qxGetField(map, i, "UseDefault")) && qxIsNumeric(index) &&
            qxIsScalar(index) && qxGetElementAsDouble(index, 0) >= 1) {
            ++inputs;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const ElementReader e(map, "SourceSetMap", i);
        const std::int64_t code = e.integer("InputIndex", -3, static_cast<std::int64_t>(n));
        const qcos::COSNameID target(e.text("PairedPropertyName"));
        std::unique_ptr<SourceSetPolicy> policy;
        if (code == -3) {
            policy = std::make_unique<DisabledPolicy>(target);
        } else if (code == -2) {
            policy = std::make_unique<PropertyOnlyPolicy>(target);
        } else if (code == -1) {
            const bool useMethod = !e.flag("UseDefault");
            policy = std::make_unique<PropertyOrMethodPolicy>(instance, target, useMethod,
                                                              e.text("MethodName", !useMethod),
                                                              e.flag("IsNonTunedPair", false));
        } else {
            const bool useInput = e.flag("UseDefault") && code != 0;
            if (useInput && code > inputs) {
                malformed("SourceSetMap(" + std::to_string(i + 1) + ")",
                          "field \"InputIndex\" is not an integer from 1 to " +
                              std::to_string(inputs));
            }
            policy = std::make_unique<PropertyOrInputPolicy>(target, useInput,
                                                             static_cast<std::uint64_t>(code));
        }
        enterPolicy(*cache, std::move(policy), "SourceSetMap(" + std::to_string(i + 1) + ")");
    }
    return cache; // stale: the next count asks the host again
}

// Replaces the object's cache by `built` and caches its number of parameter inputs.
void install(impl::Instance& instance, std::unique_ptr<SourceSetPolicyCache> built) {
    SourceSetPolicyCache* cache =
        instance.pluginData().getOrCreate<SourceSetPolicyCache>(kObjectSourceSetPoliciesKey);
    cache->inputPolicies = std::move(built->inputPolicies);
    cache->policies = std::move(built->policies);
    cache->isCurrent = built->isCurrent;
    instance.getSysObj()->cacheNumParamInputs(static_cast<int>(cache->inputPolicies.size()));
}

// The policy of the paired property, refreshing the cache first when it is missing or stale
// (through the object's getNumInputs, which refreshes it). Null when it has none.
SourceSetPolicy* getSourceSetPolicy(impl::Instance& instance, const impl::MetaProperty& paired) {
    SourceSetPolicyCache* cache = findCache(instance);
    if (cache == nullptr || !cache->isCurrent) {
        const matrix::unique_array self(omCreateQCOSScalar(instance.getObjectInterface()));
        const qcos::COSValue in[] = {qcos::COSValue(self.get())};
        const qcos::COSMethodInfo* method = nullptr;
        resolveMethodByName(instance.getObjectInterface(), "getNumInputs", method);
        impl::detail::CallOutputs outputs(method, 1); // the count is not used
        int nOut = 1;
        callCachedMethod<MethodSlot::getNumInputs>(&instance, nOut, outputs.data(), 1, in,
                                                   "getNumInputs");
        cache = findCache(instance);
    }
    if (cache == nullptr) {
        return nullptr;
    }
    auto found = cache->policies.find(paired.propertyName);
    return found != cache->policies.end() ? found->second.get() : nullptr;
}

// The class's record of the paired property's name (a class-local copy of an inherited one).
const impl::MetaProperty& classRecordOf(const impl::Instance& instance,
                                        const impl::MetaProperty& paired) {
    const impl::MetaClass* record = instance.getMetaClass();
    const impl::MetaProperty* own =
        record != nullptr ? findPropertyState(*record, paired.propertyName) : nullptr;
    return own != nullptr ? *own : paired;
}

qxArray* textRow(const std::string& text) { return qxCreateString(text.c_str()); }

qxArray* uint32Scalar(std::uint64_t value) {
    qxArray* a = qxCreateNumericMatrix(1, 1, qxUINT32_CLASS);
    *static_cast<std::uint32_t*>(qxGetData(a)) = static_cast<std::uint32_t>(value);
    return a;
}

matrix::unique_array policyStruct(const SourceSetPolicyCache& cache) {
    std::vector<const SourceSetPolicy*> byKind[4];
    for (const auto& entry : cache.policies) {
        byKind[entry.second->kind()].push_back(entry.second.get());
    }
    const std::vector<std::string> fields[4] = {
        {"TargetProp", "UseInput", "Index"},
        {"TargetProp", "UseMethod", "MethodName", "WasRetrieved"},
        {"TargetProp"},
        {"TargetProp"},
    };
    matrix::unique_array result(qxCreateStructMatrix(
        1, 1, std::vector<std::string>(std::begin(kListNames), std::end(kListNames))));
    for (int k = 0; k < 4; ++k) {
        matrix::unique_array list(qxCreateStructMatrix(byKind[k].size(), 1, fields[k]));
        for (std::size_t i = 0; i < byKind[k].size(); ++i) {
            const SourceSetPolicy* policy = byKind[k][i];
            qxSetField(list.get(), i, "TargetProp", textRow(policy->targetProperty.str()));
            if (k == kPropertyOrInput) {
                const auto* input = static_cast<const PropertyOrInputPolicy*>(policy);
                qxSetField(list.get(), i, "UseInput", qxCreateLogicalScalar(input->useInput));
                qxSetField(list.get(), i, "Index", uint32Scalar(input->inputIndex));
            } else if (k == kPropertyOrMethod) {
                const auto* method = static_cast<const PropertyOrMethodPolicy*>(policy);
                qxSetField(list.get(), i, "UseMethod", qxCreateLogicalScalar(method->useMethod));
                qxSetField(list.get(), i, "MethodName", textRow(method->methodName));
                qxSetField(list.get(), i, "WasRetrieved",
                           qxCreateLogicalScalar(method->wasRetrieved));
            }
        }
        qxSetField(result.get(), 0, kListNames[k], list.release());
    }
    return result;
}

} // namespace

void refreshSourceSetPolicies(impl::Instance& instance) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    const impl::MetaClass* record = instance.getMetaClass();
    if (!sysObj.isAuthoredSystemObject() || record == nullptr || !hasSourceSets(*record)) {
        return;
    }
    const SourceSetPolicyCache* cache = findCache(instance);
    if (cache != nullptr && cache->isCurrent) {
        return;
    }
    matrix::unique_array info;
    {
        // Inside the System block the host function may read what a query could not.
        const SaveAndRestore queryCall(
            sysObj.inQueryCall, sysObj.inSystemBlock != 0 ? std::uint8_t{0} : sysObj.inQueryCall);
        const matrix::unique_array self(omCreateQCOSScalar(instance.getObjectInterface()));
        const qcos::COSValue in[] = {qcos::COSValue(self.get())};
        qcos::COSValue out[1];
        int nOut = 1;
        // Errors of the host function pass through; a missing function is an error too, and
        // the cache stays stale.
        const bool called =
            omCallMethod(qcos::COSNameID("quarn.system.internal"), "getSourceSetInfo",
                         qcos::COSGetPublicClient(), nOut, out, 1, in, false);
        info.reset(called && nOut >= 1 ? out[0].array() : nullptr);
        if (!called) {
            sysObjHandleError(QUARN::system::methodNotFound(std::string("getSourceSetInfo")),
                              "quarn.system.internal", true);
        }
    }
    parseSourceSetInfo(instance, info.get()); // also caches the number of parameter inputs
}

void parseSourceSetInfo(impl::Instance& instance, const qxArray* info) {
    install(instance, buildFromInfo(instance, info));
}

void invalidateSourceSetPolicyCache(impl::Instance& instance) {
    if (instance.getSysObj()->restoringLockStatus != 0) {
        return;
    }
    if (SourceSetPolicyCache* cache = findCache(instance)) {
        cache->clear();
    }
}

bool canSetPairedProperty(impl::Instance& instance, const impl::MetaProperty& paired) {
    const sysobj::SysObj& sysObj = *instance.getSysObj();
    if (sysObj.inSystemBlock != 0 || sysObj.restoringLockStatus != 0) {
        return true;
    }
    SourceSetPolicy* policy = getSourceSetPolicy(instance, classRecordOf(instance, paired));
    return policy == nullptr || policy->canSet(instance);
}

qcos::COSValue getPairedPropertyValue(impl::Instance& instance, const impl::MetaProperty& paired) {
    if (instance.getSysObj()->restoringLockStatus != 0) {
        return storedValue(instance, paired);
    }
    SourceSetPolicy* policy = getSourceSetPolicy(instance, classRecordOf(instance, paired));
    return policy != nullptr ? policy->getValue(instance, paired) : storedValue(instance, paired);
}

void syncInputsToPairedProperties(impl::Instance& instance) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    const impl::MetaClass* record = instance.getMetaClass();
    const SourceSetPolicyCache* cache = findCache(instance);
    const impl::InputCache* inputs = openInputCache(instance);
    if (sysObj.inSystemBlock == 0 || record == nullptr || cache == nullptr || inputs == nullptr ||
        sysObj.numFixedInputs < 0) {
        return;
    }
    const SaveAndRestore origin(sysObj.propertySetOrigin, kOriginFramework);
    // Copied first: a set below may invalidate the cache.
    std::vector<qcos::COSNameID> targets;
    for (const PropertyOrInputPolicy* policy : cache->inputPolicies) {
        targets.push_back(policy != nullptr ? policy->targetProperty : qcos::COSNameID());
    }
    const std::vector<const qxArray*> given = inputs->inputs;
    matrix::unique_array self;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const std::size_t position = static_cast<std::size_t>(sysObj.numFixedInputs) + i + 1;
        const impl::MetaProperty* property =
            targets[i].isEmpty() ? nullptr : findPropertyState(*record, targets[i]);
        if (property == nullptr || position >= given.size() || given[position] == nullptr) {
            continue;
        }
        const qxArray* value = given[position];
        bool equal = false;
        {
            const StoredPropertyValue stored(instance, *property);
            const qcos::COSDataType* rawType = qcos::rawScalarTypeOf(infoOf(*property));
            const matrix::unique_array asArray(
                rawType != nullptr ? qcos::rawScalarToArray(rawType->getName(), stored.value())
                                   : nullptr);
            equal = qxAreMatricesEqualNanOptional(
                rawType != nullptr ? asArray.get() : stored.value().array(), value, true);
        }
        if (equal) {
            continue;
        }
        const std::string name = infoOf(*property).getName();
        if (sysObj.internalUpdate != 0 && !qxIsNumeric(value)) {
            sysObjHandleError(QUARN::system::codeGenSourceSetOnlySupportNumeric(name),
                              getImplClassName(&instance).c_str(), true);
        }
        if (!self) {
            self.reset(omCreateQCOSScalar(instance.getObjectInterface()));
        }
        qxSetPropertyShared(self.get(), 0, name.c_str(), value);
    }
}

matrix::unique_array buildSourceSetStruct(impl::Instance& instance) {
    const SourceSetPolicyCache* cache = findCache(instance);
    return cache != nullptr ? policyStruct(*cache) : matrix::unique_array();
}

void saveSourceSetData(impl::Instance& instance, qxArray* saveStruct) {
    const SourceSetPolicyCache* cache = findCache(instance);
    if (cache == nullptr || !cache->isCurrent) {
        return;
    }
    if (!qxIsStruct(saveStruct) || !qxIsScalar(saveStruct)) {
        throw foundation::core::except::InternalError(
            "the source-set policies were to be saved into something that is not a 1x1 struct");
    }
    matrix::unique_array value = policyStruct(*cache);
    if (qxGetFieldNumber(saveStruct, "SourceSet") < 0) {
        qxAddField(saveStruct, "SourceSet");
    }
    qxSetField(saveStruct, 0, "SourceSet", value.release());
}

void loadSourceSetData(impl::Instance& instance, const qxArray* savedStruct) {
    if (!qxIsStruct(savedStruct)) {
        return;
    }
    if (qxGetFieldNumber(savedStruct, "SourceSet") >= 0) {
        install(instance, buildFromInfo(instance, qxGetField(savedStruct, 0, "SourceSet")));
        return;
    }
    const qxArray* map = qxGetFieldNumber(savedStruct, "SourceSetMap") >= 0
                             ? qxGetField(savedStruct, 0, "SourceSetMap")
                             : nullptr;
    if (map != nullptr && !qxIsEmpty(map)) {
        install(instance, buildFromLegacyMap(instance, map));
    }
}

} // namespace soqcos
