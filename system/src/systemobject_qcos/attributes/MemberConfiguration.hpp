// The second definition hook of the custom meta-class: completes the class record (merged
// property tables, inherited StrictDefaults, attribute defaults, constrained sets, the inventory
// of authored Impl methods) and checks the class's members.
#pragma once

#include <string>

#include <qcos/COSClass.hpp>
#include <qx/qxArray.hpp>

namespace soqcos {

// Kinds of constrained set, as the host function "getConstrainedSetType" names them.
enum ConstrainedSetType : int {
    kConstrainedSetUnspecified = 0,     // any other answer, or the call failed: values as found
    kConstrainedSetCharacterVector = 1, // "CharacterVector": matches become char row vectors
    kConstrainedSetString = 2,          // "String": matches become string scalars
};

// Configures the class being defined by `builder`; runs after validateClassDefinition. Errors
// are raised through sysObjHandleError and end the definition.
void configureClassMembers(qcos::COSClass* builder);

// The member of the constrained set `setValue` that `value` matches: the answer of the set
// class's "findMatch" (set value, value, char row vector of `propertyName`), converted to a char
// row vector (set type 1) or a string scalar (set type 2) when it is text of the other kind.
// Errors of "findMatch" reach the caller. Owned by the caller; null when the set class has no
// "findMatch".
matrix::unique_array callFindMatch(const qxArray* setValue, const qxArray* value,
                                   const std::string& propertyName, int setType);

} // namespace soqcos
