// The variable-name test and the keyword list of the host language.
#include <in/Lexicon.hpp>

#include <array>
#include <cstddef>
#include <cstring>

namespace {

constexpr std::size_t kMaxVarNameLength = 63;

// The keywords, as docs/host-layer.md lists them.
constexpr std::array<const char16_t*, 20> kKeywords = {
    u"break",      u"case",   u"catch",    u"classdef", u"continue", u"else",      u"elseif",
    u"end",        u"for",    u"function", u"global",   u"if",       u"otherwise", u"parfor",
    u"persistent", u"return", u"spmd",     u"switch",   u"try",      u"while"};

bool isAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isNameCharacter(char32_t c) { return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

template <class Char> bool isValidName(const Char* chars, std::size_t length) {
    if (length == 0 || length > kMaxVarNameLength || !isAsciiLetter(chars[0])) {
        return false;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (!isNameCharacter(chars[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

bool qxIsValidVarName(const char* name) {
    return name != nullptr && isValidName(name, std::strlen(name));
}

bool qxIsValidVarName(const std::u16string& name) { return isValidName(name.data(), name.size()); }

bool inIsKeyword(const std::u16string& word) {
    for (const char16_t* keyword : kKeywords) {
        if (word == keyword) {
            return true;
        }
    }
    return false;
}
