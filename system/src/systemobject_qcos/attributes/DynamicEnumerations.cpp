// Dynamic enumerations: classification of enumeration defaults, the descriptions built from
// the enumeration classes' static methods, the meta-property attributes about them, and each
// object's active members.
#include "attributes/DynamicEnumerations.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fl/i18n/MessageCatalog.hpp>
#include <foundation/except.hpp>
#include <qcos/COSDataType.hpp>
#include <qcos/COSProp.hpp>
#include <qcos/om.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <sysobj/SysObj.hpp>
#include <velquist/String.hpp>

#include "attributes/CustomMetaClass.hpp"
#include "attributes/PropertyAccessOrigin.hpp"
#include "core/CatalogMessages.hpp"
#include "core/FlagGuard.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/PropertyValues.hpp"
#include "core/SystemInterfaceClass.hpp"
#include "core/ValueChecks.hpp"

namespace soqcos {

namespace {

namespace enumeration = QUARN::system::enumeration;

constexpr const char* kPropertiesAffectingVisibility = "propertiesAffectingVisibility";
constexpr const char* kActiveMembers = "activeMembers";
constexpr const char* kRestrictedToScalarEnumerationPackage = "quarn.system.internal";
constexpr const char* kRestrictedToScalarEnumeration = "isRestrictedToScalarEnumeration";

// The name of the System class that declares the property.
std::string systemClassNameOf(const impl::MetaProperty& property) {
    return property.owner != nullptr ? property.owner->className.str() : std::string();
}

const qcos::COSClass* enumClassOf(const EnumerationSpec& spec) {
    return qcos::COSClassPtrHelper::getObject(spec.enumClass);
}

std::string enumClassNameOf(const EnumerationSpec& spec) {
    const qcos::COSClass* cls = enumClassOf(spec);
    return cls != nullptr ? cls->getFullName() : std::string();
}

EnumPropertyData& enumDataOf(impl::MetaProperty& property) {
    return *property.pluginData.getOrCreate<EnumPropertyData>(kPropertyEnumerationDataKey);
}

bool classHasMethod(const qcos::COSClass& cls, const char* name) {
    return !cls.getMethodsNamed(name).empty();
}

// The factory default of a property as an array it keeps (not owned); null for a property
// without one, for one whose values are raw scalars, and when asking raises a user error.
const qxArray* factoryDefaultArray(const qcos::COSPropInfo& info) {
    if (qcos::rawScalarTypeOf(info) != nullptr) {
        return nullptr;
    }
    try {
        return info.getFactoryDefault().array();
    } catch (const foundation::core::except::IUserException&) {
        return nullptr;
    }
}

// Calls the static method (or package function) `name` of `classID` with one output, errors of
// the callee trapped. The answer is read by the method's declared output type; null when the
// call reports failure or gives no answer.
struct StaticCallResult {
    bool called = false;
    matrix::unique_array answer;
};
StaticCallResult callWithOneOutput(const qcos::COSNameID& classID,
                                   const qcos::COSMethodInfo* method, const char* name, int nIn,
                                   const qcos::COSValue* in) {
    impl::detail::CallOutputs outputs(method, 1);
    int nOut = 1;
    StaticCallResult result;
    result.called = omCallMethod(classID, name, qcos::COSGetPublicClient(), nOut, outputs.data(),
                                 nIn, in, true);
    if (result.called && nOut > 0) {
        result.answer.reset(outputs.takeArray(0));
    }
    return result;
}

StaticCallResult callEnumerationMethod(const qcos::COSClass& cls, const char* name, int nIn,
                                       const qcos::COSValue* in) {
    const qcos::COSInterface* member = cls.findMethodMember(name);
    if (member == nullptr) {
        return {};
    }
    return callWithOneOutput(cls.getNameID(), qcos::cosiToMethod(member), name, nIn, in);
}

[[noreturn]] void raiseInvalidAffecting(const EnumerationSpec& spec) {
    const std::string systemClass = systemClassNameOf(*spec.property);
    sysObjHandleError(
        enumeration::InvalidPropertiesAffectingVisibility(
            enumClassNameOf(spec), propertyNameOf(*spec.property), systemClass, systemClass),
        true);
}

[[noreturn]] void raiseInvalidActiveMembers(const EnumerationSpec& spec) {
    const std::string enumName = enumClassNameOf(spec);
    sysObjHandleError(enumeration::InvalidActiveMembers(enumName, propertyNameOf(*spec.property),
                                                        systemClassNameOf(*spec.property),
                                                        enumName),
                      true);
}

// A name of the text result; an empty one is refused.
qcos::COSNameID nameFromText(const EnumerationSpec& spec, const std::u16string& text) {
    if (text.empty()) {
        raiseInvalidAffecting(spec);
    }
    return qcos::COSNameID(fl::i18n::to_narrow(text));
}

std::u16string charsOf(const qxArray* a) {
    const char16_t* chars = qxGetChars(a);
    return chars != nullptr ? std::u16string(chars, qxGetNumberOfElements(a)) : std::u16string();
}

// The names a "propertiesAffectingVisibility" answer gives: a string array (element by element),
// a char row (one name) or a cell array of char rows. A name given twice counts once.
std::set<qcos::COSNameID> namesFromText(const EnumerationSpec& spec, const qxArray* result) {
    std::set<qcos::COSNameID> names;
    if (result != nullptr && Velquist::String::isString(result)) {
        for (std::size_t i = 0; i < qxGetNumberOfElements(result); ++i) {
            const std::u16string* text = qxGetStringElement(result, i);
            if (qxIsStringElementMissing(result, i) || text == nullptr) {
                raiseInvalidAffecting(spec);
            }
            names.insert(nameFromText(spec, *text));
        }
    } else if (Velquist::String::isCharRow(result)) {
        names.insert(nameFromText(spec, charsOf(result)));
    } else if (result != nullptr && qxIsCell(result)) {
        for (std::size_t i = 0; i < qxGetNumberOfElements(result); ++i) {
            const qxArray* cell = qxGetCell(result, i);
            if (!Velquist::String::isCharRow(cell)) {
                raiseInvalidAffecting(spec);
            }
            names.insert(nameFromText(spec, charsOf(cell)));
        }
    } else {
        raiseInvalidAffecting(spec);
    }
    return names;
}

// Whether the property's values are restricted to a scalar enumeration, as the host answers.
bool isRestrictedToScalarEnumeration(const impl::MetaProperty& property) {
    const matrix::unique_array member(omCreateQCOSScalar(property.propertyInterface));
    const qcos::COSValue in[] = {qcos::COSValue(member.get())};
    const StaticCallResult result =
        callWithOneOutput(qcos::COSNameID(kRestrictedToScalarEnumerationPackage), nullptr,
                          kRestrictedToScalarEnumeration, 1, in);
    return result.called && qxIsLogicalScalarTrue(result.answer.get());
}

// Asks "propertiesAffectingVisibility", checks every name and enters the enumeration in the
// controlled set of each affecting property.
void initEnumerationSpec(EnumerationSpec& spec) {
    const qcos::COSClass& cls = *enumClassOf(spec);
    StaticCallResult result =
        callEnumerationMethod(cls, kPropertiesAffectingVisibility, 0, nullptr);
    if (!result.called) {
        sysObjHandleError(enumeration::UnableToCallEnumerationMethod(
                              std::string(kPropertiesAffectingVisibility), cls.getFullName()),
                          true);
    }
    spec.affecting = namesFromText(spec, result.answer.get());
    result.answer.reset();
    if (spec.affecting.empty()) {
        raiseInvalidAffecting(spec);
    }
    const impl::MetaClass* owner = spec.property->owner;
    for (const qcos::COSNameID& name : spec.affecting) {
        // An affecting property is declared by the same class as the enumeration property.
        const auto found = owner != nullptr ? owner->ownPropertyStates.find(name)
                                            : impl::PropertyStateMap::const_iterator();
        if (owner == nullptr || found == owner->ownPropertyStates.end() ||
            found->second == nullptr) {
            raiseInvalidAffecting(spec);
        }
        impl::MetaProperty& affecting = *found->second;
        const qcos::COSPropInfo* info = propInfoOf(affecting);
        if (info == nullptr || info->getMemberGetAccess() != qcos::kAccessPublic ||
            !affecting.Nontunable) {
            raiseInvalidAffecting(spec);
        }
        if (!affecting.Logical && !isRestrictedToScalarEnumeration(affecting)) {
            raiseInvalidAffecting(spec);
        }
        enumDataOf(affecting).controlled.insert(
            spec.property->propertyName.isEmpty() ? qcos::COSNameID(propertyNameOf(*spec.property))
                                                  : spec.property->propertyName);
    }
}

// A 1-by-1 struct with the factory default of every affecting property, by its name.
matrix::unique_array buildAffectingDefaultsStruct(const EnumerationSpec& spec) {
    matrix::unique_array defaults(qxCreateStructMatrix(1, 1, {}));
    if (!defaults) {
        throw foundation::core::except::bad_alloc();
    }
    const impl::MetaClass& owner = *spec.property->owner;
    for (const qcos::COSNameID& name : spec.affecting) {
        const impl::MetaProperty& affecting = *owner.ownPropertyStates.at(name);
        const qcos::COSPropInfo& info = *propInfoOf(affecting);
        if (qxAddField(defaults.get(), info.getName()) < 0) {
            sysObjHandleError(QUARN::system::outOfMemory(), true);
        }
        matrix::unique_array value = copyOfPropertyValue(info, info.getFactoryDefault());
        // Takes the value over.
        qxSetField(defaults.get(), 0, info.getName(), value.release());
    }
    return defaults;
}

// Builds the description of a dynamic-enumeration property whose default is `defaultValue`.
std::unique_ptr<EnumerationSpec> buildEnumerationSpec(impl::MetaProperty& property,
                                                      qcos::COSClass& enumClass,
                                                      const qxArray* defaultValue) {
    auto spec = std::make_unique<EnumerationSpec>();
    spec->property = &property;
    spec->enumClass = qcos::COSInterfacePtr(&enumClass, 2);
    initEnumerationSpec(*spec);
    const matrix::unique_array defaults = buildAffectingDefaultsStruct(*spec);
    ActiveMembers active = computeActiveMembers(*spec, defaults.get());
    spec->activeMembers = std::move(active.members);
    spec->activePositions = std::move(active.positions);
    const qcos::COSNameID member = omGetEnumerationID(defaultValue, 0);
    if (std::find(spec->activeMembers.begin(), spec->activeMembers.end(), member) ==
        spec->activeMembers.end()) {
        sysObjHandleError(enumeration::InvalidDefaultEnumerationValue(propertyNameOf(property),
                                                                      systemClassNameOf(property)),
                          true);
    }
    return spec;
}

// The text of a list of members: "A | B | C".
std::string joinedMemberNames(const std::vector<qcos::COSNameID>& members) {
    std::string text;
    for (const qcos::COSNameID& member : members) {
        if (!text.empty()) {
            text += " | ";
        }
        text += member.str();
    }
    return text;
}

bool contains(const std::vector<qcos::COSNameID>& members, const qcos::COSNameID& member) {
    return std::find(members.begin(), members.end(), member) != members.end();
}

DynamicEnumManager* managerOf(impl::Instance& instance) {
    return instance.pluginData().find<DynamicEnumManager>(kObjectDynamicEnumerationsKey);
}

// The object's entry of the named enumeration; null when it has none. Looked up again after
// every call into author code, which may set properties (a reset updates further entries).
DynamicEnumEntry* entryOf(impl::Instance& instance, const qcos::COSNameID& name) {
    DynamicEnumManager* manager = managerOf(instance);
    if (manager == nullptr) {
        return nullptr;
    }
    const auto found = manager->entries.find(name);
    return found != manager->entries.end() ? &found->second : nullptr;
}

// One update of the controlled enumerations, nested in the update whose reset set a property:
// the outermost one forgets, on every way out, which enumerations were reset under it. The
// manager lives in the object's store until the object is destroyed, which no call made while
// one of the object's sets runs can do (the caller of the set holds the object).
class [[nodiscard]] UpdateScope {
public:
    explicit UpdateScope(DynamicEnumManager& manager) : manager_(manager) {
        ++manager_.updateDepth;
    }
    ~UpdateScope() {
        if (--manager_.updateDepth == 0) {
            manager_.resetInThisUpdate.clear();
        }
    }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

