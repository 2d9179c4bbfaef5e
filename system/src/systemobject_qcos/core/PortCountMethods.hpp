// The public port counts of a System object: getNumInputs, nargin, getNumFixedInputs,
// getNumOutputs and nargout.
#pragma once

#include "core/SystemInterfaceClass.hpp"

namespace soqcos {

// Table rows "getNumInputs" and "getNumOutputs" (obj -> "num" : "double scalar").
CommonMI* createUserGetNumInputsMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);
CommonMI* createUserGetNumOutputsMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);

// "nargin" and "nargout" (obj -> "num" : "double scalar"): the counts with a variable count
// reported as the negative number the SysObj records; never the not-fixed marker (nargout
// reports -1 for it).
CommonMI* createUserNarginMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);
CommonMI* createUserNargoutMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);
// "getNumFixedInputs" (obj -> "num" : "double scalar"): the inputs without the parameter inputs,
// 1 for a variable count; caches nothing.
CommonMI* createUserGetNumFixedInputsMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);

} // namespace soqcos
