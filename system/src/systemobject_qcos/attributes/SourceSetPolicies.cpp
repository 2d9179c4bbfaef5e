// The source-set policies of one object: the policy cache built from the host's source-set info
// (or from saved data), the set and get decisions for paired properties, the copy of parameter
// inputs into paired properties inside the System block, and the saved field "SourceSet".
//
// Everything read from an info struct or from saved data is checked before the cache changes:
// the policies are built into a new cache, which replaces the object's only when all of it was
// read. A duplicate target keeps its first policy; only a policy that entered the map is entered
// in the list of input-fed policies. Saved data come from a file and must fit the class besides:
// each entry names a paired property of the object's class, with a kind its source set allows
// and the method its source set names, so that a file cannot choose which method a read runs.
//
// A policy is shared between the cache and whoever runs it: an author method that a policy calls
// may release the object (which empties the cache) or rebuild its policies, and the running
// policy stays alive until it returns.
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

#include "attributes/PropertyAccessOrigin.hpp"
#include "attributes/SourceSets.hpp"
#include "core/CatalogMessages.hpp"
#include "core/FlagGuard.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/InputCache.hpp"
#include "core/MethodCache.hpp"
#include "core/PropertyValues.hpp"

namespace soqcos {

namespace {

using detail::SaveAndRestore;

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

// The stored value of the property as the storage hands it out (owned by the caller).
qcos::COSValue storedValue(const impl::Instance& instance, const impl::MetaProperty& property) {
    return qcos::COSCustomMetaClass::getPropertyValue(instance.getObjectInterface().get(),
                                                      property.propertyInterface.get());
}

class SourceSetPolicy;

// Whether the object's policy cache holds `policy` (under its target).
bool isCachedPolicy(impl::Instance& instance, const SourceSetPolicy* policy);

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
                return inPropertyRepresentation(*propInfoOf(paired),
                                                qxDuplicateArray(cache->inputs[position]));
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
    // value and it is stored; a Nontunable property computes it once. The caller holds this
    // policy alive for the call.
    qcos::COSValue getValue(impl::Instance& instance, const impl::MetaProperty& paired) override {
        const sysobj::SysObj& sysObj = *instance.getSysObj();
        if (!(useMethod && (sysObj.isLocked() || sysObj.internalUpdate != 0) &&
              !(targetNontunable && wasRetrieved))) {
            return storedValue(instance, paired);
        }
        // A reference of our own to the property member, held across the author's call: `paired`
        // belongs to the class record, which author code may replace.
        const qcos::COSInterfacePtr property(paired.propertyInterface.get());
        retrieve(instance, property);
        return qcos::COSCustomMetaClass::getPropertyValue(instance.getObjectInterface().get(),
                                                          property.get());
    }

    bool useMethod;
    std::string methodName;
    bool inGet = false;
    bool targetNontunable = false;
    bool wasRetrieved;

private:
    void retrieve(impl::Instance& instance, const qcos::COSInterfacePtr& property) {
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
            const qcos::COSDataType* rawType =
                qcos::rawScalarTypeOf(*qcos::cosiToProp(property.get()));
            const qcos::COSValue value =
                rawType != nullptr ? qcos::arrayToRawScalar(rawType->getName(), answer.get())
                                   : qcos::COSValue(answer.get());
            qcos::COSCustomMetaClass::setPropertyValue(instance.getObjectInterface().get(),
                                                       property.get(), value);
        }
        // The method may have released the object or rebuilt its policies: only a policy the
        // cache still holds remembers the retrieval (a new one computes its value afresh).
        if (isCachedPolicy(instance, this)) {
            wasRetrieved = true;
        }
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

// The object's policies (plug-in data kObjectSourceSetPoliciesKey). A policy is shared with the
// caller that runs it, which keeps it alive when the cache lets it go meanwhile.
struct SourceSetPolicyCache {
    std::map<qcos::COSNameID, std::shared_ptr<SourceSetPolicy>> policies;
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

bool isCachedPolicy(impl::Instance& instance, const SourceSetPolicy* policy) {
    const SourceSetPolicyCache* cache = findCache(instance);
    if (cache == nullptr) {
        return false;
    }
    auto found = cache->policies.find(policy->targetProperty);
    return found != cache->policies.end() && found->second.get() == policy;
}

// Where policy data come from, and so how a fault in them is reported: the host's answer is the
// framework's own (a fault there is an internal error), saved data are the user's file (a fault
// there refuses the load with "quarnhost:sysobj:invalidSavedData", naming the field).
class DataSource {
public:
    // The host's answer of "getSourceSetInfo".
    DataSource() = default;
    // Saved data under the field `root` ("SourceSet" or "SourceSetMap") of an object of the
    // class `record`, against which every entry is checked.
    DataSource(const char* root, const impl::MetaClass* record) : root_(root), record_(record) {}

