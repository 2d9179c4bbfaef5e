// Tests of the string library's scalar-text rule: which char and string arrays count as one text.
#include <velquist/String.hpp>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <qx/qxArray.hpp>

namespace {

using matrix::unique_array;
using Velquist::String;

unique_array chars(const std::vector<std::size_t>& dims) {
    return unique_array(qxCreateCharArray(dims));
}

TEST(VelquistScalarText, CharRowsStringScalarsAndTheOptions) {
    unique_array missing(qxCreateStringScalar(u""));
    qxSetStringMissing(missing.get(), 0);
    struct Case {
        const char* what;
        unique_array value;
        bool plain;          // neither option
        bool missingAllowed; // allowMissing only
        bool anyShape;       // allowCharOfAnyShape only
    };
    Case cases[] = {
        {"char row", unique_array(qxCreateString("name")), true, true, true},
        {"1-by-0 char", chars({1, 0}), true, true, true},
        {"0-by-0 char", chars({0, 0}), true, true, true},
        {"0-by-3 char", chars({0, 3}), false, false, true},
        {"char column", chars({3, 1}), false, false, true},
        {"2-by-2 char", chars({2, 2}), false, false, true},
        {"1-by-2-by-2 char", chars({1, 2, 2}), false, false, true},
        {"string scalar", unique_array(qxCreateStringScalar(u"name")), true, true, true},
        {"empty string scalar", unique_array(qxCreateStringScalar(u"")), true, true, true},
        {"missing string scalar", std::move(missing), false, true, false},
        {"1-by-2 string", unique_array(qxCreateStringArray(1, 2)), false, false, false},
        {"0-by-0 string", unique_array(qxCreateStringArray(0, 0)), false, false, false},
        {"double", unique_array(qxCreateDoubleScalar(1)), false, false, false},
        {"cell", unique_array(qxCreateCellMatrix(1, 1)), false, false, false},
        {"null", nullptr, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String::isScalarText(c.value.get(), false, false), c.plain) << c.what;
        EXPECT_EQ(String::isScalarText(c.value.get(), true, false), c.missingAllowed) << c.what;
        EXPECT_EQ(String::isScalarText(c.value.get(), false, true), c.anyShape) << c.what;
        EXPECT_EQ(String::isScalarText(c.value.get(), true, true), c.missingAllowed || c.anyShape)
            << c.what;
        // The char rows are exactly the char arrays that are scalar text without the options.
        const bool isChar = c.value != nullptr && qxIsChar(c.value.get());
        EXPECT_EQ(String::isCharRow(c.value.get()), isChar && c.plain) << c.what;
    }
}

} // namespace

TEST(VelquistTextDispatch, KindsInOrderAndNotTextForTheRest) {
    using Kind = String::TextDispatch::Kind;
    unique_array strings(qxCreateStringArray(2, 1));
    EXPECT_EQ(String::TextDispatch::kindOf(strings.get()), Kind::StringArray);
    EXPECT_EQ(String::TextDispatch::kindOf(unique_array(qxCreateString("a")).get()), Kind::CharRow);
    EXPECT_EQ(String::TextDispatch::kindOf(chars({0, 0}).get()), Kind::CharRow);
    EXPECT_EQ(String::TextDispatch::kindOf(unique_array(qxCreateCellMatrix(1, 2)).get()),
              Kind::Cell);
    const unique_array notText[] = {unique_array(qxCreateDoubleScalar(1)), chars({2, 2}),
                                    unique_array(qxCreateStructMatrix(1, 1, {}))};
    for (const unique_array& value : notText) {
        EXPECT_THROW(String::TextDispatch::kindOf(value.get()), String::TextDispatch::NotText);
    }
    EXPECT_THROW(String::TextDispatch::kindOf(nullptr), String::TextDispatch::NotText);
}

TEST(VelquistTextDispatch, StringsBecomeACellOfCharRows) {
    unique_array strings(qxCreateStringArray(1, 3));
    qxSetStringElement(strings.get(), 0, u"ab");
    qxSetStringElement(strings.get(), 1, u"");
    qxSetStringMissing(strings.get(), 2);
    unique_array cells(String::convertStringsToChars(strings.get()));
    ASSERT_EQ(qxGetClassID(cells.get()), qxCELL_CLASS);
    EXPECT_EQ(qxGetDimensions(cells.get()), (std::vector<std::size_t>{1, 3}));
    const qxArray* first = qxGetCell(cells.get(), 0);
    ASSERT_TRUE(qxIsChar(first));
    EXPECT_EQ(std::u16string(qxGetChars(first), qxGetNumberOfElements(first)), u"ab");
    EXPECT_EQ(qxGetNumberOfElements(qxGetCell(cells.get(), 1)), 0U);
    EXPECT_EQ(qxGetNumberOfElements(qxGetCell(cells.get(), 2)), 0U);
    EXPECT_THROW(unique_array(String::convertStringsToChars(chars({1, 2}).get())),
                 foundation::core::except::InternalError);
}
