// Tests of the port values the block propagates into the run-time record: output sizes and the
// output index check, data types with fixed-point types, complexities, the fall-back of inputs
// to their cached formats, and the dimension modes of ports without a record.
#include <sysobj/SysObj.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSValue.hpp>
#include <qx/qxArray.hpp>
#include <sysobj/DataTypeManager.hpp>

#include "MessageAssertions.hpp"

namespace {

using sysobj::SysObj;
using testing_support::num;
using testing_support::raisedMessage;
using testing_support::str;

std::vector<double> rowOf(const qxArray* a) {
    EXPECT_EQ(qxGetClassID(a), qxDOUBLE_CLASS);
    const double* d = qxGetPr(const_cast<qxArray*>(a));
    return std::vector<double>(d, d + qxGetNumberOfElements(a));
}

TEST(SysObjPropagatedValues, OutputSizesAreRecordsOnlyAndComeBackAsDoubleRows) {
    const std::int64_t live = qxLiveArrayCount();
    {
        SysObj s;
        EXPECT_FALSE(s.hasCachedOutputSize(0));
        const matrix::unique_array none(s.copyOutputDimsVectorToDoubleQxArray(0));
        EXPECT_EQ(qxGetDimensions(none.get()), (std::vector<std::size_t>{0, 0}));
        EXPECT_EQ(qxGetClassID(none.get()), qxDOUBLE_CLASS);

        s.cacheOutputSize(2, {3, 4, 5});
        s.cacheOutputSize(-1, {9}); // ignored
        EXPECT_FALSE(s.hasCachedOutputSize(0)) << "a port between records has none";
        EXPECT_FALSE(s.hasCachedOutputSize(-1));
        EXPECT_FALSE(s.hasCachedOutputSize(3));
        ASSERT_TRUE(s.hasCachedOutputSize(2));
        const matrix::unique_array row(s.copyOutputDimsVectorToDoubleQxArray(2));
        EXPECT_EQ(qxGetDimensions(row.get()), (std::vector<std::size_t>{1, 3}));
        EXPECT_EQ(rowOf(row.get()), (std::vector<double>{3, 4, 5}));

        s.cacheOutputSize(2, {});
        EXPECT_TRUE(s.hasCachedOutputSize(2)) << "an empty size is still a record";
        const matrix::unique_array empty(s.copyOutputDimsVectorToDoubleQxArray(2));
        EXPECT_EQ(qxGetDimensions(empty.get()), (std::vector<std::size_t>{1, 0}));

        // The input formats never stand in for an output.
        matrix::unique_array u(qxCreateDoubleMatrix(2, 2));
        const qcos::COSValue in[] = {qcos::COSValue(), qcos::COSValue(u.get())};
        s.cacheInputSpecs(in, 2, 1);
        EXPECT_FALSE(s.hasCachedOutputSize(0));
    }
    EXPECT_EQ(qxLiveArrayCount(), live);
}

TEST(SysObjPropagatedValues, OutputIndexIsCheckedAgainstTheOutputCountOrTheSizeRecords) {
    struct Case {
        std::int32_t numOutputs;
        int sizeRecords;
        int index;
        bool valid;
        std::int64_t count; // the count the error names
    };
    const Case cases[] = {
        {2, 0, 0, true, 2},
        {2, 0, 1, true, 2},
        {2, 0, 2, false, 2},
        {2, 5, 3, false, 2}, // a fixed count wins over the records
        {2, 0, -1, false, 2},
        {0, 0, 0, false, 0},
        {SysObj::kNotFixed, 0, 0, false, 0},
        {SysObj::kNotFixed, 3, 2, true, 3},
        {SysObj::kNotFixed, 3, 3, false, 3},
        {-1, 1, 0, true, 1}, // a variable count uses the records too
    };
    for (const Case& c : cases) {
        SysObj s;
        s.numOutputs = c.numOutputs;
        if (c.sizeRecords > 0) {
            s.cacheOutputSize(c.sizeRecords - 1, {1, 1});
        }
        EXPECT_EQ(s.getNumOutputsForIndexCheck(), c.count) << c.numOutputs << "/" << c.index;
        if (c.valid) {
            EXPECT_NO_THROW(s.checkOutputIndex(c.index)) << c.numOutputs << "/" << c.index;
            continue;
        }
        const resource_core::BaseMsgID msg = raisedMessage([&] { s.checkOutputIndex(c.index); });
        EXPECT_EQ(msg.id(), "quarnhost:sysobj:invalidOutputIndex");
        EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{
                                     num(std::int64_t{c.index} + 1), num(c.count)}))
            << c.numOutputs << "/" << c.index;
    }
}

