// Source-set properties while a class is defined: recognising the "<name>Set" properties that
// hold a "quarn.system.SourceSet", checking the source-set, control and paired properties,
// recording which source sets each property belongs to, the meta-property attribute
// "PropertyPortPolicy" with its two queries, and the hidden SystemInterface methods
// "hasSourceSets" and "getAssociatedSourceSetPropertyName".
#include <memory>
#include <string>
#include <utility>

#include <foundation/except.hpp>
#include <qcos/COSProp.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <sysobj/SysObj.hpp>

#include "attributes/CustomMetaClass.hpp"
#include "attributes/SourceSets.hpp"
#include "core/CatalogMessages.hpp"
#include "core/MethodCache.hpp"
#include "core/MethodInfo.hpp"
#include "core/SystemInterfaceClass.hpp"
#include "core/ValueChecks.hpp"

namespace soqcos {

namespace {

constexpr const char* kSourceSetClass = "quarn.system.SourceSet";

std::string nameOf(const impl::MetaProperty& property) { return propInfoOf(property)->getName(); }

std::string classNameOf(const impl::MetaClass& record) { return record.className.str(); }

bool holdsAssociation(const impl::MetaProperty* property, const impl::MetaClass* classRecord,
                      std::int32_t key) {
    if (property == nullptr || classRecord == nullptr) {
        return false;
    }
    const impl::MetaProperty* own = findPropertyState(*classRecord, property->propertyName);
    return own != nullptr && own->pluginData.contains(key);
}

// ---- the three properties of a source set ----

// A source-set property is public to read, set only by the class itself (and the classes it
// lists), and has none of the attributes that would give it another meaning.
void checkSourceSetAttributes(const impl::MetaProperty& sourceSet) {
    const qcos::COSPropInfo& info = *propInfoOf(sourceSet);
    const bool passes = !sourceSet.Nontunable &&
                        info.getMemberSetAccess() == qcos::kAccessExtendedPrivate &&
                        !sourceSet.Logical && !sourceSet.PositiveInteger && !info.isDependent() &&
                        !isStateProperty(sourceSet) && !info.isAbstract() && !info.isTransient();
    if (!passes) {
        sysObjHandleError(QUARN::system::sourceSetDisallowedAttributes(nameOf(sourceSet)), true);
    }
}

// The answer of the source set's "getControlPropertyName" (null when the call could not be
// made), owned by the caller.
matrix::unique_array callGetControlPropertyName(const impl::MetaProperty& sourceSet, bool which) {
    const qxArray* value = propInfoOf(sourceSet)->getFactoryDefault().array();
    const matrix::unique_array flag(qxCreateLogicalScalar(which));
    const qcos::COSValue in[] = {qcos::COSValue(const_cast<qxArray*>(value)),
                                 qcos::COSValue(flag.get())};
    qcos::COSValue out[1];
    int nOut = 1;
    const bool called =
        omCallMethod(qcos::COSNameID(qxGetClassName(value)), "getControlPropertyName",
                     qcos::COSGetPublicClient(), nOut, out, 2, in, false);
    return matrix::unique_array(called && nOut >= 1 ? out[0].array() : nullptr);
}

// The control property named by the source set: a public, visible, Logical and Nontunable
// property of the class.
impl::MetaProperty* findControlProperty(const impl::MetaProperty& sourceSet, bool which) {
    const matrix::unique_array value = callGetControlPropertyName(sourceSet, which);
    if (!qxIsChar(value.get())) {
        sysObjHandleError(QUARN::system::SourceSetControlProperyNotString(nameOf(sourceSet)), true);
    }
    const std::string name = qxArrayToUTF8(value.get());
    impl::MetaProperty* control = findPropertyState(*sourceSet.owner, name);
    if (control == nullptr) {
        sysObjHandleError(
            QUARN::system::sourceSetCntrlPropNotFound(name, classNameOf(*sourceSet.owner)), true);
    }
    const qcos::COSPropInfo& info = *propInfoOf(*control);
    if (!control->Logical || !control->Nontunable || !info.isVisible() ||
        info.getMemberSetAccess() != qcos::kAccessPublic) {
        sysObjHandleError(QUARN::system::sourceSetControlPropInvalid(name), true);
    }
    return control;
}

// The property named like the source-set property without "Set": public to set, and neither
// Logical, dependent, a state, abstract nor transient.
impl::MetaProperty* findPairedProperty(const impl::MetaProperty& sourceSet) {
    const std::string setName = nameOf(sourceSet);
    const std::string pairedName = stripSetSuffix(setName);
    impl::MetaProperty* paired = findPropertyState(*sourceSet.owner, pairedName);
    if (paired == nullptr) {
        sysObjHandleError(QUARN::system::sourceSetPairedMismatch(setName, pairedName), true);
    }
    const qcos::COSPropInfo& info = *propInfoOf(*paired);
    if (info.getMemberSetAccess() != qcos::kAccessPublic || paired->Logical || info.isDependent() ||
        isStateProperty(*paired) || info.isAbstract() || info.isTransient()) {
        sysObjHandleError(QUARN::system::sourceSetPairedDisallowedAttributes(pairedName), true);
    }
    return paired;
}

// The record of the class being defined for `property`: the record itself when the class owns
// it, else a class-local copy of the inherited record that takes over its associations, so that
// the superclass's record stays as it is. The copy lives in the class's table of all its
// properties, not in the table of the properties it declares.
impl::MetaProperty& localRecord(impl::MetaProperty& property, impl::MetaClass& owner) {
    if (property.owner == &owner) {
        return property;
    }
    impl::MetaProperty* copy = addPropertyState(owner, property.propertyName);
    if (copy == nullptr || copy == &property) {
        throw foundation::core::except::InternalError(
            "an inherited property record could not be copied into its subclass");
    }
    owner.ownPropertyStates.erase(property.propertyName);
    for (const std::int32_t key : {kPropertySourceSetPairedKey, kPropertySourceSetControlKey}) {
        if (const auto* inherited = property.pluginData.find<SourceSetAssociate>(key)) {
            copy->pluginData.getOrCreate<SourceSetAssociate>(key)->sourceSets =
                inherited->sourceSets;
        }
    }
    return *copy;
}

void associateControlProperty(impl::MetaProperty& control, const impl::MetaProperty& sourceSet) {
    impl::MetaProperty& record = localRecord(control, *sourceSet.owner);
    record.pluginData.getOrCreate<SourceSetAssociate>(kPropertySourceSetControlKey)
        ->sourceSets.insert(sourceSet.propertyName);
}

void associatePairedProperty(impl::MetaProperty& paired, const impl::MetaProperty& sourceSet) {
    impl::MetaProperty& record = localRecord(paired, *sourceSet.owner);
    record.pluginData.getOrCreate<SourceSetAssociate>(kPropertySourceSetPairedKey)
        ->sourceSets.insert(sourceSet.propertyName);
    qcos::COSClass* cls = qcos::COSClassPtrHelper::getObject(sourceSet.owner->classInterface);
    if (cls == nullptr) {
        throw foundation::core::except::InternalError(
            "a source set was registered for a class record without its class");
    }
    qcos::COSCustomMetaClass::turnOnCustomSet(cls, record.propertyInterface.get());
    qcos::COSCustomMetaClass::turnOnCustomGet(cls, record.propertyInterface.get());
}

void registerSourceSetProperty(impl::MetaProperty& sourceSet) {
    if (sourceSet.owner == nullptr) {
        throw foundation::core::except::InternalError(
            "a source-set property record has no class record");
    }
    checkSourceSetAttributes(sourceSet);
    impl::MetaProperty* control = findControlProperty(sourceSet, false);
    impl::MetaProperty* enableControl = findControlProperty(sourceSet, true);
    impl::MetaProperty* paired = findPairedProperty(sourceSet);
    sourceSet.sourceSetBits |= 1u;
    const bool oneControl = enableControl == control;
    associateControlProperty(*control, sourceSet);
    if (!oneControl) {
        associateControlProperty(*enableControl, sourceSet);
    }
    associatePairedProperty(*paired, sourceSet);
    sourceSet.owner->sourceSetBits |= 1u;
}

// ---- the meta-property attribute and its queries ----

bool getPropertyPortPolicy(const MetaPropertyState& s) {
    return s.metaProperty != nullptr && isSourceSetProperty(*s.metaProperty);
}
// Fixed by the member configuration: what a class file writes is ignored.
void ignorePropertyPortPolicy(MetaPropertyState&, bool) {}

// ("obj" : the meta-property, "syObjClass" : the class name) -> "flag" : logical scalar.
class MetaPropQuery final : public qcos::COSMethodInfo {
public:
    using Predicate = bool (*)(const impl::MetaProperty*, const impl::MetaClass*);

