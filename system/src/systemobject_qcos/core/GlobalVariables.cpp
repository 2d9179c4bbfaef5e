// The global-variable steps around the author methods that the System block calls. Without a
// temporary workspace in the object's SysObj (which the state library does not give yet) there
// is nothing to move, load, compare or restore.
#include "core/GlobalVariables.hpp"

namespace soqcos::impl {

GlobalNames globalNamesOfMethod(const Instance&, const char*) { return {}; }

void snapshotGlobals(Instance&, GlobalSnapshot&) {}

void loadGlobalsIntoMethodWorkspace(Instance&, const GlobalNames&) {}

void checkGlobalsAfterCall(Instance&, const GlobalNames&, GlobalSnapshot&) {}

void restoreGlobals(Instance&, const GlobalSnapshot&) {}

} // namespace soqcos::impl
