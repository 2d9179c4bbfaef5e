// Tests of struct and cell arrays: fields, element values and who owns them.
#include "qxTestSupport.hpp"

using namespace qxtest;

namespace {

class QxContainers : public ArrayTest {};

TEST_F(QxContainers, FieldsAreNumberedInOrder) {
    unique_array s(qxCreateStructMatrix(1, 1, {"alpha", "beta"}));
    EXPECT_EQ(qxGetFieldNumber(s.get(), "alpha"), 0);
    EXPECT_EQ(qxGetFieldNumber(s.get(), "beta"), 1);
    EXPECT_EQ(qxGetFieldNumber(s.get(), "gamma"), -1);
    EXPECT_EQ(qxGetFieldNumber(s.get(), "Alpha"), -1) << "names are case sensitive";
    EXPECT_EQ(qxGetFieldNameByNumber(s.get(), 2), nullptr);
    EXPECT_EQ(qxGetFieldNameByNumber(s.get(), -1), nullptr);
    unique_array d(qxCreateDoubleScalar(1));
    EXPECT_EQ(qxGetNumberOfFields(d.get()), 0);
    EXPECT_EQ(qxGetFieldNumber(d.get(), "alpha"), -1);
}

TEST_F(QxContainers, AddFieldKeepsEveryElementsValues) {
    unique_array s(qxCreateStructMatrix(3, 1, {"a", "b"}));
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(qxSetField(s.get(), i, "a", qxCreateDoubleScalar(10.0 * i)));
        ASSERT_TRUE(qxSetField(s.get(), i, "b", qxCreateDoubleScalar(10.0 * i + 1)));
    }
    EXPECT_EQ(qxAddField(s.get(), "c"), 2);
    EXPECT_EQ(qxGetNumberOfFields(s.get()), 3);
    EXPECT_STREQ(qxGetFieldNameByNumber(s.get(), 2), "c");
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(qxGetScalar(qxGetField(s.get(), i, "a")), 10.0 * i);
        EXPECT_EQ(qxGetScalar(qxGetFieldByNumber(s.get(), i, 1)), 10.0 * i + 1);
        EXPECT_EQ(qxGetField(s.get(), i, "c"), nullptr) << "a new field starts null";
    }
}

TEST_F(QxContainers, AddFieldRefusesWithMinusOne) {
    unique_array s(qxCreateStructMatrix(1, 1, {"a"}));
    unique_array d(qxCreateDoubleScalar(1));
    EXPECT_EQ(qxAddField(s.get(), "a"), -1) << "duplicate";
    EXPECT_EQ(qxAddField(s.get(), "2x"), -1) << "not an identifier";
    EXPECT_EQ(qxAddField(s.get(), ""), -1);
    EXPECT_EQ(qxAddField(s.get(), nullptr), -1);
    EXPECT_EQ(qxAddField(d.get(), "a"), -1) << "not a struct";
    EXPECT_EQ(qxAddField(nullptr, "a"), -1);
    EXPECT_EQ(qxGetNumberOfFields(s.get()), 1);
}

TEST_F(QxContainers, AddFieldToEmptyStruct) {
    unique_array s(qxCreateStructMatrix(0, 0, {}));
    EXPECT_EQ(qxAddField(s.get(), "x"), 0);
    EXPECT_EQ(qxGetNumberOfFields(s.get()), 1);
    EXPECT_FALSE(qxSetField(s.get(), 0, "x", nullptr)) << "no element 0";
}

TEST_F(QxContainers, SetFieldReplacesAndNullRemovesTheValue) {
    unique_array s(qxCreateStructMatrix(1, 2, {"v"}));
    const std::int64_t before = qxLiveArrayCount();
    ASSERT_TRUE(qxSetField(s.get(), 1, "v", qxCreateDoubleScalar(1)));
    ASSERT_TRUE(qxSetField(s.get(), 1, "v", qxCreateDoubleScalar(2)));
    EXPECT_EQ(qxLiveArrayCount(), before + 1) << "the replaced value is destroyed";
    EXPECT_EQ(qxGetScalar(qxGetField(s.get(), 1, "v")), 2.0);
    EXPECT_EQ(qxGetField(s.get(), 0, "v"), nullptr);
    // Setting the value it already holds keeps it.
    ASSERT_TRUE(qxSetField(s.get(), 1, "v", qxGetField(s.get(), 1, "v")));
    EXPECT_EQ(qxGetScalar(qxGetField(s.get(), 1, "v")), 2.0);
    // Null removes the value.
    ASSERT_TRUE(qxSetField(s.get(), 1, "v", nullptr));
    EXPECT_EQ(qxGetField(s.get(), 1, "v"), nullptr);
    EXPECT_EQ(qxLiveArrayCount(), before);
}

TEST_F(QxContainers, SetFieldRefusalLeavesTheValueWithTheCaller) {
    unique_array s(qxCreateStructMatrix(1, 1, {"v"}));
    unique_array d(qxCreateDoubleScalar(0));
    unique_array value(qxCreateDoubleScalar(5));
    EXPECT_FALSE(qxSetField(s.get(), 0, "w", value.get())) << "no such field";
    EXPECT_FALSE(qxSetField(s.get(), 1, "v", value.get())) << "no such element";
    EXPECT_FALSE(qxSetField(d.get(), 0, "v", value.get())) << "not a struct";
    EXPECT_FALSE(qxSetField(nullptr, 0, "v", value.get()));
    EXPECT_EQ(qxGetScalar(value.get()), 5.0) << "still alive and owned here";
    EXPECT_EQ(qxGetField(s.get(), 0, "v"), nullptr);
}

