// Named run-time states of a System object (discrete or continuous), with their values and specs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <qx/qxArray.hpp>

namespace sysobj {

// Where the current value of a state lives.
struct StateSpecification {
    enum Kind : int {
        kUnset = 0,          // nothing recorded yet
        kPropertyBacked = 1, // the value lives in the property of the same name
        kManagerHeld = 2,    // the value lives in the manager; never read from the property
    };
    int kind = kUnset;
    // For kPropertyBacked: a copy of the value whose format (size, class, complexity)
    // was recorded. Null otherwise. Owned by the manager.
    matrix::unique_array spec;
};

// One manager per kind of state. States are addressed by index (the order of the names given
// to setStateNames); getStateIndexForQCOS maps a name to its index. The manager owns every array
// it holds and destroys them with itself.
class StateManager {
public:
    StateManager() = default;
    StateManager(const StateManager&) = delete;
    StateManager& operator=(const StateManager&) = delete;

    // Replaces the list of names. A name that was already present keeps its value and
    // format (moved to its new index); every other state starts unset.
    void setStateNames(std::vector<std::string> names);
    const std::vector<std::string>& getStateNames() const { return names_; }
    std::size_t size() const { return names_.size(); }

    // Index of the state of that name, or -1 when no state has that name.
    int getStateIndexForQCOS(const std::string& name) const;

    // A new array owned by the caller: a duplicate of the held value; null when none is held.
    // An index outside [0, size()) raises "quarnhost:sysobj:invalidStateIndex".
    qxArray* getState(int index) const;
    // Stores a duplicate of `value` (null clears the value) and marks the state kManagerHeld.
    // The caller keeps `value`. Raises as getState for a bad index.
    void setState(int index, const qxArray* value);

    // The recorded format; the reference stays valid until the next setStateNames.
    // Raises as getState for a bad index.
    const StateSpecification& getStateSpecification(int index) const;
    // Marks the state kPropertyBacked and records a duplicate of `spec` (the caller keeps it).
    // The held value, if any, is left as it is. Raises as getState for a bad index.
    void setStateSpecsAsProperty(int index, const qxArray* spec);

    // Everything held for one state: its value and its recorded format.
    struct Entry {
        matrix::unique_array value;
        StateSpecification format;
    };
    // A copy of what is held for state `index`, to be put back with restoreEntry (a change of
    // several states that fails part-way puts the earlier ones back). Raises as getState for a
    // bad index.
    Entry copyEntry(int index) const;
    // Puts back what copyEntry copied, taking it over. Raises as getState for a bad index.
    void restoreEntry(int index, Entry entry);

private:
    std::size_t checkedIndex(int index) const;

    std::vector<std::string> names_;
    std::vector<Entry> entries_; // parallel to names_
};

} // namespace sysobj
