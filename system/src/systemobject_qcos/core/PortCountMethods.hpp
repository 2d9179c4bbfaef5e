// The public port counts of a System object: getNumInputs and getNumOutputs.
#pragma once

#include "core/SystemInterfaceClass.hpp"

namespace soqcos {

// Table rows "getNumInputs" and "getNumOutputs" (obj -> "num" : "double scalar").
CommonMI* createUserGetNumInputsMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);
CommonMI* createUserGetNumOutputsMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);

} // namespace soqcos
