// The host's warning sink: records every warning (tests read it) and prints it for users.
#pragma once

#include <string>
#include <vector>

#include <resource_core/BaseMsgID.hpp>

namespace host {

class WarningSink {
public:
    void issue(const resource_core::BaseMsgID& msg);
    const std::vector<resource_core::BaseMsgID>& recorded() const { return recorded_; }
    void clear() { recorded_.clear(); }
    // Printing to standard error is on by default.
    void setPrinting(bool on) { printing_ = on; }

private:
    std::vector<resource_core::BaseMsgID> recorded_;
    bool printing_ = true;
};

WarningSink& warnings();

} // namespace host
