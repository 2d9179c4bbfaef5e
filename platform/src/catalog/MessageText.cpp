// Message text for reports that must not fail: catalog text, else identifier and arguments.
#include "catalog/MessageText.hpp"

#include <fl/i18n/MessageCatalog.hpp>

namespace host::detail {
namespace {

struct ArgumentAsNarrow : vqboost::static_visitor<std::string> {
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(const std::u16string& s) const { return fl::i18n::to_narrow(s); }
};

} // namespace

std::string messageIdWithArguments(const resource_core::BaseMsgID& msg) {
    std::string out = msg.id();
    if (msg.arguments.empty()) {
        return out;
    }
    out += '(';
    for (std::size_t i = 0; i < msg.arguments.size(); ++i) {
        if (i > 0) {
            out += ", ";
        }
        out += vqboost::apply_visitor(ArgumentAsNarrow(), msg.arguments[i]);
    }
    out += ')';
    return out;
}

std::string messageTextOrId(const resource_core::BaseMsgID& msg) noexcept {
    try {
        return fl::i18n::to_narrow(
            fl::i18n::MessageCatalog::get_message(msg, fl::i18n::VqLocale::global()));
    } catch (...) {
    }
    try {
        return messageIdWithArguments(msg);
    } catch (...) {
        return std::string();
    }
}

} // namespace host::detail
