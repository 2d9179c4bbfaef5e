// The pieces of the step road shared by step and the Nondirect mixin: the number of outputs the
// author's method is asked for.
#include <gtest/gtest.h>

#include <sysobj/SysObj.hpp>

#include "StepTestSupport.hpp"
#include "core/StepRoad.hpp"

namespace {

using step_test::ClassDef;
using step_test::Object;

// Strict objects: a number of outputs that is not fixed (negative) never reaches the author's
// method; what the caller asked for does.
TEST(StepRoad, StrictOutputCountIsTheCallersWhileTheNumberIsNotFixed) {
    ClassDef("t.steproad.Strict").inherits("quarn.System").attr("StrictDefaults").define();
    const Object o("t.steproad.Strict");
    o.sysObj().numOutputs = -1;
    EXPECT_EQ(soqcos::impl::strictStepOutputCount(o.instance(), 2), 2);
    o.sysObj().numOutputs = 3;
    EXPECT_EQ(soqcos::impl::strictStepOutputCount(o.instance(), 2), 3);
    o.sysObj().numOutputs = -1;
    EXPECT_EQ(soqcos::impl::plainStepOutputCount(o.instance(), 2), 2)
        << "without getNumOutputsImpl the caller's count, checked by nothing";
}

} // namespace
