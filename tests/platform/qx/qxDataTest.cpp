// Tests of element data: scalar getters, data accessors and conversion with qxMustBe.
#include "qxTestSupport.hpp"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace qxtest;

namespace {

// Checks how single elements are read as numbers and how qxMustBe converts a whole array to
// another class. The larger tests walk a table whose rows hold a callable instead of an array, so
// each array is made inside the loop, after the fixture has taken its live count, and is freed by
// a unique_array before the count is compared. Accepted conversions are compared element by
// element with the expected values. Refused ones are run through hostErrorKey and
// hostErrorTextArgs, which catch the host error and hand back its key and arguments.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A real 1-by-n array of the class holding the values (converted by the C cast).
template <class T> qxArray* makeArray(qxClassID cls, std::initializer_list<T> values) {
    // The values are copied as raw bytes, so T must be the element type of cls: three int16 values
    // copy 6 bytes into an array made for 6. The caller owns the result.
    qxArray* a = qxCreateNumericMatrix(1, values.size(), cls);
    std::memcpy(qxGetData(a), values.begin(), values.size() * sizeof(T));
    return a;
}

// A complex double 1-by-n array.
qxArray* makeComplex(std::initializer_list<double> re, std::initializer_list<double> im) {
    // The array is sized from re alone, while im is copied by its own length, so im must not be
    // longer than re.
    qxArray* a = qxCreateDoubleMatrix(1, re.size(), qxCOMPLEX);
    std::copy(re.begin(), re.end(), qxGetPr(a));
    std::copy(im.begin(), im.end(), qxGetPi(a));
    return a;
}

class QxData : public ArrayTest {};

// The integer getter cuts toward zero, so -2.75 gives -2 and 2.99 gives 2, whereas qxMustBe
// rounds. Values beyond int64 stop at its nearest limit, and NaN gives 0.
TEST_F(QxData, ScalarGettersConvertElementZero) {
    struct Case {
        const char* label;
        std::function<qxArray*()> make;
        // A NaN here selects the isnan check in the loop.
        double scalar;
        std::int64_t asInt;
    };
    // The last three rows hold no number to read: an empty array, a cell and a string, even one
    // with the text 5, give 0 from both getters and raise nothing. A char gives its code, 65 for
    // A.
    const Case cases[] = {
        {"double", [] { return qxCreateDoubleScalar(-2.75); }, -2.75, -2},
        {"double positive fraction", [] { return qxCreateDoubleScalar(2.99); }, 2.99, 2},
        {"double NaN", [] { return qxCreateDoubleScalar(kNaN); }, kNaN, 0},
        {"double above int64", [] { return qxCreateDoubleScalar(1e30); }, 1e30,
         std::numeric_limits<std::int64_t>::max()},
        {"double below int64", [] { return qxCreateDoubleScalar(-kInf); }, -kInf,
         std::numeric_limits<std::int64_t>::min()},
        {"single", [] { return makeArray<float>(qxSINGLE_CLASS, {3.9f}); }, double(3.9f), 3},
        {"logical", [] { return qxCreateLogicalScalar(true); }, 1.0, 1},
        {"char", [] { return qxCreateString("A"); }, 65.0, 65},
        {"int8",
         [] {
             // The second value must not show up in either result, since the getters look at
             // element zero alone.
             return makeArray<std::int8_t>(qxINT8_CLASS, {-7, 4});
         },
         -7.0, -7},
        {"uint64 max",
         [] {
             // The largest uint64 has no exact double: it and the expected literal both round to 2
             // to the power 64. The integer getter does not wrap it to -1 but stops at the int64
             // maximum.
             return makeArray<std::uint64_t>(qxUINT64_CLASS,
                                             {std::numeric_limits<std::uint64_t>::max()});
         },
         18446744073709551615.0, std::numeric_limits<std::int64_t>::max()},
        {"int64 min",
         [] {
             // The int64 minimum is a power of two, so it is exact as a double and both getters
             // give the same value.
             return makeArray<std::int64_t>(qxINT64_CLASS,
                                            {std::numeric_limits<std::int64_t>::min()});
         },
         -9223372036854775808.0, std::numeric_limits<std::int64_t>::min()},
        {"empty double", [] { return qxCreateDoubleMatrix(0, 3); }, 0.0, 0},
        {"cell", [] { return qxCreateCellMatrix(1, 1); }, 0.0, 0},
        {"string", [] { return qxCreateStringScalar(u"5"); }, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        unique_array a(c.make());
        // NaN compares unequal even to itself, so EXPECT_EQ would fail on this row with a correct
        // result.
        if (std::isnan(c.scalar)) {
            EXPECT_TRUE(std::isnan(qxGetScalar(a.get())));
        } else {
            EXPECT_EQ(qxGetScalar(a.get()), c.scalar);
        }
        EXPECT_EQ(qxGetScalarInt(a.get()), c.asInt);
    }
}

TEST_F(QxData, ElementAsDoubleChecksTheIndex) {
    unique_array a(makeArray<std::int16_t>(qxINT16_CLASS, {10, -20, 30}));
    EXPECT_EQ(qxGetElementAsDouble(a.get(), 0), 10.0);
    // Index 2 is the last of three elements, and 3 is the first one refused.
    EXPECT_EQ(qxGetElementAsDouble(a.get(), 2), 30.0);
    EXPECT_EQ(hostErrorKey([&] { qxGetElementAsDouble(a.get(), 3); }), "invalidIndex");
    unique_array cell(qxCreateCellMatrix(1, 1));
    // The cell does have an element 0, but not one that reads as a number. It and a null array
    // give the same key as a bad index, so a caller cannot tell these cases apart by the key.
    EXPECT_EQ(hostErrorKey([&] { qxGetElementAsDouble(cell.get(), 0); }), "invalidIndex");
    EXPECT_EQ(hostErrorKey([&] { qxGetElementAsDouble(nullptr, 0); }), "invalidIndex");
}

TEST_F(QxData, TypedAccessorsAnswerOnlyForTheirClass) {
    unique_array d(qxCreateDoubleMatrix(1, 2));
    // A complex single array separates the two kinds of accessor: qxGetPr refuses it for its
    // class, while qxGetImagData takes any numeric class shown here and asks only for an imaginary
    // part.
    unique_array s(qxCreateNumericMatrix(1, 2, qxSINGLE_CLASS, qxCOMPLEX));
    unique_array l(qxCreateLogicalMatrix(1, 2));
    unique_array c(qxCreateCharArray({1, 2}));
    unique_array cell(qxCreateCellMatrix(1, 2));
    EXPECT_NE(qxGetPr(d.get()), nullptr);
    EXPECT_EQ(qxGetPi(d.get()), nullptr) << "real arrays have no imaginary data";
    EXPECT_EQ(qxGetImagData(d.get()), nullptr);
    EXPECT_EQ(qxGetPr(s.get()), nullptr);
    EXPECT_NE(qxGetImagData(s.get()), nullptr);
    EXPECT_EQ(qxGetLogicals(d.get()), nullptr);
    EXPECT_NE(qxGetLogicals(l.get()), nullptr);
    EXPECT_EQ(qxGetChars(l.get()), nullptr);
    EXPECT_NE(qxGetChars(c.get()), nullptr);
    EXPECT_EQ(qxGetData(cell.get()), nullptr);
    // 2 elements of 4 bytes, counted once for the real and once for the imaginary part, make 16.
    EXPECT_EQ(qxGetNumberOfBytes(s.get()), 16u);
    // A cell array reports no bytes although it has two elements, in line with the null from
    // qxGetData above.
    EXPECT_EQ(qxGetNumberOfBytes(cell.get()), 0u);
}

// ---- qxMustBe to logical ----

TEST_F(QxData, MustBeLogicalGivesNonzeroTest) {
    struct Case {
        const char* label;
        std::function<qxArray*()> make;
        // Its length is also the element count the result must have.
        std::vector<bool> expected;
    };
    const Case cases[] = {
        {"double",
         [] {
             // Anything but zero becomes true, negative and infinite values included, not just 1.
             return makeArray<double>(qxDOUBLE_CLASS, {0.0, 2.5, -1.0, kInf});
         },
         {false, true, true, true}},
        {"int8",
         [] {
             return makeArray<std::int8_t>(qxINT8_CLASS, {0, -3});
         },
         {false, true}},
        {"uint64",
         [] {
             return makeArray<std::uint64_t>(qxUINT64_CLASS, {7, 0});
         },
         {true, false}},
        {"single",
         [] {
             // Negative zero equals zero and gives false. 1e-30 is tiny but still nonzero as a
             // single, so no tolerance may be applied.
             return makeArray<float>(qxSINGLE_CLASS, {-0.0f, 1e-30f});
         },
         {false, true}},
        {"logical is copied", [] { return qxCreateLogicalScalar(true); }, {true}},
        {"empty", [] { return qxCreateDoubleMatrix(0, 0); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        unique_array a(c.make());
        unique_array r(qxMustBe(a.get(), qxLOGICAL_CLASS));
        // This has to stop the test, because qxGetLogicals gives null for another class and the
        // loop below would index it.
        ASSERT_TRUE(qxIsLogical(r.get()));
        // For the empty row the loop below does not run, so the class, the shape and the count are
        // all that is checked there.
        EXPECT_EQ(qxGetDimensions(r.get()), qxGetDimensions(a.get()));
        ASSERT_EQ(qxGetNumberOfElements(r.get()), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(qxGetLogicals(r.get())[i], c.expected[i]) << i;
        }
    }
}

TEST_F(QxData, MustBeLogicalRefusesNaNComplexAndOtherClasses) {
    struct Case {
        const char* label;
        std::function<qxArray*()> make;
        const char* key;
        // The source class name, then the target. An object array reports the name it was created
        // with, pkg.Thing. The NaN and complex errors carry no arguments.
        std::vector<std::string> args;
    };
    // A complex source is refused even when its imaginary part is all zero. The complex NaN row
    // would fit two errors and expects the complex one, so the complexity test has to come before
    // the NaN test.
    const Case cases[] = {
        {"NaN",
         [] {
             // The NaN stands second, so looking at the first element is not enough.
             return makeArray<double>(qxDOUBLE_CLASS, {1.0, kNaN});
         },
         "logicalNaN",
         {}},
        {"single NaN",
         [] { return makeArray<float>(qxSINGLE_CLASS, {std::nanf("")}); },
         "logicalNaN",
         {}},
        {"complex", [] { return makeComplex({1.0}, {0.0}); }, "logicalComplex", {}},
        {"complex NaN", [] { return makeComplex({kNaN}, {1.0}); }, "logicalComplex", {}},
        {"char", [] { return qxCreateString("ab"); }, "cannotConvert", {"char", "logical"}},
        {"cell", [] { return qxCreateCellMatrix(1, 1); }, "cannotConvert", {"cell", "logical"}},
        {"struct",
         [] { return qxCreateStructMatrix(1, 1, {}); },
         "cannotConvert",
         {"struct", "logical"}},
        {"string",
         [] { return qxCreateStringScalar(u"true"); },
         "cannotConvert",
         {"string", "logical"}},
        {"object",
         [] { return qxCreateObjectArray("pkg.Thing", {}); },
         "cannotConvert",
         {"pkg.Thing", "logical"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        unique_array a(c.make());
        // Destroying the result matters when the conversion wrongly succeeds: the test then fails
        // on the key without also leaking an array.
        auto call = [&] { qxDestroyArray(qxMustBe(a.get(), qxLOGICAL_CLASS)); };
        // Each helper runs the call anew, so the error must be raised the same way twice.
        EXPECT_EQ(hostErrorKey(call), c.key);
        EXPECT_EQ(hostErrorTextArgs(call), c.args);
    }
}

// ---- qxMustBe to numeric classes ----

TEST_F(QxData, MustBeNumericRoundsAndSaturates) {
    struct Case {
        const char* label;
        std::function<qxArray*()> make;
        qxClassID target;
        // Doubles serve every target class, since results are read back with qxGetElementAsDouble.
        // The int64 and uint64 maxima are not exact doubles, but the literal and the value read
        // back round alike, to 2 to the power 63 and 64.
        std::vector<double> expected; // element values of the result, as double
    };
    // Integer targets round first and then clamp to their range, and NaN becomes 0. Chars convert
    // by their code, so U+20AC, which is 8364, ends at 127 in int8.
    const Case cases[] = {
        {"double to int8 rounds halves away from zero",
         [] {
             // 2.5 goes to 3 and -2.5 to -3; rounding halves to even would give 2 and -2. -0.4
             // rounds to plain 0.
             return makeArray<double>(qxDOUBLE_CLASS, {2.5, -2.5, 1.49, -0.4});
         },
         qxINT8_CLASS,
         {3, -3, 1, 0}},
        {"double to int8 saturates",
         [] {
             // Infinities clamp like any other value out of range.
             return makeArray<double>(qxDOUBLE_CLASS, {300, -300, kInf, -kInf});
         },
         qxINT8_CLASS,
         {127, -128, 127, -128}},
        {"double to uint8 saturates at zero",
         [] {
             // 255.5 would round up to 256, one past the top, and must stay at 255 instead of
             // wrapping to 0.
             return makeArray<double>(qxDOUBLE_CLASS, {-5, 255.5, 12});
         },
         qxUINT8_CLASS,
         {0, 255, 12}},
        {"NaN to int32 is zero",
         [] { return makeArray<double>(qxDOUBLE_CLASS, {kNaN}); },
         qxINT32_CLASS,
         {0}},
        {"double to int64 saturates",
         [] {
             // The int64 range ends near 9.22e18, so both values lie just outside it.
             return makeArray<double>(qxDOUBLE_CLASS, {1e19, -1e19});
         },
         qxINT64_CLASS,
         {9223372036854775807.0, -9223372036854775808.0}},
        {"double to uint64 saturates",
         [] {
             return makeArray<double>(qxDOUBLE_CLASS, {1e20, -1});
         },
         qxUINT64_CLASS,
         {18446744073709551615.0, 0}},
        {"int16 to int8 saturates",
         [] {
             // Integer sources clamp too. Keeping the low byte of 1000 would give -24 instead of
             // 127.
             return makeArray<std::int16_t>(qxINT16_CLASS, {-1000, 1000, -5});
         },
         qxINT8_CLASS,
         {-128, 127, -5}},
        {"int32 to uint16 saturates",
         [] {
             // 65535 is itself the top of uint16 and passes unchanged, while 70000 clamps to it
             // instead of wrapping to 4464.
             return makeArray<std::int32_t>(qxINT32_CLASS, {-1, 70000, 65535});
         },
         qxUINT16_CLASS,
         {0, 65535, 65535}},
        {"uint64 to int64 saturates",
         [] {
             // The same bits read as int64 would be -1, so the clamp has to compare before it
             // casts.
             return makeArray<std::uint64_t>(qxUINT64_CLASS,
                                             {std::numeric_limits<std::uint64_t>::max(), 3});
         },
         qxINT64_CLASS,
         {9223372036854775807.0, 3}},
        {"int64 to uint32 saturates",
         [] {
             return makeArray<std::int64_t>(qxINT64_CLASS,
                                            {std::numeric_limits<std::int64_t>::min(),
                                             std::numeric_limits<std::int64_t>::max()});
         },
         qxUINT32_CLASS,
         {0, 4294967295.0}},
        {"double to single overflows to infinity",
         [] {
             // A single target does not clamp: 1e40 lies above its largest finite value, about
             // 3.4e38, and becomes infinity. 0.5 is exact in both classes.
             return makeArray<double>(qxDOUBLE_CLASS, {1e40, -1e40, 0.5});
         },
         qxSINGLE_CLASS,
         {kInf, -kInf, 0.5}},
        {"int8 to double",
         [] {
             return makeArray<std::int8_t>(qxINT8_CLASS, {-128, 127});
         },
         qxDOUBLE_CLASS,
         {-128, 127}},
        {"logical to double", [] { return qxCreateLogicalScalar(true); }, qxDOUBLE_CLASS, {1}},
        {"char to double", [] { return qxCreateString("Az"); }, qxDOUBLE_CLASS, {65, 122}},
        {"char to int8 saturates",
         [] { return qxCreateStringFromUTF16(u"\u20AC"); },
         qxINT8_CLASS,
         {127}},
        {"same class",
         [] { return makeArray<double>(qxDOUBLE_CLASS, {1.25}); },
         qxDOUBLE_CLASS,
         {1.25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        unique_array a(c.make());
        unique_array r(qxMustBe(a.get(), c.target));
        ASSERT_EQ(qxGetClassID(r.get()), c.target);
        // Every source in the table is real, and the conversion must not add an imaginary part.
        EXPECT_FALSE(qxIsComplex(r.get()));
        EXPECT_EQ(qxGetDimensions(r.get()), qxGetDimensions(a.get()));
        ASSERT_EQ(qxGetNumberOfElements(r.get()), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(qxGetElementAsDouble(r.get(), i), c.expected[i]) << i;
        }
    }
}

TEST_F(QxData, MustBeNumericKeepsComplexity) {
    // Both parts follow the integer rules on their own: 1.6 and -2.5 become 2 and -3, while -0.5
    // and 400 become -1 and 127.
    unique_array a(makeComplex({1.6, -2.5}, {-0.5, 400}));
    unique_array r(qxMustBe(a.get(), qxINT8_CLASS));
    ASSERT_TRUE(qxIsComplex(r.get()));
    // The data pointer is untyped, so the cast must match the int8 target asked for above. The
    // memory belongs to r.
    const auto* re =
        static_cast<const std::int8_t*>(qxGetData(static_cast<const qxArray*>(r.get())));
    const auto* im =
        static_cast<const std::int8_t*>(qxGetImagData(static_cast<const qxArray*>(r.get())));
    EXPECT_EQ(re[0], 2);
    EXPECT_EQ(re[1], -3);
    EXPECT_EQ(im[0], -1);
    EXPECT_EQ(im[1], 127);
}

TEST_F(QxData, MustBeNumericRefusesOtherClassesAndTargets) {
    struct Case {
        const char* label;
        std::function<qxArray*()> make;
        qxClassID target;
        std::vector<std::string> args;
    };
    // The last three rows show that a cell, char or string target is refused even for a plain
    // double, although 65 is a valid char code.
    const Case cases[] = {
        {"cell source",
         [] { return qxCreateCellMatrix(1, 1); },
         qxDOUBLE_CLASS,
         {"cell", "double"}},
        {"string source",
         [] { return qxCreateStringScalar(u"1"); },
         qxINT8_CLASS,
         {"string", "int8"}},
        {"struct source",
         [] { return qxCreateStructMatrix(1, 1, {"a"}); },
         qxSINGLE_CLASS,
         {"struct", "single"}},
        {"cell target", [] { return qxCreateDoubleScalar(1); }, qxCELL_CLASS, {"double", "cell"}},
        {"char target", [] { return qxCreateDoubleScalar(65); }, qxCHAR_CLASS, {"double", "char"}},
        {"string target",
         [] { return qxCreateDoubleScalar(1); },
         qxSTRING_CLASS,
         {"double", "string"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        unique_array a(c.make());
        auto call = [&] { qxDestroyArray(qxMustBe(a.get(), c.target)); };
        EXPECT_EQ(hostErrorKey(call), "cannotConvert");
        EXPECT_EQ(hostErrorTextArgs(call), c.args);
    }
    // A null source raises InternalError instead of the host error, so it cannot be a row of the
    // table.
    EXPECT_THROW(qxMustBe(nullptr, qxLOGICAL_CLASS), foundation::core::except::InternalError);
}

TEST_F(QxData, MustBeLeavesTheSourceUnchangedAndIndependent) {
    unique_array a(makeArray<double>(qxDOUBLE_CLASS, {1, 0}));
    unique_array same(qxMustBe(a.get(), qxDOUBLE_CLASS));
    // Writing through the result shows whether it shares storage with the source, which must still
    // read 1.
    qxGetPr(same.get())[0] = 9;
    EXPECT_EQ(qxGetPr(a.get())[0], 1.0) << "the result of a same-class conversion is its own";
    // The same check for logical to logical, which must also give an array of its own.
    unique_array l(qxCreateLogicalScalar(false));
    unique_array l2(qxMustBe(l.get(), qxLOGICAL_CLASS));
    qxGetLogicals(l2.get())[0] = true;
    EXPECT_FALSE(qxIsLogicalScalarTrue(l.get()));
}

TEST_F(QxData, HostErrorsAreUserMessageExceptions) {
    unique_array a(qxCreateDoubleScalar(kNaN));
    // hostErrorKey catches the error as an IMsgIDException. Catching it here as an IUserException
    // and casting across shows that one exception object offers both interfaces.
    try {
        qxDestroyArray(qxMustBe(a.get(), qxLOGICAL_CLASS));
        // Reached only when the conversion raised nothing.
        FAIL() << "no error";
    } catch (const foundation::core::except::IUserException& e) {
        const auto* m = dynamic_cast<const foundation::core::except::IMsgIDException*>(&e);
        ASSERT_NE(m, nullptr);
        // The full id is the catalog, quarnhost:qx, and the key joined by a colon.
        EXPECT_EQ(m->getMessageID().id(), "quarnhost:qx:logicalNaN");
        EXPECT_TRUE(m->getMessageID().arguments.empty());
    }
}

} // namespace
