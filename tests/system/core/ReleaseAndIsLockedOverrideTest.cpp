// Tests of what release forgets of the last set-up, and of the isLocked forwarder of author
// classes giving its value when the caller asks for no output.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StepTestSupport.hpp"
#include "SystemInterfaceTestSupport.hpp"
#include "core/OverrideMI.hpp"

namespace step_test {
namespace {

class ReleaseAndIsLockedOverride : public ::testing::Test {
protected:
    void SetUp() override { callLog().clear(); }
};

// The dimension modes recorded at set-up (an input whose size may change is variable-size) are
// forgotten by release; the next set-up records them again.
TEST_F(ReleaseAndIsLockedOverride, ReleaseForgetsTheDimensionModes) {
    loggingClass("t.releaseoverride.DimsMode")
        .method(answering("isInputSizeMutableImpl", true))
        .define();
    Object obj("t.releaseoverride.DimsMode");
    Arrays a;
    obj.step({a.matrix(1, 2)});
    ASSERT_TRUE(obj.sysObj().isLocked());
    ASSERT_EQ(obj.sysObj().getInputDimsMode(0), 1) << "recorded at set-up";
    obj.call("release", 0);
    EXPECT_FALSE(obj.sysObj().isLocked());
    EXPECT_EQ(obj.sysObj().getInputDimsMode(0), 0);
    EXPECT_EQ(obj.sysObj().getOutputDimsMode(0), 0);
    obj.step({a.matrix(1, 2)});
    EXPECT_EQ(obj.sysObj().getInputDimsMode(0), 1) << "recorded again by the next set-up";
}

// The numbers of outputs that the forwarded isLocked was asked for.
struct ForwardSeen {
    std::vector<int> nargouts;
};
ForwardSeen forwardSeen;

// Points the forwarders at another class for the length of a scope.
class [[nodiscard]] ForwardTargetScope {
public:
    explicit ForwardTargetScope(const char* className) : saved_(soqcos::systemInterfaceClassID) {
        soqcos::systemInterfaceClassID = qcos::COSNameID(className);
    }
    ~ForwardTargetScope() { soqcos::systemInterfaceClassID = saved_; }
    ForwardTargetScope(const ForwardTargetScope&) = delete;
    ForwardTargetScope& operator=(const ForwardTargetScope&) = delete;

private:
    qcos::COSNameID saved_;
};

// The forwarder itself asks for one output when none is asked for: a forwarded isLocked that
// gives a value only when asked for one (unlike the SystemInterface method, which always gives
// one) still gives the caller its value.
TEST_F(ReleaseAndIsLockedOverride, IsLockedForwarderAsksForOneOutputItself) {
    ClassDef("t.releaseoverride.Forwarded").inherits("quarn.System").define();
    ClassDef("t.releaseoverride.AnswersWhenAsked")
        .method(Method("isLocked").in("obj").out("flag").body([](Call& c) {
            forwardSeen.nargouts.push_back(c.nargout());
            if (c.nargout() >= 1) {
                c.setOut(0, qxCreateLogicalScalar(true));
            }
        }))
        .define();
    const std::unique_ptr<qcos::COSMethodInfo> isLocked(soqcos::createUserIsLockedOverrideMI(
        qcos::COSClass::getClassInterface("t.releaseoverride.Forwarded")));
    ASSERT_NE(isLocked, nullptr);
    Object obj("t.releaseoverride.Forwarded");
    for (int asked : {0, 1}) {
        SCOPED_TRACE(asked);
        forwardSeen = ForwardSeen();
        const qcos::COSValue in[1] = {qcos::COSValue(obj.array())};
        qcos::COSValue out[1];
        int nOut = asked;
        {
            const ForwardTargetScope target("t.releaseoverride.AnswersWhenAsked");
            isLocked->invoke(qcos::COSGetPublicClient(), nOut, out, 1, in);
        }
        const matrix::unique_array flag(out[0].array());
        EXPECT_EQ(forwardSeen.nargouts, (std::vector<int>{1}));
        EXPECT_EQ(nOut, 1);
        ASSERT_NE(flag, nullptr);
        EXPECT_TRUE(qxIsLogicalScalarTrue(flag.get()));
    }
}

} // namespace
} // namespace step_test
