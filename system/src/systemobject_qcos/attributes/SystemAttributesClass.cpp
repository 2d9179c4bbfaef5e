// "quarn.system.SystemAttributes": get, set and pvParse, the property visitors they run, and the
// table of the class's methods.
#include "attributes/SystemAttributesClass.hpp"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fl/i18n/MessageCatalog.hpp>
#include <foundation/except.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <sysobj/SysObj.hpp>
#include <velquist/String.hpp>

#include "attributes/ObjectDisplay.hpp"
#include "attributes/PropertyAccessOrigin.hpp"
#include "attributes/TextConversion.hpp"
#include "core/CatalogMessages.hpp"
#include "core/FlagGuard.hpp"
#include "core/FrameworkClassNames.hpp"
#include "core/HeldPropertyValue.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/ImplCalls.hpp"
#include "core/Instance.hpp"
#include "core/MetaRecords.hpp"
#include "core/MethodCache.hpp"
#include "core/MethodInfo.hpp"
#include "core/PropertyValues.hpp"

namespace soqcos {

namespace {

using Velquist::String;

// The object of a call: its array (input 0), the object and its class's name for messages.
struct CallObject {
    const qxArray* array;
    qcos::COSInterface* object;
    std::string className;
    impl::Instance* instance; // null for an object without System object data
};

CallObject callObjectOf(const qcos::COSValue* inArgs) {
    const qxArray* array = inArgs[0].array();
    qcos::COSInterface* object = omGetLiveArrayElement(array, 0);
    if (object == nullptr || object->getClass() == nullptr) {
        throw foundation::core::except::InternalError(
            "a SystemAttributes method was called without an object");
    }
    return {array, object, object->getClass()->getFullName(),
            getImplInstance(qcos::COSInterfacePtr(object, 2))};
}

// ---- reading properties ----

// The property's value read with `client`, as a new array owned by the caller: a raw scalar
// through the host's conversion, an array as a deep copy, no value as the 0-by-0 double.
matrix::unique_array getPropertyValueCopy(qcos::COSInterface* object, const qcos::COSClient* client,
                                          qcos::COSInterface* property) {
    const qcos::COSPropInfo* info = qcos::cosiToProp(property);
    assert(info != nullptr && "a property member has a property info");
    const HeldPropertyValue read(object, client, property);
    return copyOfPropertyValue(*info, read.value());
}

// A name is its whole text: one with an embedded NUL names no property (a C string of it would
// end at the NUL and name another).
bool hasEmbeddedNul(const std::u16string& name) { return name.find(u'\0') != std::u16string::npos; }

// The property member of that name on the object; "QUARN:system:invalidProperty" (the name, the
// class name) when there is none.
qcos::COSInterface* findPropertyByName(const CallObject& obj, const std::u16string& name) {
    qcos::COSInterface* property =
        hasEmbeddedNul(name) ? nullptr
                             : obj.object->findProperty(fl::i18n::to_narrow(name).c_str());
    if (property == nullptr) {
        sysObjHandleError(QUARN::system::invalidProperty(name, obj.className), true);
    }
    return property;
}

// Adds field `name` to element 0 of the 1-by-1 struct and gives it `value`.
void addField(qxArray* result, const char* name, matrix::unique_array value) {
    const int field = qxAddField(result, name);
    if (field < 0) {
        sysObjHandleError(makeOutOfMemoryMessage(), true);
    }
    qxSetFieldByNumber(result, 0, field, value.release());
}

// A struct of the fields added, or the 0-by-0 struct when none was.
matrix::unique_array structOrEmpty(matrix::unique_array result) {
    if (qxGetNumberOfFields(result.get()) == 0) {
        return matrix::unique_array(qxCreateEmptyOfClass(qxSTRUCT_CLASS));
    }
    return result;
}

// get(obj): the public, visible, concrete properties, read with the class's definition context.
class GetAllPublicPropertiesVisitor final : public qcos::COSVisitor<qcos::COSInterface*> {
public:
    GetAllPublicPropertiesVisitor(qcos::COSInterface* object, const qcos::COSClient* context,
                                  qxArray* result)
        : object_(object), context_(context), result_(result) {}