TEST_F(QxContainers, SetFieldByNumberTakesOwnershipOnEveryPath) {
    unique_array s(qxCreateStructMatrix(2, 1, {"a", "b"}));
    unique_array cell(qxCreateCellMatrix(1, 1));
    qxSetFieldByNumber(s.get(), 1, 1, qxCreateDoubleScalar(3));
    EXPECT_EQ(qxGetScalar(qxGetField(s.get(), 1, "b")), 3.0);
    const std::int64_t before = qxLiveArrayCount();
    EXPECT_EQ(hostErrorKey([&] { qxSetFieldByNumber(s.get(), 2, 0, qxCreateDoubleScalar(1)); }),
              "invalidIndex");
    EXPECT_EQ(hostErrorKey([&] { qxSetFieldByNumber(s.get(), 0, 2, qxCreateDoubleScalar(1)); }),
              "invalidIndex");
    EXPECT_EQ(hostErrorKey([&] { qxSetFieldByNumber(s.get(), 0, -1, qxCreateDoubleScalar(1)); }),
              "invalidIndex");
    EXPECT_THROW(qxSetFieldByNumber(cell.get(), 0, 0, qxCreateDoubleScalar(1)),
                 foundation::core::except::InternalError);
    EXPECT_EQ(qxLiveArrayCount(), before) << "refused values are destroyed";
}

TEST_F(QxContainers, GetFieldOutOfRangeIsNull) {
    unique_array s(qxCreateStructMatrix(1, 1, {"a"}));
    qxSetFieldByNumber(s.get(), 0, 0, qxCreateDoubleScalar(3));
    EXPECT_EQ(qxGetField(s.get(), 1, "a"), nullptr);
    EXPECT_EQ(qxGetField(s.get(), 0, "b"), nullptr);
    EXPECT_EQ(qxGetField(s.get(), 0, nullptr), nullptr);
    EXPECT_EQ(qxGetFieldByNumber(s.get(), 0, 1), nullptr);
    EXPECT_EQ(qxGetFieldByNumber(nullptr, 0, 0), nullptr);
}

TEST_F(QxContainers, StructOwnsNestedValues) {
    const std::int64_t before = qxLiveArrayCount();
    {
        unique_array outer(qxCreateStructMatrix(1, 1, {"inner", "list"}));
        qxArray* inner = qxCreateStructMatrix(1, 1, {"x"});
        qxSetFieldByNumber(inner, 0, 0, qxCreateString("text"));
        qxSetFieldByNumber(outer.get(), 0, 0, inner);
        qxArray* list = qxCreateCellMatrix(1, 2);
        qxSetCell(list, 0, qxCreateDoubleScalar(1));
        qxSetFieldByNumber(outer.get(), 0, 1, list);
        EXPECT_EQ(qxArrayToUTF8(qxGetField(qxGetField(outer.get(), 0, "inner"), 0, "x")), "text");
    }
    EXPECT_EQ(qxLiveArrayCount(), before) << "destroying the struct destroys what it holds";
}

TEST_F(QxContainers, CellsSetGetAndOwnership) {
    unique_array c(qxCreateCellMatrix(2, 2));
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(qxGetCell(c.get(), i), nullptr) << "cells start unset";
    }
    const std::int64_t before = qxLiveArrayCount();
    qxSetCell(c.get(), 3, qxCreateDoubleScalar(4));
    qxSetCell(c.get(), 3, qxCreateDoubleScalar(5));
    EXPECT_EQ(qxLiveArrayCount(), before + 1);
    EXPECT_EQ(qxGetScalar(qxGetCell(c.get(), 3)), 5.0);
    qxSetCell(c.get(), 3, qxGetCell(c.get(), 3)); // the same value again: kept
    EXPECT_EQ(qxGetScalar(qxGetCell(c.get(), 3)), 5.0);
    qxSetCell(c.get(), 3, nullptr);
    EXPECT_EQ(qxGetCell(c.get(), 3), nullptr);
    EXPECT_EQ(qxLiveArrayCount(), before);
}

TEST_F(QxContainers, CellRefusalsDestroyTheValue) {
    unique_array c(qxCreateCellMatrix(1, 2));
    unique_array s(qxCreateStructMatrix(1, 1, {}));
    const std::int64_t before = qxLiveArrayCount();
    EXPECT_EQ(hostErrorKey([&] { qxSetCell(c.get(), 2, qxCreateDoubleScalar(1)); }),
              "invalidIndex");
    EXPECT_THROW(qxSetCell(s.get(), 0, qxCreateDoubleScalar(1)),
                 foundation::core::except::InternalError);
    EXPECT_THROW(qxSetCell(nullptr, 0, qxCreateDoubleScalar(1)),
                 foundation::core::except::InternalError);
    EXPECT_EQ(qxLiveArrayCount(), before);
    EXPECT_EQ(qxGetCell(c.get(), 2), nullptr);
    EXPECT_EQ(qxGetCell(s.get(), 0), nullptr) << "not a cell array";
}

} // namespace
