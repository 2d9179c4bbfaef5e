// The library's catalog messages: one class per key, built from its arguments in order.
#pragma once

#include <cstddef>
#include <utility>

#include <resource_core/BaseMsgID.hpp>

// QUARN::system::<key>, QUARN::system::enumeration::<key> and QUARN::string::<key>. Each
// constructor takes the message's arguments in order: integers (alternative 0), std::string
// (alternative 1) or std::u16string (alternative 2).
#define SOQCOS_DECLARE_MESSAGE(catalogName, key)                                              \
    struct key : resource_core::CatalogMessage {                                              \
        static constexpr const char* kCatalog = catalogName;                                  \
        static constexpr const char* kKey = #key;                                             \
        template <class... Args>                                                              \
        explicit key(Args&&... args)                                                          \
            : resource_core::CatalogMessage(catalogName, #key, std::forward<Args>(args)...) {} \
    };

namespace QUARN {
namespace system {
#define SYSTEM_MSG(key) SOQCOS_DECLARE_MESSAGE("QUARN:system", key)
#define ENUMERATION_MSG(key)
#define STRING_MSG(key)
#include "core/CatalogMessages.def"
#undef SYSTEM_MSG
#undef ENUMERATION_MSG
#undef STRING_MSG

namespace enumeration {
#define SYSTEM_MSG(key)
#define ENUMERATION_MSG(key) SOQCOS_DECLARE_MESSAGE("QUARN:system:enumeration", key)
#define STRING_MSG(key)
#include "core/CatalogMessages.def"
#undef SYSTEM_MSG
#undef ENUMERATION_MSG
#undef STRING_MSG
} // namespace enumeration
} // namespace system

namespace string {
#define SYSTEM_MSG(key)
#define ENUMERATION_MSG(key)
#define STRING_MSG(key) SOQCOS_DECLARE_MESSAGE("QUARN:string", key)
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
#define SYSTEM_MSG(key) +1
#define ENUMERATION_MSG(key) +1
#define STRING_MSG(key) +1
#include "core/CatalogMessages.def"
#undef SYSTEM_MSG
#undef ENUMERATION_MSG
#undef STRING_MSG
    ;
static_assert(kCatalogMessageCount == 143, "the library uses 143 catalog keys");

// "QUARN:system:outOfMemory", raised wherever a host array or struct field cannot be created.
inline QUARN::system::outOfMemory makeOutOfMemoryMessage() { return QUARN::system::outOfMemory(); }

} // namespace soqcos