    bool visit(qcos::COSInterface* member) override {
        const qcos::COSPropInfo* info = qcos::cosiToProp(member);
        if (info == nullptr || info->getMemberGetAccess() != qcos::kAccessPublic ||
            !info->isVisible() || info->isAbstract()) {
            return true;
        }
        addField(result_, info->getName(), getPropertyValueCopy(object_, context_, member));
        return true;
    }

private:
    qcos::COSInterface* object_;
    const qcos::COSClient* context_;
    qxArray* result_;
};

matrix::unique_array getAllPublicProperties(const CallObject& obj, const qcos::COSClient* context) {
    matrix::unique_array result(qxCreateStructMatrix(1, 1, {}));
    GetAllPublicPropertiesVisitor visitor(obj.object, context, result.get());
    obj.object->getClass()->visitProperties(visitor);
    return structOrEmpty(std::move(result));
}

// The values of the named properties as an N-by-1 cell, in the order given.
matrix::unique_array getValuesByNames(const CallObject& obj, const qcos::COSClient* client,
                                      const std::vector<std::u16string>& names) {
    matrix::unique_array cell(qxCreateCellMatrix(names.size(), 1));
    for (std::size_t i = 0; i < names.size(); ++i) {
        qcos::COSInterface* property = findPropertyByName(obj, names[i]);
        qxSetCell(cell.get(), i, getPropertyValueCopy(obj.object, client, property).release());
    }
    return cell;
}

std::u16string charsOf(const qxArray* a) {
    const char16_t* chars = qxGetChars(a);
    return chars != nullptr ? std::u16string(chars, qxGetNumberOfElements(a)) : std::u16string();
}

// get(obj, x): x is a string array, a char row or a cell; anything else raises
// "QUARN:system:invalidArgGet" with the class name. Every name is checked before any is read.
matrix::unique_array getNamedProperties(const CallObject& obj, const qcos::COSClient* client,
                                        const qxArray* x) {
    String::TextDispatch::Kind kind{};
    try {
        kind = String::TextDispatch::kindOf(x);
    } catch (const String::TextDispatch::NotText&) {
        sysObjHandleError(QUARN::system::invalidArgGet(), obj.className, true);
    }
    std::vector<std::u16string> names;
    switch (kind) {
    case String::TextDispatch::Kind::StringArray:
        if (qxIsScalar(x) && !qxIsStringElementMissing(x, 0)) {
            return getPropertyValueCopy(obj.object, client,
                                        findPropertyByName(obj, *qxGetStringElement(x, 0)));
        }
        for (std::size_t i = 0; i < qxGetNumberOfElements(x); ++i) {
            if (qxIsStringElementMissing(x, i)) {
                sysObjHandleError(QUARN::system::invalidArgGet(), true);
            }
            names.push_back(*qxGetStringElement(x, i));
        }
        break;
    case String::TextDispatch::Kind::CharRow:
        return getPropertyValueCopy(obj.object, client, findPropertyByName(obj, charsOf(x)));
    case String::TextDispatch::Kind::Cell:
        for (std::size_t i = 0; i < qxGetNumberOfElements(x); ++i) {
            const qxArray* element = qxGetCell(x, i);
            if (!Velquist::String::isCharRow(element)) {
                sysObjHandleError(QUARN::system::invalidArgGet(), true);
            }
            names.push_back(charsOf(element));
        }
        break;
    }
    return getValuesByNames(obj, client, names);
}

// ---- allowed values and set access ----

// The answer of getAllowedValues(set), read by the method's declared output type; null when the
// set's class has no such method or the call fails.
matrix::unique_array callGetAllowedValues(const qxArray* set) {
    const qcos::COSNameID setClass(qxGetClassName(set));
    const qcos::COSClass* cls = qcos::COSClass::getClassInterface(setClass);
    qcos::COSInterface* member =
        cls != nullptr ? cls->findMethodMember("getAllowedValues") : nullptr;
    if (member == nullptr) {
        return nullptr;
    }
    impl::detail::CallOutputs outputs(qcos::cosiToMethod(member), 1);
    const qcos::COSValue in[] = {qcos::COSValue(const_cast<qxArray*>(set))};
    int nOut = 1;
    const bool called = omCallMethod(setClass, "getAllowedValues", qcos::COSGetPublicClient(), nOut,
                                     outputs.data(), 1, in, true);
    if (!called || nOut < 1) {
        return nullptr;
    }
    return matrix::unique_array(outputs.takeArray(0));
}

// What the property allows: for a constrained property the answer of its set's
// getAllowedValues (a string array as a cell of char rows); otherwise, or when the set cannot
// answer, the 0-by-0 cell.
matrix::unique_array getAllowedValuesOfProperty(const CallObject& obj,
                                                qcos::COSInterface* property) {
    const impl::MetaProperty* record =
        getCustomMetaPropertyState(qcos::COSInterfacePtr(property, 2));
    if (record != nullptr && record->ConstrainedSet && record->constrainingSet != nullptr &&
        obj.instance != nullptr) {
        const qcos::COSPropInfo* companion =
            qcos::cosiToProp(record->constrainingSet->propertyInterface.get());
        if (companion != nullptr && qcos::rawScalarTypeOf(*companion) == nullptr) {
            const StoredPropertyValue set(*obj.instance, *record->constrainingSet);
            const qxArray* setArray = set.value().array();
            matrix::unique_array allowed = setArray != nullptr && qxIsObject(setArray)
                                               ? callGetAllowedValues(setArray)
                                               : nullptr;
            if (allowed && String::isString(allowed.get())) {
                allowed.reset(String::convertStringsToChars(allowed.get()));
            }
            if (allowed) {
                return allowed;
            }
        }
    }
    return matrix::unique_array(qxCreateEmptyOfClass(qxCELL_CLASS));
}

// A property that `set` may name: public to set and not a state. Raises
// "QUARN:system:propertyInvalidSetAccess" (name, class name) or
// "QUARN:system:stateInvalidPublicSet" (name; with the class name).
void checkPropertySetAccess(const CallObject& obj, qcos::COSInterface* property) {
    const qcos::COSPropInfo* info = qcos::cosiToProp(property);
    const std::string name = info->getName();
    if (info->getMemberSetAccess() != qcos::kAccessPublic) {
        sysObjHandleError(QUARN::system::propertyInvalidSetAccess(name, obj.className), true);
    }
    const impl::MetaProperty* record =
        getCustomMetaPropertyState(qcos::COSInterfacePtr(property, 2));
    if (record != nullptr && isStateProperty(*record)) {
        sysObjHandleError(QUARN::system::stateInvalidPublicSet(name), obj.className, true);
    }
}

// set(obj): the visible, concrete properties public to set that are not states, each with its
// allowed values (a non-empty answer wrapped in a 1-by-1 cell).
class GetRangePropertyVisitor final : public qcos::COSVisitor<qcos::COSInterface*> {
public:
    GetRangePropertyVisitor(qxArray* result, const CallObject& obj) : result_(result), obj_(obj) {}

