// The SystemInterface methods that carry the library's part of a saved object:
// saveSystemObjectData, loadSystemObjectData (both protected) and
// getSaveLoadNotImplementedWarnStatus.
#pragma once

#include "core/SystemInterfaceClass.hpp"

namespace soqcos {

// Factories of the table rows (owner: the class info whose define hook runs).
CommonMI* createUserSaveSystemObjectDataMI(const CommonCI& owner,
                                           const SystemInterfaceMethodRow& row);
CommonMI* createUserLoadSystemObjectDataMI(const CommonCI& owner,
                                           const SystemInterfaceMethodRow& row);
CommonMI* createGetSaveLoadNotImplementedWarnStatusMI(const CommonCI& owner,
                                                      const SystemInterfaceMethodRow& row);

} // namespace soqcos
