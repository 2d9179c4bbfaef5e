// The setup sequence of a System object: the method-info base shared by "setup" and
// "doElaborate" (exported, <soqcos/SystemInterfaceSetupCore.hpp>), and the method info of
// "setup".
#pragma once

#include <qcos/COSValue.hpp>
#include <soqcos/Export.hpp>
#include <soqcos/Instance.hpp>
#include <soqcos/SystemInterfaceSetupCore.hpp>

#include "core/ClassInfos.hpp"
#include "core/Instance.hpp"
#include "core/MethodInfo.hpp"
#include "core/SystemInterfaceClass.hpp"

namespace soqcos {

// The table row "setup" (sealed, hidden; the object and variable inputs, no outputs).
CommonMI* createUserSetupMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);

} // namespace soqcos
