// The host language's lexicon: the test for a valid variable name and the keyword list.
#pragma once

#include <string>

// True for a valid variable name: an ASCII letter, then ASCII letters, digits and "_", at most
// 63 characters in all. A null or empty text gives false. Keywords pass this test (they are
// tested apart with inIsKeyword).
bool qxIsValidVarName(const char* name);
bool qxIsValidVarName(const std::u16string& name);

// True when `word` is exactly (case-sensitive) one of the host language's keywords.
bool inIsKeyword(const std::u16string& word);
