// The host's warning sink: records the latest warnings (tests read them) and prints each one for
// users.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include <resource_core/BaseMsgID.hpp>

namespace host {

class WarningSink {
public:
    // How many of the latest warnings are kept; older ones are dropped, and only counted.
    static constexpr std::size_t kRecordLimit = 1000;

    void issue(const resource_core::BaseMsgID& msg);
    // The latest warnings, oldest first (at most kRecordLimit).
    const std::deque<resource_core::BaseMsgID>& recorded() const { return recorded_; }
    // Every warning issued since the last clear, the dropped ones included.
    std::size_t issuedCount() const { return issued_; }
    void clear() {
        recorded_.clear();
        issued_ = 0;
    }
    // Printing to standard error is on by default.
    void setPrinting(bool on) { printing_ = on; }

private:
    std::deque<resource_core::BaseMsgID> recorded_;
    std::size_t issued_ = 0;
    bool printing_ = true;
};

WarningSink& warnings();

} // namespace host
