// Per-class and per-property records of System classes, their lookups and the merging of
// superclass property tables.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <qcos/COSClass.hpp>
#include <soqcos/MetaClass.hpp>

#include "core/Instance.hpp"

namespace soqcos {

// A declared port count that is not fixed.
constexpr std::int32_t kNotFixedCount = std::numeric_limits<std::int32_t>::min();

namespace impl {

struct MetaClass;
struct MetaProperty;

// Property records by property name (not owned).
using PropertyStateMap = std::unordered_map<qcos::COSNameID, MetaProperty*>;

// Record of one property declared with the custom meta-property. Owned by the property object's
// MetaPropertyState, or by a class record's propertyStateCopies.
struct MetaProperty {
    PluginDataStore pluginData;              // keys: PropertyDataKey
    std::uint32_t sourceSetBits = 0;         // bit 0: the property belongs to a source set
    qcos::COSInterfacePtr propertyInterface; // the property member, not owning (type 2)
    qcos::COSNameID propertyName;            // from the property info, when registered
    MetaClass* owner = nullptr;              // the class record that registered it (not owned)
    bool Nontunable = false;     // NOLINT: attribute names as the class files write them
    bool ConstrainedSet = false; // paired with a "<name>Set" property
    bool Logical = false;
    bool PositiveInteger = false;
    bool DiscreteState = false;
    bool ContinuousState = false;
    std::int32_t constrainedSetType = 0;
    bool isConstrainingSet = false;          // this is the "...Set" companion of another property
    MetaProperty* constrainingSet = nullptr; // for a constrained property: its companion

    MetaProperty() = default;
    MetaProperty(const MetaProperty&) = delete;
    MetaProperty& operator=(const MetaProperty&) = delete;
};

// Record of one class that uses the custom meta-class. Built while the class is defined, read on
// every hot path afterwards. Owned by the class object's MetaClassState.
struct MetaClass {
    std::uint32_t sourceSetBits = 0;      // bit 0: the class or a superclass has source sets
    qcos::COSInterfacePtr classInterface; // the class object, not owning (reference type 2)
    qcos::COSNameID className;            // the class's name ID
    PropertyStateMap ownPropertyStates;   // records the class itself declares
    PropertyStateMap propertyStates;      // own and inherited; the table searched by name
    std::vector<std::unique_ptr<MetaProperty>> propertyStateCopies; // made by addPropertyState
    bool strictDefaults = false; // class attribute StrictDefaults (own or inherited)
    bool saveLoadNotImplementedWarn = false;
    bool hasGetNumInputsImpl = false;
    bool hasGetNumOutputsImpl = false;
    bool hasGetSampleTimeImpl = false;
    bool hasStepImpl = false; // only for classes not deriving from Nondirect
    bool hasResetImpl = false;
    bool hasReleaseImpl = false;
    bool hasUpdateImpl = false; // only for classes deriving from Nondirect
    bool hasSetupImpl = false;
    bool hasProcessInputSizeChangeImpl = false;
    bool hasIsInputComplexityLockedImpl = false;
    bool hasIsInputComplexityMutableImpl = false;
    bool hasIsInputSizeLockedImpl = false;
    bool hasIsOutputComplexityLockedImpl = false;
    bool hasValidateInputsImpl = false;
    bool hasIsInputDirectFeedthroughImpl = false;
    bool hasIsInputSizeMutableImpl = false;
    bool hasOutputImpl = false; // only for classes deriving from Nondirect
    // Declared inputs (object included) / outputs of the step method, negated when it ends in
    // varargin / varargout; kNotFixedCount when not fixed.
    std::int32_t stepNumInputs = kNotFixedCount;
    std::int32_t stepNumOutputs = kNotFixedCount;
    bool hasGetDiscreteStateImpl = false;
    bool hasIsInputDataTypeMutableImpl = false;
    bool hasProcessInputSpecificationChangeImpl = false;
    bool hasIsTunablePropertyDataTypeMutableImpl = false;
    bool hasIsDiscreteStateSpecificationMutableImpl = false;
    bool hasGetImpulseResponseLengthImpl = false;
    std::string stepMethodName; // "stepImpl", or "outputImpl" for Nondirect classes
    bool hasGetPropertyGroups = false;
    bool hasGetPropertyGroupsLongImpl = false;
    bool hasGetHeader = false;
    bool hasGetFooter = false;
    // A System class that leaves isInactiveProperty to the framework, whose answer is "active"
    // for every property: asking it can never warn.
    bool usesFrameworkIsInactiveProperty = false;
    // One of its own or inherited properties is a dynamic enumeration: objects of the class
    // register their active members.
    bool hasDynamicEnumerations = false;

