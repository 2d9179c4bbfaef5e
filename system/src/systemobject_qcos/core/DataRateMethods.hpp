// The data rate of one port of a System object: the public getInputDataRate and
// getOutputDataRate, and the overridable getInputDataRateImpl and getOutputDataRateImpl whose
// defaults answer the rates the SysObj records.
#pragma once

#include "core/SystemInterfaceClass.hpp"

namespace soqcos {

// The table rows (obj, "index" : "PositiveInteger" -> "flag" : "PositiveInteger").
CommonMI* createUserGetInputDataRateMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);
CommonMI* createUserGetInputDataRateImplMI(const CommonCI& owner,
                                           const SystemInterfaceMethodRow& row);
CommonMI* createUserGetOutputDataRateMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);
CommonMI* createUserGetOutputDataRateImplMI(const CommonCI& owner,
                                            const SystemInterfaceMethodRow& row);

} // namespace soqcos
