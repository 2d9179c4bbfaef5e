// The SystemInterface methods that read and write an object's states: getDiscreteState,
// setDiscreteState, getContinuousState, setContinuousState and hasDiscreteState.
#pragma once

#include "core/SystemInterfaceClass.hpp"

namespace soqcos {

// Factories of the table rows (owner: the class info whose define hook runs).
CommonMI* createUserGetDiscreteStateMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);
CommonMI* createUserSetDiscreteStateMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);
CommonMI* createUserGetContinuousStateMI(const CommonCI& owner,
                                         const SystemInterfaceMethodRow& row);
CommonMI* createUserSetContinuousStateMI(const CommonCI& owner,
                                         const SystemInterfaceMethodRow& row);
CommonMI* createUserHasDiscreteStateMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);

// A value the state methods accept as an object's states: an empty array, a struct array or an
// object array. Null is none of them.
bool isStateValue(const qxArray* value);

} // namespace soqcos