    bool isSaved() const { return root_ != nullptr; }
    const impl::MetaClass* classRecord() const { return record_; }

    // `where` is the path inside the data ("PropertyOrInput(2)", "" for the top), `field` the
    // field there ("" for `where` itself), `expected` what it must be.
    [[noreturn]] void refuse(const std::string& where, const std::string& field,
                             const std::string& expected) const {
        if (isSaved()) {
            std::string path = root_;
            for (const std::string* part : {&where, &field}) {
                if (!part->empty()) {
                    path += (part->front() == '(' ? "" : ".") + *part;
                }
            }
            sysobj::SysObj::errorAboutSavedData(path, expected);
        }
        std::string what = "source-set policy data: ";
        what += where.empty() ? "the info" : where;
        if (!field.empty()) {
            what += " field \"" + field + "\"";
        }
        throw foundation::core::except::InternalError(what + " must be " + expected);
    }

private:
    const char* root_ = nullptr;
    const impl::MetaClass* record_ = nullptr;
};

std::string elementPath(const std::string& list, std::size_t i) {
    return list + "(" + std::to_string(i + 1) + ")";
}

// Reads the fields of one element of a list of an info struct or of a saved map, naming what it
// finds wrong.
class ElementReader {
public:
    ElementReader(const DataSource& source, const qxArray* list, const std::string& listName,
                  std::size_t i)
        : source_(source), list_(list), i_(i), where_(elementPath(listName, i)) {}

    const std::string& where() const { return where_; }
    [[noreturn]] void refuse(const char* name, const std::string& expected) const {
        source_.refuse(where_, name, expected);
    }

    const qxArray* field(const char* name, const char* expected, bool required = true) const {
        if (qxGetFieldNumber(list_, name) < 0) {
            if (required) {
                refuse(name, expected);
            }
            return nullptr;
        }
        return qxGetField(list_, i_, name);
    }

    // A char row vector or a string scalar; non-empty unless `mayBeEmpty`.
    std::string text(const char* name, bool mayBeEmpty = false) const {
        const char* expected =
            mayBeEmpty ? "a char row vector or a string scalar" : "non-empty text";
        const qxArray* value = field(name, expected);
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
            refuse(name, expected);
        }
        if (text.empty() && !mayBeEmpty) {
            refuse(name, expected);
        }
        return text;
    }

    // True only for a logical scalar holding true; an absent optional field is false.
    bool flag(const char* name, bool required = true) const {
        return qxIsLogicalScalarTrue(field(name, "a logical scalar", required));
    }

