// The host's warning sink: records every warning and prints it to standard error.
#include <host/Warnings.hpp>

#include <cstdio>

#include "catalog/MessageText.hpp"

namespace host {

void WarningSink::issue(const resource_core::BaseMsgID& msg) {
    recorded_.push_back(msg);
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
