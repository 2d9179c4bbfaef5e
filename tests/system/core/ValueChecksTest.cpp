// Tests of the shared value checks and logical conversions.
#include "core/ValueChecks.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "MessageAssertions.hpp"
#include "core/CatalogMessages.hpp"

namespace soqcos {
namespace {

using testing_support::raisedMessage;
using testing_support::str;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Both bounds are inclusive: 10.0 is in 0 to 10 and 11.0 is not.
struct RangeCase {
    double x;
    int lo;
    int hi;
    bool expected;
};

TEST(ValueChecks, IsIntegerInRangeTable) {
    // The rows without a plain answer are the special doubles: negative zero counts as 0, while
    // NaN and the infinities are refused even where the range reaches below zero. The last two
    // rows sit on either side of the int32 maximum. 2147483648.0 does not fit an int, so a check
    // that converted before comparing would have undefined behaviour.
    const RangeCase cases[] = {
        {2.0, 0, 10, true},
        {2.5, 0, 10, false},
        {-0.0, 0, 10, true},
        {0.0, 0, 10, true},
        {10.0, 0, 10, true},
        {11.0, 0, 10, false},
        {-1.0, 0, 10, false},
        {kNaN, 0, 10, false},
        {kInf, 0, 10, false},
        {-kInf, -10, 10, false},
        {-3.0, -5, -1, true},
        {2147483647.0, 0, 2147483647, true},
        {2147483648.0, 0, 2147483647, false},
    };
    for (const RangeCase& c : cases) {
        EXPECT_EQ(isIntegerInRange(c.x, c.lo, c.hi), c.expected)
            << "x=" << c.x << " lo=" << c.lo << " hi=" << c.hi;
    }
}

// The function takes a lower bound alone, yet the int32 maximum still acts as an upper one:
// 2147483647 passes and the next integer fails.
TEST(ValueChecks, IsIntegerValueAtLeastStopsAtInt32Max) {
    EXPECT_TRUE(isIntegerValueAtLeast(2147483647.0, 0));
    EXPECT_FALSE(isIntegerValueAtLeast(2147483648.0, 0)) << "beyond the int32 range";
    EXPECT_FALSE(isIntegerValueAtLeast(-1.0, 0));
    EXPECT_TRUE(isIntegerValueAtLeast(0.0, 0));
}

// A fresh array per case, destroyed after the check.
struct ArrayCase {
    const char* what;
    // A plain function pointer, which both the named makers and the captureless lambdas of the
    // tables convert to. The caller owns the array it returns, or gets null in the null row.
    qxArray* (*make)();
    // The expected answers of the three predicates, in the order the loop checks them.
    bool realNumericScalar;
    bool integerIn1to3;
    bool finiteOrLogical;
};

// The value 2 would pass all three predicates as a full double, so the sparse flag alone is what
// gets this array refused.
qxArray* sparseDouble() {
    qxArray* a = qxCreateDoubleScalar(2);
    qxSetSparse(a, true);
    return a;
}
// The real part 2 lies in the range 1 to 3; the imaginary part is what must lead to refusal.
qxArray* complexDouble() {
    qxArray* a = qxCreateDoubleMatrix(1, 1, qxCOMPLEX);
    qxGetPr(a)[0] = 2;
    qxGetPi(a)[0] = 1;
    return a;
}
// The data are written as signed char to match the int8 class. The value is again 2, so the case
// differs from the double one in class alone.
qxArray* int8Two() {
    qxArray* a = qxCreateNumericMatrix(1, 1, qxINT8_CLASS);
    static_cast<signed char*>(qxGetData(a))[0] = 2;
    return a;
}

// The columns show where the predicates part. A double 4 is a real numeric scalar but lies outside
// 1 to 3; NaN and Inf are numeric scalars but not finite; a logical is accepted by the last
// predicate alone. Null is a valid argument and answers false to all three.
TEST(ValueChecks, ArrayPredicatesTable) {
    const ArrayCase cases[] = {
        {"double 2", [] { return qxCreateDoubleScalar(2); }, true, true, true},
        {"double 2.5", [] { return qxCreateDoubleScalar(2.5); }, true, false, true},
        {"double 4", [] { return qxCreateDoubleScalar(4); }, true, false, true},
        {"double NaN", [] { return qxCreateDoubleScalar(kNaN); }, true, false, false},
        {"double Inf", [] { return qxCreateDoubleScalar(kInf); }, true, false, false},
        {"int8 2", int8Two, true, true, true},
        {"logical true", [] { return qxCreateLogicalScalar(true); }, false, false, true},
        {"1x2 double", [] { return qxCreateDoubleMatrix(1, 2); }, false, false, false},
        {"sparse 2", sparseDouble, false, false, false},
        {"complex 2+i", complexDouble, false, false, false},
        {"char 'a'", [] { return qxCreateString("a"); }, false, false, false},
        {"null", []() -> qxArray* { return nullptr; }, false, false, false},
    };
    for (const ArrayCase& c : cases) {
        const matrix::unique_array a(c.make());
        EXPECT_EQ(isRealNumericScalar(a.get()), c.realNumericScalar) << c.what;
        EXPECT_EQ(isIntegerScalarInRange(a.get(), 1, 3), c.integerIn1to3) << c.what;
        EXPECT_EQ(isFiniteScalarOrLogical(a.get()), c.finiteOrLogical) << c.what;
    }
    // The largest value accepted by the check that has no upper bound argument, here reached
    // through an array and not a bare double.
    const matrix::unique_array big(qxCreateDoubleScalar(2147483647.0));
    EXPECT_TRUE(isIntegerScalarAtLeast(big.get(), 1));
}

// The function takes over its argument whatever the outcome: it hands back a logical scalar, or
// destroys the argument and returns null. It does not raise for a value it cannot convert, which
// is what sets it apart from toLogicalScalarOrError.
TEST(ValueChecks, ToLogicalScalarConvertsOrDestroys) {
    struct Case {
        const char* what;
        qxArray* (*make)();
        bool converts;
        bool value;
    };
    const Case cases[] = {
        {"double 2", [] { return qxCreateDoubleScalar(2); }, true, true},
        {"double 0", [] { return qxCreateDoubleScalar(0); }, true, false},
        {"logical false", [] { return qxCreateLogicalScalar(false); }, true, false},
        {"int8 2", int8Two, true, true},
        {"1x2 double", [] { return qxCreateDoubleMatrix(1, 2); }, false, false},
        {"NaN", [] { return qxCreateDoubleScalar(kNaN); }, false, false},
        {"complex", complexDouble, false, false},
        {"sparse", sparseDouble, false, false},
        {"char", [] { return qxCreateString("a"); }, false, false},
    };
    for (const Case& c : cases) {
        // Counted before the argument is made, so the difference afterwards covers both argument
        // and result. A converted double that was not destroyed would show as two extra arrays,
        // and a refused one as one.
        const std::int64_t before = qxLiveArrayCount();
        const matrix::unique_array result(toLogicalScalar(c.make()));
        if (c.converts) {
            ASSERT_NE(result, nullptr) << c.what;
            EXPECT_TRUE(qxIsLogicalScalar(result.get())) << c.what;
            EXPECT_EQ(qxIsLogicalScalarTrue(result.get()), c.value) << c.what;
            EXPECT_EQ(qxLiveArrayCount(), before + 1) << c.what << ": only the result is left";
        } else {
            EXPECT_EQ(result, nullptr) << c.what;
            EXPECT_EQ(qxLiveArrayCount(), before) << c.what << ": the argument is destroyed";
        }
    }
}

TEST(ValueChecks, ToLogicalScalarReturnsALogicalScalarItself) {
    qxArray* a = qxCreateLogicalScalar(true);
    // Because the argument itself comes back, one owner must hold it; wrapping both pointers would
    // free the array twice.
    const matrix::unique_array result(toLogicalScalar(a));
    EXPECT_EQ(result.get(), a) << "a logical scalar is returned unchanged";
}

TEST(ValueChecks, ToLogicalScalarOrErrorRaisesTheCallersMessage) {
    const std::int64_t before = qxLiveArrayCount();
    // Caught by hand, since the test also reads the class name from the exception and not just its
    // message.
    try {
        toLogicalScalarOrError(qxCreateDoubleMatrix(1, 2),
                               QUARN::system::invalidLogicalReturn("supportsMultipleInstanceImpl"),
                               std::string("test.Widget"));
        FAIL() << "expected an error";
    } catch (const foundation::core::except::IMsgIDException& e) {
        EXPECT_EQ(e.getMessageID().id(), "QUARN:system:invalidLogicalReturn");
        ASSERT_EQ(e.getMessageID().arguments.size(), 1u);
        EXPECT_EQ(e.getMessageID().arguments[0], str("supportsMultipleInstanceImpl"));
        EXPECT_EQ(e.getClassName(), "test.Widget");
    }
    EXPECT_EQ(qxLiveArrayCount(), before) << "the refused value is destroyed";

    // The same function without a class name. NaN is a scalar of the right shape but has no
    // logical value, so it is refused like the matrix above.
    const resource_core::BaseMsgID msg = raisedMessage([] {
        toLogicalScalarOrError(qxCreateDoubleScalar(kNaN),
                               QUARN::system::DirectFeedthroughNotLogical());
    });
    EXPECT_EQ(msg.id(), "QUARN:system:DirectFeedthroughNotLogical");

    // On success the caller gets an array to own; 3 converts to true because it is not zero.
    const matrix::unique_array ok(toLogicalScalarOrError(
        qxCreateDoubleScalar(3), QUARN::system::DirectFeedthroughNotLogical()));
    EXPECT_TRUE(qxIsLogicalScalarTrue(ok.get()));
}

TEST(ValueChecks, MustBeLogicalKeepsLogicalScalarsAndConvertsTheRest) {
    qxArray* logical = qxCreateLogicalScalar(true);
    const matrix::unique_array same(mustBeLogical(logical));
    EXPECT_EQ(same.get(), logical);

    // The baseline is taken while the first array is still held, so it is part of both counts and
    // drops out of the comparison.
    const std::int64_t before = qxLiveArrayCount();
    // Unlike toLogicalScalar, this conversion accepts a non-scalar: a 1x3 double becomes a logical
    // array of three elements.
    matrix::unique_array converted(mustBeLogical(qxCreateDoubleMatrix(1, 3)));
    EXPECT_TRUE(qxIsLogical(converted.get()));
    EXPECT_EQ(qxGetNumberOfElements(converted.get()), 3u);
    EXPECT_EQ(qxLiveArrayCount(), before + 1) << "the original is destroyed";
    // Released here so that the live count is back at the baseline; otherwise the last comparison
    // would be one too high even with the argument destroyed.
    converted.reset();

    // A conversion error of the array library propagates; the argument is destroyed.
    EXPECT_THROW(mustBeLogical(qxCreateDoubleScalar(kNaN)), foundation::core::except::IException);
    EXPECT_EQ(qxLiveArrayCount(), before);
}

TEST(ValueChecks, MarkInputsNotReusableLeavesTheObjectAlone) {
    const matrix::unique_array obj(qxCreateDoubleScalar(0));
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    const matrix::unique_array v(qxCreateDoubleScalar(2));
    // The layout of a method call's inputs: the object first, then its arguments.
    const qcos::COSValue in[] = {obj.get(), u.get(), v.get()};

    markInputsNotReusable(1, in);
    EXPECT_TRUE(qxIsReusable(obj.get())) << "one input (the object): nothing changes";

    // The count includes the object, so 3 covers indexes 1 and 2 as the inputs to mark.
    markInputsNotReusable(3, in);
    EXPECT_TRUE(qxIsReusable(obj.get())) << "index 0 is the object";
    EXPECT_FALSE(qxIsReusable(u.get()));
    EXPECT_FALSE(qxIsReusable(v.get()));
}

TEST(ValueChecks, ErrorInvalidStringContentsCarriesTheText) {
    const resource_core::BaseMsgID msg =
        raisedMessage([] { errorInvalidStringContents("getDravonFunctionNamesImpl"); });
    EXPECT_EQ(msg.id(), "QUARN:system:invalidStringContents");
    ASSERT_EQ(msg.arguments.size(), 1u);
    EXPECT_EQ(msg.arguments[0], str("getDravonFunctionNamesImpl"));
}

} // namespace
} // namespace soqcos
