// The framework's constrained sets of text values and the host function that names the kind of
// text a constrained property holds.
#pragma once

#include <qx/qxArray.hpp>

namespace host::framework {

// Declares "quarn.system.internal.ConstrainedSet" (its constructor and the methods findMatch and
// getAllowedValues) and registers
// "quarn.system.internal.getConstrainedSetType".
void declareConstrainedSet();

// The body of "quarn.system.internal.getConstrainedSetType" (in[0]: the property member):
// "String" when the property's default is a string array, else "CharacterVector".
void getConstrainedSetType(int nOut, qxArray** out, int nIn, qxArray* const* in);

} // namespace host::framework