    MetaClass() = default;
    MetaClass(const MetaClass&) = delete;
    MetaClass& operator=(const MetaClass&) = delete;
    ~MetaClass();
};

// Builds the exported handles (their constructors are private to the library).
struct HandleAccess {
    static soqcos::MetaClass makeMetaClass(MetaClass* record) { return soqcos::MetaClass(record); }
    static soqcos::MetaProperty makeMetaProperty(MetaProperty* record) {
        return soqcos::MetaProperty(record);
    }
};

// Range over a name-keyed record table.
struct PropertyStateRange {
    PropertyStateMap::const_iterator first;
    PropertyStateMap::const_iterator last;
    PropertyStateMap::const_iterator begin() const { return first; }
    PropertyStateMap::const_iterator end() const { return last; }
};

} // namespace impl

// Per-object data of a class object (an instance of the custom meta-class).
struct MetaClassState {
    std::unique_ptr<impl::MetaClass> metaClass;
};

// Per-object data of a property member declared with the custom meta-property.
struct MetaPropertyState {
    std::unique_ptr<impl::MetaProperty> metaProperty;
};

// Whether the property declares the DiscreteState or the ContinuousState attribute.
inline bool isStateProperty(const impl::MetaProperty& property) {
    return property.DiscreteState || property.ContinuousState;
}

// Bit 0 of the source-set bits: the property belongs to a source set.
inline bool isSourceSetProperty(const impl::MetaProperty& property) {
    return (property.sourceSetBits & 1u) != 0;
}

// Bit 0 of the source-set bits: the class or a superclass has source sets.
inline bool hasSourceSets(const impl::MetaClass& cls) { return (cls.sourceSetBits & 1u) != 0; }

// The property info of the record's property member; null when the member is no property.
inline qcos::COSPropInfo* propInfoOf(const impl::MetaProperty& property) {
    return qcos::cosiToProp(property.propertyInterface.get());
}

// The name of the record's property: its property info's, else the name the record holds.
inline std::string propertyNameOf(const impl::MetaProperty& property) {
    const qcos::COSPropInfo* info = propInfoOf(property);
    return info != nullptr ? std::string(info->getName()) : property.propertyName.str();
}

// The state attribute of a state property as messages name it.
inline const char* stateAttributeName(const impl::MetaProperty& property) {
    return property.DiscreteState ? "DiscreteState" : "ContinuousState";
}

// A property value read straight from the object's property storage, without get methods.
// Releases the value when destroyed.
class StoredPropertyValue {
public:
    StoredPropertyValue(const impl::Instance& instance, const impl::MetaProperty& property);
    StoredPropertyValue(const StoredPropertyValue&) = delete;
    StoredPropertyValue& operator=(const StoredPropertyValue&) = delete;
    ~StoredPropertyValue();
    qcos::COSValue value() const { return value_; }

private:
    qcos::COSInterfacePtr object_;
    qcos::COSInterfacePtr property_;
    qcos::COSValue value_;
};

// New record of a class object: classInterface (not owning) and className set.
impl::MetaClass* createMetaClassImpl(qcos::COSInterface* classObject);
void deleteMetaClassImpl(impl::MetaClass* record);
// New record of a property member: propertyInterface (not owning) set, all else initial.
impl::MetaProperty* createMetaPropertyImpl(qcos::COSInterfacePtr property);
void deleteMetaPropertyImpl(impl::MetaProperty* record);

// The record of a class that is or derives from "quarn.system.SystemInterface" or
// "quarn.system.SystemAttributes"; null for null, for other classes and for a class without one.
impl::MetaClass* getCustomMetaClass(const qcos::COSInterfacePtr& classInterface);
impl::MetaClass* getCustomMetaClassByName(const qcos::COSNameID& classID);
impl::MetaClass* getCustomMetaClassFromClassInfo(const qcos::COSClass* cls);
// The record of a property member declared with "quarn.system.CustomMetaProp"; else null.
impl::MetaProperty* getCustomMetaPropertyState(const qcos::COSInterfacePtr& property);

// The record in propertyStates, or null.
impl::MetaProperty* findPropertyState(const impl::MetaClass& record, const qcos::COSNameID& name);
impl::MetaProperty* findPropertyState(const impl::MetaClass& record, const std::string& name);
// Iteration over ownPropertyStates, in no particular order.
impl::PropertyStateRange getPropertyStateRange(const impl::MetaClass& record);
// A copy of ownPropertyStates, for iterating while records may be added.
impl::PropertyStateMap copyOwnPropertyStates(const impl::MetaClass& record);
// Names the property record from its property info, makes `record` its owner and enters it in
// ownPropertyStates (an existing entry of the name stays).
void registerPropertyState(impl::MetaClass& record, impl::MetaProperty& property);
// Gives the class a local copy of the inherited record of `name` (plug-in data not copied) and
// returns it. A record the class owns already is returned as it is; null when the class has no
// record of that name.
impl::MetaProperty* addPropertyState(impl::MetaClass& record, const qcos::COSNameID& name);
// Rebuilds propertyStates from the own records and the superclass records (own first, then the
// superclasses in declared order, first one wins) and ORs in the superclasses' source-set bits.
void mergeSuperclassPropertyTables(impl::MetaClass& record);

} // namespace soqcos
