// The text of a host value that must be a character row vector or a string scalar.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// How readNameList reads a list of names given as text.
struct NameListRules {
    // A char row (1-by-n, n >= 0, or the 0-by-0 char array) on its own is one name; when false
    // only string arrays and cell arrays are lists.
    bool charRowIsOneName = true;
    // "" is a name: an empty string, an empty char row, and in a cell a char array with no
    // elements of any shape. When false each of them is a NameListFault::emptyName.
    bool emptyNamesAllowed = false;
};

// Why a value is no list of names.
enum class NameListFault {
    none,
    notText,     // neither a string array, a char row (when it counts) nor a cell of char rows
    missingName, // a missing element of a string array
    emptyName,   // an empty name where the rules refuse one
};

// The names of `list`, in order, into `names`: each element of a string array (any shape), the
// char row, or each element of a cell array (any shape), which must be a char row (1-by-n).
// Stops at the first fault, which it returns; the caller raises its own error for it.
NameListFault readNameList(const qxArray* list, const NameListRules& rules,
                           std::vector<std::u16string>& names);

// Copies of the text, by the same rules.
std::u16string toU16StringCopy(const qxArray* value, bool strict);
std::u16string toU16StringCopy(const matrix::unique_array& value, bool strict);

[[noreturn]] void throwMissingNotSupported();

} // namespace soqcos
