// Dynamic enumerations: enumeration-typed properties whose allowed (active) members follow the
// values of other properties of the same object.
//
// While a class is defined, every property whose default is a scalar enumeration member is
// classified: an enumeration class that defines "messageIdentifiers" or "displayStrings" marks
// how its members are shown; one that defines the static methods "propertiesAffectingVisibility"
// and "activeMembers" makes a public, Nontunable property a dynamic enumeration, with an
// EnumerationSpec built from the class defaults. Each object then keeps its own active members
// (a DynamicEnumManager), refuses an inactive member, and, after a property that controls
// enumerations is set, recomputes them and resets a value that left the active set.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <qcos/COSClass.hpp>
#include <qx/qxArray.hpp>

#include "core/MetaRecords.hpp"
#include "core/MethodInfo.hpp"

namespace soqcos {

struct SystemInterfaceMethodRow;

// How the members of a property's enumeration class are shown.
enum EnumerationDisplayKind : std::uint32_t {
    kEnumerationPlain = 0,
    kEnumerationUsingMessageCatalog = 1, // the class defines "messageIdentifiers"
    kEnumerationUsingDisplayStrings = 2, // it defines "displayStrings" (and not the former)
};

// The description of one dynamic-enumeration property, built while its class is defined.
struct EnumerationSpec {
    impl::MetaProperty* property = nullptr; // the dynamic-enumeration property (not owned)
    qcos::COSInterfacePtr enumClass;        // its enumeration class, not owning (type 2)
    std::set<qcos::COSNameID> affecting;    // "propertiesAffectingVisibility", by name ID
    // Active under the class defaults, in the order "activeMembers" gave them, and each one's
    // 0-based position in the class's member list.
    std::vector<qcos::COSNameID> activeMembers;
    std::vector<std::uint64_t> activePositions;
};

// Enumeration data of one property record, under kPropertyEnumerationDataKey.
struct EnumPropertyData {
    // The dynamic enumerations of the same class whose active members this property affects.
    std::set<qcos::COSNameID> controlled;
    std::unique_ptr<EnumerationSpec> spec; // when the property is itself a dynamic enumeration
    std::uint32_t kind = kEnumerationPlain;
};

// One object's view of one dynamic enumeration.
struct DynamicEnumEntry {
    EnumerationSpec* spec = nullptr; // owned by the property record's EnumPropertyData
    std::vector<qcos::COSNameID> activeMembers;
    std::vector<std::uint64_t> activePositions;
};

// The dynamic enumerations of one object, under kObjectDynamicEnumerationsKey.
struct DynamicEnumManager {
    explicit DynamicEnumManager(impl::Instance* owner) : instance(owner) {}
    impl::Instance* instance;
    std::map<qcos::COSNameID, DynamicEnumEntry> entries; // by property name
    // The updates under way (a reset is a set, which updates again) and the enumerations they
    // reset: each is reset at most once within one outermost update, so that rules which chase
    // each other end with an error instead of recursing without end.
    int updateDepth = 0;
    std::set<qcos::COSNameID> resetInThisUpdate;
};

// Active members with their positions in the enumeration class's member list.
struct ActiveMembers {
    std::vector<qcos::COSNameID> members;
    std::vector<std::uint64_t> positions;
};

// ---- class definition ----

// Classifies the default of every property the class declares itself (not the class-local
// copies of inherited records). Raises the catalog errors of a declaration that is not usable;
// warns "NeedsBothMethods" when only one of the two static methods exists. Afterwards the record
// knows whether any of its own or inherited properties is a dynamic enumeration.
void classifyEnumerationProperties(impl::MetaClass& record);
void classifyEnumerationDefault(impl::MetaProperty& property);

// Calls "activeMembers" of the described enumeration class with `input` and checks the
// answer: of the enumeration class, no member twice.
ActiveMembers computeActiveMembers(const EnumerationSpec& spec, const qxArray* input);

// The enumeration data of a record; null when it has none.
const EnumPropertyData* findEnumPropertyData(const impl::MetaProperty& property);

// Adds the attributes "EnumerationUsingMessageCatalog", "EnumerationUsingDisplayStrings",
// "DynamicEnumeration" and "ControlledDynamicEnumerations" to the meta-property being defined.
void defineDynamicEnumerationAttributes(qcos::COSClass* builder);

// ---- objects ----

// Gives the object an entry for every dynamic enumeration of its class that it does not have
// yet (a copy of the class-level active members); existing entries stay as they are.
void registerDynamicEnumProperties(impl::Instance& instance);

// The record has enumeration data with a description.
bool isDynamicEnumerationProperty(const impl::MetaProperty& property);
// The value is a scalar object of the described enumeration class.
bool isValueOfEnumerationClass(const impl::MetaProperty& property, const qxArray* value);
// Raises "InvalidEnumerationSet" when the value's member is not active for this object. An
// object without an entry for the property accepts the value.
void validateEnumerationValue(impl::Instance& instance, const qcos::COSNameID& propertyName,
                              const qxArray* value);
// After `setProperty` was stored on an unlocked object: recomputes every enumeration it
// controls and resets each whose value left the active members to the first active member. A
// reset is a set, which may update further enumerations; within one outermost update each
// enumeration is reset at most once, and a second reset of the same one raises
// "InvalidActiveMembers" for it (every value stored until then was active when it was stored).
void updateControlledEnumerations(impl::Instance& instance, const impl::MetaProperty& setProperty);

// The object's active members of the named property as a column of 1-based positions in the
// enumeration's member list; a 0-by-1 double when the name is no dynamic enumeration of it.
matrix::unique_array getActiveMemberIndices(impl::Instance& instance, const std::string& name);

// Row "getActiveEnumerationMemberIndices" of the SystemInterface method table.
CommonMI* createUserGetActiveEnumerationMemberIndicesMI(const CommonCI& owner,
                                                        const SystemInterfaceMethodRow& row);

} // namespace soqcos