    // False when the enumeration was reset already under the outermost update.
    bool firstResetOf(const qcos::COSNameID& name) {
        return manager_.resetInThisUpdate.insert(name).second;
    }

private:
    DynamicEnumManager& manager_;
};

// Sets the property to the entry's first active member, as a set made by the framework itself.
// The entry is read before the set only.
void resetToFirstActiveMember(impl::Instance& instance, const qcos::COSNameID& name,
                              const DynamicEnumEntry& entry) {
    const std::string enumName = enumClassNameOf(*entry.spec);
    const matrix::unique_array member(
        omGetEnumerationMember(enumName.c_str(), entry.activeMembers.front().c_str()));
    sysobj::SysObj& sysObj = *instance.getSysObj();
    const detail::SaveAndRestore origin(sysObj.propertySetOrigin, kOriginFramework);
    instance.getObjectInterface()->setPropertyArray(name.c_str(), member.get(),
                                                    qcos::COSGetPublicClient());
}

// ---- meta-property attributes ----

// An attribute of the meta-property whose value is read from the enumeration data of the
// property record behind the meta-property object. Its sets do nothing.
class EnumerationAttributeProperty final : public qcos::COSPropT {
public:
    using Getter = qcos::COSValue (*)(const EnumPropertyData* data);

    EnumerationAttributeProperty(const qcos::COSNameID& classID, const char* name,
                                 const char* typeName, unsigned flags, const char* description,
                                 Getter getter)
        : COSPropT(classID, name, typeName, qcos::COSValue(), qcos::kAccessPublic,
                   qcos::kAccessPrivate, flags, description),
          getter_(getter) {}

