// The text of a host value that must be a character row vector or a string scalar.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include <foundation/except.hpp>
#include <qx/qxArray.hpp>

#include "core/CatalogMessages.hpp"

namespace soqcos {

// "QUARN:string:MissingNotSupported": the value is a missing string.
using MissingNotSupportedException =
    foundation::core::except::Exception<QUARN::string::MissingNotSupported, std::exception>;
// "QUARN:string:MustBeStringScalarOrCharacterVector": the value is no text of that kind.
using MustBeStringScalarOrCharacterVectorException =
    foundation::core::except::Exception<QUARN::string::MustBeStringScalarOrCharacterVector,
                                        std::exception>;

// A view of the value's text, valid while the array lives unchanged:
// - a char row vector (1-by-n, n >= 0) or a 0-by-0 char array: all its characters;
// - when not `strict`, a char array of any other shape: all its characters in storage order;
// - a 1-by-1 string array: its element's text; MissingNotSupportedException when missing;
// - anything else, null included: MustBeStringScalarOrCharacterVectorException.
std::u16string_view toU16String(const qxArray* value, bool strict);

// Whether toU16String(value, true) gives text is Velquist::String::isScalarText(value, false,
// false): a char row vector (or a 0-by-0 char array) or a string scalar that is not missing.

// The text toU16String(value, strict) gives, without its errors: nothing for a value that is no
// such text (null included) or a missing string.
std::optional<std::u16string_view> optionalText(const qxArray* value, bool strict);

// Whether a NUL character may stand in an ASCII text.
enum class NulCharacter { kept, refused };

// `text` as ASCII in `ascii` (emptied first); false at the first character beyond ASCII, or at
// a NUL when `nul` is NulCharacter::refused.
bool asciiOf(std::u16string_view text, std::string& ascii, NulCharacter nul);

// Copies of the text, by the same rules.
std::u16string toU16StringCopy(const qxArray* value, bool strict);
std::u16string toU16StringCopy(const matrix::unique_array& value, bool strict);

[[noreturn]] void throwMissingNotSupported();

} // namespace soqcos
