// elaborateRelease of a class with the Propagates mixin clears the lock flag and the set-up
// records directly, without running an author method.
#include <gtest/gtest.h>

#include <host/HostFunctions.hpp>

#include "PropagatesTestSupport.hpp"

namespace soqcos::propagates_test {
namespace {

TEST_F(PropagatesTest, ElaborateReleaseUnlocksALockedObject) {
    const Object o(kBlock);
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    {
        qxArray* in[2] = {o.array.get(), u.get()};
        host::callMethod("setup", 0, nullptr, 2, in);
    }
    ASSERT_TRUE(o.sysObj().isLocked());
    ASSERT_NE(o.sysObj().setupStage, 0);
    authorCalls().clear();
    qxArray* in[1] = {o.array.get()};
    // elaborateRelease is protected: asked from inside the class.
    host::callMethod("elaborateRelease", 0, nullptr, 1, in,
                     qcos::COSClass::getClassInterface(kBlock)->getDefinitionContext());
    EXPECT_FALSE(o.sysObj().isLocked());
    EXPECT_EQ(o.sysObj().setupStage, 0);
    EXPECT_TRUE(authorCalls().empty());
}

} // namespace
} // namespace soqcos::propagates_test