TEST(SysObjPropagatedValues, InputsFallBackToTheirCachedFormatsAndRecordsWin) {
    SysObj s;
    matrix::unique_array flag(qxCreateLogicalScalar(true));
    matrix::unique_array complexInt(qxCreateNumericMatrix(1, 3, qxINT16_CLASS, qxCOMPLEX));
    matrix::unique_array text(qxCreateString("abc"));
    matrix::unique_array cell(qxCreateCellMatrix(1, 1));
    const qcos::COSValue in[] = {qcos::COSValue(), qcos::COSValue(flag.get()),
                                 qcos::COSValue(complexInt.get()), qcos::COSValue(text.get()),
                                 qcos::COSValue(cell.get())};
    EXPECT_FALSE(s.hasCachedInputDataType(0));
    EXPECT_FALSE(s.hasCachedInputComplexity(0));
    EXPECT_EQ(s.getInputDataType(0), "");
    s.cacheInputSpecs(in, 5, 4);

    struct Case {
        int index;
        bool hasType;
        const char* type;
        bool hasComplexity;
        bool complex;
    };
    const Case fallBacks[] = {
        {0, true, "boolean", true, false}, // logical is named as the data-type ids name it
        {1, true, "int16", true, true},
        {2, false, "", true, false}, // char is not a numeric data type
        {3, false, "", true, false},
        {4, false, "", false, false}, // beyond the cached formats
        {-1, false, "", false, false},
    };
    for (const Case& c : fallBacks) {
        EXPECT_EQ(s.hasCachedInputDataType(c.index), c.hasType) << c.index;
        EXPECT_EQ(s.getInputDataType(c.index), c.type) << c.index;
        EXPECT_EQ(s.hasCachedInputComplexity(c.index), c.hasComplexity) << c.index;
        EXPECT_EQ(s.isInputComplex(c.index), c.complex) << c.index;
        EXPECT_EQ(s.getInputFixedPointType(c.index), nullptr) << c.index;
    }

    s.cacheInputDataType(1, "uint8");
    s.cacheInputComplexity(1, false);
    s.cacheInputDataType(2, "myEnum");
    s.cacheInputComplexity(6, true);
    EXPECT_EQ(s.getInputDataType(1), "uint8") << "a record wins over the format";
    EXPECT_FALSE(s.isInputComplex(1));
    EXPECT_TRUE(s.hasCachedInputDataType(2)) << "a record of any name";
    EXPECT_EQ(s.getInputDataType(2), "myEnum");
    EXPECT_TRUE(s.hasCachedInputComplexity(6));
    EXPECT_TRUE(s.isInputComplex(6));
    EXPECT_FALSE(s.hasCachedInputDataType(5)) << "a port between records has none";
    EXPECT_FALSE(s.hasCachedInputComplexity(5));

    // Forgetting the formats leaves the records.
    s.handleInputSpecChange();
    EXPECT_FALSE(s.hasCachedInputDataType(0));
    EXPECT_EQ(s.getInputDataType(1), "uint8");
}

TEST(SysObjPropagatedValues, OutputDataTypesAndComplexitiesAreRecordsOnly) {
    SysObj s;
    matrix::unique_array u(qxCreateDoubleMatrix(1, 1));
    const qcos::COSValue in[] = {qcos::COSValue(), qcos::COSValue(u.get())};
    s.cacheInputSpecs(in, 2, 1);
    const qcos::COSValue out[] = {qcos::COSValue(u.get())};
    EXPECT_FALSE(s.checkOutputSpecs(out, 1)) << "the output format is recorded";
    EXPECT_FALSE(s.hasCachedOutputDataType(0));
    EXPECT_FALSE(s.hasCachedOutputComplexity(0));
    EXPECT_EQ(s.getOutputDataType(0), "");
    EXPECT_FALSE(s.isOutputComplex(0));

    s.cacheInputDataType(1, "int8");
    s.cacheOutputDataType(1, "single");
    s.cacheOutputComplexity(1, true);
    s.cacheOutputDataType(-2, "double"); // ignored
    s.cacheOutputComplexity(-2, true);
    EXPECT_EQ(s.getOutputDataType(1), "single") << "the output's own type, not the input's";
    EXPECT_EQ(s.getInputDataType(1), "int8");
    EXPECT_TRUE(s.hasCachedOutputComplexity(1));
    EXPECT_TRUE(s.isOutputComplex(1));
    EXPECT_FALSE(s.hasCachedOutputDataType(0));
    EXPECT_FALSE(s.hasCachedOutputDataType(-2));
    EXPECT_FALSE(s.hasCachedOutputComplexity(-2));
    s.cacheOutputComplexity(1, false);
    EXPECT_FALSE(s.isOutputComplex(1));
    EXPECT_TRUE(s.hasCachedOutputComplexity(1));
}

class SysObjFixedPointPorts : public ::testing::Test {
protected:
    static void SetUpTestSuite() { host::initialize(); }
};

