// The number of inputs the direct-feedthrough records are made for: for a step method with a
// fixed number of inputs and no count of the class's own, the larger of the fixed inputs and
// the inputs given; otherwise the inputs given.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "LoggedCallTest.hpp"
#include "core/LockMode.hpp"

namespace step_test {
namespace {

class FeedthroughCount : public LoggedCallTest {};

Method answersOneInput() {
    return Method("getNumInputsImpl")
        .in("obj")
        .out("n")
        .access(qcos::kAccessProtected)
        .body([](Call& c) { c.setOut(0, qxCreateDoubleScalar(1)); });
}

TEST_F(FeedthroughCount, SetupCountsTheInputsGivenWhenTheyAreMoreThanTheFixedOnes) {
    // stepImpl(obj, u): one fixed input, and a parameter input besides it.
    loggingClass("t.feedthrough.Fixed").define();
    Object obj("t.feedthrough.Fixed");
    obj.sysObj().cacheNumFixedInputs(1);
    obj.sysObj().cacheNumParamInputs(1);
    Arrays a;
    obj.call("setup", 0, {a.scalar(1), a.scalar(2)});
    ASSERT_TRUE(obj.sysObj().isLocked());
    EXPECT_EQ(obj.sysObj().directFeedthrough.size(), 2u);
}

TEST_F(FeedthroughCount, TheStepsRecordsCountTheFixedInputsOnlyWhenTheStepFixesThem) {
    loggingClass("t.feedthrough.StepFixed").define();
    loggingClass("t.feedthrough.Counted").method(answersOneInput()).define();
    loggingClass(
        "t.feedthrough.Varargin",
        Method("stepImpl").in("obj").varargin().access(qcos::kAccessProtected).body([](Call&) {}))
        .define();
    struct Case {
        const char* className;
        std::size_t recorded;
    };
    // Three fixed inputs recorded before, one input given.
    for (const Case& c : {Case{"t.feedthrough.StepFixed", 3}, Case{"t.feedthrough.Counted", 1},
                          Case{"t.feedthrough.Varargin", 1}}) {
        SCOPED_TRACE(c.className);
        Object obj(c.className);
        soqcos::impl::checkLockModeConflicts(obj.instance());
        obj.sysObj().cacheNumFixedInputs(3);
        Arrays a;
        const qcos::COSValue in[2] = {qcos::COSValue(obj.array()), qcos::COSValue(a.scalar(1))};
        int nOut = 0;
        soqcos::impl::initInputSpecs(obj.instance(), nOut, nullptr, 2, in);
        EXPECT_EQ(obj.sysObj().directFeedthrough.size(), c.recorded);
    }
}

} // namespace
} // namespace step_test
