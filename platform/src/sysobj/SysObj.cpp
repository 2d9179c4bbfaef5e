// Run-time state of one System object: ownership, tunable bookkeeping and the block flag.
#include <sysobj/SysObj.hpp>

#include <algorithm>

namespace sysobj {

SysObj::~SysObj() { qxDestroyArray(generatedCodeHandle); }

void SysObj::setPublicTunableNames(std::vector<std::string> names) {
    tunableNames_ = std::move(names);
    tunableChanged_.assign(tunableNames_.size(), 0);
}

void SysObj::setTunableParamsHaveChanged(bool changed) {
    tunablesChanged = changed ? 1 : 0;
    if (!changed) {
        std::fill(tunableChanged_.begin(), tunableChanged_.end(), 0);
    }
}

bool SysObj::getTunableParamHasChanged(const std::string& name) const {
    const auto it = std::find(tunableNames_.begin(), tunableNames_.end(), name);
    return it != tunableNames_.end() && tunableChanged_[it - tunableNames_.begin()] != 0;
}

void SysObj::setTunableParamHasChanged(const std::string& name, bool changed) {
    const auto it = std::find(tunableNames_.begin(), tunableNames_.end(), name);
    if (it != tunableNames_.end()) {
        tunableChanged_[it - tunableNames_.begin()] = changed ? 1 : 0;
    }
    if (changed) {
        tunablesChanged = 1;
    }
}

const std::vector<std::string>& SysObj::getDiscreteStateNames() const {
    return discrete_.getStateNames();
}

bool SysObj::isInQUARNSystemBlock(SysObj* obj) { return obj != nullptr && obj->inSystemBlock != 0; }

void SysObj::setIsInQUARNSystemBlock(SysObj* obj, bool inBlock) {
    if (obj != nullptr) {
        obj->inSystemBlock = inBlock ? 1 : 0;
    }
}

// ---- default Impl bodies: port caches, variable-size status, cached input sizes ----

// ---- object creation, life-cycle methods (release, reset, delete, load) ----

// ---- specification locking, feedthrough, Impl call layer ----

} // namespace sysobj
