// Tests of array equality with NaN equal or unequal, and of the identity test.
#include "qxTestSupport.hpp"

#include <cmath>
#include <functional>
#include <limits>

using namespace qxtest;

namespace {

// Compares pairs of arrays with qxAreMatricesEqualNanOptional, with NaN taken as equal and as
// unequal, and with qxIsIdentical. The builders below make nested arrays in one expression, the
// table pairs two of them with the expected answers, and one test runs each row in both argument
// orders. The table sits at namespace scope but holds only callables, so no array exists before
// the fixture takes its live count.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

qxArray* row(std::initializer_list<double> values) {
    qxArray* a = qxCreateDoubleMatrix(1, values.size());
    std::copy(values.begin(), values.end(), qxGetPr(a));
    return a;
}

// The array is sized from re alone, so im must not hold more values than re.
qxArray* complexRow(std::initializer_list<double> re, std::initializer_list<double> im) {
    qxArray* a = qxCreateDoubleMatrix(1, re.size(), qxCOMPLEX);
    std::copy(re.begin(), re.end(), qxGetPr(a));
    std::copy(im.begin(), im.end(), qxGetPi(a));
    return a;
}

// The value at position f goes into the field named at position f, so there must be no more values
// than names. The arrays are handed over to the struct: callers keep no pointer and free nothing
// but the struct. A null value stands for an unset field.
qxArray* structOf(const std::vector<std::string>& names, std::vector<qxArray*> values) {
    qxArray* s = qxCreateStructMatrix(1, 1, names);
    for (std::size_t f = 0; f < values.size(); ++f) {
        qxSetFieldByNumber(s, 0, static_cast<int>(f), values[f]);
    }
    return s;
}

// Takes over its values as structOf does, which lets cells nest without a named temporary to free.
qxArray* cellOf(std::vector<qxArray*> values) {
    qxArray* c = qxCreateCellMatrix(1, values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        qxSetCell(c, i, values[i]);
    }
    return c;
}

qxArray* strings(std::vector<const char16_t*> texts) { // null: a missing element
    qxArray* a = qxCreateStringArray(1, texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == nullptr) {
            qxSetStringMissing(a, i);
        } else {
            // An empty text lands here and is a present element, distinct from a missing one.
            qxSetStringElement(a, i, texts[i]);
        }
    }
    return a;
}

// Each side has its own callable, so the two arrays are separate and a match has to come from
// their contents, not from a shared pointer.
struct EqualityCase {
    const char* label;
    std::function<qxArray*()> a;
    std::function<qxArray*()> b;
    bool equalNaNEqual;   // nanUnequal false
    bool equalNaNUnequal; // nanUnequal true
};

// Both sides of a row must refer to the same objects for them to compare equal. At namespace scope
// the captureless callables can name them, and they outlive every array.
TestObject objectX;
TestObject objectY;

