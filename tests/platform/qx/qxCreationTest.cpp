// Tests of array creation, shapes, class names, class predicates and allocation failure.
#include "qxTestSupport.hpp"

#include <cmath>
#include <functional>
#include <limits>

using namespace qxtest;

namespace {

struct CreationCase {
    const char* label;
    std::function<qxArray*()> make;
    qxClassID cls;
    std::vector<std::size_t> dims;
    std::size_t elementSize;
    const char* className;
    bool complex;
};

const CreationCase kCreationCases[] = {
    {"double scalar",
     [] { return qxCreateDoubleScalar(2.5); },
     qxDOUBLE_CLASS,
     {1, 1},
     8,
     "double",
     false},
    {"logical scalar",
     [] { return qxCreateLogicalScalar(true); },
     qxLOGICAL_CLASS,
     {1, 1},
     1,
     "logical",
     false},
    {"complex double matrix",
     [] { return qxCreateDoubleMatrix(2, 3, qxCOMPLEX); },
     qxDOUBLE_CLASS,
     {2, 3},
     8,
     "double",
     true},
    {"logical matrix",
     [] { return qxCreateLogicalMatrix(3, 1); },
     qxLOGICAL_CLASS,
     {3, 1},
     1,
     "logical",
     false},
    {"single",
     [] { return qxCreateNumericMatrix(1, 2, qxSINGLE_CLASS); },
     qxSINGLE_CLASS,
     {1, 2},
     4,
     "single",
     false},
    {"int8",
     [] { return qxCreateNumericMatrix(1, 2, qxINT8_CLASS); },
     qxINT8_CLASS,
     {1, 2},
     1,
     "int8",
     false},
    {"uint8",
     [] { return qxCreateNumericMatrix(1, 2, qxUINT8_CLASS); },
     qxUINT8_CLASS,
     {1, 2},
     1,
     "uint8",
     false},
    {"int16",
     [] { return qxCreateNumericMatrix(1, 2, qxINT16_CLASS); },
     qxINT16_CLASS,
     {1, 2},
     2,
     "int16",
     false},
    {"uint16",
     [] { return qxCreateNumericMatrix(1, 2, qxUINT16_CLASS); },
     qxUINT16_CLASS,
     {1, 2},
     2,
     "uint16",
     false},
    {"int32",
     [] { return qxCreateNumericMatrix(1, 2, qxINT32_CLASS); },
     qxINT32_CLASS,
     {1, 2},
     4,
     "int32",
     false},
    {"uint32",
     [] { return qxCreateNumericMatrix(1, 2, qxUINT32_CLASS); },
     qxUINT32_CLASS,
     {1, 2},
     4,
     "uint32",
     false},
    {"complex int64",
     [] { return qxCreateNumericMatrix(1, 2, qxINT64_CLASS, qxCOMPLEX); },
     qxINT64_CLASS,
     {1, 2},
     8,
     "int64",
     true},
    {"uint64",
     [] { return qxCreateNumericMatrix(1, 2, qxUINT64_CLASS); },
     qxUINT64_CLASS,
     {1, 2},
     8,
     "uint64",
     false},
    {"n-d numeric, trailing singletons dropped",
     [] {
         return qxCreateNumericArray({2, 3, 4, 1, 1}, qxDOUBLE_CLASS);
     },
     qxDOUBLE_CLASS,
     {2, 3, 4},
     8,
     "double",
     false},
    {"one dimension is a column",
     [] { return qxCreateNumericArray({4}, qxINT16_CLASS); },
     qxINT16_CLASS,
     {4, 1},
     2,
     "int16",
     false},
    {"no dimension is 0-by-0",
     [] { return qxCreateNumericArray({}, qxDOUBLE_CLASS); },
     qxDOUBLE_CLASS,
     {0, 0},
     8,
     "double",
     false},
    {"char text", [] { return qxCreateString("abc"); }, qxCHAR_CLASS, {1, 3}, 2, "char", false},
    {"char array",
     [] {
         return qxCreateCharArray({2, 2});
     },
     qxCHAR_CLASS,
     {2, 2},
     2,
     "char",
     false},
    {"struct",
     [] {
         return qxCreateStructMatrix(1, 2, {"a", "b"});
     },
     qxSTRUCT_CLASS,
     {1, 2},
     0,
     "struct",
     false},
    {"cell", [] { return qxCreateCellMatrix(2, 2); }, qxCELL_CLASS, {2, 2}, 0, "cell", false},
    {"string",
     [] { return qxCreateStringArray(1, 3); },
     qxSTRING_CLASS,
     {1, 3},
     0,
     "string",
     false},
    {"objects",
     [] { return qxCreateObjectArray("pkg.Thing", {}); },
     qxOBJECT_CLASS,
     {0, 0},
     0,
     "pkg.Thing",
     false},
};

class QxCreation : public ArrayTest {};

TEST_F(QxCreation, EveryClassHasItsShapeClassAndDefaults) {
    for (const CreationCase& c : kCreationCases) {
        SCOPED_TRACE(c.label);
        unique_array a(c.make());
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(qxGetClassID(a.get()), c.cls);
        EXPECT_EQ(qxGetClassName(a.get()), c.className);
        EXPECT_EQ(qxGetDimensions(a.get()), c.dims);
        EXPECT_EQ(qxGetNumberOfDimensions(a.get()), c.dims.size());
        std::size_t numel = 1;
        std::size_t afterFirst = 1;
        for (std::size_t k = 0; k < c.dims.size(); ++k) {
            numel *= c.dims[k];
            afterFirst *= k == 0 ? 1 : c.dims[k];
        }
        EXPECT_EQ(qxGetNumberOfElements(a.get()), numel);
        EXPECT_EQ(qxGetM(a.get()), c.dims[0]);
        EXPECT_EQ(qxGetN(a.get()), afterFirst);
        EXPECT_EQ(qxGetElementSize(a.get()), c.elementSize);
        EXPECT_EQ(qxGetNumberOfBytes(a.get()), numel * c.elementSize * (c.complex ? 2 : 1));
        EXPECT_EQ(qxIsComplex(a.get()), c.complex);
        EXPECT_EQ(qxIsEmpty(a.get()), numel == 0);
        EXPECT_EQ(qxIsScalar(a.get()), numel == 1);
        // Flags of a new array.
        EXPECT_FALSE(qxIsInternalForm(a.get()));
        EXPECT_TRUE(qxIsReusable(a.get()));
        EXPECT_EQ(qxGetArrayScope(a.get()), qxSCOPE_NORMAL);
        EXPECT_FALSE(qxIsShared(a.get()));
        EXPECT_FALSE(qxIsSparse(a.get()));
    }
}

TEST_F(QxCreation, FlatDataStartsAsZeros) {
    unique_array d(qxCreateDoubleMatrix(2, 2, qxCOMPLEX));
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(qxGetPr(d.get())[i], 0.0);
        EXPECT_EQ(qxGetPi(d.get())[i], 0.0);
    }
    unique_array l(qxCreateLogicalMatrix(1, 3));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(qxGetLogicals(l.get())[i]);
    }
    unique_array c(qxCreateCharArray({1, 2}));
    EXPECT_EQ(qxGetChars(c.get())[1], u'\0');
}

