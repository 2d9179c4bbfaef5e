// Message identifiers of the host's message catalog: catalog, key and positional arguments.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <vqboost/vqboost.hpp>

namespace resource_core {

// One positional argument: 0 a 64-bit integer, 1 narrow text, 2 UTF-16 text.
using MessageArgument = vqboost::variant<std::int64_t, std::string, std::u16string>;

// The message exchanged with the host. Layout fixed: arguments, catalog, key.
class BaseMsgID {
public:
    std::vector<MessageArgument> arguments;
    std::string catalog;
    std::string key;

    BaseMsgID() = default;
    BaseMsgID(std::string catalogName, std::string keyName, std::vector<MessageArgument> args = {})
        : arguments(std::move(args)), catalog(std::move(catalogName)), key(std::move(keyName)) {}
    virtual ~BaseMsgID() = default;
    BaseMsgID(const BaseMsgID&) = default;
    BaseMsgID& operator=(const BaseMsgID&) = default;
    BaseMsgID(BaseMsgID&&) = default;
    BaseMsgID& operator=(BaseMsgID&&) = default;

    // The identifier users see: catalog, a colon, the key.
    std::string id() const { return catalog + ":" + key; }
};

namespace detail {
inline MessageArgument toMessageArgument(const std::string& s) { return MessageArgument(s); }
inline MessageArgument toMessageArgument(std::string&& s) { return MessageArgument(std::move(s)); }
inline MessageArgument toMessageArgument(const char* s) { return MessageArgument(std::string(s)); }
inline MessageArgument toMessageArgument(const std::u16string& s) { return MessageArgument(s); }
inline MessageArgument toMessageArgument(const char16_t* s) {
    return MessageArgument(std::u16string(s));
}
template <class T, class = std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>>>
MessageArgument toMessageArgument(T v) {
    return MessageArgument(static_cast<std::int64_t>(v));
}
} // namespace detail

// Base of the generated one-class-per-key messages: the constructor takes the arguments in
// order (integers, narrow text or UTF-16 text).
class CatalogMessage : public BaseMsgID {
public:
    template <class... Args>
    CatalogMessage(const char* catalogName, const char* keyName, Args&&... args)
        : BaseMsgID(catalogName, keyName) {
        arguments.resize(sizeof...(Args));  // a fresh argument holds integer 0
        [[maybe_unused]] std::size_t i = 0; // unused without arguments
        ((arguments[i++] = detail::toMessageArgument(std::forward<Args>(args))), ...);
    }
};

} // namespace resource_core
