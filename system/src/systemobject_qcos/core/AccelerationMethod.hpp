// The SystemInterface method accelerate: switches an unlocked object into generated code and
// back.
#pragma once

#include "core/SystemInterfaceClass.hpp"

namespace soqcos {

// Factory of the table row (owner: the class info whose define hook runs).
CommonMI* createUserAccelerateMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);

} // namespace soqcos