TEST_F(QxCreation, ScalarsHoldTheirValue) {
    unique_array d(qxCreateDoubleScalar(-4.25));
    EXPECT_EQ(*qxGetPr(d.get()), -4.25);
    unique_array t(qxCreateLogicalScalar(true));
    unique_array f(qxCreateLogicalScalar(false));
    EXPECT_TRUE(qxIsLogicalScalarTrue(t.get()));
    EXPECT_FALSE(qxIsLogicalScalarTrue(f.get()));
    EXPECT_TRUE(qxIsLogicalScalar(f.get()));
}

TEST_F(QxCreation, EmptyOfEveryBuiltinClassIsZeroByZero) {
    const qxClassID classes[] = {qxCELL_CLASS,   qxSTRUCT_CLASS, qxLOGICAL_CLASS, qxCHAR_CLASS,
                                 qxDOUBLE_CLASS, qxSINGLE_CLASS, qxINT8_CLASS,    qxUINT8_CLASS,
                                 qxINT16_CLASS,  qxUINT16_CLASS, qxINT32_CLASS,   qxUINT32_CLASS,
                                 qxINT64_CLASS,  qxUINT64_CLASS};
    for (qxClassID cls : classes) {
        SCOPED_TRACE(cls);
        unique_array a(qxCreateEmptyOfClass(cls));
        EXPECT_EQ(qxGetClassID(a.get()), cls);
        EXPECT_EQ(qxGetDimensions(a.get()), (std::vector<std::size_t>{0, 0}));
        EXPECT_EQ(qxGetNumberOfFields(a.get()), 0);
    }
    for (qxClassID cls : {qxUNKNOWN_CLASS, qxOBJECT_CLASS, qxFUNCTION_CLASS}) {
        EXPECT_THROW(qxCreateEmptyOfClass(cls), foundation::core::except::InternalError) << cls;
    }
}