    MetaPropQuery(const char* name, Predicate predicate)
        : name_(name), description_(name_ + " method"), predicate_(predicate),
          signature_(newSignature()) {
        signature_->addInput("quarn.system.CustomMetaProp", "obj");
        signature_->addInput("asciiString", "syObjClass");
        signature_->addOutput("logical scalar", "flag");
    }

    const char* getName() const override { return name_.c_str(); }
    const char* getDescription() const override { return description_.c_str(); }
    const qcos::COSMethodSignature* getSignature() const override { return signature_.get(); }
    bool isSealed() const override { return true; }
    bool isVisible() const override { return false; }

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        nOutArgs = 1;
        bool answer = false;
        if (nInArgs >= 2 && qxIsChar(inArgs[1].array())) {
            const impl::MetaClass* classRecord =
                getCustomMetaClassByName(qcos::COSNameID(qxArrayToUTF8(inArgs[1].array())));
            qcos::COSInterface* member = omGetArrayElement(inArgs[0].array(), 0);
            const impl::MetaProperty* property =
                member != nullptr ? getCustomMetaPropertyState(qcos::COSInterfacePtr(member, 2))
                                  : nullptr;
            answer = predicate_(property, classRecord);
        }
        outArgs[0] = qcos::COSValue::fromBool(answer);
    }

private:
    std::string name_;
    std::string description_;
    Predicate predicate_;
    std::unique_ptr<qcos::COSMethodSignature> signature_;
};

// ---- the SystemInterface methods ----

class UserHasSourceSetsMI final
    : public SignedSystemInterfaceMI<createObjectToLogicalFlagSignature> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
        const impl::MetaClass* record = instance.getMetaClass();
        nOutArgs = 1;
        outArgs[0] = qcos::COSValue::fromBool(instance.getSysObj()->isAuthoredSystemObject() &&
                                              record != nullptr && hasSourceSets(*record));
    }
};