    bool visit(qcos::COSInterface* member) override {
        const qcos::COSPropInfo* info = qcos::cosiToProp(member);
        if (info == nullptr || !info->isVisible() ||
            info->getMemberSetAccess() != qcos::kAccessPublic) {
            return true;
        }
        const impl::MetaProperty* record =
            getCustomMetaPropertyState(qcos::COSInterfacePtr(member, 2));
        if ((record != nullptr && isStateProperty(*record)) || info->isAbstract()) {
            return true;
        }
        matrix::unique_array allowed = getAllowedValuesOfProperty(obj_, member);
        if (!qxIsEmpty(allowed.get())) {
            matrix::unique_array wrapped(qxCreateCellMatrix(1, 1));
            qxSetCell(wrapped.get(), 0, allowed.release());
            allowed = std::move(wrapped);
        }
        addField(result_, info->getName(), std::move(allowed));
        return true;
    }

private:
    qxArray* result_;
    const CallObject& obj_;
};

// ---- set ----

// set(obj, s): each field of element 0 that has a value sets the property of its name. An empty
// struct (no element 0) and an object array (no fields) set nothing.
void setFromStruct(const CallObject& obj, const qxArray* s) {
    for (int field = 0; field < qxGetNumberOfFields(s); ++field) {
        const qxArray* value = qxGetFieldByNumber(s, 0, field);
        if (value != nullptr) {
            qxSetPropertyShared(obj.array, 0, qxGetFieldNameByNumber(s, field), value);
        }
    }
}

// set(obj, N1, V1, ...): an odd count after the object raises "QUARN:system:invalidPVPairs"
// before anything is set; a name that is not scalar text raises it when its pair comes, after
// the pairs before it were set.
void setPairs(const CallObject& obj, int nInArgs, const qcos::COSValue* inArgs) {
    if ((nInArgs - 1) % 2 != 0) {
        sysObjHandleError(QUARN::system::invalidPVPairs(), obj.className, true);
    }
    for (int i = 1; i + 1 < nInArgs; i += 2) {
        const qxArray* name = inArgs[i].array();
        if (!String::isScalarText(name, false, true)) {
            sysObjHandleError(QUARN::system::invalidPVPairs(), obj.className, true);
        }
        const std::u16string text = toU16StringCopy(name, false);
        if (hasEmbeddedNul(text)) {
            sysObjHandleError(QUARN::system::invalidProperty(text, obj.className), true);
        }
        const std::string ascii = fl::i18n::to_narrow(text);
        qxSetPropertyShared(obj.array, 0, ascii.c_str(), inArgs[i + 1].array());
    }
}

void setPropertiesCore(const CallObject& obj, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                       const qcos::COSValue* inArgs) {
    if (nInArgs <= 1) {
        matrix::unique_array result(qxCreateStructMatrix(1, 1, {}));
        GetRangePropertyVisitor visitor(result.get(), obj);
        obj.object->getClass()->visitProperties(visitor);
        outArgs[0] = qcos::COSValue(structOrEmpty(std::move(result)).release());
        nOutArgs = 1;
        return;
    }
    if (nInArgs >= 3) {
        setPairs(obj, nInArgs, inArgs);
        nOutArgs = 0;
        return;
    }
    const qxArray* x = inArgs[1].array();
    const qxClassID classID = qxGetClassID(x);
    if (classID == qxSTRUCT_CLASS || classID == qxOBJECT_CLASS) {
        setFromStruct(obj, x);
        nOutArgs = 0;
        return;
    }
    if (!String::isScalarText(x, false, true)) {
        sysObjHandleError(QUARN::system::invalidArgSet(), obj.className, true);
    }
    qcos::COSInterface* property = findPropertyByName(obj, toU16StringCopy(x, false));
    checkPropertySetAccess(obj, property);
    outArgs[0] = qcos::COSValue(getAllowedValuesOfProperty(obj, property).release());
    nOutArgs = 1;
}

// The property-set origin for the length of a `set` or `pvParse` (objects without System object
// data have none).
class OriginScope {
public:
    OriginScope(const CallObject& obj, std::int32_t origin) {
        if (sysobj::SysObj* sysObj =
                obj.instance != nullptr ? obj.instance->getSysObj() : nullptr) {
            guard_.emplace(sysObj->propertySetOrigin, origin);
        }
    }

private:
    std::optional<detail::SaveAndRestore<std::int32_t>> guard_;
};

// ---- pvParse ----

// Whether the object's isInactiveProperty answers true for the name (a string becomes a char
// row first).
bool callIsInactiveProperty(const CallObject& obj, const qxArray* name) {
    if (obj.instance == nullptr) {
        return false;
    }
    matrix::unique_array chars;
    if (String::isString(name)) {
        chars.reset(qxCreateStringFromUTF16(toU16StringCopy(name, false)));
        name = chars.get();
    }
    return impl::detail::askIsInactiveProperty(*obj.instance,
                                               qcos::COSValue(const_cast<qxArray*>(obj.array)),
                                               qcos::COSValue(const_cast<qxArray*>(name)));
}

// The names of the pairs that the object reports inactive, an N-by-1 string array (0-by-1 when
// none).
matrix::unique_array inactiveInputNames(const CallObject& obj, int nInArgs,
                                        const qcos::COSValue* inArgs) {
    std::vector<std::u16string> names;
    for (int i = 1; i < nInArgs; i += 2) {
        if (callIsInactiveProperty(obj, inArgs[i].array())) {
            names.push_back(toU16StringCopy(inArgs[i].array(), false));
        }
    }
    matrix::unique_array result(qxCreateStringArray(names.size(), 1));
    for (std::size_t i = 0; i < names.size(); ++i) {
        qxSetStringElement(result.get(), i, names[i]);
    }
    return result;
}

// ---- the method infos ----

class SystemAttributesGetMI final : public CommonMI {
public:
    explicit SystemAttributesGetMI(const CommonCI& owner) : CommonMI("get", &owner) {
        auto sig = newSignature();
        sig->addInput(kObjectArgumentType, "obj");
        sig->addInput("any", "prop");
        sig->setNumRequiredInputs(1);
        sig->addOutput("any", "outputs");
        setSignature(std::move(sig));
    }
    bool isVisible() const override { return false; }

