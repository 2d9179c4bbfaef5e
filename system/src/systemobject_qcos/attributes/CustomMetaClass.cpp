// The custom meta-class and meta-property: their define, create and destroy hooks and their
// attribute properties.
#include "attributes/CustomMetaClass.hpp"

#include <memory>
#include <new>
#include <string>

#include <qcos/COSDataType.hpp>

#include "attributes/DynamicEnumerations.hpp"
#include "attributes/SourceSets.hpp"
#include "core/FrameworkClassNames.hpp"

namespace soqcos {

namespace {

// Exposes the attributes of the custom meta-class and meta-property as properties whose values
// live in a record owned by a state object. The define hooks attach the host superclass and then
// add the attributes, the logical ones all going through addBoolStateProperty. The create hooks
// hand out a state as a raw pointer, and the matching destroy hooks take it back and delete it
// with its record. In between, reads and writes of a logical attribute reach the record through a
// getter and setter pair that dereferences it unchecked.
constexpr const char* kLogicalScalar = "logical scalar";

// Accessors of the attribute fields. The state objects always hold a record.
bool getStrictDefaults(const MetaClassState& s) { return s.metaClass->strictDefaults; }
void setStrictDefaults(MetaClassState& s, bool v) { s.metaClass->strictDefaults = v; }

// The argument is pasted into both function names and used as the record's member name, so it must
// match that member exactly. For example, Logical yields getLogical and setLogical, which read and
// write s.metaProperty->Logical.
#define SOQCOS_PROPERTY_ATTRIBUTE_ACCESSORS(field)                                                 \
    bool get##field(const MetaPropertyState& s) { return s.metaProperty->field; }                  \
    void set##field(MetaPropertyState& s, bool v) { s.metaProperty->field = v; }
// An accessor pair made here adds no property by itself; the attribute also needs a row in
// kPropertyAttributes. ConstrainedSet is written by hand below because its setter must drop the
// value.
SOQCOS_PROPERTY_ATTRIBUTE_ACCESSORS(Nontunable)
SOQCOS_PROPERTY_ATTRIBUTE_ACCESSORS(Logical)
SOQCOS_PROPERTY_ATTRIBUTE_ACCESSORS(PositiveInteger)
SOQCOS_PROPERTY_ATTRIBUTE_ACCESSORS(DiscreteState)
SOQCOS_PROPERTY_ATTRIBUTE_ACCESSORS(ContinuousState)
#undef SOQCOS_PROPERTY_ATTRIBUTE_ACCESSORS

bool getConstrainedSet(const MetaPropertyState& s) { return s.metaProperty->ConstrainedSet; }
// The member configuration decides ConstrainedSet (a property paired with a "...Set" property);
// what the class file writes is ignored.
void ignoreConstrainedSet(MetaPropertyState&, bool) {}

struct PropertyAttribute {
    const char* name;
    bool (*getter)(const MetaPropertyState&);
    void (*setter)(MetaPropertyState&, bool);
    // True adds kPropNeverAmbiguous to the attribute word.
    bool neverAmbiguous;
};

// The property attributes in the order they are added.
const PropertyAttribute kPropertyAttributes[] = {
    {"Nontunable", getNontunable, setNontunable, true},
    {"Logical", getLogical, setLogical, true},
    {"PositiveInteger", getPositiveInteger, setPositiveInteger, true},
    {"DiscreteState", getDiscreteState, setDiscreteState, true},
    {"ContinuousState", getContinuousState, setContinuousState, true},
    {"ConstrainedSet", getConstrainedSet, ignoreConstrainedSet, false},
};

} // namespace

// The result is borrowed: it belongs to the type found or, in the fallback, is the caller's own
// pointer, so that string must outlive the use of the result.
const char* resolvedTypeName(const qcos::COSClass* builder, const char* typeName) {
    if (const qcos::COSDataType* type = qcos::COSTypeRepository::getType(typeName)) {
        return type->getName();
    }
    // Asked only when the repository has no such type, so a repository type wins over one of the
    // same name in the builder's scope.
    if (const qcos::COSDataType* type = builder->getTypeFromScope(typeName)) {
        return type->getName();
    }
    return typeName;
}

// The value type is always bool; typeName sets only the declared data type, which is resolved
// against the builder first.
template <class State>
void addBoolStateProperty(qcos::COSClass* builder, const char* name, const char* typeName,
                          bool (*getter)(const State&), void (*setter)(State&, bool), int getAccess,
                          int setAccess, unsigned flags, const char* description) {
    // Allocated with the property-info allocator (foundation bad_alloc on failure); the builder
    // owns it from addPropInfo on.
    auto info = std::make_unique<qcos::COSPropCPPT<State, bool>>(
        builder->getNameID(), name, resolvedTypeName(builder, typeName), getAccess, setAccess,
        flags, description, getter, setter, nullptr);
    builder->addPropInfo(info.release());
}

// The template body is visible only in this source file, so other files can link only to the
// instantiations listed here. A further state type needs its own.
template void addBoolStateProperty<MetaClassState>(qcos::COSClass*, const char*, const char*,
                                                   bool (*)(const MetaClassState&),
                                                   void (*)(MetaClassState&, bool), int, int,
                                                   unsigned, const char*);
template void addBoolStateProperty<MetaPropertyState>(qcos::COSClass*, const char*, const char*,
                                                      bool (*)(const MetaPropertyState&),
                                                      void (*)(MetaPropertyState&, bool), int, int,
                                                      unsigned, const char*);

void addMetaPropertyAttribute(qcos::COSClass* builder, const char* name,
                              bool (*getter)(const MetaPropertyState&),
                              void (*setter)(MetaPropertyState&, bool), bool neverAmbiguous) {
    const std::string description =
        std::string("Meta property state information for the ") + name + "attribute";
    // Nontunable, for instance, gets the shared word plus the extra bit, while ConstrainedSet gets
    // the shared word alone.
    const unsigned flags =
        kAttributePropertyFlags | (neverAmbiguous ? unsigned{qcos::kPropNeverAmbiguous} : 0u);
    addBoolStateProperty<MetaPropertyState>(builder, name, kLogicalScalar, getter, setter,
                                            qcos::kAccessPublic, qcos::kAccessPrivate, flags,
                                            description.c_str());
}

void defineMetaClassAttributes(qcos::COSClass* builder) {
    builder->addSuperclass(frameworkClass::HostMetaClass(), false, 0, true);
    // StrictDefaults takes the shared word without the never-ambiguous bit.
    addBoolStateProperty<MetaClassState>(builder, "StrictDefaults", kLogicalScalar,
                                         getStrictDefaults, setStrictDefaults, qcos::kAccessPublic,
                                         qcos::kAccessPrivate, kAttributePropertyFlags,
                                         "StrictDefaults Attribute");
}

// The unique_ptr keeps the state until the last line, so an exception on the way frees it.
MetaClassState* createMetaClassState(qcos::COSInterface* classObject) {
    auto state = std::make_unique<MetaClassState>();
    state->metaClass.reset(createMetaClassImpl(classObject));
    // getStrictDefaults and setStrictDefaults rely on this check, since they use the record
    // without testing it.
    if (!state->metaClass) {
        throw std::bad_alloc();
    }
    return state.release();
}

// The state's unique_ptr destroys the record with it.
void destroyMetaClassState(qcos::COSInterface*, MetaClassState* state) { delete state; }

void defineMetaPropertyAttributes(qcos::COSClass* builder) {
    builder->addSuperclass(frameworkClass::HostMetaProperty(), false, 0, true);
    // The table's row order is the order in which the builder receives the properties, so moving a
    // row changes the definition order.
    for (const PropertyAttribute& a : kPropertyAttributes) {
        addMetaPropertyAttribute(builder, a.name, a.getter, a.setter, a.neverAmbiguous);
    }
    addPropertyPortPolicyAttribute(builder);
    defineDynamicEnumerationAttributes(builder);
}

// Ownership of the returned state passes to the caller and ends in destroyMetaPropertyState. If
// making the record throws, the unique_ptr frees the state.
MetaPropertyState* createMetaPropertyState(qcos::COSInterface* propertyObject) {
    auto state = std::make_unique<MetaPropertyState>();
    state->metaProperty.reset(createMetaPropertyImpl(qcos::COSInterfacePtr(propertyObject, 2)));
    return state.release();
}

// The state's unique_ptr destroys the record with it.
void destroyMetaPropertyState(qcos::COSInterface*, MetaPropertyState* state) { delete state; }

} // namespace soqcos
