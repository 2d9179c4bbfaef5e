// The definition of "quarn.system.SystemAttributes": the property services of every System
// object (get, set, pvParse) and the methods of its display.
#pragma once

#include <qcos/COSClass.hpp>

#include "core/ClassInfos.hpp"

namespace soqcos {

// Declares the superclasses "handle" and "quarn.mixin.CustomDisplay" on `builder` and adds the
// class's methods, in this order: get, set, pvParse, displayScalarObject, longDisplay, getHeader,
// getFooter, and the four group helpers declared without a body here
// (getDefaultCustomDisplayPropertyGroups, getPropertyGroupsLongImpl,
// removeInactivePropertiesFromPropertyGroups, convertToTrueFalseStructPropertyGroups), whose
// bodies the framework's host-language classes give.
//
//   get(obj)                 a struct of the public, visible properties' values
//   get(obj, 'A'), get(obj, "A")            the value of A
//   get(obj, {'A', 'B'}), get(obj, ["A" "B"])   an N-by-1 cell of values
//   set(obj)                 a struct of the settable properties' allowed values
//   set(obj, s)              sets the fields of struct s that have a value
//   set(obj, 'P')            the allowed values of P (a cell of char rows, empty when free)
//   set(obj, 'A', 1, ...)    sets the pairs in order
//   inactive = pvParse(obj, 'A', 1, ...)   sets the pairs, lists those the object reports inactive
void defineSystemAttributesMembers(const CommonCI& info, qcos::COSClass* builder);

} // namespace soqcos
