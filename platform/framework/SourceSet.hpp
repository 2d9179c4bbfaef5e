// The framework's "quarn.system.SourceSet": the declaration, held as the default value of a
// "<name>Set" property, that the property <name> takes its value from another source.
#pragma once

#include <string>

#include <qx/qxArray.hpp>

namespace host::framework {

// The kinds of source set, as the constructor's first argument names them.
//   "PropertyOrInput"   the control property says whether <name> comes from an extra step input
//   "PropertyOrMethod"  the control property says whether an author method computes <name>
//   "PropertyOnly"      the control property says whether <name> is enabled at all
inline constexpr const char* kSourceSetKinds[] = {"PropertyOrInput", "PropertyOrMethod",
                                                  "PropertyOnly"};

// What a SourceSet object states. The enable control is "" when the source set has none.
struct SourceSetDescription {
    std::string kind;
    std::string controlProperty;
    std::string enableControlProperty;
    std::string methodName;
};

// Declares "quarn.system.SourceSet" and registers "quarn.system.internal.getSourceSetInfo".
void declareSourceSet();

// The description held by a scalar SourceSet object array; false for anything else.
bool readSourceSet(const qxArray* sourceSet, SourceSetDescription& description);

// The body of "quarn.system.internal.getSourceSetInfo" (in[0]: a System object): the policy of
// every source set of the object's class, from the current values of its control properties.
void getSourceSetInfo(int nOut, qxArray** out, int nIn, qxArray* const* in);

} // namespace host::framework
