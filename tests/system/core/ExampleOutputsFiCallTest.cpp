// The example output of a numerictype answer is the one answer of the host function "fi",
// which is asked for exactly one output.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>

#include "core/ElaborationMethods.hpp"

namespace {

using host::authoring::ClassDef;

// The output counts "fi" was asked for. Like any host function, it gives an answer only when
// one is asked for.
std::vector<int>& fiOutputCounts() {
    static std::vector<int> counts;
    return counts;
}

class ExampleOutputsFiCall : public ::testing::Test {
protected:
    void SetUp() override {
        if (qcos::COSClass::getClassInterface("embedded.fi") == nullptr) {
            ClassDef("embedded.fi").define();
        }
        fiOutputCounts().clear();
        host::registerFunction("fi", [](int nOut, qxArray** out, int, qxArray* const*) {
            fiOutputCounts().push_back(nOut);
            if (nOut >= 1) {
                out[0] = host::construct("embedded.fi");
            }
        });
    }
    void TearDown() override { host::unregisterFunction("fi"); }
};

TEST_F(ExampleOutputsFiCall, FiIsAskedForOneAnswerAndItBecomesTheValue) {
    const matrix::unique_array type(host::construct("embedded.numerictype"));
    const matrix::unique_array size(qxCreateDoubleMatrix(1, 2));
    qxGetPr(size.get())[0] = 2;
    qxGetPr(size.get())[1] = 3;
    const matrix::unique_array real(qxCreateLogicalScalar(false));
    const std::int64_t before = qxLiveArrayCount();
    {
        const std::vector<matrix::unique_array> values = soqcos::elaboration::makeExampleOutputs(
            {type.get()}, {size.get()}, {real.get()}, "t.fi.Block");
        ASSERT_EQ(values.size(), 1u);
        ASSERT_NE(values[0], nullptr);
        EXPECT_EQ(qxGetClassName(values[0].get()), "embedded.fi");
        EXPECT_EQ(fiOutputCounts(), std::vector<int>{1});
    }
    EXPECT_EQ(qxLiveArrayCount(), before);
}

} // namespace
