// Built-in host functions that object services of the framework call by name: "delete",
// "feval" and the code-generation query "quarn.system.SysQex.canGenerateQex".
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <host/HostFunctions.hpp>

namespace host::builtins {

// delete(obj): runs the delete method of the scalar object `obj` when its class has one; an
// object without one is marked deleted. No outputs. Anything but a scalar object raises
// "quarnhost:cos:invalidArgumentType" ("delete", 1, "object scalar").
void deleteObject(int nOut, qxArray** out, int nIn, qxArray* const* in);

// feval(name, args...): calls the host function `name` (a char row or a string scalar) with the
// remaining arguments for `nOut` outputs. A first argument that is not a name raises
// "quarnhost:cos:invalidArgumentType" ("feval", 1, "function name").
void feval(int nOut, qxArray** out, int nIn, qxArray* const* in);

// quarn.system.SysQex.canGenerateQex(): false, as this host generates no code.
void canGenerateQex(int nOut, qxArray** out, int nIn, qxArray* const* in);

// The three above with their names, for the host's function table at start-up.
std::vector<std::pair<std::string, HostFunction>> objectServiceBuiltins();

} // namespace host::builtins
