// Tests of the text of char row vectors and string scalars.
#include "attributes/TextConversion.hpp"

#include <velquist/String.hpp>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace soqcos {
namespace {

// The three results that the tables tell apart: text, a missing string, and a value that is no
// text. Each table row makes its array on demand and names the expected outcome, and outcomeOf
// reduces a returned view or a thrown exception to one of these values so that they can be
// compared.
enum class Outcome { Text, Missing, NotText };

// The characters are copied in storage order, column by column. There must be exactly m times n of
// them, since the copy does not check the size of the array.
qxArray* charArray(std::size_t m, std::size_t n, const std::u16string& chars) {
    qxArray* a = qxCreateCharArray({m, n});
    std::copy(chars.begin(), chars.end(), qxGetChars(a));
    return a;
}

// A missing string is not an empty one: the tables expect an error for it where an empty scalar
// gives empty text.
qxArray* missingScalar() {
    qxArray* a = qxCreateStringArray(1, 1);
    qxSetStringMissing(a, 0);
    return a;
}

qxArray* stringRow() {
    qxArray* a = qxCreateStringArray(1, 2);
    qxSetStringElement(a, 0, u"a");
    qxSetStringElement(a, 1, u"b");
    return a;
}

struct Case {
    const char* what;
    // A factory instead of an array, so the table owns nothing and each value is created and freed
    // in its own pass of the loop.
    std::function<qxArray*()> make;
    bool strict;
    Outcome outcome;
    // Compared only when the outcome is Text; in the other rows the empty text is a filler.
    std::u16string text;
};

// Sets text only when the conversion succeeds. The identifiers and the empty argument lists are
// checked here, so every row that fails checks them too. Any other exception escapes and fails the
// test.
Outcome outcomeOf(const qxArray* value, bool strict, std::u16string& text) {
    try {
        // The conversion returns a view into the array, so the characters are copied for use by
        // the caller.
        text = std::u16string(toU16String(value, strict));
        return Outcome::Text;
    } catch (const MissingNotSupportedException& e) {
        EXPECT_EQ(e.getMessageID().id(), "QUARN:string:MissingNotSupported");
        EXPECT_TRUE(e.getMessageID().arguments.empty());
        return Outcome::Missing;
    } catch (const MustBeStringScalarOrCharacterVectorException& e) {
        EXPECT_EQ(e.getMessageID().id(), "QUARN:string:MustBeStringScalarOrCharacterVector");
        EXPECT_TRUE(e.getMessageID().arguments.empty());
        return Outcome::NotText;
    }
}

TEST(TextConversion, ToU16StringTable) {
    // The strict flag decides about shapes only. A 0x5 char is refused when strict and is empty
    // text otherwise, and a 2x3 char is refused or read in storage order. A missing string is
    // reported as missing either way.
    const Case cases[] = {
        {"0x0 char", [] { return qxCreateEmptyOfClass(qxCHAR_CLASS); }, true, Outcome::Text, u""},
        {"1x0 char", [] { return charArray(1, 0, u""); }, true, Outcome::Text, u""},
        {"0x5 char strict", [] { return charArray(0, 5, u""); }, true, Outcome::NotText, u""},
        {"0x5 char non-strict", [] { return charArray(0, 5, u""); }, false, Outcome::Text, u""},
        {"1x3 char", [] { return qxCreateString("abc"); }, true, Outcome::Text, u"abc"},
        // Storage order is column-major: rows "ace" / "bdf" are stored a b c d e f.
        {"2x3 char strict", [] { return charArray(2, 3, u"abcdef"); }, true, Outcome::NotText, u""},
        {"2x3 char non-strict", [] { return charArray(2, 3, u"abcdef"); }, false, Outcome::Text,
         u"abcdef"},
        {"1x1x2 char strict",
         [] {
             // The characters can stay unset, because the shape alone is refused.
             return qxCreateCharArray({1, 1, 2});
         },
         true, Outcome::NotText, u""},
        {"string scalar", [] { return qxCreateStringScalar(u"h\u00e9llo"); }, true, Outcome::Text,
         u"h\u00e9llo"},
        {"empty string scalar", [] { return qxCreateStringScalar(u""); }, true, Outcome::Text, u""},
        {"missing string scalar", missingScalar, true, Outcome::Missing, u""},
        {"missing string scalar non-strict", missingScalar, false, Outcome::Missing, u""},
        {"1x2 string array", stringRow, false, Outcome::NotText, u""},
        {"0x0 string array", [] { return qxCreateStringArray(0, 0); }, false, Outcome::NotText,
         u""},
        {"double", [] { return qxCreateDoubleScalar(1); }, false, Outcome::NotText, u""},
        {"logical", [] { return qxCreateLogicalScalar(true); }, false, Outcome::NotText, u""},
        {"cell", [] { return qxCreateCellMatrix(1, 1); }, false, Outcome::NotText, u""},
        {"null", []() -> qxArray* { return nullptr; }, false, Outcome::NotText, u""},
    };
    for (const Case& c : cases) {
        // Must outlive the optional view below, which points into this array.
        const matrix::unique_array value(c.make());
        std::u16string text;
        EXPECT_EQ(outcomeOf(value.get(), c.strict, text), c.outcome) << c.what;
        // optionalText gives the same text, and nothing where toU16String raises an error.
        const std::optional<std::u16string_view> optional = optionalText(value.get(), c.strict);
        EXPECT_EQ(optional.has_value(), c.outcome == Outcome::Text) << c.what;
        if (c.outcome == Outcome::Text) {
            EXPECT_EQ(text, c.text) << c.what;
            // The fallback is a text that no row expects, so an absent result cannot pass for an
            // empty string.
            EXPECT_EQ(optional.value_or(u"-"), c.text) << c.what;
        }
    }
}

TEST(TextConversion, AsciiOfRefusesBeyondAsciiAndNulOnlyWhenAsked) {
    // The two flags tell whether text results with NUL kept and with NUL refused. They differ only
    // for the row with a NUL inside, whose length 7 is given explicitly so that the literal is not
    // cut after "do".
    const struct {
        const char* what;
        std::u16string text;
        bool keptGivesText;
        bool refusedGivesText;
    } cases[] = {
        {"plain", u"int8", true, true},
        {"empty", u"", true, true},
        {"NUL inside", std::u16string(u"do\0uble", 7), true, false},
        {"beyond ASCII", u"h\u00e9", false, false},
        {"DEL is ASCII", u"\u007f", true, true},
    };
    for (const auto& c : cases) {
        // The old content shows that the output is replaced, not appended to: int8 must not become
        // oldint8, and an empty text must leave an empty string.
        std::string ascii = "old";
        EXPECT_EQ(asciiOf(c.text, ascii, NulCharacter::kept), c.keptGivesText) << c.what;
        if (c.keptGivesText) {
            // Narrowing each character to one byte loses nothing here, since the rows that give
            // text hold ASCII only.
            EXPECT_EQ(ascii, std::string(c.text.begin(), c.text.end())) << c.what;
        }
        EXPECT_EQ(asciiOf(c.text, ascii, NulCharacter::refused), c.refusedGivesText) << c.what;
    }
}

// isScalarText says beforehand whether the strict conversion gives text.
TEST(TextConversion, IsScalarTextIsTheStrictRule) {
    // The table has no expected column. Both sides are computed from the same array, so a shape
    // accepted by one function and refused by the other shows up; the 0x5 char, for instance, must
    // be false on both sides.
    const struct {
        const char* what;
        std::function<qxArray*()> make;
    } cases[] = {
        {"0x0 char", [] { return qxCreateEmptyOfClass(qxCHAR_CLASS); }},
        {"1x0 char", [] { return charArray(1, 0, u""); }},
        {"0x5 char", [] { return charArray(0, 5, u""); }},
        {"1x3 char", [] { return qxCreateString("abc"); }},
        {"2x3 char", [] { return charArray(2, 3, u"abcdef"); }},
        {"string scalar", [] { return qxCreateStringScalar(u"abc"); }},
        {"missing string scalar", missingScalar},
        {"1x2 string array", stringRow},
        {"double", [] { return qxCreateDoubleScalar(1); }},
        {"null", []() -> qxArray* { return nullptr; }},
    };
    for (const auto& c : cases) {
        const matrix::unique_array value(c.make());
        std::u16string text;
        EXPECT_EQ(Velquist::String::isScalarText(value.get(), false, false),
                  outcomeOf(value.get(), true, text) == Outcome::Text)
            << c.what;
    }
}

TEST(TextConversion, ViewPointsIntoTheArray) {
    const matrix::unique_array chars(qxCreateString("xyz"));
    const std::u16string_view charView = toU16String(chars.get(), true);
    // Equal addresses prove that nothing was copied, which also means that the view is valid only
    // as long as the array.
    EXPECT_EQ(charView.data(), qxGetChars(static_cast<const qxArray*>(chars.get())));
    EXPECT_EQ(charView.size(), 3u);

    const matrix::unique_array scalar(qxCreateStringScalar(u"name"));
    const std::u16string_view stringView = toU16String(scalar.get(), true);
    // For a string scalar the view points into the buffer of its single element.
    EXPECT_EQ(stringView.data(), qxGetStringElement(scalar.get(), 0)->data());
}

TEST(TextConversion, CopiesFollowTheSameRules) {
    const matrix::unique_array chars(qxCreateString("abc"));
    EXPECT_EQ(toU16StringCopy(chars.get(), true), u"abc");
    // The overload that takes the owning pointer itself must give the same text as the one for a
    // raw pointer.
    EXPECT_EQ(toU16StringCopy(chars, true), u"abc");
    const matrix::unique_array missing(missingScalar());
    // Turning strict off does not help a missing string or, below, a number: both still throw.
    EXPECT_THROW(toU16StringCopy(missing, false), MissingNotSupportedException);
    const matrix::unique_array number(qxCreateDoubleScalar(3));
    EXPECT_THROW(toU16StringCopy(number.get(), false),
                 MustBeStringScalarOrCharacterVectorException);
}

TEST(TextConversion, ThrowMissingNotSupported) {
    try {
        // Caught through the general interface, so code that knows only that type can still read
        // the identifier. The return skips the FAIL below, which is reached when nothing was
        // thrown.
        throwMissingNotSupported();
    } catch (const foundation::core::except::IMsgIDException& e) {
        EXPECT_EQ(e.getMessageID().id(), "QUARN:string:MissingNotSupported");
        return;
    }
    FAIL() << "expected MissingNotSupported";
}

// The cell takes over the elements, and the caller owns the cell. Each element must therefore be a
// fresh array that nothing else frees.
qxArray* cellOf(std::initializer_list<qxArray*> elements) {
    qxArray* cell = qxCreateCellMatrix(1, elements.size());
    std::size_t i = 0;
    for (qxArray* element : elements) {
        qxSetCell(cell, i++, element);
    }
    return cell;
}

// One table, three rule sets: the function names' (char row, no empty name), the globals' (no
// char row, no empty name) and isChangedProperty's (char row, empty names).
TEST(TextConversion, ReadNameListByItsRules) {
    // The first flag lets a bare char row count as one name, the second lets a name be empty.
    constexpr NameListRules functionNames{true, false};
    constexpr NameListRules globals{false, false};
    constexpr NameListRules asked{true, true};
    using F = NameListFault;
    // The first flag does not reach into cells: a bare char row is notText for the globals, but a
    // cell of char rows is fine. A 0x0 char is notText there and not emptyName, so the form is
    // judged before the emptiness. Inside a cell even a 0x5 char counts as an empty name, while a
    // char column stays notText.
    const struct {
        const char* what;
        std::function<qxArray*()> make;
        F functionNamesFault;
        F globalsFault;
        F askedFault;
    } cases[] = {
        {"string row", stringRow, F::none, F::none, F::none},
        {"string with empty", [] { return qxCreateStringScalar(u""); }, F::emptyName, F::emptyName,
         F::none},
        {"string missing", missingScalar, F::missingName, F::missingName, F::missingName},
        {"char row", [] { return qxCreateString("a"); }, F::none, F::notText, F::none},
        {"0x0 char", [] { return qxCreateEmptyOfClass(qxCHAR_CLASS); }, F::emptyName, F::notText,
         F::none},
        {"char column", [] { return charArray(2, 1, u"ab"); }, F::notText, F::notText, F::notText},
        {"cell of rows",
         [] {
             return cellOf({qxCreateString("a"), qxCreateString("b")});
         },
         F::none, F::none, F::none},
        {"cell with 0x5 char", [] { return cellOf({charArray(0, 5, u"")}); }, F::emptyName,
         F::emptyName, F::none},
        {"cell with column", [] { return cellOf({charArray(2, 1, u"ab")}); }, F::notText,
         F::notText, F::notText},
        {"cell with double", [] { return cellOf({qxCreateDoubleScalar(1)}); }, F::notText,
         F::notText, F::notText},
        {"double", [] { return qxCreateDoubleScalar(1); }, F::notText, F::notText, F::notText},
        {"null", []() -> qxArray* { return nullptr; }, F::notText, F::notText, F::notText},
    };
    for (const auto& c : cases) {
        const matrix::unique_array value(c.make());
        std::vector<std::u16string> names;
        EXPECT_EQ(readNameList(value.get(), functionNames, names), c.functionNamesFault) << c.what;
        // Emptied between the calls so that each one starts without the names of the call before.
        names.clear();
        EXPECT_EQ(readNameList(value.get(), globals, names), c.globalsFault) << c.what;
        names.clear();
        EXPECT_EQ(readNameList(value.get(), asked, names), c.askedFault) << c.what;
    }
    std::vector<std::u16string> names;
    const matrix::unique_array two(stringRow());
    // The list is worth comparing only if no fault was found, so the test stops here otherwise.
    // The names must come in element order.
    ASSERT_EQ(readNameList(two.get(), functionNames, names), F::none);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"a", u"b"}));
}

} // namespace
} // namespace soqcos