    // A real integer-valued numeric scalar from `low` to `high`; anything else raises.
    std::int64_t integer(const char* name, std::int64_t low, std::int64_t high) const {
        const std::string expected =
            "an integer from " + std::to_string(low) + " to " + std::to_string(high);
        const qxArray* value = field(name, expected.c_str());
        const bool scalar = value != nullptr && qxIsNumeric(value) && qxIsScalar(value) &&
                            !qxIsComplex(value) && !qxIsSparse(value);
        const double d = scalar ? qxGetElementAsDouble(value, 0) : 0.0;
        if (!scalar || !std::isfinite(d) || std::floor(d) != d || d < static_cast<double>(low) ||
            d > static_cast<double>(high)) {
            refuse(name, expected);
        }
        return static_cast<std::int64_t>(d);
    }

private:
    const DataSource& source_;
    const qxArray* list_;
    std::size_t i_;
    std::string where_;
};

// What the class declares for one paired property: its source set's kind, the method it names
// and which kinds of policy it can give (as "quarn.system.internal.getSourceSetInfo" decides
// them: a PropertyOnly set, or a set with an enable control of its own, can also be disabled).
struct DeclaredSourceSet {
    std::string pairedName;
    std::string methodName;
    bool allows[4] = {};
};

// The text of the text property `name` of the SourceSet object `sourceSet`.
std::string sourceSetText(const qxArray* sourceSet, const char* name) {
    const matrix::unique_array value(qxGetPropertyShared(sourceSet, 0, name));
    return qxIsChar(value.get()) ? qxArrayToUTF8(value.get()) : std::string();
}

// The declaration behind `target` in the class `record`: false when `target` names no paired
// property of the class.
bool findDeclaredSourceSet(const impl::MetaClass& record, qcos::COSNameID target,
                           DeclaredSourceSet& declared) {
    const impl::MetaProperty* paired = findPropertyState(record, target);
    if (!isSourceSetPairedProperty(paired, &record)) {
        return false;
    }
    const auto* sets = paired->pluginData.find<SourceSetAssociate>(kPropertySourceSetPairedKey);
    const impl::MetaProperty* sourceSet = sets != nullptr && !sets->sourceSets.empty()
                                              ? findPropertyState(record, *sets->sourceSets.begin())
                                              : nullptr;
    if (sourceSet == nullptr) {
        return false;
    }
    const qxArray* object = propInfoOf(*sourceSet)->getFactoryDefault().array();
    const std::string kind = sourceSetText(object, "Kind");
    const std::string control = sourceSetText(object, "ControlPropertyName");
    const std::string enable = sourceSetText(object, "EnableControlPropertyName");
    declared.pairedName = propInfoOf(*paired)->getName();
    declared.methodName = sourceSetText(object, "MethodName");
    for (int k = 0; k < 3; ++k) {
        declared.allows[k] = kind == kListNames[k];
    }
    declared.allows[kDisabled] = kind == kListNames[kPropertyOnly] ||
                                 (!kind.empty() && !enable.empty() && enable != control);
    return true;
}

// For saved data: refuses an entry whose target is no paired property of the object's class,
// whose kind its source set does not allow, or (for a method-fed one) whose method is not the
// one its source set names; `kindField` is the field that gives the kind ("" for the list).
void checkAgainstClass(const DataSource& source, const ElementReader& e, qcos::COSNameID target,
                       int kind, const char* targetField, const char* kindField,
                       const std::string* methodName = nullptr, bool useMethod = false) {
    if (!source.isSaved()) {
        return;
    }
    const impl::MetaClass* record = source.classRecord();
    DeclaredSourceSet declared;
    if (record == nullptr || !findDeclaredSourceSet(*record, target, declared)) {
        e.refuse(targetField, "the name of a paired property of the class" +
                                  (record != nullptr ? " " + record->className.str() : ""));
    }
    if (!declared.allows[kind]) {
        e.refuse(kindField, std::string(*kindField == '\0' ? "an entry of a property"
                                                           : "the code of a policy") +
                                " whose source set allows a " + kListNames[kind] + " policy");
    }
    if (methodName != nullptr && *methodName != declared.methodName &&
        (useMethod || !methodName->empty())) {
        e.refuse("MethodName", "\"" + declared.methodName +
                                   "\", the method that the source set of " + declared.pairedName +
                                   " names");
    }
}

// Enters a policy: into the map first (a duplicate target keeps the first), then, when it went
// in and is fed by an input, into the input list at its index.
void enterPolicy(SourceSetPolicyCache& cache, std::unique_ptr<SourceSetPolicy> policy,
                 const ElementReader& e, const char* indexField) {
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
        e.refuse(indexField, "an input that no other entry uses");
    }
    cache.inputPolicies[slot] = input;
}

// The list `name` of an info struct: a struct array (an empty array of any class counts as no
// elements). Raises when it is absent or of another kind.
const qxArray* infoList(const DataSource& source, const qxArray* info, const char* name) {
    const qxArray* list = qxGetFieldNumber(info, name) >= 0 ? qxGetField(info, 0, name) : nullptr;
    if (qxGetFieldNumber(info, name) < 0 ||
        (list != nullptr && !qxIsStruct(list) && !qxIsEmpty(list))) {
        source.refuse("", name, "a struct array");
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
                                                    const qxArray* info, const DataSource& source) {
    if (info == nullptr || !qxIsStruct(info) || !qxIsScalar(info)) {
        source.refuse("", "", "a 1-by-1 struct");
    }
    auto cache = std::make_unique<SourceSetPolicyCache>();
    const qxArray* lists[4] = {};
    for (int k = 0; k < 4; ++k) {
        lists[k] = infoList(source, info, kListNames[k]);
    }
    const std::int64_t inputs = inputFedCount(lists[kPropertyOrInput], "UseInput");
    const auto listLength = static_cast<std::int64_t>(elementsOf(lists[kPropertyOrInput]));
    for (int k = 0; k < 4; ++k) {
        const qxArray* list = lists[k];
        for (std::size_t i = 0; i < elementsOf(list); ++i) {
            const ElementReader e(source, list, kListNames[k], i);
            const qcos::COSNameID target(e.text("TargetProp"));
            std::unique_ptr<SourceSetPolicy> policy;
            if (k == kPropertyOrInput) {
                const bool useInput = e.flag("UseInput");
                // An input-fed entry names one of the inputs; another may carry any index up
                // to the length of the list (0 included), which is never used.
                const std::int64_t index =
                    useInput ? e.integer("Index", 1, inputs) : e.integer("Index", 0, listLength);
                checkAgainstClass(source, e, target, k, "TargetProp", "");
                policy = std::make_unique<PropertyOrInputPolicy>(target, useInput,
                                                                 static_cast<std::uint64_t>(index));
            } else if (k == kPropertyOrMethod) {
                const bool useMethod = e.flag("UseMethod");
                const std::string methodName = e.text("MethodName", !useMethod);
                checkAgainstClass(source, e, target, k, "TargetProp", "", &methodName, useMethod);
                policy = std::make_unique<PropertyOrMethodPolicy>(
                    instance, target, useMethod, methodName, e.flag("WasRetrieved", false));
            } else {
                checkAgainstClass(source, e, target, k, "TargetProp", "");
                if (k == kPropertyOnly) {
                    policy = std::make_unique<PropertyOnlyPolicy>(target);
                } else {
                    policy = std::make_unique<DisabledPolicy>(target);
                }
            }
            enterPolicy(*cache, std::move(policy), e, "Index");
        }
    }
    cache->isCurrent = true;
    return cache;
}

// The older saved form: one element per paired property, its kind coded in "InputIndex".
std::unique_ptr<SourceSetPolicyCache>
buildFromLegacyMap(const impl::Instance& instance, const qxArray* map, const DataSource& source) {
    if (!qxIsStruct(map)) {
        source.refuse("", "", "a struct array");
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
        const ElementReader e(source, map, "", i);
        const std::int64_t code = e.integer("InputIndex", -3, static_cast<std::int64_t>(n));
        const qcos::COSNameID target(e.text("PairedPropertyName"));
        std::unique_ptr<SourceSetPolicy> policy;
        if (code == -3) {
            checkAgainstClass(source, e, target, kDisabled, "PairedPropertyName", "InputIndex");
            policy = std::make_unique<DisabledPolicy>(target);
        } else if (code == -2) {
            checkAgainstClass(source, e, target, kPropertyOnly, "PairedPropertyName", "InputIndex");
            policy = std::make_unique<PropertyOnlyPolicy>(target);
        } else if (code == -1) {
            const bool useMethod = !e.flag("UseDefault");
            const std::string methodName = e.text("MethodName", !useMethod);
            checkAgainstClass(source, e, target, kPropertyOrMethod, "PairedPropertyName",
                              "InputIndex", &methodName, useMethod);
            policy = std::make_unique<PropertyOrMethodPolicy>(
                instance, target, useMethod, methodName, e.flag("IsNonTunedPair", false));
        } else {
            const bool useInput = e.flag("UseDefault") && code != 0;
            if (useInput && code > inputs) {
                e.refuse("InputIndex", "an integer from 1 to " + std::to_string(inputs));
            }
            checkAgainstClass(source, e, target, kPropertyOrInput, "PairedPropertyName",
                              "InputIndex");
            policy = std::make_unique<PropertyOrInputPolicy>(target, useInput,
                                                             static_cast<std::uint64_t>(code));
        }
        enterPolicy(*cache, std::move(policy), e, "InputIndex");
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
// (through the object's getNumInputs, which refreshes it), shared with the caller. Null when it
// has none.
std::shared_ptr<SourceSetPolicy> getSourceSetPolicy(impl::Instance& instance,
                                                    const impl::MetaProperty& paired) {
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
    return found != cache->policies.end() ? found->second : nullptr;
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
    install(instance, buildFromInfo(instance, info, DataSource()));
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
    const std::shared_ptr<SourceSetPolicy> policy =
        getSourceSetPolicy(instance, classRecordOf(instance, paired));
    return policy == nullptr || policy->canSet(instance);
}

qcos::COSValue getPairedPropertyValue(impl::Instance& instance, const impl::MetaProperty& paired) {
    if (instance.getSysObj()->restoringLockStatus != 0) {
        return storedValue(instance, paired);
    }
    // Held for the read: an author method that computes the value may release the object,
    // which empties the cache.
    const std::shared_ptr<SourceSetPolicy> policy =
        getSourceSetPolicy(instance, classRecordOf(instance, paired));
    return policy != nullptr ? policy->getValue(instance, paired) : storedValue(instance, paired);
}

void syncInputsToPairedProperties(impl::Instance& instance) {
    sysobj::SysObj& sysObj = *instance.getSysObj();
    if (sysObj.inSystemBlock == 0) {
        return;
    }
    // A release leaves the policies stale, and the set-up of a step that knows its counts does
    // not ask for them again: the copy goes by up-to-date policies.
    refreshSourceSetPolicies(instance);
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
            const qcos::COSDataType* rawType = qcos::rawScalarTypeOf(*propInfoOf(*property));
            const matrix::unique_array asArray(
                rawType != nullptr ? qcos::rawScalarToArray(rawType->getName(), stored.value())
                                   : nullptr);
            equal = qxAreMatricesEqualNanOptional(
                rawType != nullptr ? asArray.get() : stored.value().array(), value, true);
        }
        if (equal) {
            continue;
        }
        const std::string name = propInfoOf(*property)->getName();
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
    const impl::MetaClass* record = instance.getMetaClass();
    if (qxGetFieldNumber(savedStruct, "SourceSet") >= 0) {
        install(instance, buildFromInfo(instance, qxGetField(savedStruct, 0, "SourceSet"),
                                        DataSource("SourceSet", record)));
        return;
    }
    const qxArray* map = qxGetFieldNumber(savedStruct, "SourceSetMap") >= 0
                             ? qxGetField(savedStruct, 0, "SourceSetMap")
                             : nullptr;
    if (map != nullptr && !qxIsEmpty(map)) {
        install(instance, buildFromLegacyMap(instance, map, DataSource("SourceSetMap", record)));
    }
}

SourceSetPolicyBackup::SourceSetPolicyBackup(impl::Instance& instance) : instance_(instance) {
    if (const SourceSetPolicyCache* cache = findCache(instance)) {
        saved_ = std::make_unique<SourceSetPolicyCache>(*cache); // shares the policies
    }
}

SourceSetPolicyBackup::~SourceSetPolicyBackup() = default;

void SourceSetPolicyBackup::restore() {
    if (!saved_) {
        instance_.pluginData().erase(kObjectSourceSetPoliciesKey);
        return;
    }
    *instance_.pluginData().getOrCreate<SourceSetPolicyCache>(kObjectSourceSetPoliciesKey) =
        *saved_;
}

} // namespace soqcos