    void invoke(const qcos::COSClient* client, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        const CallObject obj = callObjectOf(inArgs);
        matrix::unique_array result = nInArgs < 2
                                          ? getAllPublicProperties(obj, definitionContext())
                                          : getNamedProperties(obj, client, inArgs[1].array());
        outArgs[0] = qcos::COSValue(result.release());
        nOutArgs = 1;
    }
};

class SystemAttributesSetMI final : public CommonMI {
public:
    explicit SystemAttributesSetMI(const CommonCI& owner) : CommonMI("set", &owner) {
        setSignature(createVarArgInOutSignature());
    }
    bool isVisible() const override { return false; }

    // Runs under property-set origin 2 for an outside caller, 1 for the framework's own classes.
    void invoke(const qcos::COSClient* client, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue* inArgs) const override {
        const CallObject obj = callObjectOf(inArgs);
        const OriginScope origin(obj,
                                 isExternalClient(client) ? kOriginThroughSet : kOriginFramework);
        setPropertiesCore(obj, nOutArgs, outArgs, nInArgs, inArgs);
    }
};

class SystemAttributesPVParseMI final : public CommonMI {
public:
    explicit SystemAttributesPVParseMI(const CommonCI& owner) : CommonMI("pvParse", &owner) {
        std::unique_ptr<qcos::COSMethodSignature> sig = createVarArgInSignature();
        sig->addOutput("any", "inactiveProps");
        setSignature(std::move(sig));
    }
    const char* getDescription() const override { return "Parse input name-value pairs"; }
    const char* getDetailedDescription() const override {
        return "inactiveInputs = pvParse(OBJ,Name1,Value1,...,NameN,ValueN) will set each of the "
               "public properties Name1,...,NameN to the corresponding values Value1,...,ValueN "
               "on the object OBJ.";
    }
    int getMemberAccess() const override { return qcos::kAccessProtected; }
    bool isSealed() const override { return true; }
    bool isVisible() const override { return false; }

