// The host's message catalog: text look-up by catalog and key, and ICU formatting of arguments.
#include <fl/i18n/MessageCatalog.hpp>

#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/msgfmt.h>
#include <unicode/unistr.h>

#include <foundation/except.hpp>

namespace fl::i18n {
namespace {

using CatalogKey = std::pair<std::string_view, std::string_view>;
using TextTable = std::map<CatalogKey, std::string_view>;

// Built once from the rows of Messages.def; the views point into string literals.
const TextTable& textTable() {
    static const TextTable table = [] {
        TextTable t;
#define MSG(catalog, key, text) t.emplace(CatalogKey(catalog, key), text);
#include "catalog/Messages.def"
#undef MSG
        return t;
    }();
    return table;
}

const std::string_view* findText(std::string_view catalog, std::string_view key) {
    const TextTable& table = textTable();
    auto it = table.find(CatalogKey(catalog, key));
    return it == table.end() ? nullptr : &it->second;
}

constexpr const char* kUnknownCatalog = "quarnhost:catalog";
constexpr const char* kUnknownKey = "unknownMessage";

// A key without a text is a host error naming the message. When even that key has no text
// there is nothing sensible to format, so the fault is reported as an internal error.
[[noreturn]] void throwUnknownMessage(const resource_core::BaseMsgID& msg) {
    if (!findText(kUnknownCatalog, kUnknownKey)) {
        throw foundation::core::except::InternalError("message catalog has no text for " +
                                                      msg.id());
    }
    foundation::core::except::throwHostError(
        resource_core::BaseMsgID(kUnknownCatalog, kUnknownKey, {msg.id()}));
}

// Each argument becomes text before formatting, so ICU never applies number grouping.
struct ArgumentToText : vqboost::static_visitor<icu::UnicodeString> {
    icu::UnicodeString operator()(std::int64_t v) const {
        return icu::UnicodeString::fromUTF8(std::to_string(v));
    }
    icu::UnicodeString operator()(const std::string& s) const {
        return icu::UnicodeString::fromUTF8(s);
    }
    icu::UnicodeString operator()(const std::u16string& s) const {
        return icu::UnicodeString(s.data(), static_cast<int32_t>(s.size()));
    }
};

std::u16string toStdU16(const icu::UnicodeString& s) {
    return std::u16string(s.getBuffer(), static_cast<std::size_t>(s.length()));
}

} // namespace

const VqLocale& VqLocale::global() {
    static const VqLocale locale("en_US");
    return locale;
}

std::u16string MessageCatalog::get_message(const resource_core::BaseMsgID& msg,
                                           const VqLocale& locale) {
    const std::string_view* text = findText(msg.catalog, msg.key);
    if (!text) {
        throwUnknownMessage(msg);
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::MessageFormat format(icu::UnicodeString::fromUTF8(*text),
                              icu::Locale(locale.name().c_str()), status);
    if (U_FAILURE(status)) {
        throw foundation::core::except::InternalError("malformed catalog text for " + msg.id());
    }
    std::vector<icu::Formattable> args;
    args.reserve(msg.arguments.size());
    for (const resource_core::MessageArgument& a : msg.arguments) {
        args.emplace_back(vqboost::apply_visitor(ArgumentToText(), a));
    }
    icu::UnicodeString out;
    icu::FieldPosition ignore;
    format.format(args.data(), static_cast<int32_t>(args.size()), out, ignore, status);
    if (U_FAILURE(status)) {
        throw foundation::core::except::InternalError("cannot format catalog text for " + msg.id());
    }
    return toStdU16(out);
}

bool MessageCatalog::has_message(const std::string& catalog, const std::string& key) {
    return findText(catalog, key) != nullptr;
}

std::u16string MessageCatalog::raw_text(const std::string& catalog, const std::string& key) {
    const std::string_view* text = findText(catalog, key);
    return text ? to_u16(std::string(*text)) : std::u16string();
}

std::string to_narrow(const std::u16string& text) {
    std::string out;
    icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())).toUTF8String(out);
    return out;
}

std::u16string to_u16(const std::string& text) {
    return toStdU16(icu::UnicodeString::fromUTF8(text));
}

} // namespace fl::i18n
