// The method "step": one call of a System object's life cycle, from the first set-up to the
// author's stepImpl and its outputs.
#pragma once

#include "core/SystemInterfaceClass.hpp"

namespace soqcos {

// The table row "step" (sealed, visible; the object and variable inputs, variable outputs).
CommonMI* createUserStepMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);

} // namespace soqcos