    qcos::COSValue getValue(qcos::COSInterface* object) const override {
        const auto* state =
            static_cast<const MetaPropertyState*>(object->getObjectData(definingClassID()));
        const EnumPropertyData* data = state != nullptr && state->metaProperty
                                           ? findEnumPropertyData(*state->metaProperty)
                                           : nullptr;
        return getter_(data);
    }
    void setValueWithConversion(qcos::COSInterface*, qcos::COSValue) const override {}
    void setValue(qcos::COSInterface*, qcos::COSValue) const override {}

private:
    Getter getter_;
};

qcos::COSValue usesMessageCatalog(const EnumPropertyData* data) {
    return qcos::COSValue::fromBool(data != nullptr &&
                                    data->kind == kEnumerationUsingMessageCatalog);
}
qcos::COSValue usesDisplayStrings(const EnumPropertyData* data) {
    return qcos::COSValue::fromBool(data != nullptr &&
                                    data->kind == kEnumerationUsingDisplayStrings);
}
qcos::COSValue isDynamic(const EnumPropertyData* data) {
    return qcos::COSValue::fromBool(data != nullptr && data->spec != nullptr);
}
// An N-by-1 string array of the controlled names, in set order; owned by the caller (the host
// destroys it when the value is released).
qcos::COSValue controlledNames(const EnumPropertyData* data) {
    const std::size_t n = data != nullptr ? data->controlled.size() : 0;
    qxArray* names = qxCreateStringArray(n, 1);
    if (names == nullptr) {
        throw foundation::core::except::bad_alloc();
    }
    if (data != nullptr) {
        std::size_t i = 0;
        for (const qcos::COSNameID& name : data->controlled) {
            qxSetStringElement(names, i++, std::u16string(name.str().begin(), name.str().end()));
        }
    }
    return qcos::COSValue(names);
}

void addEnumerationAttribute(qcos::COSClass* builder, const char* name, const char* typeName,
                             unsigned flags, const std::string& description,
                             EnumerationAttributeProperty::Getter getter) {
    auto info = std::make_unique<EnumerationAttributeProperty>(builder->getNameID(), name,
                                                               resolvedTypeName(builder, typeName),
                                                               flags, description.c_str(), getter);
    // The builder owns the property info from here on.
    builder->addPropInfo(info.release());
}

// ---- the hidden method ----

// (obj, "dynamicEnumerationName" : asciiString) -> "activeMemberIndices" : any
std::unique_ptr<qcos::COSMethodSignature> activeMemberIndicesSignature() {
    auto signature = createObjectOnlySignature();
    signature->addInput("asciiString", "dynamicEnumerationName");
    signature->addOutput("any", "activeMemberIndices");
    return signature;
}

class UserGetActiveEnumerationMemberIndices final
    : public SignedSystemInterfaceMI<activeMemberIndicesSignature> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        // The name is read below: a call without it is refused before anything is made.
        requireInputAfterObject(nInArgs, inArgs, "getActiveEnumerationMemberIndices");
        impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
        matrix::unique_array indices = getActiveMemberIndices(
            instance, nameInputText(inArgs[1].array(), "getActiveEnumerationMemberIndices"));
        nOutArgs = 1;
        outArgs[0] = qcos::COSValue(indices.release());
    }
};

} // namespace

