// The host language's variable-name test and keyword list.
#include <string>

#include <gtest/gtest.h>

#include <in/Lexicon.hpp>

namespace {

// Runs tables of names and words through the variable-name test and the keyword test, which are
// independent of each other: "end" is a valid name in the first and a keyword in the second.
TEST(Lexicon, VariableNamesStartWithALetterAndHoldAtMost63Characters) {
    struct Case {
        std::string name;
        bool valid;
    };
    const Case cases[] = {
        {"a", true},
        {"Zeta_9", true},
        {"end", true}, // keywords are tested apart
        {std::string(63, 'x'), true},
        {std::string(64, 'x'), false},
        {"", false},
        {"9a", false},
        {"_a", false},
        {"a.b", false},
        {"a b", false},
        {"\xc3\xa9t\xc3\xa9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qxIsValidVarName(c.name.c_str()), c.valid);
        // Widening byte by byte is exact for ASCII names only. The accented name does not become
        // its real UTF-16 form, so that case is checked separately below.
        EXPECT_EQ(qxIsValidVarName(std::u16string(c.name.begin(), c.name.end())), c.valid);
    }
    // The cast picks the char pointer overload.
    EXPECT_FALSE(qxIsValidVarName(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(qxIsValidVarName(u"\u00e9"));
}

TEST(Lexicon, KeywordsAreExactWords) {
    for (const char16_t* word : {u"end", u"function", u"global", u"while", u"classdef"}) {
        EXPECT_TRUE(inIsKeyword(word));
    }
    // Near misses: another case, an added letter, no text, and a part of a keyword.
    for (const char16_t* word : {u"End", u"ends", u"", u"f", u"step"}) {
        EXPECT_FALSE(inIsKeyword(word));
    }
}

} // namespace
