// The custom property set of System classes: every assignment to a property switched onto the
// meta-class's custom set runs through here before the value is stored.
#pragma once

#include <qcos/COSClass.hpp>
#include <qcos/COSProp.hpp>
#include <qcos/COSValue.hpp>

#include "core/Instance.hpp"

namespace soqcos {

// Enforces the property's attributes and the framework's rules on changes, converts the value
// where an attribute asks for it, records a tunable change while the object is locked, and
// stores the value (or hands it to the object's generated code or its state managers). Errors
// go through sysObjHandleError and leave the stored value as it was. `value` is not taken over.
void customSetProperty(const qcos::COSClient* client, qcos::COSInterfacePtr& object,
                       qcos::COSInterfacePtr& property, qcos::COSValue value);

// Asks the object's "isInactiveProperty" about the property and issues the warning
// "QUARN:system:nonRelevantProperty" (argument: the property name) when it answers true. While
// the author's method runs, the object's release, delete, setup, step and reset are refused;
// the flags that refuse them are put back on every way out.
void warnIfInactiveProperty(impl::Instance& instance, const qcos::COSPropInfo& property);

} // namespace soqcos