TEST_F(SysObjFixedPointPorts, FixedPointTypesAreKeptAsCopiesAndHandedOutAsNewCopies) {
    const std::int64_t live = qxLiveArrayCount();
    {
        SysObj s;
        {
            matrix::unique_array fi(host::construct("embedded.fi"));
            ASSERT_TRUE(sysobj::isFi(fi.get()));
            s.cacheInputDataType(0, "embedded.fi", fi.get());
            s.cacheOutputDataType(3, "embedded.fi", fi.get());
        } // the caller's array goes; the record keeps its own copy
        s.cacheOutputDataType(0, "double");
        EXPECT_EQ(s.getInputDataType(0), "embedded.fi");
        const matrix::unique_array first(s.getInputFixedPointType(0));
        const matrix::unique_array second(s.getInputFixedPointType(0));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(first.get(), second.get()) << "each caller owns its copy";
        EXPECT_TRUE(sysobj::isFi(first.get()));
        const matrix::unique_array output(s.getOutputFixedPointType(3));
        EXPECT_TRUE(sysobj::isFi(output.get()));
        EXPECT_EQ(s.getOutputFixedPointType(0), nullptr) << "a plain type has none";
        EXPECT_EQ(s.getOutputFixedPointType(1), nullptr);
        s.cacheInputDataType(0, "int32");
        EXPECT_EQ(s.getInputFixedPointType(0), nullptr) << "a new record replaces the type";
    }
    EXPECT_EQ(qxLiveArrayCount(), live);
}

TEST_F(SysObjFixedPointPorts, AFixedPointTypeThatIsNotAFiObjectIsRefusedAndChangesNothing) {
    const std::int64_t live = qxLiveArrayCount();
    {
        SysObj s;
        s.setClassName("demo.Block");
        s.cacheOutputDataType(1, "int8");
        matrix::unique_array notFi(qxCreateString("embedded.fi"));
        matrix::unique_array numericType(host::construct("embedded.numerictype"));
        struct Case {
            const qxArray* value;
            bool output;
        };
        const Case cases[] = {{notFi.get(), false}, {numericType.get(), true}};
        for (const Case& c : cases) {
            const resource_core::BaseMsgID msg = raisedMessage([&] {
                if (c.output) {
                    s.cacheOutputDataType(1, "embedded.fi", c.value);
                } else {
                    s.cacheInputDataType(1, "embedded.fi", c.value);
                }
            });
            EXPECT_EQ(msg.id(), "quarnhost:sysobj:invalidFixedPointType");
            EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{
                                         str(c.output ? "output" : "input"), num(2)}));
        }
        EXPECT_FALSE(s.hasCachedInputDataType(1));
        EXPECT_EQ(s.getOutputDataType(1), "int8") << "the old record stays";
    }
    EXPECT_EQ(qxLiveArrayCount(), live);
}

TEST_F(SysObjFixedPointPorts, ClearingThePortCachesDropsEveryPropagatedValue) {
    const std::int64_t live = qxLiveArrayCount();
    {
        SysObj s;
        matrix::unique_array fi(host::construct("embedded.fi"));
        s.numOutputs = 1;
        s.cacheOutputSize(0, {2, 2});
        s.cacheInputDataType(0, "embedded.fi", fi.get());
        s.cacheOutputDataType(0, "embedded.fi", fi.get());
        s.cacheInputComplexity(0, true);
        s.cacheOutputComplexity(0, true);
        s.clearPortCaches();
        EXPECT_EQ(s.numOutputs, SysObj::kNotFixed);
        EXPECT_FALSE(s.hasCachedOutputSize(0));
        EXPECT_EQ(s.getNumOutputsForIndexCheck(), 0);
        EXPECT_FALSE(s.hasCachedInputDataType(0));
        EXPECT_FALSE(s.hasCachedOutputDataType(0));
        EXPECT_EQ(s.getInputFixedPointType(0), nullptr);
        EXPECT_FALSE(s.hasCachedInputComplexity(0));
        EXPECT_FALSE(s.hasCachedOutputComplexity(0));
    }
    EXPECT_EQ(qxLiveArrayCount(), live);
}

TEST(SysObjPropagatedValues, DimsModesAreNotYetKnownOutsideTheRecords) {
    SysObj s;
    EXPECT_EQ(SysObj::kDimsModeUnknown, -1);
    EXPECT_EQ(s.getInputDimsMode(0), -1) << "nothing recorded before a set-up";
    EXPECT_EQ(s.getOutputDimsMode(0), -1);
    s.initSpecLockingFlags(2, 1, false);
    s.setInputSizeMutable(0, false);
    s.initDimsModeFlags(2, 1);
    s.setDimsModeFlags(2, 1);
    EXPECT_EQ(s.getInputDimsMode(0), 0);
    EXPECT_EQ(s.getInputDimsMode(1), 1);
    EXPECT_EQ(s.getOutputDimsMode(0), 1);
    EXPECT_EQ(s.getInputDimsMode(2), -1);
    EXPECT_EQ(s.getInputDimsMode(-1), -1);
    EXPECT_EQ(s.getOutputDimsMode(1), -1);

    // A release forgets the modes: every port reads as fixed until the next set-up.
    s.cleanupVarsize();
    EXPECT_EQ(s.getInputDimsMode(1), 0);
    EXPECT_EQ(s.getOutputDimsMode(5), 0);
    s.initDimsModeFlags(1, 0);
    EXPECT_EQ(s.getInputDimsMode(0), 0);
    EXPECT_EQ(s.getInputDimsMode(1), -1) << "the next set-up records the ports anew";
}

} // namespace
