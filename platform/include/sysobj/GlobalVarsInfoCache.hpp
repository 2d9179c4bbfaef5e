// What the System block keeps of an object's global variables between calls: their names and
// their last values.
#pragma once

#include <map>
#include <set>
#include <string>

#include <qx/qxArray.hpp>

namespace sysobj {

// The block's record of the global variables of one object (SysObj::getGlobalVarsInfoCache).
class GlobalVarsInfoCache {
public:
    // The names of the globals the record holds (initially none).
    const std::set<std::string>& names() const { return names_; }
    // Replaces the names. The values of names no longer listed are kept (a name listed again
    // finds its value).
    void setNames(std::set<std::string> names) { names_ = std::move(names); }
    // A new copy (owned by the caller) of the value kept for `name`; null when none is kept.
    qxArray* value(const std::string& name) const;
    // Keeps a copy of `value` for `name` (the caller keeps `value`); null drops the kept value.
    void store(const std::string& name, const qxArray* value);

private:
    std::set<std::string> names_;
    std::map<std::string, matrix::unique_array> values_;
};

} // namespace sysobj