// ---- class definition ----

const EnumPropertyData* findEnumPropertyData(const impl::MetaProperty& property) {
    return property.pluginData.find<EnumPropertyData>(kPropertyEnumerationDataKey);
}

void classifyEnumerationProperties(impl::MetaClass& record) {
    for (const auto& entry : getPropertyStateRange(record)) {
        // A class-local copy of an inherited record is not the property member's own record:
        // the class that declares the property classified it already.
        if (entry.second != nullptr &&
            getCustomMetaPropertyState(entry.second->propertyInterface) == entry.second) {
            classifyEnumerationDefault(*entry.second);
        }
    }
    // Own and inherited records: an object of the class registers each that has a description.
    record.hasDynamicEnumerations = false;
    for (const auto& entry : record.propertyStates) {
        const impl::MetaProperty* property =
            entry.second != nullptr ? getCustomMetaPropertyState(entry.second->propertyInterface)
                                    : nullptr;
        if (property != nullptr && isDynamicEnumerationProperty(*property)) {
            record.hasDynamicEnumerations = true;
            break;
        }
    }
}

void classifyEnumerationDefault(impl::MetaProperty& property) {
    const qcos::COSPropInfo* info = propInfoOf(property);
    const qxArray* defaultValue = info != nullptr ? factoryDefaultArray(*info) : nullptr;
    if (defaultValue == nullptr || !qxIsScalar(defaultValue) || !qxIsObject(defaultValue)) {
        return;
    }
    const qcos::COSInterface* element = omGetLiveArrayElement(defaultValue, 0);
    const qcos::COSClass* elementClass = element != nullptr ? element->getClass() : nullptr;
    qcos::COSClass* enumClass = elementClass != nullptr
                                    ? qcos::COSClass::getClassInterface(elementClass->getNameID())
                                    : nullptr;
    if (enumClass == nullptr || !enumClass->isEnumeration()) {
        return;
    }
    if (classHasMethod(*enumClass, "messageIdentifiers")) {
        enumDataOf(property).kind = kEnumerationUsingMessageCatalog;
    } else if (classHasMethod(*enumClass, "displayStrings")) {
        enumDataOf(property).kind = kEnumerationUsingDisplayStrings;
    }
    if (info->getMemberSetAccess() != qcos::kAccessPublic || !property.Nontunable) {
        return;
    }
    const bool hasAffecting = classHasMethod(*enumClass, kPropertiesAffectingVisibility);
    const bool hasActive = classHasMethod(*enumClass, kActiveMembers);
    if (hasAffecting && hasActive) {
        // Built in full before it is stored: a declaration that fails stores nothing.
        std::unique_ptr<EnumerationSpec> spec =
            buildEnumerationSpec(property, *enumClass, defaultValue);
        enumDataOf(property).spec = std::move(spec);
    } else if (hasAffecting || hasActive) {
        sysObjHandleWarning(enumeration::NeedsBothMethods(
            enumClass->getFullName(),
            std::string(hasAffecting ? kActiveMembers : kPropertiesAffectingVisibility)));
    }
}

