// The SystemInterface methods release, reset, isLocked, delete, restoreLockStatus,
// validateProperties and the constructor method SystemInterface.
#pragma once

#include "core/SystemInterfaceClass.hpp"

namespace soqcos {

// Factories of the table rows (owner: the class info whose define hook runs).
CommonMI* createUserSystemInterfaceMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);
CommonMI* createUserResetMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);
CommonMI* createUserReleaseMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);
CommonMI* createUserDeleteMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);
CommonMI* createUserIsLockedMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);
CommonMI* createUserRestoreLockStatusMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);
CommonMI* createUserValidatePropertiesMI(const CommonCI& owner,
                                         const SystemInterfaceMethodRow& row);

} // namespace soqcos
