// The global variables of an object that runs inside the System block: around each author method
// the block calls, the host's global variables are moved aside, the method's own ones put in
// place, checked after the call and the host's ones put back.
#pragma once

#include <set>
#include <string>

#include "core/Instance.hpp"

namespace soqcos::impl {

// The names of the global variables one author method uses.
using GlobalNames = std::set<std::string>;
// The names of the host's global variables moved aside for one call.
using GlobalSnapshot = std::set<std::string>;

// The global variables `method` uses, as the object records them per method. The state library
// keeps no such record for an object yet: the answer is empty.
GlobalNames globalNamesOfMethod(const Instance& instance, const char* method);

// The four steps around the author's method (`names` those of globalNamesOfMethod; `snapshot`
// filled by the first step and read by the last two). They work only while the object runs in
// the System block and its SysObj has a temporary workspace to hold the host's global
// variables. The state library gives an object no such workspace yet, so each of them does
// nothing.
// Moves the host's global variables into the temporary workspace and records their names.
void snapshotGlobals(Instance& instance, GlobalSnapshot& snapshot);
// Puts the values the object keeps for the method's global variables into the global workspace.
void loadGlobalsIntoMethodWorkspace(Instance& instance, const GlobalNames& names);
// Compares what the method left in the global workspace with what it received, and keeps the
// new values.
void checkGlobalsAfterCall(Instance& instance, const GlobalNames& names, GlobalSnapshot& snapshot);
// Puts the host's global variables back in place.
void restoreGlobals(Instance& instance, const GlobalSnapshot& snapshot);

} // namespace soqcos::impl
