// The framework's object display: the property-group class, the custom-display mixin's header and
// group printing, and the group helpers of System classes.
#pragma once

#include <host/Authoring.hpp>

namespace host::framework {

// Declares "quarn.mixin.util.PropertyGroup" and the abstract handle "quarn.mixin.CustomDisplay"
// with its protected methods getHeader(obj) and displayPropertyGroups(obj, groups).
void declareCustomDisplay();

// The protected group helpers that "quarn.System" gives every System class (an author's class may
// override each):
//   [groups, shortOmitsProperties] = getDefaultCustomDisplayPropertyGroups(obj, isLong)
//   groups = removeInactivePropertiesFromPropertyGroups(obj, groups)
// (getPropertyGroupsLongImpl has no body here: the display calls it only on a class that defines
// it, and a definition on "quarn.System" would count as every class's own.)
authoring::Method defaultPropertyGroupsMethod();
authoring::Method removeInactivePropertiesMethod();

// The protected method that gives each group's property list the properties' values, which the
// display calls on "quarn.system.SystemProp" (it inherits it from "quarn.System"):
//   groups = convertToTrueFalseStructPropertyGroups(obj, groups)
authoring::Method convertGroupsToValuesMethod();

} // namespace host::framework
