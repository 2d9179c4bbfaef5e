// Define, create and destroy hooks of the custom meta-class and meta-property, and the logical
// attribute properties that keep their values in the class and property records.
#pragma once

#include <qcos/COSClass.hpp>
#include <qcos/COSProp.hpp>

#include "core/MetaRecords.hpp"

namespace soqcos {

// The attribute word of the attribute properties: fixed by the class definition, hidden, not
// saved, not copied, no abort of equal sets and no listeners.
constexpr unsigned kAttributePropertyFlags =
    qcos::kPropConstant | qcos::kPropHidden | qcos::kPropTransient | qcos::kPropNonCopyable |
    qcos::kPropNoAbortSet | qcos::kPropNoGetListeners | qcos::kPropNoSetListeners;

// The name of the type as the repository knows it, else as the builder's scope knows it (the
// name itself when neither does).
const char* resolvedTypeName(const qcos::COSClass* builder, const char* typeName);

// Adds "meta.class" as superclass and the class attribute `StrictDefaults`.
void defineMetaClassAttributes(qcos::COSClass* builder);
// A new state holding a new, empty class record for the class object. Throws std::bad_alloc
// when the record cannot be made.
MetaClassState* createMetaClassState(qcos::COSInterface* classObject);
// Destroys the record and the state; null is ignored.
void destroyMetaClassState(qcos::COSInterface* classObject, MetaClassState* state);

// Adds "meta.property" as superclass and the property attributes `Nontunable`, `Logical`,
// `PositiveInteger`, `DiscreteState`, `ContinuousState` and `ConstrainedSet`, in that order,
// then "PropertyPortPolicy" with its queries and the enumeration attributes.
void defineMetaPropertyAttributes(qcos::COSClass* builder);
MetaPropertyState* createMetaPropertyState(qcos::COSInterface* propertyObject);
void destroyMetaPropertyState(qcos::COSInterface* propertyObject, MetaPropertyState* state);

// One logical attribute property whose value the state object of the meta-object keeps
// (through `getter` and `setter`). The property info is handed to the builder, which owns it.
template <class State>
void addBoolStateProperty(qcos::COSClass* builder, const char* name, const char* typeName,
                          bool (*getter)(const State&), void (*setter)(State&, bool), int getAccess,
                          int setAccess, unsigned flags, const char* description);

// A property attribute: description "Meta property state information for the <name>attribute",
// type "logical scalar", get access 0, set access 2, the attribute word plus the never-ambiguous
// bit when `neverAmbiguous`.
void addMetaPropertyAttribute(qcos::COSClass* builder, const char* name,
                              bool (*getter)(const MetaPropertyState&),
                              void (*setter)(MetaPropertyState&, bool), bool neverAmbiguous);

} // namespace soqcos
