// The state properties of a System class, whether a state lives in its property, and the
// "DiscreteState" field of saved object data.
#pragma once

#include <vector>

#include <qcos/COSClass.hpp>
#include <qcos/COSProp.hpp>
#include <qx/qxArray.hpp>
#include <sysobj/SysObj.hpp>

#include "core/Instance.hpp"

namespace soqcos {

// The property infos of the class record's state properties (ContinuousState, respectively
// DiscreteState, set), in the iteration order of the record's propertyStates. Empty when the
// object has no class record.
std::vector<qcos::COSPropInfo*> getContinuousStateProperties(const impl::Instance& instance);
std::vector<qcos::COSPropInfo*> getDiscreteStateProperties(const impl::Instance& instance);
void getContinuousStateProperties(const impl::Instance& instance,
                                  std::vector<qcos::COSPropInfo*>& out);
void getDiscreteStateProperties(const impl::Instance& instance,
                                std::vector<qcos::COSPropInfo*>& out);

// True when the discrete state of the property's name lives in the property: an authored
// object outside the System block, the state is not held by the manager (kind 2), and the
// property is public to set.
bool isPropertyBackedState(sysobj::SysObj* sysObj, const qcos::COSPropInfo* property);
// The same question for a value being set: never for a fixed-point value.
bool isPropertyBackedStateValue(sysobj::SysObj* sysObj, const qxArray* value,
                                const qcos::COSPropInfo* property);

// Raises "QUARN:system:unsupportedStateValueDiscrete" unless `value` can be a discrete state's
// value: numeric, logical, fixed-point or of an enumeration data type (any class when the
// object's discrete-state format is mutable), and never sparse.
void checkDiscreteStateValue(const sysobj::SysObj& sysObj, const qxArray* value);

// Sets every property-backed discrete state property to an empty double (with the state-write
// and internal-update flags raised, restored on every way out). Errors of the property set
// propagate.
void clearPropertyBackedDiscreteStates(impl::Instance* instance, const qcos::COSClient* client);

// Sets field "DiscreteState" of `saveStruct`: a 0-by-0 double without discrete states, else a
// struct with one field per state (the property's value for a property-backed state, else the
// manager's value).
void saveDiscreteStateField(impl::Instance* instance, const qcos::COSClient* client,
                            qxArray* saveStruct);
// Restores the states saved in field "DiscreteState" of `savedStruct`. Saved values are checked
// as a set of them would be, all before any is restored: one that a set would refuse raises
// "QUARN:system:unsupportedStateValueDiscrete" and nothing changes. A value that the state's
// property then refuses (its data type, its set rules) raises
// "quarnhost:sysobj:invalidSavedData" naming the field ("DiscreteState.<name>"), and every state
// gets back what it held before the load (stored values and the manager's entries, put back
// without the set rules). Returns a new array owned
// by the caller: a 0-by-0 double when every saved field was used (or there was none), else a
// struct of the saved fields that name no current discrete state.
qxArray* loadDiscreteStateField(impl::Instance* instance, const qcos::COSClient* client,
                                const qxArray* savedStruct);

} // namespace soqcos
