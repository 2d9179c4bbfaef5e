// The host's message catalog: one text per catalog key, with {0}-style placeholders.
#pragma once

#include <string>

#include <resource_core/BaseMsgID.hpp>

namespace fl::i18n {

class VqLocale {
public:
    // The host's current locale.
    static const VqLocale& global();
    const std::string& name() const { return name_; }
    explicit VqLocale(std::string name) : name_(std::move(name)) {}

private:
    std::string name_;
};

class MessageCatalog {
public:
    // The text of `msg` with its arguments filled in, in the given locale. Throws a host error
    // ("quarnhost:catalog:unknownMessage") for a key without a text.
    static std::u16string get_message(const resource_core::BaseMsgID& msg, const VqLocale& locale);
    // True when the catalog holds a text for this catalog and key.
    static bool has_message(const std::string& catalog, const std::string& key);
    // The raw text (placeholders unfilled); empty when absent.
    static std::u16string raw_text(const std::string& catalog, const std::string& key);
};

// Text conversions between UTF-16 and UTF-8.
std::string to_narrow(const std::u16string& text);
std::u16string to_u16(const std::string& text);

} // namespace fl::i18n