// Class, shape, field names and class names must match before values count: a double 1 differs
// from logical true, and a 0-by-3 array from a 0-by-0 one. An unset field equals another unset
// field but not an empty array, and a null array follows the same rule.
const EqualityCase kCases[] = {
    {"same values",
     [] {
         return row({1, 2});
     },
     [] {
         return row({1, 2});
     },
     true, true},
    {"different value",
     [] {
         return row({1, 2});
     },
     [] {
         return row({1, 3});
     },
     false, false},
    {"NaN",
     [] {
         // The pair that separates the two modes: equal when NaN matches NaN, unequal otherwise.
         return row({1, kNaN});
     },
     [] {
         return row({1, kNaN});
     },
     true, false},
    {"NaN against number", [] { return row({kNaN}); }, [] { return row({0}); }, false, false},
    {"different size",
     [] {
         return row({1, 2});
     },
     [] {
         // Same values in the same memory order, but 2-by-1 against 1-by-2, so comparing data
         // alone would wrongly match.
         qxArray* a = qxCreateDoubleMatrix(2, 1);
         qxGetPr(a)[0] = 1;
         qxGetPr(a)[1] = 2;
         return a;
     },
     false, false},
    {"different class", [] { return row({1}); }, [] { return qxCreateLogicalScalar(true); }, false,
     false},
    {"zero imaginary parts equal real",
     [] {
         // Complex storage with all-zero imaginary parts counts as real, so the complex flag
         // itself must not decide the answer.
         return complexRow({1, 2}, {0, 0});
     },
     [] {
         return row({1, 2});
     },
     true, true},
    {"nonzero imaginary part",
     [] {
         // One nonzero imaginary value, the second, is enough to make the difference.
         return complexRow({1, 2}, {0, 1});
     },
     [] {
         return row({1, 2});
     },
     false, false},
    {"complex NaN", [] { return complexRow({1}, {kNaN}); }, [] { return complexRow({1}, {kNaN}); },
     true, false},
    {"empty of different shapes", [] { return qxCreateDoubleMatrix(0, 3); },
     [] { return qxCreateDoubleMatrix(0, 0); }, false, false},
    {"chars", [] { return qxCreateString("abc"); }, [] { return qxCreateString("abc"); }, true,
     true},
    {"chars differ", [] { return qxCreateString("abc"); }, [] { return qxCreateString("abd"); },
     false, false},
    {"strings",
     [] {
         return strings({u"a", u""});
     },
     [] {
         return strings({u"a", u""});
     },
     true, true},
    {"missing strings behave like NaN",
     [] {
         // Missing matches missing only when NaN matches NaN, and it never matches an empty text,
         // as the next row shows.
         return strings({u"a", nullptr});
     },
     [] {
         return strings({u"a", nullptr});
     },
     true, false},
    {"missing against empty text", [] { return strings({nullptr}); }, [] { return strings({u""}); },
     false, false},
    {"structs",
     [] {
         return structOf({"a", "b"}, {row({1}), qxCreateString("x")});
     },
     [] {
         return structOf({"a", "b"}, {row({1}), qxCreateString("x")});
     },
     true, true},
    {"struct field order matters",
     [] {
         // Each name keeps its value and only the field order is swapped, so matching fields by
         // name would wrongly report equality.
         return structOf({"a", "b"}, {row({1}), row({2})});
     },
     [] {
         return structOf({"b", "a"}, {row({2}), row({1})});
     },
     false, false},
    {"struct value differs", [] { return structOf({"a"}, {row({1})}); },
     [] { return structOf({"a"}, {row({2})}); }, false, false},
    {"struct NaN value", [] { return structOf({"a"}, {row({kNaN})}); },
     [] { return structOf({"a"}, {row({kNaN})}); }, true, false},
    {"unset equals only unset", [] { return structOf({"a"}, {nullptr}); },
     [] { return structOf({"a"}, {qxCreateDoubleMatrix(0, 0)}); }, false, false},
    {"unset values", [] { return structOf({"a"}, {nullptr}); },
     [] { return structOf({"a"}, {nullptr}); }, true, true},
    {"cells recurse",
     [] {
         // The strings sit one cell deeper, so the comparison must descend into nested arrays.
         return cellOf({row({1}), cellOf({qxCreateString("in")})});
     },
     [] {
         return cellOf({row({1}), cellOf({qxCreateString("in")})});
     },
     true, true},
    {"cells differ deep inside", [] { return cellOf({cellOf({row({1})})}); },
     [] { return cellOf({cellOf({row({2})})}); }, false, false},
    {"objects",
     [] {
         return qxCreateObjectArray("pkg.T", {&objectX, &objectY});
     },
     [] {
         return qxCreateObjectArray("pkg.T", {&objectX, &objectY});
     },
     true, true},
    {"objects in another order",
     [] {
         // The same two objects in swapped positions: elements are compared by position, not as a
         // set.
         return qxCreateObjectArray("pkg.T", {&objectX, &objectY});
     },
     [] {
         return qxCreateObjectArray("pkg.T", {&objectY, &objectX});
     },
     false, false},
    {"objects of another class name", [] { return qxCreateObjectArray("pkg.T", {&objectX}); },
     [] { return qxCreateObjectArray("pkg.U", {&objectX}); }, false, false},
    {"null and null", [] { return nullptr; }, [] { return nullptr; }, true, true},
    {"null and empty", [] { return nullptr; }, [] { return qxCreateDoubleMatrix(0, 0); }, false,
     false},
};

class QxEquality : public ArrayTest {};

// Runs every row both ways round, because a comparison that looks at only one side, for instance
// for imaginary parts or null, could pass in one order and fail in the other.
TEST_F(QxEquality, TableOfCases) {
    for (const EqualityCase& c : kCases) {
        SCOPED_TRACE(c.label);
        unique_array a(c.a());
        unique_array b(c.b());
        EXPECT_EQ(qxAreMatricesEqualNanOptional(a.get(), b.get(), false), c.equalNaNEqual);
        EXPECT_EQ(qxAreMatricesEqualNanOptional(b.get(), a.get(), false), c.equalNaNEqual)
            << "symmetric";
        EXPECT_EQ(qxAreMatricesEqualNanOptional(a.get(), b.get(), true), c.equalNaNUnequal);
        // The identity test is expected to agree with the mode in which NaN equals NaN, also for
        // rows built as two separate arrays.
        EXPECT_EQ(qxIsIdentical(a.get(), b.get()), c.equalNaNEqual);
    }
    // The loop has destroyed all its arrays by now, so no array may still hold a reference to the
    // shared objects.
    EXPECT_EQ(objectX.referenceCount(), 0);
    EXPECT_EQ(objectY.referenceCount(), 0);
}

TEST_F(QxEquality, ArrayEqualsItselfUnlessItHoldsNaN) {
    unique_array a(row({1, kNaN}));
    EXPECT_TRUE(qxAreMatricesEqualNanOptional(a.get(), a.get(), false));
    // Both arguments are the same pointer, so a shortcut that answers true for equal pointers
    // would be wrong in this mode.
    EXPECT_FALSE(qxAreMatricesEqualNanOptional(a.get(), a.get(), true));
    EXPECT_TRUE(qxIsIdentical(a.get(), a.get()));
}

} // namespace
