// Message text for reports that must not fail: exception texts and printed warnings.
#pragma once

#include <string>

#include <resource_core/BaseMsgID.hpp>

namespace host::detail {

// The catalog text of `msg` in the global locale (UTF-8). When the catalog cannot give one,
// the identifier followed by the arguments in parentheses, e.g. "cat:key(3, name)". Never
// throws; returns "" only when even that text cannot be allocated.
std::string messageTextOrId(const resource_core::BaseMsgID& msg) noexcept;

// The identifier and the arguments as above, without consulting the catalog.
std::string messageIdWithArguments(const resource_core::BaseMsgID& msg);

} // namespace host::detail