TEST_F(QxCreation, NumericArrayRefusesOtherClassesAndComplexNonNumeric) {
    using foundation::core::except::InternalError;
    EXPECT_THROW(qxCreateNumericMatrix(1, 1, qxCELL_CLASS), InternalError);
    EXPECT_THROW(qxCreateNumericMatrix(1, 1, qxLOGICAL_CLASS, qxCOMPLEX), InternalError);
    unique_array l(qxCreateNumericMatrix(1, 1, qxLOGICAL_CLASS));
    EXPECT_TRUE(qxIsLogical(l.get()));
}

struct TextCase {
    const char* label;
    const char* utf8;
    std::u16string utf16;
    const char* backToUtf8;
};

const TextCase kTextCases[] = {
    {"ascii", "abc", u"abc", "abc"},
    {"two-byte", "\xC3\xA9", u"\u00E9", "\xC3\xA9"},
    {"three-byte", "\xE2\x82\xAC", u"\u20AC", "\xE2\x82\xAC"},
    {"four-byte becomes a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600", "\xF0\x9F\x98\x80"},
    {"stray continuation byte", "a\x80z", u"a\uFFFDz", "a\xEF\xBF\xBDz"},
    {"invalid lead byte", "\xFF", u"\uFFFD", "\xEF\xBF\xBD"},
    {"truncated sequence", "\xE2\x82z", u"\uFFFDz", "\xEF\xBF\xBDz"},
    {"overlong form", "\xC0\xAF", u"\uFFFD", "\xEF\xBF\xBD"},
    {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD", "\xEF\xBF\xBD"},
};

TEST_F(QxCreation, CharArraysFromUtf8AndBack) {
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.label);
        unique_array a(qxCreateString(c.utf8));
        ASSERT_EQ(qxGetNumberOfElements(a.get()), c.utf16.size());
        EXPECT_EQ(qxGetM(a.get()), 1u);
        EXPECT_EQ(std::u16string(qxGetChars(a.get()), c.utf16.size()), c.utf16);
        EXPECT_EQ(qxArrayToUTF8(a.get()), c.backToUtf8);
        unique_array b(qxCreateStringFromUTF16(c.utf16));
        EXPECT_TRUE(qxAreMatricesEqualNanOptional(a.get(), b.get(), true));
    }
}

TEST_F(QxCreation, EmptyTextIsZeroByZeroChar) {
    for (qxArray* raw :
         {qxCreateString(""), qxCreateString(nullptr), qxCreateStringFromUTF16(std::u16string())}) {
        unique_array a(raw);
        EXPECT_TRUE(qxIsChar(a.get()));
        EXPECT_EQ(qxGetDimensions(a.get()), (std::vector<std::size_t>{0, 0}));
        EXPECT_EQ(qxArrayToUTF8(a.get()), "");
    }
}

TEST_F(QxCreation, UnpairedSurrogateBecomesReplacementInUtf8) {
    unique_array a(qxCreateStringFromUTF16(std::u16string{u'x', char16_t(0xD800)}));
    EXPECT_EQ(qxArrayToUTF8(a.get()), "x\xEF\xBF\xBD");
    unique_array d(qxCreateDoubleScalar(1));
    EXPECT_EQ(qxArrayToUTF8(d.get()), "") << "only char arrays have text";
}

