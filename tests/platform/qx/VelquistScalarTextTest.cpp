// Tests of the string library's scalar-text rule: which char and string arrays count as one text.
#include <velquist/String.hpp>

#include <string>
#include <vector>

#include <gtest/gtest.h>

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
    }
}

} // namespace
