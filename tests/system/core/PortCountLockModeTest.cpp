// Tests that asking a fresh object for its number of inputs runs the lock-mode check first: a
// class that mixes the two styles of stating what may change is refused before any count is
// answered or cached.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LoggedCallTest.hpp"
#include "MessageAssertions.hpp"

namespace step_test {
namespace {

TEST(PortCountLockMode, GetNumInputsOfAFreshObjectWithConflictingLockModesIsRefused) {
    static int countsAsked = 0;
    loggingClass("t.portcounts.Mixed")
        .method(answering("isInputSizeMutableImpl", true))
        .method(answering("isInputSizeLockedImpl", false))
        .method(Method("getNumInputsImpl")
                    .in("obj")
                    .out("n")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) {
                        ++countsAsked;
                        c.setOut(0, qxCreateDoubleScalar(1));
                    }))
        .define();
    Object obj("t.portcounts.Mixed");
    ASSERT_FALSE(obj.sysObj().isLocked());
    countsAsked = 0;
    const resource_core::BaseMsgID msg = raisedMessage([&] {
        std::vector<qxArray*> out = obj.call("getNumInputs", 1);
        qxDestroyArray(out[0]);
    });
    EXPECT_EQ(msg.id(), "QUARN:system:lockModeConflictMethods");
    EXPECT_EQ(msg.arguments, (Args{str("isInputSizeMutableImpl"), str("isInputSizeLockedImpl"),
                                   str("isInputSizeMutableImpl"), str("isInputSizeLockedImpl")}));
    EXPECT_EQ(countsAsked, 0) << "refused before the author is asked";
    EXPECT_EQ(obj.sysObj().numFixedInputs, sysobj::SysObj::kNotFixed) << "nothing is cached";
    EXPECT_EQ(obj.sysObj().inPortCountCall, 0);
}

// The same class without the conflict answers its count.
TEST(PortCountLockMode, GetNumInputsOfAFreshObjectWithOneLockModeAnswers) {
    loggingClass("t.portcounts.OneStyle")
        .method(answering("isInputSizeMutableImpl", true))
        .method(Method("getNumInputsImpl")
                    .in("obj")
                    .out("n")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) { c.setOut(0, qxCreateDoubleScalar(1)); }))
        .define();
    Object obj("t.portcounts.OneStyle");
    std::vector<qxArray*> out = obj.call("getNumInputs", 1);
    const matrix::unique_array n(out[0]);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(qxGetScalar(n.get()), 1.0);
    EXPECT_EQ(obj.sysObj().legacyLockMode, 0);
}

} // namespace
} // namespace step_test
