// Tests of the replacement of ill-formed UTF-8 when text becomes a char array: one U+FFFD for
// each sequence as its lead byte delimits it, never one per byte of it.
#include "qxTestSupport.hpp"

#include <string>

using namespace qxtest;

namespace {

// Converts ill-formed UTF-8 to char arrays, and surrogates back to UTF-8, and compares the exact
// result. A table covers the first direction, and one mixed text covers the second.
struct ReplacementCase {
    const char* label;
    // Read up to its terminating zero, so no case can contain a zero byte.
    const char* utf8;
    std::u16string utf16;
};

// A lead byte claims the continuation bytes that follow, up to the length it announces: E0 80 80
// is one replacement, and a fourth 80 is a second one. A byte that is no continuation ends the
// sequence and is kept, as z is after F0 80.
const ReplacementCase kReplacementCases[] = {
    {"overlong three-byte form", "\xE0\x80\x80", u"\uFFFD"},
    {"overlong four-byte form", "\xF0\x80\x80\x80", u"\uFFFD"},
    {"value above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
    {"lead byte beyond U+10FFFF", "\xF5\x80\x80\x80z", u"\uFFFDz"},
    {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"encoded surrogate pair", "\xED\xA0\x80\xED\xB0\x80", u"\uFFFD\uFFFD"},
    {"truncated after a bad second byte", "\xF0\x80z", u"\uFFFDz"},
    {"truncated at the end", "a\xF0\x9F\x98", u"a\uFFFD"},
    {"continuation byte past a full sequence", "\xE0\x80\x80\x80", u"\uFFFD\uFFFD"},
    {"continuation byte after an ASCII byte", "\xC0z\x80", u"\uFFFDz\uFFFD"},
    {"two truncated sequences in a row", "\xE2\x82\xE2\x82", u"\uFFFD\uFFFD"},
    {"bytes that start no sequence", "\xF8\x80\xFE\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"valid text around a replacement", "\xC3\xA9\xC0\xAF\xE2\x82\xAC", u"\u00E9\uFFFD\u20AC"},
};

TEST(Utf8Replacement, EachIllFormedSequenceBecomesOneReplacement) {
    for (const ReplacementCase& c : kReplacementCases) {
        SCOPED_TRACE(c.label);
        unique_array a(qxCreateString(c.utf8));
        // A mismatch must stop here, since the next line reads as many units as expected, not as
        // many as exist.
        ASSERT_EQ(qxGetNumberOfElements(a.get()), c.utf16.size());
        EXPECT_EQ(std::u16string(qxGetChars(a.get()), c.utf16.size()), c.utf16);
    }
}

TEST(Utf8Replacement, SurrogatePairsAndUnpairedSurrogatesBackToUtf8) {
    // Unpaired surrogates cannot be written as escapes in a literal, so the units are listed. D83D
    // with DE00 forms one four-byte character; DC00 and both D800 stand alone and give one
    // replacement each.
    const std::u16string text{u'a',
                              char16_t(0xDC00),
                              char16_t(0xD83D),
                              char16_t(0xDE00),
                              char16_t(0xD800),
                              char16_t(0xD800),
                              u'b'};
    unique_array a(qxCreateStringFromUTF16(text));
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape before it.
    EXPECT_EQ(qxArrayToUTF8(a.get()), "a\xEF\xBF\xBD\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD"
                                      "b");
}

} // namespace
