// getNumInputs and getNumOutputs called with no output asked for still give their count, as
// the answer of a statement without an assignment.
#include <vector>

#include <gtest/gtest.h>

#include "StepTestSupport.hpp"

namespace step_test {
namespace {

TEST(PortCountWithoutOutputs, CountIsGivenAlthoughNoOutputIsAskedFor) {
    loggingClass("t.portcountnoout.Counts").define();
    Object obj("t.portcountnoout.Counts");
    for (const char* method : {"getNumInputs", "getNumOutputs"}) {
        SCOPED_TRACE(method);
        std::vector<qxArray*> out = obj.call(method, 0);
        const matrix::unique_array answer(out[0]);
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(qxGetScalar(answer.get()), 1.0);
    }
}

} // namespace
} // namespace step_test
