// isChangedProperty and overrideDataType read the input after the object: called without it
// (by a caller that goes round the host's signature check), each raises "notEnoughInputs" with
// the object's class name before it reads anything.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <qcos/COSClass.hpp>

#include "MessageAssertions.hpp"
#include "SystemInterfaceTestSupport.hpp"

namespace {

using host::authoring::ClassDef;
using host::authoring::Prop;
using testing_support::num;
using testing_support::raisedMessage;
using testing_support::str;
using Args = std::vector<resource_core::MessageArgument>;

constexpr const char* kPlain = "t.inputcount.Plain";

const qcos::COSMethodInfo* systemInterfaceMethod(const char* name) {
    qcos::COSClass* cls = qcos::COSClass::getClassInterface("quarn.system.SystemInterface");
    return cls != nullptr ? qcos::cosiToMethod(cls->findMethodMember(name)) : nullptr;
}

TEST(OtherPublicMethodsInputCount, TheObjectAloneIsRefusedWithItsClassName) {
    ClassDef(kPlain)
        .inherits("quarn.System")
        .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(1)))
        .define();
    const matrix::unique_array object = systeminterface_test::construct(kPlain);
    for (const char* name : {"isChangedProperty", "overrideDataType"}) {
        SCOPED_TRACE(name);
        const qcos::COSMethodInfo* method = systemInterfaceMethod(name);
        ASSERT_NE(method, nullptr);
        // Room for the missing input, so that a body that reads it anyway reads nothing.
        const qcos::COSValue in[2] = {qcos::COSValue(object.get()), qcos::COSValue()};
        qcos::COSValue out[1];
        int nOut = 1;
        const std::int64_t before = qxLiveArrayCount();
        const resource_core::BaseMsgID msg =
            raisedMessage([&] { method->invoke(qcos::COSGetPublicClient(), nOut, out, 1, in); });
        EXPECT_EQ(msg.id(), "quarnhost:sysobj:notEnoughInputs");
        EXPECT_EQ(msg.arguments, (Args{str(kPlain), str(name), num(1), num(0)}));
        EXPECT_TRUE(out[0].isNull());
        EXPECT_EQ(qxLiveArrayCount(), before);
    }
}

} // namespace
