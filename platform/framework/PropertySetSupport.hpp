// Framework pieces that property sets on System objects rely on: the inactive-property query of
// "quarn.System" and the constrained sets that an object may replace per instance.
#pragma once

#include <host/Authoring.hpp>

namespace host::framework {

// The protected method "isInactiveProperty(obj, name)" of "quarn.System": every property is
// active unless the author's class says otherwise, so it answers logical false.
authoring::Method isInactivePropertyMethod();

// Declares "quarn.system.internal.DynamicStringSet".
void declarePropertySetSupport();

} // namespace host::framework
