// The library's catalog messages: one class per key, built from exactly the arguments its text
// takes, in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include <resource_core/BaseMsgID.hpp>

namespace soqcos::catalog {

// The kinds of argument a catalog text takes (CatalogMessages.def lists them per key). Each
// converts implicitly from the values a raise site naturally has, and from nothing else.

// Integer types that count as numbers: not bool and not the character types.
template <class T>
constexpr bool kIsNumberType = (std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                !std::is_same_v<T, char> && !std::is_same_v<T, char16_t> &&
                                !std::is_same_v<T, char32_t> && !std::is_same_v<T, wchar_t>) ||
                               std::is_enum_v<T>;

// An integer (alternative 0): any integer or enumeration type; not floating point.
struct Number {
    template <class T, std::enable_if_t<kIsNumberType<T>, int> = 0>
    Number(T v) : value(static_cast<std::int64_t>(v)) {}
    std::int64_t value;
};

// Narrow text (alternative 1): names, class names, method names and fixed texts. A null
// pointer gives the empty text.
struct Text {
    Text(std::string s) : value(std::move(s)) {}
    Text(const char* s) : value(s != nullptr ? s : "") {}
    std::string value;
};

// UTF-16 text (alternative 2): text that came from the user. A null pointer gives the empty
// text.
struct UserText {
    UserText(std::u16string s) : value(std::move(s)) {}
    UserText(const char16_t* s) : value(s != nullptr ? s : u"") {}
    std::u16string value;
};

// The base of the class of one key: `Message` names the key (kCatalog, kKey) and `Kinds` are
// the argument kinds of its text, written as the function type void(Kinds...). The one
// constructor takes exactly those arguments, in order.
template <class Message, class Signature> class CatalogMessageOf;

template <class Message, class... Kinds>
class CatalogMessageOf<Message, void(Kinds...)> : public resource_core::CatalogMessage {
public:
    using ArgumentKinds = std::tuple<Kinds...>;

    explicit CatalogMessageOf(Kinds... args)
        : resource_core::CatalogMessage(Message::kCatalog, Message::kKey,
                                        std::move(args.value)...) {}
};

} // namespace soqcos::catalog

// QUARN::system::<key>, QUARN::system::enumeration::<key> and QUARN::string::<key>, each
// constructed from the arguments its row in CatalogMessages.def declares.
#define SOQCOS_DECLARE_MESSAGE(catalogName, key, kinds)                                            \
    struct key : ::soqcos::catalog::CatalogMessageOf<key, void kinds> {                            \
        static constexpr const char* kCatalog = catalogName;                                       \
        static constexpr const char* kKey = #key;                                                  \
        using CatalogMessageOf::CatalogMessageOf;                                                  \
    };

namespace QUARN {
namespace system {
using ::soqcos::catalog::Number;
using ::soqcos::catalog::Text;
using ::soqcos::catalog::UserText;

#define SYSTEM_MSG(key, kinds) SOQCOS_DECLARE_MESSAGE("QUARN:system", key, kinds)
#define ENUMERATION_MSG(key, kinds)
#define STRING_MSG(key, kinds)
#include "core/CatalogMessages.def"
#undef SYSTEM_MSG
#undef ENUMERATION_MSG
#undef STRING_MSG

namespace enumeration {
#define SYSTEM_MSG(key, kinds)
#define ENUMERATION_MSG(key, kinds) SOQCOS_DECLARE_MESSAGE("QUARN:system:enumeration", key, kinds)
#define STRING_MSG(key, kinds)
#include "core/CatalogMessages.def"
#undef SYSTEM_MSG
#undef ENUMERATION_MSG
#undef STRING_MSG
} // namespace enumeration
} // namespace system

namespace string {
using ::soqcos::catalog::Number;
using ::soqcos::catalog::Text;
using ::soqcos::catalog::UserText;

#define SYSTEM_MSG(key, kinds)
#define ENUMERATION_MSG(key, kinds)
#define STRING_MSG(key, kinds) SOQCOS_DECLARE_MESSAGE("QUARN:string", key, kinds)
#include "core/CatalogMessages.def"
#undef SYSTEM_MSG
#undef ENUMERATION_MSG
#undef STRING_MSG
} // namespace string
} // namespace QUARN

#undef SOQCOS_DECLARE_MESSAGE

namespace soqcos {

// The number of keys the library uses, counted from the table.
constexpr std::size_t kCatalogMessageCount = 0
#define SYSTEM_MSG(key, kinds) +1      // NOLINT(bugprone-macro-parentheses): one term of the sum
#define ENUMERATION_MSG(key, kinds) +1 // NOLINT(bugprone-macro-parentheses): one term of the sum
#define STRING_MSG(key, kinds) +1      // NOLINT(bugprone-macro-parentheses): one term of the sum
#include "core/CatalogMessages.def"
#undef SYSTEM_MSG
#undef ENUMERATION_MSG
#undef STRING_MSG
    ;
static_assert(kCatalogMessageCount == 143, "the library uses 143 catalog keys");

// "QUARN:system:outOfMemory", raised wherever a host array or struct field cannot be created.
inline QUARN::system::outOfMemory makeOutOfMemoryMessage() { return QUARN::system::outOfMemory(); }

} // namespace soqcos