// ("obj", "associatedPropName" : asciiString) -> "sourceSetPropName" : any
std::unique_ptr<qcos::COSMethodSignature> associatedNamesSignature() {
    auto signature = createObjectOnlySignature();
    signature->addInput("asciiString", "associatedPropName");
    signature->addOutput("any", "sourceSetPropName");
    return signature;
}

// The source-set properties that the property `name` is the paired or a control property of,
// in name-ID order, as an N-by-1 string array.
matrix::unique_array associatedSourceSetNames(const impl::Instance& instance,
                                              const std::string& name) {
    std::set<qcos::COSNameID> names;
    const impl::MetaClass* record = instance.getMetaClass();
    const impl::MetaProperty* property =
        instance.getSysObj()->isAuthoredSystemObject() && record != nullptr
            ? findPropertyState(*record, name)
            : nullptr;
    if (property != nullptr) {
        for (const std::int32_t key : {kPropertySourceSetPairedKey, kPropertySourceSetControlKey}) {
            if (const auto* associate = property->pluginData.find<SourceSetAssociate>(key)) {
                names.insert(associate->sourceSets.begin(), associate->sourceSets.end());
            }
        }
    }
    matrix::unique_array result(qxCreateStringArray(names.size(), 1));
    std::size_t i = 0;
    for (const qcos::COSNameID& id : names) {
        qxSetStringElement(result.get(), i++, std::u16string(id.str().begin(), id.str().end()));
    }
    return result;
}

class UserGetAssociatedSourceSetPropertyName final
    : public SignedSystemInterfaceMI<associatedNamesSignature> {
public:
    using SignedSystemInterfaceMI::SignedSystemInterfaceMI;

    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        requireInputAfterObject(nInArgs, inArgs, "getAssociatedSourceSetPropertyName");
        const impl::Instance& instance = systemObjectOf(nInArgs, inArgs, kSystemInterfaceMethod);
        matrix::unique_array names = associatedSourceSetNames(
            instance, nameInputText(inArgs[1].array(), "getAssociatedSourceSetPropertyName"));
        nOutArgs = 1;
        outArgs[0] = qcos::COSValue(names.release());
    }
};

} // namespace

void registerSourceSetProperties(const impl::MetaClass& record) {
    forEachSetProperty(record, kSourceSetClass, registerSourceSetProperty);
}

bool isSourceSetPairedProperty(const impl::MetaProperty* property,
                               const impl::MetaClass* classRecord) {
    return holdsAssociation(property, classRecord, kPropertySourceSetPairedKey);
}

bool isSourceSetControlProperty(const impl::MetaProperty* property,
                                const impl::MetaClass* classRecord) {
    return holdsAssociation(property, classRecord, kPropertySourceSetControlKey);
}

void addPropertyPortPolicyAttribute(qcos::COSClass* builder) {
    constexpr unsigned kFlags = kAttributePropertyFlags | qcos::kPropNeverAmbiguous;
    static_assert(kFlags == 0xBCE, "the attribute word of PropertyPortPolicy");
    addBoolStateProperty<MetaPropertyState>(
        builder, "PropertyPortPolicy", "logical scalar", getPropertyPortPolicy,
        ignorePropertyPortPolicy, qcos::kAccessPublic, qcos::kAccessPrivate, kFlags,
        "Meta property state information for the PropertyPortPolicy attribute");
    // Allocated with the method-info allocator; the builder owns each from addMethodInfo on.
    auto target =
        std::make_unique<MetaPropQuery>("isPropertyPortTarget", isSourceSetPairedProperty);
    builder->addMethodInfo(target.release());
    auto control =
        std::make_unique<MetaPropQuery>("isPropertyPortControl", isSourceSetControlProperty);
    builder->addMethodInfo(control.release());
}

CommonMI* createUserHasSourceSetsMI(const CommonCI& owner, const SystemInterfaceMethodRow& row) {
    return new UserHasSourceSetsMI(owner, row);
}

CommonMI* createUserGetAssociatedSourceSetPropertyNameMI(const CommonCI& owner,
                                                         const SystemInterfaceMethodRow& row) {
    return new UserGetAssociatedSourceSetPropertyName(owner, row);
}

} // namespace soqcos
