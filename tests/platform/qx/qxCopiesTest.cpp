// Tests of deep and shared copies: independence under copy on write, flags of copies, lifetime.
#include "qxTestSupport.hpp"

#include <functional>

using namespace qxtest;

namespace {

using CopyFn = qxArray* (*)(const qxArray*);

struct CopyKind {
    const char* label;
    CopyFn copy;
    bool shares;
    bool onArrayList;
};

const CopyKind kCopyKinds[] = {
    {"shared copy", qxCreateSharedCopy, true, true},
    {"shared data copy", qxCreateSharedDataCopy, true, true},
    {"shared copy not on list", qxCreateSharedCopyNotOnArrayList, true, false},
    {"deep copy", qxDuplicateArray, false, true},
};

// A change made to an array, and a test that it is (or is not) visible in another.
struct ChangeCase {
    const char* label;
    std::function<qxArray*()> make;
    std::function<void(qxArray*)> change;
    std::function<bool(const qxArray*)> changed;
};

const ChangeCase kChangeCases[] = {
    {"double data", [] { return qxCreateDoubleMatrix(1, 2); },
     [](qxArray* a) { qxGetPr(a)[1] = 5; },
     [](const qxArray* a) { return qxGetElementAsDouble(a, 1) == 5; }},
    {"imaginary data", [] { return qxCreateDoubleMatrix(1, 1, qxCOMPLEX); },
     [](qxArray* a) { qxGetPi(a)[0] = 2; },
     [](const qxArray* a) { return static_cast<const double*>(qxGetImagData(a))[0] == 2; }},
    {"int32 through qxGetData", [] { return qxCreateNumericMatrix(1, 1, qxINT32_CLASS); },
     [](qxArray* a) { static_cast<std::int32_t*>(qxGetData(a))[0] = -9; },
     [](const qxArray* a) { return qxGetScalarInt(a) == -9; }},
    {"logicals", [] { return qxCreateLogicalMatrix(1, 1); },
     [](qxArray* a) { qxGetLogicals(a)[0] = true; },
     [](const qxArray* a) { return qxIsLogicalScalarTrue(a); }},
    {"chars", [] { return qxCreateString("abc"); }, [](qxArray* a) { qxGetChars(a)[0] = u'X'; },
     [](const qxArray* a) { return qxArrayToUTF8(a) == "Xbc"; }},
    {"string element", [] { return qxCreateStringArray(1, 2); },
     [](qxArray* a) { qxSetStringElement(a, 1, u"new"); },
     [](const qxArray* a) {
         return !qxIsStringElementMissing(a, 1) && *qxGetStringElement(a, 1) == u"new";
     }},
    {"missing string", [] { return qxCreateStringScalar(u"x"); },
     [](qxArray* a) { qxSetStringMissing(a, 0); },
     [](const qxArray* a) { return qxIsStringElementMissing(a, 0); }},
    {"struct field set",
     [] {
         qxArray* s = qxCreateStructMatrix(1, 1, {"f"});
         qxSetFieldByNumber(s, 0, 0, qxCreateDoubleScalar(1));
         return s;
     },
     [](qxArray* a) { qxSetField(a, 0, "f", qxCreateDoubleScalar(2)); },
     [](const qxArray* a) { return qxGetScalar(qxGetField(a, 0, "f")) == 2; }},
    {"struct field added", [] { return qxCreateStructMatrix(1, 1, {"f"}); },
     [](qxArray* a) { qxAddField(a, "g"); },
     [](const qxArray* a) { return qxGetNumberOfFields(a) == 2; }},
    {"borrowed struct value changed in place",
     [] {
         qxArray* s = qxCreateStructMatrix(1, 1, {"f"});
         qxSetFieldByNumber(s, 0, 0, qxCreateDoubleScalar(1));
         return s;
     },
     [](qxArray* a) { qxGetPr(qxGetField(a, 0, "f"))[0] = 7; },
     [](const qxArray* a) { return qxGetScalar(qxGetField(a, 0, "f")) == 7; }},
    {"cell set",
     [] {
         qxArray* c = qxCreateCellMatrix(1, 1);
         qxSetCell(c, 0, qxCreateString("a"));
         return c;
     },
     [](qxArray* a) { qxSetCell(a, 0, nullptr); },
     [](const qxArray* a) { return qxGetCell(a, 0) == nullptr; }},
    {"borrowed nested cell value changed in place",
     [] {
         qxArray* inner = qxCreateCellMatrix(1, 1);
         qxSetCell(inner, 0, qxCreateDoubleScalar(1));
         qxArray* c = qxCreateCellMatrix(1, 1);
         qxSetCell(c, 0, inner);
         return c;
     },
     [](qxArray* a) { qxGetPr(qxGetCell(qxGetCell(a, 0), 0))[0] = 8; },
     [](const qxArray* a) { return qxGetScalar(qxGetCell(qxGetCell(a, 0), 0)) == 8; }},
};

class QxCopies : public ArrayTest {};

TEST_F(QxCopies, ChangingEitherSideLeavesTheOtherUnchanged) {
    for (const CopyKind& kind : kCopyKinds) {
        for (const ChangeCase& c : kChangeCases) {
            SCOPED_TRACE(std::string(kind.label) + " / " + c.label);
            // Change the copy.
            {
                unique_array original(c.make());
                unique_array copy(kind.copy(original.get()));
                EXPECT_EQ(qxIsShared(original.get()), kind.shares);
                EXPECT_EQ(qxIsShared(copy.get()), kind.shares);
                EXPECT_TRUE(qxAreMatricesEqualNanOptional(original.get(), copy.get(), true));
                c.change(copy.get());
                EXPECT_TRUE(c.changed(copy.get()));
                EXPECT_FALSE(c.changed(original.get())) << "the change showed in the original";
            }
            // Change the original.
            {
                unique_array original(c.make());
                unique_array copy(kind.copy(original.get()));
                c.change(original.get());
                EXPECT_TRUE(c.changed(original.get()));
                EXPECT_FALSE(c.changed(copy.get())) << "the change showed in the copy";
            }
        }
    }
}

TEST_F(QxCopies, SharingEndsWhenOneSideChangesOrGoes) {
    unique_array a(qxCreateDoubleMatrix(1, 1));
    unique_array b(qxCreateSharedCopy(a.get()));
    qxGetPr(b.get())[0] = 1;
    EXPECT_FALSE(qxIsShared(a.get()));
    EXPECT_FALSE(qxIsShared(b.get()));

    unique_array s(qxCreateStructMatrix(1, 1, {"f"}));
    unique_array t(qxCreateSharedCopy(s.get()));
    unique_array u(qxCreateSharedCopy(s.get()));
    qxSetField(t.get(), 0, "f", qxCreateDoubleScalar(1));
    EXPECT_FALSE(qxIsShared(t.get()));
    EXPECT_TRUE(qxIsShared(s.get())) << "s and u still share";
    u.reset();
    EXPECT_FALSE(qxIsShared(s.get()));
}

TEST_F(QxCopies, OriginalMayGoFirst) {
    unique_array s(qxCreateStructMatrix(1, 1, {"f"}));
    qxSetFieldByNumber(s.get(), 0, 0, qxCreateString("kept"));
    unique_array d(qxCreateDoubleScalar(3));
    unique_array sc(qxCreateSharedCopy(s.get()));
    unique_array dc(qxCreateSharedCopy(d.get()));
    s.reset();
    d.reset();
    EXPECT_EQ(qxArrayToUTF8(qxGetField(sc.get(), 0, "f")), "kept");
    EXPECT_EQ(qxGetScalar(dc.get()), 3.0);
    EXPECT_FALSE(qxIsShared(dc.get()));
}

TEST_F(QxCopies, CopiesStartWithDefaultFlagsButKeepSparse) {
    for (const CopyKind& kind : kCopyKinds) {
        SCOPED_TRACE(kind.label);
        unique_array a(qxCreateDoubleMatrix(2, 2));
        qxConvertToInternalInPlace(a.get());
        qxSetArrayScope(a.get(), qxSCOPE_PERSISTENT);
        qxSetReusable(a.get(), false);
        qxSetSparse(a.get(), true);
        unique_array c(kind.copy(a.get()));
        EXPECT_FALSE(qxIsInternalForm(c.get()));
        EXPECT_EQ(qxGetArrayScope(c.get()), qxSCOPE_NORMAL);
        EXPECT_TRUE(qxIsReusable(c.get()));
        EXPECT_TRUE(qxIsSparse(c.get()));
        EXPECT_EQ(qxIsOnArrayList(c.get()), kind.onArrayList);
        EXPECT_TRUE(qxIsInternalForm(a.get())) << "the source keeps its flags";
    }
}

TEST_F(QxCopies, DeepCopyOfNestedValuesIsComplete) {
    const std::int64_t before = qxLiveArrayCount();
    unique_array s(qxCreateStructMatrix(1, 2, {"a", "b"}));
    qxArray* cell = qxCreateCellMatrix(1, 1);
    qxSetCell(cell, 0, qxCreateStringScalar(u"deep"));
    qxSetFieldByNumber(s.get(), 1, 0, cell);
    qxSetFieldByNumber(s.get(), 0, 1, qxCreateDoubleScalar(2));
    const std::int64_t withOriginal = qxLiveArrayCount();
    unique_array d(qxDuplicateArray(s.get()));
    EXPECT_EQ(qxLiveArrayCount() - withOriginal, withOriginal - before)
        << "every nested array is copied";
    EXPECT_NE(qxGetField(d.get(), 1, "a"), qxGetField(s.get(), 1, "a"));
    EXPECT_TRUE(qxAreMatricesEqualNanOptional(s.get(), d.get(), true));
    EXPECT_EQ(qxGetField(d.get(), 0, "a"), nullptr) << "unset stays unset";
}

TEST_F(QxCopies, LiveCountReturnsToZeroAfterCopiesGo) {
    const std::int64_t before = qxLiveArrayCount();
    qxArray* a = qxCreateCellMatrix(1, 2);
    qxSetCell(a, 0, qxCreateDoubleScalar(1));
    qxArray* b = qxCreateSharedCopy(a);
    qxArray* c = qxDuplicateArray(b);
    EXPECT_EQ(qxLiveArrayCount(), before + 6);
    qxDestroyArray(a);
    qxDestroyArray(c);
    qxDestroyArray(b);
    EXPECT_EQ(qxLiveArrayCount(), before);
}

} // namespace