ActiveMembers computeActiveMembers(const EnumerationSpec& spec, const qxArray* input) {
    const qcos::COSClass& cls = *enumClassOf(spec);
    const std::string enumName = cls.getFullName();
    const qcos::COSValue in[] = {qcos::COSValue(const_cast<qxArray*>(input))};
    const StaticCallResult result = callEnumerationMethod(cls, kActiveMembers, 1, in);
    if (!result.called) {
        sysObjHandleError(
            enumeration::UnableToCallEnumerationMethod(std::string(kActiveMembers), enumName),
            true);
    }
    const qxArray* answer = result.answer.get();
    if (answer == nullptr || qxGetClassName(answer) != enumName) {
        raiseInvalidActiveMembers(spec);
    }
    ActiveMembers active;
    const std::size_t n = qxGetNumberOfElements(answer);
    active.members.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const qcos::COSNameID member = omGetEnumerationID(answer, i);
        if (member.isEmpty()) {
            raiseInvalidActiveMembers(spec);
        }
        active.members.push_back(member);
    }
    std::vector<qcos::COSNameID> sorted = active.members;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
        raiseInvalidActiveMembers(spec);
    }
    const std::vector<std::string> memberList = omGetEnumerationMemberNames(enumName.c_str());
    active.positions.reserve(n);
    for (const qcos::COSNameID& member : active.members) {
        const auto at = std::find(memberList.begin(), memberList.end(), member.str());
        if (at == memberList.end()) {
            raiseInvalidActiveMembers(spec);
        }
        active.positions.push_back(static_cast<std::uint64_t>(at - memberList.begin()));
    }
    return active;
}

