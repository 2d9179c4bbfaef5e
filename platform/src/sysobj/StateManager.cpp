// Named run-time states of a System object: lookup, owned values and formats.
#include <sysobj/StateManager.hpp>

#include <algorithm>
#include <cstdint>
#include <utility>

#include <resource_core/BaseMsgID.hpp>
#include <sysobj/ErrorHandling.hpp>

namespace sysobj {

namespace {

// A deep copy owned by the manager; null for null. (qxDuplicateArray raises the foundation
// allocation exception rather than returning null for a real array.)
matrix::unique_array duplicate(const qxArray* a) {
    return matrix::unique_array(qxDuplicateArray(a));
}

// Arguments: the index in the 1-based form users see, then the number of states.
[[noreturn]] void raiseInvalidStateIndex(int index, std::size_t count) {
    resource_core::CatalogMessage msg("quarnhost:sysobj", "invalidStateIndex",
                                      static_cast<std::int64_t>(index) + 1,
                                      static_cast<std::int64_t>(count));
    sysObjHandleError(msg, true);
}

} // namespace

void StateManager::setStateNames(std::vector<std::string> names) {
    std::vector<Entry> entries(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int old = getStateIndexForQCOS(names[i]);
        if (old >= 0) {
            entries[i] = std::move(entries_[static_cast<std::size_t>(old)]);
        }
    }
    names_ = std::move(names);
    entries_ = std::move(entries);
}

int StateManager::getStateIndexForQCOS(const std::string& name) const {
    const auto it = std::find(names_.begin(), names_.end(), name);
    return it == names_.end() ? -1 : static_cast<int>(it - names_.begin());
}

std::size_t StateManager::checkedIndex(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) {
        raiseInvalidStateIndex(index, entries_.size());
    }
    return static_cast<std::size_t>(index);
}

qxArray* StateManager::getState(int index) const {
    return qxDuplicateArray(entries_[checkedIndex(index)].value.get());
}

void StateManager::setState(int index, const qxArray* value) {
    Entry& entry = entries_[checkedIndex(index)];
    entry.value = duplicate(value);
    entry.format.kind = StateSpecification::kManagerHeld;
    entry.format.spec.reset();
}

const StateSpecification& StateManager::getStateSpecification(int index) const {
    return entries_[checkedIndex(index)].format;
}

void StateManager::setStateSpecsAsProperty(int index, const qxArray* spec) {
    StateSpecification& format = entries_[checkedIndex(index)].format;
    format.spec = duplicate(spec);
    format.kind = StateSpecification::kPropertyBacked;
}

StateManager::Entry StateManager::copyEntry(int index) const {
    const Entry& held = entries_[checkedIndex(index)];
    Entry copy;
    copy.value = duplicate(held.value.get());
    copy.format.kind = held.format.kind;
    copy.format.spec = duplicate(held.format.spec.get());
    return copy;
}

void StateManager::restoreEntry(int index, Entry entry) {
    entries_[checkedIndex(index)] = std::move(entry);
}

} // namespace sysobj
