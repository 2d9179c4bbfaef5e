// The block's record of an object's global variables.
#include <sysobj/GlobalVarsInfoCache.hpp>

namespace sysobj {

qxArray* GlobalVarsInfoCache::value(const std::string& name) const {
    auto found = values_.find(name);
    return found != values_.end() ? qxDuplicateArray(found->second.get()) : nullptr;
}

void GlobalVarsInfoCache::store(const std::string& name, const qxArray* value) {
    if (value == nullptr) {
        values_.erase(name);
        return;
    }
    matrix::unique_array copy(qxDuplicateArray(value));
    values_[name] = std::move(copy);
}

} // namespace sysobj
