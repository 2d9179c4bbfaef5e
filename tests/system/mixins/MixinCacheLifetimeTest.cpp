// The per-object method caches of the Nondirect and Propagates mixins live as long as their
// object: each test here fills a cache and then destroys its object, so that the leak check of
// the test run reports a cache its object's destruction left behind.
#include <gtest/gtest.h>

#include "NondirectTestSupport.hpp"
#include "PropagatesTestSupport.hpp"

namespace soqcos {
namespace {

TEST(MixinCacheLifetime, ANondirectObjectTakesItsFilledCacheWithIt) {
    nondirect_test::defineClasses();
    nondirect_test::script().clear();
    {
        const nondirect_test::Object o(nondirect_test::kDelay);
        o.step(2);
        EXPECT_NE(o.cache()[NondirectSlot::outputImpl], nullptr);
        EXPECT_NE(o.cache()[NondirectSlot::updateImpl], nullptr);
        EXPECT_NE(o.cache()[NondirectSlot::isInputDirectFeedthroughImpl], nullptr);
    }
    nondirect_test::delayState().clear();
}

TEST(MixinCacheLifetime, APropagatesObjectTakesItsFilledCacheWithIt) {
    propagates_test::defineClasses();
    propagates_test::script().clear();
    propagates_test::numInputs() = 1;
    propagates_test::numOutputs() = 1;
    propagates_test::script()["getOutputSizeImpl"] = [](mixin_test::Call& c) {
        c.setOut(0, qxCreateDoubleScalar(3));
    };
    {
        const propagates_test::Object o(propagates_test::kBlock);
        const mixin_test::Outputs size = propagates_test::ask(propCallGetOutputSize, o, 1);
        EXPECT_EQ(qxGetScalar(size[0]), 3.0);
        EXPECT_NE(o.cache()[PropagatesSlot::getOutputSizeImpl], nullptr);
    }
    propagates_test::script().clear();
}

} // namespace
} // namespace soqcos
