// The global variables of an object that runs inside the System block: around each author method
// the block calls, the host's global variables are moved aside, the method's own ones put in
// place, checked after the call and the host's ones put back.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include <sysobj/SysObj.hpp>

#include "core/FlagGuard.hpp"
#include "core/Instance.hpp"

class dvsvDiagnosticImpl;

namespace soqcos::impl {

// The names of the global variables one author method uses.
using GlobalNames = std::set<std::string>;

// The debugger's global variable: never moved aside, compared, warned about or put back.
extern const std::string excludedGlobalName;

// The host's global variables moved aside for one call, and the owner of the SysObj's
// hostGlobalsAside flag while they are aside. The flag means three things here:
// - set aside: a snapshot that holds the host's globals has set the flag to 1;
// - a nested call: while the flag is 1, a snapshot taken by another call of the same object
//   (one nested inside the outer call) takes nothing, so its load, check and restore do nothing
//   and the globals stay with the outer call;
// - restore once: restoreGlobals puts the globals back and the flag to 0 and forgets them, so a
//   second restore of the same snapshot does nothing.
// A snapshot is taken at most once and put back at most once.
class GlobalSnapshot {
public:
    // True from the moment the host's globals were moved aside until they are back.
    bool holdsHostGlobals() const { return aside_.has_value(); }
    // The names moved into the temporary workspace.
    const std::set<std::string>& names() const { return names_; }

private:
    friend void snapshotGlobals(Instance& instance, GlobalSnapshot& snapshot);
    friend void restoreGlobals(Instance& instance, GlobalSnapshot& snapshot);

    std::set<std::string> names_;
    // Holds the SysObj's hostGlobalsAside flag at 1 while the snapshot holds the host's globals;
    // reset by restoreGlobals (the flag back to 0) and, on any other way out, by the snapshot's
    // end.
    std::optional<soqcos::detail::SaveAndRestore<std::uint8_t>> aside_;
};

// The global variables `method` uses, as the object records them per method; empty outside the
// System block.
GlobalNames globalNamesOfMethod(const Instance& instance, const char* method);

// The four steps around the author's method (`names` those of globalNamesOfMethod). They work
// only while the object runs in the System block with a temporary workspace in its SysObj, and
// only for the outermost call of the object: a call nested inside another one of the same object
// leaves the globals to the outer call.
// Moves the host's global variables into the temporary workspace, records their names and
// empties the global workspace.
void snapshotGlobals(Instance& instance, GlobalSnapshot& snapshot);
// Puts the values the block keeps for the method's global variables into the global workspace
// (and a copy of each into the loaded-globals map). Needs the block's info cache and a snapshot
// that holds the host's globals.
void loadGlobalsIntoMethodWorkspace(Instance& instance, const GlobalNames& names,
                                    const GlobalSnapshot& snapshot);
// Compares what the method left in the global workspace with what it received and keeps the new
// values: warns about a global that was added or went missing, raises on a change of type,
// complexity, size or fields. Whatever way it ends, the loaded-globals map is empty afterwards,
// and when it raises the host's globals are back first.
void checkGlobalsAfterCall(Instance& instance, const GlobalNames& names, GlobalSnapshot& snapshot);
// Puts the host's global variables back in place and empties the temporary workspace and the
// loaded-globals map; does nothing when the snapshot does not hold them (never taken, or
// restored already).
void restoreGlobals(Instance& instance, GlobalSnapshot& snapshot);

// What the global variables go through when the author method raises.
enum class OnMethodError {
    checkAndRestore, // stepImpl, outputImpl, updateImpl: checked, then put back
    restoreOnly,     // resetImpl: only put back
};

// Calls `call` (the author's method `method`) between the four steps. When the call raises, the
// steps of `onError` run before the error passes on (an error they raise takes its place).
// Outside the System block `call` runs alone.
template <class Call>
void callWithMethodGlobals(Instance& instance, const char* method, OnMethodError onError,
                           const Call& call) {
    if (instance.getSysObj()->inSystemBlock == 0) {
        call();
        return;
    }
    const GlobalNames names = globalNamesOfMethod(instance, method);
    GlobalSnapshot snapshot;
    snapshotGlobals(instance, snapshot);
    try {
        loadGlobalsIntoMethodWorkspace(instance, names, snapshot);
    } catch (...) {
        restoreGlobals(instance, snapshot);
        throw;
    }
    try {
        call();
    } catch (...) {
        if (onError == OnMethodError::checkAndRestore) {
            checkGlobalsAfterCall(instance, names, snapshot);
        }
        restoreGlobals(instance, snapshot);
        throw;
    }
    checkGlobalsAfterCall(instance, names, snapshot);
    restoreGlobals(instance, snapshot);
}

// Calls `call` (setupImpl, releaseImpl) with the host's global variables moved aside, and puts
// them back on every way out. Outside the System block `call` runs alone.
template <class Call> void callWithHostGlobalsAside(Instance& instance, const Call& call) {
    if (instance.getSysObj()->inSystemBlock == 0) {
        call();
        return;
    }
    GlobalSnapshot snapshot;
    snapshotGlobals(instance, snapshot);
    try {
        call();
    } catch (...) {
        restoreGlobals(instance, snapshot);
        throw;
    }
    restoreGlobals(instance, snapshot);
}

// The block-diagram diagnostic "globalNotGlobalVar" (dataStoreName, methodName, dataStoreName,
// methodName) when `methodName` is an author method of the object's class that may use the data
// store `dataStoreName` as a global variable: resetImpl when the class authors it; outputImpl, or
// updateImpl together with outputImpl, when they are authored on a Nondirect class; stepImpl when
// authored on any other class. Null in every other case. Owned by the caller.
dvsvDiagnosticImpl* checkGlobalNotDeclared(Instance& instance, const std::string& dataStoreName,
                                           const std::string& methodName);

} // namespace soqcos::impl
