// The interpreter's workspaces: named variables holding arrays. The process has one global
// workspace (the host's global variables); a component may own further workspaces of its own.
#pragma once

#include <memory>

#include <qx/qxArray.hpp>

// A workspace: variables by name, in the order they were first assigned. A workspace owns its
// values; every assignment stores a copy.
struct inWorkspace;

// The global workspace. Lives for the life of the process.
inWorkspace* inGetGlobalWorkSpacePointer();

// A new, empty workspace owned by the caller (destroy with inDestroyWorkspace, which destroys
// its values; null allowed).
inWorkspace* inCreateWorkspace();
void inDestroyWorkspace(inWorkspace* ws);
struct inWorkspaceDeleter {
    void operator()(inWorkspace* ws) const noexcept { inDestroyWorkspace(ws); }
};
using inUniqueWorkspace = std::unique_ptr<inWorkspace, inWorkspaceDeleter>;

// The value of the variable `name` (borrowed: valid until that variable changes or the
// workspace is cleared); null when there is none, and for a null workspace or name.
const qxArray* inGetValueFromWorkspace(const inWorkspace* ws, const char* name);

// Stores a copy of `value` as the variable `name` (the caller keeps `value`). A variable that
// exists keeps its place in the order and gets the new value; a new one comes last. A null
// workspace, name or value, or an empty name, is an InternalError.
void inAssignInDesiredWS(inWorkspace* ws, const char* name, const qxArray* value);

// Removes the variable `name` and destroys its value (the host language's "clear name");
// nothing when there is none.
void inClearVariableInDesiredWS(inWorkspace* ws, const char* name);

// Destroys every variable of the workspace. Clearing the global workspace keeps the debugger's
// global "zvDB" (it belongs to the debugger, not to the code that runs). Null: nothing.
void inClearArraysInDesiredWS(inWorkspace* ws);

// The number of variables of the workspace (0 for null).
std::size_t inGetNumberOfVariables(const inWorkspace* ws);

// Walks the global workspace in its order: with `start` true from the first variable, else
// from the one after the variable last answered. Writes the variable's name and borrowed value
// and returns true; returns false (writing null to both) when there is none left. Any change
// of the global workspace ends a walk begun before it: the next call without `start` returns
// false.
bool inGetSeqVarPtrsFromGlobalWS(bool start, const char** name, const qxArray** value);
