// The two methods of "quarn.System" that copying an object goes through.
#pragma once

#include <host/Authoring.hpp>

namespace host::framework {

// cloneImpl(obj) -> other (protected, hidden): the copy made by the object's own cloneHelper,
// called with the class's context. Errors of cloneHelper propagate.
authoring::Method cloneImplMethod();

// sysObjNodeCloneHelper(obj, source) (protected, hidden): the step that finishes a copy made by
// clone. The framework's classes have nothing to add: it does nothing.
authoring::Method sysObjNodeCloneHelperMethod();

} // namespace host::framework
