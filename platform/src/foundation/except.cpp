// The foundation exception family: texts of catalog errors and the host's own error raise.
#include <foundation/except.hpp>

#include <fl/i18n/MessageCatalog.hpp>

#include "catalog/MessageText.hpp"

namespace foundation::core::except {

std::u16string IException::ToUstringImpl() const { return fl::i18n::to_u16(convert_str()); }

// Exception texts are asked for while an error is being reported, so a missing catalog text
// must not raise a second error: it falls back to the identifier and the arguments.
std::string IMsgIDException::convert_str() const {
    return host::detail::messageTextOrId(getMessageID());
}

std::string bad_alloc::convert_str() const {
    return host::detail::messageTextOrId(resource_core::BaseMsgID("quarnhost", "outOfMemory"));
}

void throwHostError(const resource_core::BaseMsgID& msg) { throw MsgIDException(msg); }

} // namespace foundation::core::except
