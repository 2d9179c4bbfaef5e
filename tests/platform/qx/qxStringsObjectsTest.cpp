// Tests of string arrays with missing elements, the string-array view and object arrays.
#include "qxTestSupport.hpp"

#include <velquist/String.hpp>

using namespace qxtest;

namespace {

// Covers the string class, whose elements are a text or missing, the Velquist view of such arrays,
// and arrays of reference-counted objects. Readers answer a wrong index, class or null array with
// null or missing, whereas setters raise. Both fixtures inherit the live-array check, and the
// object tests also watch the reference counts as arrays are copied and freed.
class QxStrings : public ArrayTest {};

TEST_F(QxStrings, ElementsStartEmptyAndCanBeSetOrMissing) {
    unique_array a(qxCreateStringArray(1, 3));
    for (std::size_t i = 0; i < 3; ++i) {
        // The next line dereferences the pointer, so a null must end the test here.
        ASSERT_NE(qxGetStringElement(a.get(), i), nullptr);
        EXPECT_EQ(*qxGetStringElement(a.get(), i), u"");
    }
    qxSetStringElement(a.get(), 0, u"first \u00E9");
    qxSetStringMissing(a.get(), 1);
    EXPECT_EQ(*qxGetStringElement(a.get(), 0), u"first \u00E9");
    EXPECT_FALSE(qxIsStringElementMissing(a.get(), 0));
    EXPECT_TRUE(qxIsStringElementMissing(a.get(), 1));
    // A missing element has no text to point to and reads as null, while the untouched third
    // element still reads as an empty text.
    EXPECT_EQ(qxGetStringElement(a.get(), 1), nullptr);
    EXPECT_FALSE(qxIsStringElementMissing(a.get(), 2)) << "empty text is not missing";
    // Setting a text also clears the missing mark, so the element becomes readable again.
    qxSetStringElement(a.get(), 1, u"back");
    EXPECT_EQ(*qxGetStringElement(a.get(), 1), u"back");
}

// The readers do not raise: index 1 of a scalar, a double array and a null array all count as
// missing. A caller that must tell these apart has to check the class and the size first.
TEST_F(QxStrings, ReadersTreatOutOfRangeAsMissing) {
    unique_array a(qxCreateStringScalar(u"x"));
    unique_array d(qxCreateDoubleScalar(1));
    EXPECT_TRUE(qxIsStringElementMissing(a.get(), 1));
    EXPECT_EQ(qxGetStringElement(a.get(), 1), nullptr);
    EXPECT_TRUE(qxIsStringElementMissing(d.get(), 0));
    EXPECT_TRUE(qxIsStringElementMissing(nullptr, 0));
}

TEST_F(QxStrings, SettersCheckIndexAndClass) {
    // Two elements make index 2 the first invalid one.
    unique_array a(qxCreateStringArray(2, 1));
    unique_array c(qxCreateString("chars"));
    EXPECT_EQ(hostErrorKey([&] { qxSetStringElement(a.get(), 2, u"x"); }), "invalidIndex");
    EXPECT_EQ(hostErrorKey([&] { qxSetStringMissing(a.get(), 5); }), "invalidIndex");
    // A wrong class or a null array raises InternalError, while a bad index above gives a host
    // error with a key.
    EXPECT_THROW(qxSetStringElement(c.get(), 0, u"x"), foundation::core::except::InternalError);
    EXPECT_THROW(qxSetStringMissing(nullptr, 0), foundation::core::except::InternalError);
}

TEST_F(QxStrings, EmptyStringArray) {
    unique_array a(qxCreateStringArray(0, 0));
    EXPECT_TRUE(qxIsStringArray(a.get()));
    EXPECT_TRUE(qxIsEmpty(a.get()));
    EXPECT_EQ(qxGetClassName(a.get()), "string");
    EXPECT_TRUE(qxIsA(a.get(), "string"));
}

TEST_F(QxStrings, VelquistViewOfStringScalars) {
    unique_array text(qxCreateStringScalar(u"name"));
    // A missing scalar is made in two steps, since the empty text alone would be a present
    // element.
    unique_array missing(qxCreateStringScalar(u""));
    qxSetStringMissing(missing.get(), 0);
    unique_array row(qxCreateStringArray(1, 2));
    unique_array chars(qxCreateString("name"));
    using Velquist::String;
    EXPECT_TRUE(String::isString(text.get()));
    EXPECT_TRUE(String::isString(row.get()));
    // A char array with the same text is not a string array.
    EXPECT_FALSE(String::isString(chars.get()));
    EXPECT_FALSE(String::isString(nullptr));
    EXPECT_FALSE(String::isMissingScalar(text.get()));
    EXPECT_TRUE(String::isMissingScalar(missing.get()));
    EXPECT_FALSE(String::isMissingScalar(row.get())) << "only 1-by-1 arrays are scalars";
    EXPECT_EQ(String::scalarText(text.get()), u"name");
    using foundation::core::except::InternalError;
    // scalarText refuses a missing scalar, a string array that is not 1-by-1 and an array of
    // another class, so callers have to test for missing before asking for the text.
    EXPECT_THROW(String::scalarText(missing.get()), InternalError);
    EXPECT_THROW(String::scalarText(row.get()), InternalError);
    EXPECT_THROW(String::scalarText(chars.get()), InternalError);
}

// The inherited check counts arrays only; references to objects are checked through referenceCount
// in the tests.
class QxObjects : public ArrayTest {};

TEST_F(QxObjects, ElementsAreRetainedAndReleased) {
    // Declared outside the inner scope so that the objects outlive the arrays that refer to them
    // and can be inspected afterwards.
    TestObject x;
    TestObject y;
    {
        // x fills two positions and is counted once for each, giving 2, and y gives 1.
        unique_array a(qxCreateObjectArray("pkg.Thing", {&x, &y, &x}));
        EXPECT_EQ(x.referenceCount(), 2);
        EXPECT_EQ(y.referenceCount(), 1);
        EXPECT_TRUE(qxIsObject(a.get()));
        EXPECT_EQ(qxGetDimensions(a.get()), (std::vector<std::size_t>{1, 3}));
        EXPECT_EQ(qxGetClassName(a.get()), "pkg.Thing");
        EXPECT_EQ(qxGetObjectElement(a.get(), 0), &x);
        EXPECT_EQ(qxGetObjectElement(a.get(), 1), &y);
        // One past the last element gives null instead of an error.
        EXPECT_EQ(qxGetObjectElement(a.get(), 3), nullptr);
        EXPECT_TRUE(qxIsA(a.get(), "pkg.Thing"));
        EXPECT_FALSE(qxIsA(a.get(), "pkg.Other"));
        // The copy adds two references to x, taking it from 2 to 4.
        unique_array deep(qxDuplicateArray(a.get()));
        EXPECT_EQ(x.referenceCount(), 4) << "a deep copy holds references of its own";
        unique_array shared(qxCreateSharedCopy(a.get()));
        EXPECT_EQ(x.referenceCount(), 4) << "a shared copy shares the references";
        // The shared copy still needs the elements, so freeing the original must not release them:
        // x stays at 4, two for the shared data and two for the deep copy.
        a.reset();
        EXPECT_EQ(x.referenceCount(), 4);
        EXPECT_EQ(qxGetObjectElement(shared.get(), 2), &x);
    }
    // The end of the scope has freed the deep and the shared copy, which must release every
    // remaining reference.
    EXPECT_EQ(x.referenceCount(), 0);
    EXPECT_EQ(y.referenceCount(), 0);
}

// An empty list gives 0-by-0, not the 1-by-0 that the row shape of a filled list might suggest.
TEST_F(QxObjects, EmptyObjectArrayIsZeroByZero) {
    unique_array a(qxCreateObjectArray("pkg.Thing", {}));
    EXPECT_EQ(qxGetDimensions(a.get()), (std::vector<std::size_t>{0, 0}));
    EXPECT_EQ(qxGetObjectElement(a.get(), 0), nullptr);
    EXPECT_EQ(qxGetNumberOfBytes(a.get()), 0u);
}

TEST_F(QxObjects, NullElementIsRefusedWithoutRetaining) {
    TestObject x;
    // x comes before the null, so an implementation that retains elements as it goes has to
    // release x before it raises. The live count also shows whether a half-built array is left
    // behind.
    EXPECT_THROW(qxCreateObjectArray("pkg.Thing", {&x, nullptr}),
                 foundation::core::except::InternalError);
    EXPECT_EQ(x.referenceCount(), 0);
}

TEST_F(QxObjects, ElementOfOtherClassesIsNull) {
    unique_array d(qxCreateDoubleScalar(1));
    EXPECT_EQ(qxGetObjectElement(d.get(), 0), nullptr);
    EXPECT_EQ(qxGetObjectElement(nullptr, 0), nullptr);
}

} // namespace
