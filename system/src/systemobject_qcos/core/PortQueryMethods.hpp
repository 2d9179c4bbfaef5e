// Port questions of a System object beside the counts and rates: getEmptyAllowedStatus,
// hasOutput, propagatedInputSize and getPropagatedInputSize.
#pragma once

#include "core/SystemInterfaceClass.hpp"

namespace soqcos {

// obj -> "flag" : "logical scalar".
CommonMI* createUserGetEmptyAllowedStatusMI(const CommonCI& owner,
                                            const SystemInterfaceMethodRow& row);
// obj, "index" : "PositiveInteger" -> "flag" : "logical scalar".
CommonMI* createUserHasOutputMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);
// obj, "index" : "PositiveInteger" -> "size" : "any".
CommonMI* createUserPropagatedInputSizeMI(const CommonCI& owner,
                                          const SystemInterfaceMethodRow& row);
CommonMI* createUserPropagatesGetPropagatedInputSizeMI(const CommonCI& owner,
                                                       const SystemInterfaceMethodRow& row);

} // namespace soqcos
