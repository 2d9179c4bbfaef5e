// The member configuration of the custom meta-class: the class record's merged tables and
// inherited attributes, the checks of attribute defaults, constrained sets, the inventory of the
// author's Impl methods and the checks of overridden and dimension-constraint methods.
#include "attributes/MemberConfiguration.hpp"

#include <cstdint>
#include <string>

#include <qcos/COSDataType.hpp>
#include <qcos/om.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <velquist/String.hpp>

#include "attributes/DynamicEnumerations.hpp"
#include "attributes/SourceSets.hpp"
#include "attributes/TextConversion.hpp"
#include "core/CatalogMessages.hpp"
#include "core/FrameworkClassNames.hpp"
#include "core/MetaRecords.hpp"
#include "core/MethodCache.hpp"
#include "core/MethodInfo.hpp"
#include "core/OverrideMI.hpp"
#include "core/ValueChecks.hpp"

namespace soqcos {

namespace {

using MetaClassFlag = bool impl::MetaClass::*;

// The class object behind the record; the builder while the class is being defined.
qcos::COSClass* classOf(const impl::MetaClass& record) {
    return qcos::COSClassPtrHelper::getObject(record.classInterface);
}

// The factory default when it is an array; null when there is none. A property declared with a
// scalar type keeps its default as the raw scalar, which holds no array.
const qxArray* factoryDefaultArray(const impl::MetaProperty& property) {
    const qcos::COSPropInfo* info = propInfoOf(property);
    if (info == nullptr) {
        return nullptr;
    }
    if (qcos::rawScalarTypeOf(*info) != nullptr) {
        return nullptr;
    }
    return info->getFactoryDefault().array();
}

// ---- StrictDefaults ----

void inheritStrictDefaults(impl::MetaClass& record, const qcos::COSClass& cls) {
    if (record.strictDefaults) {
        return;
    }
    for (const qcos::COSNameID& superID : cls.getSuperclassNameIDs()) {
        const impl::MetaClass* super = getCustomMetaClassByName(superID);
        if (super != nullptr && super->strictDefaults) {
            record.strictDefaults = true;
            return;
        }
    }
}

// ---- attribute defaults ----

// The raw scalar type of the property ("double scalar", "logical scalar"); null otherwise.
const char* rawScalarTypeName(const impl::MetaProperty& property) {
    const qcos::COSPropInfo* info = propInfoOf(property);
    const qcos::COSDataType* type = info != nullptr ? qcos::rawScalarTypeOf(*info) : nullptr;
    return type != nullptr ? type->getName() : nullptr;
}

// A property of a raw scalar type always holds a scalar, its default included: the default is
// checked as a set of that scalar would be.
void checkRawScalarDefault(const impl::MetaProperty& property, const char* typeName) {
    const matrix::unique_array value(
        qcos::rawScalarToArray(typeName, propInfoOf(property)->getFactoryDefault()));
    const std::string name = propertyNameOf(property);
    if (property.Logical && !isFiniteScalarOrLogical(value.get())) {
        sysObjHandleError(QUARN::system::logicalDefaultMustBeLogicalScalar(name), true);
    }
    if (property.PositiveInteger && !isIntegerScalarAtLeast(value.get(), 1)) {
        sysObjHandleError(QUARN::system::positiveIntDefaultMustBePosIntValuedScalar(name), true);
    }
}

void checkAttributeDefaults(const impl::MetaClass& record) {
    for (const auto& entry : record.ownPropertyStates) {
        const impl::MetaProperty& property = *entry.second;
        if (const char* rawType = rawScalarTypeName(property)) {
            checkRawScalarDefault(property, rawType);
            continue;
        }
        const qxArray* value = factoryDefaultArray(property);
        if (value == nullptr) {
            continue;
        }
        const std::string name = propertyNameOf(property);
        if (property.Logical && !qxIsLogicalScalar(value)) {
            sysObjHandleError(QUARN::system::logicalDefaultMustBeLogicalScalar(name), true);
        }
        if (property.PositiveInteger && !isIntegerScalarAtLeast(value, 1)) {
            sysObjHandleError(QUARN::system::positiveIntDefaultMustBePosIntValuedScalar(name),
                              true);
        }
        if (isStateProperty(property)) {
            sysObjHandleError(
                QUARN::system::stateNonNullDefault(stateAttributeName(property), name), true);
        }
    }
}

// ---- constrained sets ----

// The kind of set the host function names for the property; 0 when the call fails.
int getConstrainedSetType(const impl::MetaProperty& property) {
    matrix::unique_array scalar(omCreateQCOSScalar(property.propertyInterface));
    const qcos::COSValue in[] = {qcos::COSValue(scalar.get())};
    qcos::COSValue out[1];
    int nOut = 1;
    if (!omCallMethod(qcos::COSNameID("quarn.system.internal"), "getConstrainedSetType",
                      qcos::COSGetPublicClient(), nOut, out, 1, in, true)) {
        return kConstrainedSetUnspecified;
    }
    const matrix::unique_array answer(out[0].array());
    const std::u16string_view text = toU16String(answer.get(), true);
    if (text == u"CharacterVector") {
        return kConstrainedSetCharacterVector;
    }
    if (text == u"String") {
        return kConstrainedSetString;
    }
    return kConstrainedSetUnspecified;
}

// A default written differently from the set member it matches is refused; defaults that are
// not text (or match nothing textual) are taken as they are.
void checkConstrainedDefault(const impl::MetaProperty& constrained, const impl::MetaProperty& set) {
    const qxArray* value = factoryDefaultArray(constrained);
    if (value == nullptr || !Velquist::String::isScalarText(value, false, false)) {
        return;
    }
    const std::string name = propertyNameOf(constrained);
    const matrix::unique_array match =
        callFindMatch(factoryDefaultArray(set), value, name, kConstrainedSetUnspecified);
    if (!Velquist::String::isScalarText(match.get(), false, false)) {
        return;
    }
    const std::u16string given = toU16StringCopy(value, false);
    const std::u16string member = toU16StringCopy(match, false);
    if (given != member) {
        sysObjHandleError(QUARN::system::InvalidDefaultValue(name, given, name, member), true);
    }
}

// Pairs the "<P>Set" property `set` with the property P of the same class.
void linkConstrainedSet(qcos::COSClass* cls, impl::MetaProperty& set) {
    const std::string setName = propertyNameOf(set);
    const std::string pairedName = stripSetSuffix(setName);
    impl::MetaClass& owner = *set.owner;
    auto found = owner.ownPropertyStates.find(qcos::COSNameID(pairedName));
    if (found == owner.ownPropertyStates.end()) {
        sysObjHandleError(QUARN::system::InvalidLinkedProperty(setName, pairedName), true);
    }
    impl::MetaProperty& constrained = *found->second;
    set.isConstrainingSet = true;
    constrained.ConstrainedSet = true;
    constrained.constrainingSet = &set;
    constrained.constrainedSetType = getConstrainedSetType(constrained);
    qcos::COSCustomMetaClass::turnOnCustomSet(cls, constrained.propertyInterface.get());
    qcos::COSCustomMetaClass::turnOnCustomSet(cls, set.propertyInterface.get());
    checkConstrainedDefault(constrained, set);
}

// ---- the Impl inventory ----

struct AuthoredFlag {
    const char* method;
    MetaClassFlag flag;
};

const AuthoredFlag kPortAndLifeCycleFlags[] = {
    {"getNumInputsImpl", &impl::MetaClass::hasGetNumInputsImpl},
    {"getNumOutputsImpl", &impl::MetaClass::hasGetNumOutputsImpl},
    {"resetImpl", &impl::MetaClass::hasResetImpl},
    {"releaseImpl", &impl::MetaClass::hasReleaseImpl},
};

const AuthoredFlag kSpecificationFlags[] = {
    {"getDiscreteStateImpl", &impl::MetaClass::hasGetDiscreteStateImpl},
    {"isInputDataTypeMutableImpl", &impl::MetaClass::hasIsInputDataTypeMutableImpl},
    {"isInputSizeLockedImpl", &impl::MetaClass::hasIsInputSizeLockedImpl},
    {"isInputSizeMutableImpl", &impl::MetaClass::hasIsInputSizeMutableImpl},
    {"isInputComplexityLockedImpl", &impl::MetaClass::hasIsInputComplexityLockedImpl},
    {"isInputComplexityMutableImpl", &impl::MetaClass::hasIsInputComplexityMutableImpl},
    {"isOutputComplexityLockedImpl", &impl::MetaClass::hasIsOutputComplexityLockedImpl},
    {"processInputSizeChangeImpl", &impl::MetaClass::hasProcessInputSizeChangeImpl},
    {"isInputDirectFeedthroughImpl", &impl::MetaClass::hasIsInputDirectFeedthroughImpl},
    {"processInputSpecificationChangeImpl",
     &impl::MetaClass::hasProcessInputSpecificationChangeImpl},
    {"isTunablePropertyDataTypeMutableImpl",
     &impl::MetaClass::hasIsTunablePropertyDataTypeMutableImpl},
    {"isDiscreteStateSpecificationMutableImpl",
     &impl::MetaClass::hasIsDiscreteStateSpecificationMutableImpl},
    {"getImpulseResponseLengthImpl", &impl::MetaClass::hasGetImpulseResponseLengthImpl},
    {"setupImpl", &impl::MetaClass::hasSetupImpl},
    {"validateInputsImpl", &impl::MetaClass::hasValidateInputsImpl},
};

const AuthoredFlag kDisplayFlags[] = {
    {"getPropertyGroups", &impl::MetaClass::hasGetPropertyGroups},
    {"getPropertyGroupsLongImpl", &impl::MetaClass::hasGetPropertyGroupsLongImpl},
    {"getHeader", &impl::MetaClass::hasGetHeader},
    {"getFooter", &impl::MetaClass::hasGetFooter},
};

template <std::size_t N>
void collectAuthoredFlags(impl::MetaClass& record, const qcos::COSClass& cls,
                          const AuthoredFlag (&flags)[N]) {
    for (const AuthoredFlag& f : flags) {
        record.*f.flag = isMethodAuthored(&cls, f.method);
    }
}

// The author's own definition of a public method that the framework implements: refused, with
// the Impl method to define instead when there is one.
void forbidOverride(const qcos::COSClass& cls, const char* method, const char* suggestion) {
    const qcos::COSInterfacePtr member = findMethodInfoByName(&cls, method);
    if (!member || !isMethodAuthored(&cls, method) ||
        dynamic_cast<const OverrideMI*>(qcos::cosiToMethod(member.get())) != nullptr) {
        return;
    }
    const std::string className = cls.getFullName();
    if (suggestion != nullptr) {
        sysObjHandleError(
            QUARN::system::invalidOverrideOfUserMethodSuggest(
                className, std::string(method), std::string(method), std::string(suggestion)),
            true);
    }
    sysObjHandleError(QUARN::system::invalidOverrideOfUserMethod(className, std::string(method),
                                                                 std::string(method)),
                      true);
}

// True when the first isInactiveProperty of the class, the one its objects call, is defined by
// quarn.System or another framework class.
bool leavesIsInactivePropertyToFramework(const qcos::COSClass& cls) {
    const std::vector<qcos::COSInterface*> definitions =
        cls.getMethodDefinitionsNamed("isInactiveProperty");
    if (definitions.empty()) {
        return false;
    }
    const qcos::COSClass* definer = qcos::cosiClassOfMember(definitions.front());
    return definer != nullptr &&
           (definer->getNameID() == getSystemClassID() || isFrameworkClass(definer));
}

// The declared counts of the step method ("outputImpl" for Nondirect classes), negated when
// the argument list is variable. Unchanged when the class has no such method.
void collectStepMethodCounts(impl::MetaClass& record, const qcos::COSClass& cls,
                             const char* stepMethod) {
    const std::vector<qcos::COSInterface*> methods = cls.getMethodsNamed(stepMethod);
    const qcos::COSMethodInfo* info = methods.empty() ? nullptr : qcos::cosiToMethod(methods[0]);
    const qcos::COSMethodSignature* signature = info != nullptr ? info->getSignature() : nullptr;
    if (signature == nullptr) {
        return;
    }
    const std::int32_t nIn = signature->getNumInputs();
    const std::int32_t nOut = signature->getNumOutputs();
    record.stepNumInputs = signature->endsInVarargin() ? -nIn : nIn;
    record.stepNumOutputs = signature->endsInVarargout() ? -nOut : nOut;
    record.stepMethodName = info->getName();
}

void collectImplMethodInfo(impl::MetaClass& record, const qcos::COSClass& cls) {
    collectAuthoredFlags(record, cls, kPortAndLifeCycleFlags);
    forbidOverride(cls, "release", "releaseImpl");
    forbidOverride(cls, "reset", "resetImpl");
    forbidOverride(cls, "isLocked", nullptr);
    record.hasGetSampleTimeImpl = isMethodAuthored(&cls, "getSampleTimeImpl");
    const bool nondirect = cls.isA(frameworkClass::NondirectCore());
    if (nondirect) {
        record.hasOutputImpl = isMethodAuthored(&cls, "outputImpl");
        record.hasUpdateImpl = isMethodAuthored(&cls, "updateImpl");
    } else {
        record.hasStepImpl = isMethodAuthored(&cls, "stepImpl");
    }
    collectStepMethodCounts(record, cls, nondirect ? "outputImpl" : "stepImpl");
    collectAuthoredFlags(record, cls, kSpecificationFlags);
}

// Adaptor classes answer the port counts, reset and release themselves.
void presetAdaptor(impl::MetaClass& record) {
    record.hasGetNumInputsImpl = true;
    record.hasGetNumOutputsImpl = true;
    record.hasResetImpl = true;
    record.hasReleaseImpl = true;
    record.stepNumInputs = -1;
    record.stepNumOutputs = -1;
}

// ---- save and load ----

bool hasSavedNonPublicProperty(const qcos::COSClass& cls) {
    qcos::COSIterator properties = cls.getProperties();
    while (properties.hasMoreElements()) {
        const qcos::COSPropInfo* info = qcos::cosiToProp(properties.nextElement().get());
        if (info == nullptr || info->isDependent() || info->isTransient() || info->isStatic()) {
            continue;
        }
        const int set = info->getMemberSetAccess();
        const int get = info->getMemberGetAccess();
        if (set == qcos::kAccessProtected || set == qcos::kAccessPrivate ||
            get == qcos::kAccessProtected || get == qcos::kAccessPrivate) {
            return true;
        }
    }
    return false;
}

void checkSaveLoadMethods(impl::MetaClass& record, const qcos::COSClass& cls) {
    if (hasSavedNonPublicProperty(cls) &&
        !(isMethodAuthored(&cls, "saveObjectImpl") && isMethodAuthored(&cls, "loadObjectImpl"))) {
        record.saveLoadNotImplementedWarn = true;
    }
}

// ---- dimension constraints ----

// The method takes the object and one port index, or a variable argument list.
void checkDimensionConstraintSignature(const qcos::COSClass& cls, const char* method,
                                       int expectedInputs) {
    const int n = getAuthoredMethodNumInputs(&cls, method);
    if (n != -1 && n != expectedInputs + 1) {
        sysObjHandleError(QUARN::system::invalidImplMethodNumInArgs(
                              std::string(method), cls.getFullName(), std::string(method),
                              static_cast<std::int64_t>(expectedInputs)),
                          true);
    }
}

} // namespace

matrix::unique_array callFindMatch(const qxArray* setValue, const qxArray* value,
                                   const std::string& propertyName, int setType) {
    matrix::unique_array name(qxCreateString(propertyName.c_str()));
    const qcos::COSValue in[] = {qcos::COSValue(const_cast<qxArray*>(setValue)),
                                 qcos::COSValue(const_cast<qxArray*>(value)),
                                 qcos::COSValue(name.get())};
    qcos::COSValue out[1];
    int nOut = 1;
    // The success flag is not looked at: without "findMatch" the output stays null.
    (void)omCallMethod(qcos::COSNameID(qxGetClassName(setValue)), "findMatch",
                       qcos::COSGetPublicClient(), nOut, out, 3, in, false);
    matrix::unique_array match(out[0].array());
    if (!match) {
        return match;
    }
    const std::string matchClass = qxGetClassName(match.get());
    if (setType == kConstrainedSetCharacterVector && matchClass == "string") {
        match.reset(qxCreateStringFromUTF16(toU16StringCopy(match, false)));
    } else if (setType == kConstrainedSetString && matchClass == "char") {
        match.reset(qxCreateStringScalar(toU16StringCopy(match, false)));
    }
    return match;
}

void configureClassMembers(qcos::COSClass* builder) {
    impl::MetaClass* found = getCustomMetaClassFromClassInfo(builder);
    if (found == nullptr) {
        return; // not a System class: no record to complete
    }
    impl::MetaClass& record = *found;
    qcos::COSClass* cls = classOf(record) != nullptr ? classOf(record) : builder;
    mergeSuperclassPropertyTables(record);
    inheritStrictDefaults(record, *cls);
    checkAttributeDefaults(record);
    forEachSetProperty(record, frameworkClass::ConstrainedSet().str(),
                       [cls](impl::MetaProperty& set) { linkConstrainedSet(cls, set); });
    registerSourceSetProperties(record);
    classifyEnumerationProperties(record);
    if (cls->isA(frameworkClass::SystemAdaptor())) {
        presetAdaptor(record);
    }
    if (record.className != getSystemClassID() && cls->isA(getSystemClassID())) {
        collectImplMethodInfo(record, *cls);
        checkSaveLoadMethods(record, *cls);
        collectAuthoredFlags(record, *cls, kDisplayFlags);
        record.usesFrameworkIsInactiveProperty = leavesIsInactivePropertyToFramework(*cls);
    }
    checkDimensionConstraintSignature(*cls, "getInputDimensionConstraintImpl", 1);
    checkDimensionConstraintSignature(*cls, "getOutputDimensionConstraintImpl", 1);
}

} // namespace soqcos
