// The public method "isInputDirectFeedthrough": whether each input of an object feeds its
// outputs directly.
#pragma once

#include "core/SystemInterfaceClass.hpp"

namespace soqcos {

// The table row "isInputDirectFeedthrough" (VIO: the object and optionally one argument per
// input; one flag per input asked for).
CommonMI* createUserIsInputDirectFeedthroughMI(const CommonCI& owner,
                                               const SystemInterfaceMethodRow& row);

} // namespace soqcos
