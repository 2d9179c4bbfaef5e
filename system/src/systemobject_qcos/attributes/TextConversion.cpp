// Text of char row vectors and string scalars, with the "QUARN:string" errors.
#include "attributes/TextConversion.hpp"

#include <vector>

#include <velquist/String.hpp>

namespace soqcos {

namespace {

// Marked noreturn because toU16String ends on this call, with no return statement after it.
[[noreturn]] void throwMustBeStringScalarOrCharacterVector() {
    throw MustBeStringScalarOrCharacterVectorException(
        QUARN::string::MustBeStringScalarOrCharacterVector());
}

// The count of dimensions is tested first, so dims[0] and dims[1] are read only when they exist. A
// 1-by-1-by-3 array has three dimensions and is refused.
bool isOneByOne(const qxArray* value) {
    const std::vector<std::size_t>& dims = qxGetDimensions(value);
    return dims.size() == 2 && dims[0] == 1 && dims[1] == 1;
}

bool isStringScalar(const qxArray* value) {
    return Velquist::String::isString(value) && isOneByOne(value);
}

// Borrows the array's characters without copying them. A null data pointer gives an empty view,
// whatever the element count says. Callers establish that the value is a char array first.
std::u16string_view charsOf(const qxArray* value) {
    const char16_t* chars = qxGetChars(value);
    const std::size_t n = qxGetNumberOfElements(value);
    return chars == nullptr ? std::u16string_view() : std::u16string_view(chars, n);
}

} // namespace

void throwMissingNotSupported() {
    throw MissingNotSupportedException(QUARN::string::MissingNotSupported());
}

std::u16string_view toU16String(const qxArray* value, bool strict) {
    if (value == nullptr) {
        throwMustBeStringScalarOrCharacterVector();
    }
    if (qxGetClassID(value) == qxCHAR_CLASS) {
        // Strictness matters for char arrays alone: a 2-by-3 char array gives its six characters
        // when not strict and raises the error when strict.
        if (!strict || Velquist::String::isCharRow(value)) {
            return charsOf(value);
        }
        throwMustBeStringScalarOrCharacterVector();
    }
    if (isStringScalar(value)) {
        const std::u16string* text = qxGetStringElement(value, 0);
        // Both tests end in the missing-string error, so the dereference below never meets a null
        // pointer.
        if (text == nullptr || qxIsStringElementMissing(value, 0)) {
            throwMissingNotSupported();
        }
        return *text;
    }
    throwMustBeStringScalarOrCharacterVector();
}

std::optional<std::u16string_view> optionalText(const qxArray* value, bool strict) {
    if (value == nullptr) {
        return std::nullopt;
    }
    if (qxGetClassID(value) == qxCHAR_CLASS) {
        if (!strict || Velquist::String::isCharRow(value)) {
            return charsOf(value);
        }
        return std::nullopt;
    }
    // A string array of two elements, or of none, skips this block and ends at the same empty
    // answer as a missing string.
    if (isStringScalar(value)) {
        const std::u16string* text = qxGetStringElement(value, 0);
        if (text != nullptr && !qxIsStringElementMissing(value, 0)) {
            return std::u16string_view(*text);
        }
    }
    return std::nullopt;
}

bool asciiOf(std::u16string_view text, std::string& ascii, NulCharacter nul) {
    ascii.clear();
    for (const char16_t c : text) {
        // Units above 127 stop the loop, so the narrowing cast below loses nothing. On failure
        // `ascii` keeps the accepted prefix: for 'a', 'b', U+00E9 it holds "ab" and the result is
        // false, so callers must test the result before using it.
        if (c > 127 || (c == 0 && nul == NulCharacter::refused)) {
            return false;
        }
        ascii.push_back(static_cast<char>(c));
    }
    return true;
}

// Names are appended: `names` is not emptied first, and a fault does not take back what was added.
// For the cell {'A', 'B', 5} the result is notText while 'A' and 'B' are already in `names`.
NameListFault readNameList(const qxArray* list, const NameListRules& rules,
                           std::vector<std::u16string>& names) {
    using Velquist::String;
    if (list == nullptr) {
        return NameListFault::notText;
    }
    const std::size_t n = qxGetNumberOfElements(list);
    if (String::isString(list)) {
        // A string array without elements runs no pass and is a valid list of no names.
        for (std::size_t i = 0; i < n; ++i) {
            const std::u16string* text = qxGetStringElement(list, i);
            if (text == nullptr) {
                return NameListFault::missingName;
            }
            if (text->empty() && !rules.emptyNamesAllowed) {
                return NameListFault::emptyName;
            }
            names.push_back(*text);
        }
        return NameListFault::none;
    }
    if (String::isCharRow(list)) {
        if (!rules.charRowIsOneName) {
            return NameListFault::notText;
        }
        if (n == 0 && !rules.emptyNamesAllowed) {
            return NameListFault::emptyName;
        }
        names.emplace_back(charsOf(list));
        return NameListFault::none;
    }
    // A char matrix of several rows also arrives here, since it is no char row, and is refused
    // because it is no cell.
    if (qxGetClassID(list) != qxCELL_CLASS) {
        return NameListFault::notText;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const qxArray* element = qxGetCell(list, i);
        // Only text is a name: an element of another class is never read as characters.
        if (element == nullptr || qxGetClassID(element) != qxCHAR_CLASS) {
            return NameListFault::notText;
        }
        const std::size_t length = qxGetNumberOfElements(element);
        // Emptiness is decided before shape, so a 3-by-0 char array counts as an empty name, while
        // a 2-by-3 one fails the shape test below.
        if (length == 0 && !rules.emptyNamesAllowed) {
            return NameListFault::emptyName;
        }
        const std::vector<std::size_t>& dims = qxGetDimensions(element);
        if (length != 0 && (dims.size() != 2 || dims[0] != 1)) {
            return NameListFault::notText;
        }
        names.emplace_back(charsOf(element));
    }
    return NameListFault::none;
}

// For text that must outlive the array: the view is copied before this returns.
std::u16string toU16StringCopy(const qxArray* value, bool strict) {
    return std::u16string(toU16String(value, strict));
}

std::u16string toU16StringCopy(const matrix::unique_array& value, bool strict) {
    return toU16StringCopy(value.get(), strict);
}

} // namespace soqcos