TEST_F(QxCreation, StructFieldNamesMustBeDistinctIdentifiers) {
    using foundation::core::except::InternalError;
    const std::vector<std::vector<std::string>> bad = {{""},    {"1a"},  {"_a"},
                                                       {"a b"}, {"a-b"}, {"x", "y", "x"}};
    for (const auto& names : bad) {
        EXPECT_THROW(qxCreateStructMatrix(1, 1, names), InternalError) << names.back();
    }
    unique_array s(qxCreateStructMatrix(2, 1, {"a", "B_2", "c9"}));
    EXPECT_EQ(qxGetNumberOfFields(s.get()), 3);
    EXPECT_STREQ(qxGetFieldNameByNumber(s.get(), 1), "B_2");
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(qxGetFieldByNumber(s.get(), i, 2), nullptr) << "values start null";
    }
}

TEST_F(QxCreation, SizesBeyondMemoryThrowFoundationBadAlloc) {
    using foundation::core::except::bad_alloc;
    const std::size_t big = std::size_t(1) << 33;
    // The element count overflows.
    EXPECT_THROW(qxCreateNumericArray({big, big, big}, qxDOUBLE_CLASS), bad_alloc);
    // The element count fits, its bytes do not.
    EXPECT_THROW(qxCreateNumericArray({big, big / 2}, qxDOUBLE_CLASS), bad_alloc);
    EXPECT_THROW(qxCreateDoubleMatrix(std::numeric_limits<std::size_t>::max(), 2), bad_alloc);
    EXPECT_THROW(qxCreateCellMatrix(big, big), bad_alloc);
    EXPECT_THROW(qxCreateStringArray(big, big), bad_alloc);
    EXPECT_THROW(qxCreateStructMatrix(big, big / 4, {"a", "b"}), bad_alloc);
}

TEST_F(QxCreation, ClassIDsFromBuiltinNames) {
    const std::pair<const char*, qxClassID> cases[] = {
        {"double", qxDOUBLE_CLASS},     {"single", qxSINGLE_CLASS},
        {"int8", qxINT8_CLASS},         {"uint8", qxUINT8_CLASS},
        {"int16", qxINT16_CLASS},       {"uint16", qxUINT16_CLASS},
        {"int32", qxINT32_CLASS},       {"uint32", qxUINT32_CLASS},
        {"int64", qxINT64_CLASS},       {"uint64", qxUINT64_CLASS},
        {"logical", qxLOGICAL_CLASS},   {"char", qxCHAR_CLASS},
        {"cell", qxCELL_CLASS},         {"struct", qxSTRUCT_CLASS},
        {"string", qxSTRING_CLASS},     {"function_handle", qxFUNCTION_CLASS},
        {"pkg.Thing", qxUNKNOWN_CLASS}, {"Double", qxUNKNOWN_CLASS},
        {"", qxUNKNOWN_CLASS},
    };
    for (const auto& [name, id] : cases) {
        EXPECT_EQ(qxClassIDFromClassName(name), id) << name;
    }
    EXPECT_EQ(qxClassIDFromClassName(nullptr), qxUNKNOWN_CLASS);
}

