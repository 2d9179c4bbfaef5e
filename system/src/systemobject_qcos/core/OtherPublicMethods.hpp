// The small public SystemInterface methods: parenReference (obj(...)), feval, info,
// isChangedProperty and the fixed-point data-type override queries.
#pragma once

#include "core/SystemInterfaceClass.hpp"

namespace soqcos {

// Factories of the table rows (owner: the class info whose define hook runs). parenReference
// and feval run the class's "step", which the table adds before them.
CommonMI* createUserParenReferenceMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);
CommonMI* createUserFevalMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);
CommonMI* createUserInfoMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);
CommonMI* createUserIsChangedPropertyMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);
CommonMI* createUserOverrideDataTypeMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);
CommonMI* createInternalGetFixptDataTypeOverrideMI(const CommonCI& owner,
                                                   const SystemInterfaceMethodRow& row);
CommonMI* createInternalGetFixptDataTypeOverrideAppliesToMI(const CommonCI& owner,
                                                            const SystemInterfaceMethodRow& row);

} // namespace soqcos