void defineDynamicEnumerationAttributes(qcos::COSClass* builder) {
    struct LogicalAttribute {
        const char* name;
        EnumerationAttributeProperty::Getter getter;
    };
    const LogicalAttribute logicalAttributes[] = {
        {"EnumerationUsingMessageCatalog", usesMessageCatalog},
        {"EnumerationUsingDisplayStrings", usesDisplayStrings},
        {"DynamicEnumeration", isDynamic},
    };
    for (const LogicalAttribute& a : logicalAttributes) {
        addEnumerationAttribute(builder, a.name, "logical scalar", kAttributePropertyFlags,
                                std::string("Meta property state information for the ") + a.name +
                                    "attribute",
                                a.getter);
    }
    addEnumerationAttribute(
        builder, "ControlledDynamicEnumerations", "string", 0,
        "Meta property state information for controlled enumerations with dynamic member "
        "visibility",
        controlledNames);
}

// ---- objects ----

void registerDynamicEnumProperties(impl::Instance& instance) {
    const impl::MetaClass* record = instance.getMetaClass();
    if (record == nullptr || !record->hasDynamicEnumerations) {
        return;
    }
    for (const auto& entry : record->propertyStates) {
        if (entry.second == nullptr) {
            continue;
        }
        // The enumeration data lives on the property member's own record, not on a class-local
        // copy of an inherited one.
        const impl::MetaProperty* own = getCustomMetaPropertyState(entry.second->propertyInterface);
        const EnumPropertyData* data = own != nullptr ? findEnumPropertyData(*own) : nullptr;
        if (data == nullptr || data->spec == nullptr) {
            continue;
        }
        DynamicEnumManager* manager = instance.pluginData().getOrCreate<DynamicEnumManager>(
            kObjectDynamicEnumerationsKey, &instance);
        const EnumerationSpec& spec = *data->spec;
        manager->entries.emplace(
            qcos::COSNameID(propertyNameOf(*own)),
            DynamicEnumEntry{data->spec.get(), spec.activeMembers, spec.activePositions});
    }
}

bool isDynamicEnumerationProperty(const impl::MetaProperty& property) {
    const EnumPropertyData* data = findEnumPropertyData(property);
    return data != nullptr && data->spec != nullptr;
}

