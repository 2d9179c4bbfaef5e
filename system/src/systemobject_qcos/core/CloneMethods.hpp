// The SystemInterface methods that copy an object: clone (public) and cloneHelper (protected).
#pragma once

#include "core/SystemInterfaceClass.hpp"

namespace soqcos {

// Factories of the table rows (owner: the class info whose define hook runs).
CommonMI* createUserCloneHelperMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);
CommonMI* createUserCloneMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);

} // namespace soqcos
