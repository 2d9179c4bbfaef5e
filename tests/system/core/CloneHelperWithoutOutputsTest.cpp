// cloneHelper asked for no outputs (a call whose answer is not assigned) still hands its copy
// to the caller, as the host's one answer of such a call.
#include <cstdint>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>

#include "SystemInterfaceTestSupport.hpp"

namespace {

using host::authoring::ClassDef;
using host::authoring::Prop;

constexpr const char* kGained = "t.clonehelper.Gained";

TEST(CloneHelperWithoutOutputs, TheCopyIsStillHandedOver) {
    ClassDef(kGained)
        .inherits("quarn.System")
        .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(1)))
        .define();
    const matrix::unique_array source = systeminterface_test::construct(kGained);
    const matrix::unique_array seven(qxCreateDoubleScalar(7));
    qxSetPropertyShared(source.get(), 0, "Gain", seven.get());
    const std::int64_t before = qxLiveArrayCount();
    {
        qxArray* in[1] = {source.get()};
        qxArray* out[1] = {nullptr};
        // cloneHelper is protected: asked from inside the class.
        host::callMethod("cloneHelper", 0, out, 1, in,
                         qcos::COSClass::getClassInterface(kGained)->getDefinitionContext());
        const matrix::unique_array copy(out[0]);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(qxGetClassName(copy.get()), kGained);
        EXPECT_NE(systeminterface_test::objectOf(copy.get()),
                  systeminterface_test::objectOf(source.get()));
        const matrix::unique_array gain(qxGetPropertyShared(copy.get(), 0, "Gain"));
        ASSERT_NE(gain, nullptr);
        EXPECT_EQ(qxGetScalar(gain.get()), 7);
    }
    EXPECT_EQ(qxLiveArrayCount(), before);
}

} // namespace
