// Inside the System block, the update that sets a Nondirect object up closes the writes of its
// public tunable properties for the author's updateImpl that follows.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "MessageAssertions.hpp"
#include "NondirectTestSupport.hpp"

namespace soqcos::nondirect_test {
namespace {

constexpr const char* kTuningSink = "t.ndblock.TuningSink";

// The gain as the object stores it.
double gainOf(const Object& o) {
    const matrix::unique_array gain(
        o.impl().getObjectInterface()->getPropertyArray("Gain", qcos::COSGetPublicClient()));
    return qxGetScalar(gain.get());
}

TEST(NondirectBlockTunables, UpdateImplMayNotWriteATunableAfterTheUpdatesOwnSetup) {
    // No outputs: the first update sets the object up. updateImpl writes "Gain".
    ClassDef def(kTuningSink);
    def.inherits("quarn.System").inherits("quarn.system.mixin.Nondirect");
    def.property(Prop("Gain").defaultValue(qxCreateDoubleScalar(1)))
        .method(
            Method("outputImpl").in("obj").in("u").access(qcos::kAccessProtected).body([](Call&) {
            }))
        .method(
            Method("updateImpl").in("obj").in("u").access(qcos::kAccessProtected).body([](Call& c) {
                const matrix::unique_array two(qxCreateDoubleScalar(2));
                c.self()->setPropertyArray("Gain", two.get(), c.definitionContext());
            }))
        .define();
    const Object o(kTuningSink);
    o.sysObj().inSystemBlock = 1;
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    const resource_core::BaseMsgID msg =
        testing_support::raisedMessage([&] { o.call("update", 0, {u.get()}); });
    EXPECT_EQ(msg.id(), "QUARN:system:invalidTunableModAccess");
    EXPECT_EQ(msg.arguments,
              (std::vector<resource_core::MessageArgument>{testing_support::str("Gain")}));
    EXPECT_TRUE(o.sysObj().isLocked()) << "the set-up before it stands";
    EXPECT_EQ(gainOf(o), 1.0);
    EXPECT_EQ(o.sysObj().tunableWriteGuard, 0);

    // The next update of the locked object leaves the writes open.
    o.call("update", 0, {u.get()});
    EXPECT_EQ(gainOf(o), 2.0);
    o.sysObj().inSystemBlock = 0;
}

} // namespace
} // namespace soqcos::nondirect_test