TEST_F(QxCreation, IsAByBuiltinNameGroupAndObjectClass) {
    unique_array d(qxCreateDoubleScalar(1));
    unique_array s(qxCreateNumericMatrix(1, 1, qxSINGLE_CLASS));
    unique_array i(qxCreateNumericMatrix(1, 1, qxUINT16_CLASS));
    unique_array l(qxCreateLogicalScalar(true));
    unique_array c(qxCreateString("x"));
    unique_array o(qxCreateObjectArray("pkg.Thing", {}));
    struct Case {
        const qxArray* a;
        const char* name;
        bool expected;
    };
    const Case cases[] = {
        {d.get(), "double", true},   {d.get(), "numeric", true},   {d.get(), "float", true},
        {d.get(), "integer", false}, {d.get(), "single", false},   {s.get(), "float", true},
        {i.get(), "integer", true},  {i.get(), "uint16", true},    {i.get(), "float", false},
        {l.get(), "logical", true},  {l.get(), "numeric", false},  {c.get(), "char", true},
        {c.get(), "numeric", false}, {o.get(), "pkg.Thing", true}, {o.get(), "double", false},
        {o.get(), "numeric", false}, {nullptr, "double", false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(qxIsA(k.a, k.name), k.expected) << qxGetClassName(k.a) << " isa " << k.name;
    }
}

TEST_F(QxCreation, NullArrayAnswersAsAnAbsentValue) {
    EXPECT_EQ(qxGetClassID(nullptr), qxUNKNOWN_CLASS);
    EXPECT_EQ(qxGetClassName(nullptr), "unknown");
    EXPECT_EQ(qxGetNumberOfElements(nullptr), 0u);
    EXPECT_EQ(qxGetDimensions(nullptr), (std::vector<std::size_t>{0, 0}));
    EXPECT_EQ(qxGetNumberOfBytes(nullptr), 0u);
    EXPECT_TRUE(qxIsEmpty(nullptr));
    EXPECT_FALSE(qxIsScalar(nullptr));
    EXPECT_FALSE(qxIsNumeric(nullptr));
    EXPECT_FALSE(qxIsShared(nullptr));
    EXPECT_FALSE(qxIsRealOrInfScalar(nullptr));
    EXPECT_EQ(qxGetData(static_cast<const qxArray*>(nullptr)), nullptr);
    EXPECT_EQ(qxGetPr(nullptr), nullptr);
    EXPECT_EQ(qxGetScalar(nullptr), 0.0);
    EXPECT_EQ(qxDuplicateArray(nullptr), nullptr);
    EXPECT_EQ(qxCreateSharedCopy(nullptr), nullptr);
    qxDestroyArray(nullptr);
    qxSetReusable(nullptr, false);
    qxSetArrayScope(nullptr, qxSCOPE_PERSISTENT);
    qxConvertToInternalInPlace(nullptr);
}

TEST_F(QxCreation, RealOrInfScalar) {
    struct Case {
        qxArray* a;
        bool expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {qxCreateDoubleScalar(3), true},
        {qxCreateDoubleScalar(-inf), true},
        {qxCreateDoubleScalar(std::nan("")), false},
        {qxCreateDoubleMatrix(1, 1, qxCOMPLEX), false},
        {qxCreateDoubleMatrix(1, 2), false},
        {qxCreateNumericMatrix(1, 1, qxSINGLE_CLASS), false},
        {qxCreateLogicalScalar(true), false},
    };
    for (const Case& c : cases) {
        unique_array owned(c.a);
        EXPECT_EQ(qxIsRealOrInfScalar(c.a), c.expected) << qxGetClassName(c.a);
    }
}

TEST_F(QxCreation, FlagsAndSparseMark) {
    unique_array a(qxCreateDoubleScalar(1));
    qxSetReusable(a.get(), false);
    qxSetArrayScope(a.get(), qxSCOPE_PERSISTENT);
    qxSetSparse(a.get(), true);
    EXPECT_FALSE(qxIsReusable(a.get()));
    EXPECT_EQ(qxGetArrayScope(a.get()), qxSCOPE_PERSISTENT);
    EXPECT_TRUE(qxIsSparse(a.get()));
    EXPECT_EQ(qxGetScalar(a.get()), 1.0) << "the data stay dense";
    unique_array c(qxCreateCellMatrix(1, 1));
    qxSetSparse(c.get(), true);
    EXPECT_FALSE(qxIsSparse(c.get())) << "only numeric arrays take the mark";
}

TEST_F(QxCreation, InternalFormRoundTrip) {
    unique_array a(qxCreateDoubleScalar(7));
    qxConvertToInternalInPlace(a.get());
    EXPECT_TRUE(qxIsInternalForm(a.get()));
    unique_array copy(qxCreateSharedCopy(a.get()));
    EXPECT_FALSE(qxIsInternalForm(copy.get())) << "copies are in external form";
    qxConvertToExternalInPlace(a.get());
    EXPECT_FALSE(qxIsInternalForm(a.get()));
    EXPECT_EQ(qxGetScalar(a.get()), 7.0);
    EXPECT_TRUE(qxAreMatricesEqualNanOptional(a.get(), copy.get(), true));
}

} // namespace
