// The host's warning sink: records the latest warnings and prints each to standard error.
#include <host/Warnings.hpp>

#include <cstdio>

#include "catalog/MessageText.hpp"

namespace host {

void WarningSink::issue(const resource_core::BaseMsgID& msg) {
    if (recorded_.size() == kRecordLimit) {
        recorded_.pop_front();
    }
    recorded_.push_back(msg);
    ++issued_;
    if (printing_) {
        const std::string text = detail::messageTextOrId(msg);
        std::fprintf(stderr, "Warning: %s [%s]\n", text.c_str(), msg.id().c_str());
    }
}

// One sink for the process; tests clear it between cases.
WarningSink& warnings() {
    static WarningSink sink;
    return sink;
}

} // namespace host