    void invoke(const qcos::COSClient* /*client*/, int& nOutArgs, qcos::COSValue* outArgs,
                int nInArgs, const qcos::COSValue* inArgs) const override {
        const CallObject obj = callObjectOf(inArgs);
        if (nInArgs == 2) {
            sysObjHandleError(QUARN::system::invalidPVPairs(), obj.className, true);
        }
        if (nInArgs < 2) {
            nOutArgs = 0;
            return;
        }
        const OriginScope origin(obj, kOriginFramework);
        setPropertiesCore(obj, nOutArgs, outArgs, nInArgs, inArgs);
        matrix::unique_array inactive = inactiveInputNames(obj, nInArgs, inArgs);
        outArgs[0] = qcos::COSValue(inactive.release());
        nOutArgs = 1;
    }
};

// A group helper of the display declared without a body: "quarn.system.SystemProp" and
// "quarn.System" give the bodies, which the display calls by name.
class AbstractDisplayMethod : public qcos::AbstractMethodInfo {
public:
    AbstractDisplayMethod(int nInputs, int nOutputs) : signature_(newSignature()) {
        for (int i = 0; i < nInputs; ++i) {
            signature_->addInput("any");
        }
        for (int i = 0; i < nOutputs; ++i) {
            signature_->addOutput("any");
        }
    }
    int getMemberAccess() const override { return qcos::kAccessProtected; }
    const qcos::COSMethodSignature* getSignature() const override { return signature_.get(); }
    bool isExternallyCallable() const override { return true; }

private:
    std::unique_ptr<qcos::COSMethodSignature> signature_;
};

class GetDefaultPropertyGroupsMI final : public AbstractDisplayMethod {
public:
    GetDefaultPropertyGroupsMI() : AbstractDisplayMethod(2, 2) {}
    const char* getName() const override { return "getDefaultCustomDisplayPropertyGroups"; }
    const char* getDescription() const override {
        return "Collect and convert System object property groups";
    }
};

class GetPropertyGroupsLongImplMI final : public AbstractDisplayMethod {
public:
    GetPropertyGroupsLongImplMI() : AbstractDisplayMethod(1, 1) {}
    const char* getName() const override { return "getPropertyGroupsLongImpl"; }
    const char* getDescription() const override {
        return "Get CustomDisplay property groups for long display";
    }
};

class RemoveInactiveDisplayPropertiesMI final : public AbstractDisplayMethod {
public:
    RemoveInactiveDisplayPropertiesMI() : AbstractDisplayMethod(2, 1) {}
    const char* getName() const override { return "removeInactivePropertiesFromPropertyGroups"; }
    const char* getDescription() const override {
        return "Filter property groups through isInactiveProperty";
    }
};

class ConvertToTrueFalseStructGroupsMI final : public AbstractDisplayMethod {
public:
    ConvertToTrueFalseStructGroupsMI() : AbstractDisplayMethod(2, 1) {}
    const char* getName() const override { return "convertToTrueFalseStructPropertyGroups"; }
    const char* getDescription() const override {
        return "Convert PropertyGroups to True/False struct groups";
    }
};

template <class MI> std::unique_ptr<qcos::COSMethodInfo> makeWithOwner(const CommonCI& owner) {
    return std::make_unique<MI>(owner);
}

template <class MI> std::unique_ptr<qcos::COSMethodInfo> makeDeclared(const CommonCI&) {
    return std::make_unique<MI>();
}

struct SystemAttributesMethodRow {
    const char* name;
    std::unique_ptr<qcos::COSMethodInfo> (*create)(const CommonCI& owner);
};

// The class's methods in the order they are added.
const SystemAttributesMethodRow kSystemAttributesMethods[] = {
    {"get", &makeWithOwner<SystemAttributesGetMI>},
    {"set", &makeWithOwner<SystemAttributesSetMI>},
    {"pvParse", &makeWithOwner<SystemAttributesPVParseMI>},
    {"displayScalarObject", &createDisplayScalarObjectMI},
    {"longDisplay", &createLongDisplayMI},
    {"getHeader", &createGetHeaderMI},
    {"getFooter", &createGetFooterMI},
    {"getDefaultCustomDisplayPropertyGroups", &makeDeclared<GetDefaultPropertyGroupsMI>},
    {"getPropertyGroupsLongImpl", &makeDeclared<GetPropertyGroupsLongImplMI>},
    {"removeInactivePropertiesFromPropertyGroups",
     &makeDeclared<RemoveInactiveDisplayPropertiesMI>},
    {"convertToTrueFalseStructPropertyGroups", &makeDeclared<ConvertToTrueFalseStructGroupsMI>},
};

} // namespace

void defineSystemAttributesMembers(const CommonCI& info, qcos::COSClass* builder) {
    builder->addSuperclass(qcos::COSNameID("handle"), true, 0, true);
    builder->addSuperclass(frameworkClass::CustomDisplayMixin(), false, 0, true);
    for (const SystemAttributesMethodRow& row : kSystemAttributesMethods) {
        std::unique_ptr<qcos::COSMethodInfo> method = row.create(info);
        assert(std::strcmp(method->getName(), row.name) == 0 && "the row names its method");
        // The class owns the method info from here on.
        builder->addMethodInfo(method.release());
    }
}

} // namespace soqcos