bool isValueOfEnumerationClass(const impl::MetaProperty& property, const qxArray* value) {
    const EnumPropertyData* data = findEnumPropertyData(property);
    if (data == nullptr || data->spec == nullptr || value == nullptr || !qxIsScalar(value) ||
        !qxIsObject(value)) {
        return false;
    }
    const qcos::COSInterface* element = omGetLiveArrayElement(value, 0);
    const qcos::COSClass* cls = element != nullptr ? element->getClass() : nullptr;
    const qcos::COSClass* enumClass = enumClassOf(*data->spec);
    return cls != nullptr && enumClass != nullptr && cls->getNameID() == enumClass->getNameID();
}

void validateEnumerationValue(impl::Instance& instance, const qcos::COSNameID& propertyName,
                              const qxArray* value) {
    const DynamicEnumManager* manager = managerOf(instance);
    if (manager == nullptr) {
        return;
    }
    const auto found = manager->entries.find(propertyName);
    if (found == manager->entries.end()) {
        return;
    }
    const DynamicEnumEntry& entry = found->second;
    const qcos::COSNameID member = omGetEnumerationID(value, 0);
    if (!contains(entry.activeMembers, member)) {
        sysObjHandleError(enumeration::InvalidEnumerationSet(
                              member.str(), propertyName.str(), getImplClassName(&instance),
                              joinedMemberNames(entry.activeMembers)),
                          true);
    }
}

void updateControlledEnumerations(impl::Instance& instance, const impl::MetaProperty& setProperty) {
    const EnumPropertyData* data = findEnumPropertyData(setProperty);
    DynamicEnumManager* manager = managerOf(instance);
    if (data == nullptr || data->controlled.empty() || manager == nullptr) {
        return;
    }
    // A copy: author code called below may redefine the class, and its records with it.
    const std::set<qcos::COSNameID> controlled = data->controlled;
    UpdateScope scope(*manager);
    for (const qcos::COSNameID& name : controlled) {
        const DynamicEnumEntry* before = entryOf(instance, name);
        if (before == nullptr) {
            continue;
        }
        const EnumerationSpec& spec = *before->spec;
        const matrix::unique_array self(omCreateQCOSScalar(instance.getObjectInterface()));
        ActiveMembers active = computeActiveMembers(spec, self.get());
        DynamicEnumEntry* entry = entryOf(instance, name);
        if (entry == nullptr) {
            continue;
        }
        entry->activeMembers = std::move(active.members);
        entry->activePositions = std::move(active.positions);
        if (entry->activeMembers.empty()) {
            continue; // no member to reset to
        }
        qcos::COSNameID current;
        {
            const matrix::unique_array value(instance.getObjectInterface()->getPropertyArray(
                name.c_str(), qcos::COSGetPublicClient()));
            current = omGetEnumerationID(value.get(), 0);
        }
        // The read may run author code: the entry is looked up again.
        entry = entryOf(instance, name);
        if (entry == nullptr || contains(entry->activeMembers, current)) {
            continue;
        }
        if (!scope.firstResetOf(name)) {
            // The rules chase each other: this enumeration left its active members again.
            raiseInvalidActiveMembers(*entry->spec);
        }
        resetToFirstActiveMember(instance, name, *entry);
    }
}

matrix::unique_array getActiveMemberIndices(impl::Instance& instance, const std::string& name) {
    const DynamicEnumManager* manager = managerOf(instance);
    const DynamicEnumEntry* entry = nullptr;
    if (instance.getObjectInterface()->findProperty(name.c_str()) != nullptr &&
        manager != nullptr) {
        const auto found = manager->entries.find(qcos::COSNameID(name));
        entry = found != manager->entries.end() ? &found->second : nullptr;
    }
    const std::size_t n = entry != nullptr ? entry->activePositions.size() : 0;
    matrix::unique_array indices(qxCreateDoubleMatrix(n, 1));
    if (!indices) {
        throw foundation::core::except::bad_alloc();
    }
    double* out = qxGetPr(indices.get());
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<double>(entry->activePositions[i] + 1);
    }
    return indices;
}

CommonMI* createUserGetActiveEnumerationMemberIndicesMI(const CommonCI& owner,
                                                        const SystemInterfaceMethodRow& row) {
    return new UserGetActiveEnumerationMemberIndices(owner, row);
}

} // namespace soqcos
