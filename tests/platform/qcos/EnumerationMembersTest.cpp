// Enumeration members in the class-object system: member IDs and the member list, the "string"
// type, the host function that tells a property restricted to a scalar enumeration, and the
// conversion on set of a text naming a member.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/COSDataType.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

#include "MessageAssertions.hpp"

namespace {

using host::authoring::ClassDef;
using host::authoring::Prop;
using testing_support::num;
using testing_support::raisedMessage;
using testing_support::str;

constexpr const char* kSpeed = "enummembertest.Speed";
constexpr const char* kHolder = "enummembertest.Holder";
constexpr const char* kRestricted = "quarn.system.internal.isRestrictedToScalarEnumeration";

class EnumerationMembers : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host::initialize();
        ClassDef(kSpeed)
            .enumMember("Slow", 5)
            .enumMember("Fast", 1)
            .enumMember("Stopped", 0)
            .define();
        ClassDef(kHolder)
            .inherits("handle")
            .property(Prop("Typed")
                          .type(std::string(kSpeed) + " scalar")
                          .defaultValue(omGetEnumerationMember(kSpeed, "Slow")))
            .property(Prop("Untyped").defaultValue(omGetEnumerationMember(kSpeed, "Slow")))
            .property(Prop("Number").defaultValue(qxCreateDoubleScalar(1)))
            .property(Prop("Raw").type("double scalar").defaultValue(qxCreateDoubleScalar(1)))
            .property(Prop("Empty"))
            .property(Prop("Pair").defaultValue(qxCreateObjectArray(kSpeed, {})))
            .define();
    }

    static qcos::COSInterface* member(const char* property) {
        return qcos::COSClass::getClassInterface(kHolder)->findPropertyMember(property);
    }

    // isRestrictedToScalarEnumeration(the property's meta.property object).
    static bool restricted(const char* property) {
        const matrix::unique_array in(
            omCreateQCOSScalar(qcos::COSInterfacePtr(member(property), 2)));
        qxArray* args[] = {in.get()};
        qxArray* out[] = {nullptr};
        host::callFunction(kRestricted, 1, out, 1, args);
        const matrix::unique_array answer(out[0]);
        EXPECT_TRUE(qxIsLogicalScalar(answer.get())) << property;
        return qxIsLogicalScalarTrue(answer.get());
    }
};

TEST_F(EnumerationMembers, IDsAndTheMemberListFollowTheDeclaration) {
    EXPECT_EQ(omGetEnumerationMemberNames(kSpeed),
              (std::vector<std::string>{"Slow", "Fast", "Stopped"}));
    EXPECT_TRUE(omGetEnumerationMemberNames("enummembertest.NoSuchClass").empty());
    EXPECT_TRUE(omGetEnumerationMemberNames("handle").empty());

    const matrix::unique_array fast(omGetEnumerationMember(kSpeed, "Fast"));
    EXPECT_EQ(omGetEnumerationID(fast.get(), 0), qcos::COSNameID("Fast"));
    EXPECT_TRUE(omGetEnumerationID(fast.get(), 1).isEmpty()) << "out of range";
    const matrix::unique_array number(qxCreateDoubleScalar(1));
    EXPECT_TRUE(omGetEnumerationID(number.get(), 0).isEmpty()) << "not an object";
    EXPECT_TRUE(omGetEnumerationID(nullptr, 0).isEmpty());
}

TEST_F(EnumerationMembers, StringTypeAcceptsStringArraysOnly) {
    const qcos::COSDataType* type = qcos::COSTypeRepository::getType("string");
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->getName(), "string");
    const matrix::unique_array strings(qxCreateStringArray(2, 1));
    const matrix::unique_array none(qxCreateStringArray(0, 1));
    const matrix::unique_array chars(qxCreateString("abc"));
    EXPECT_TRUE(type->validate(qcos::COSValue(strings.get()), false));
    EXPECT_TRUE(type->validate(qcos::COSValue(none.get()), false));
    EXPECT_FALSE(type->validate(qcos::COSValue(chars.get()), false));
    EXPECT_EQ(raisedMessage([&] { type->validate(qcos::COSValue(chars.get()), true); }).id(),
              "quarnhost:cos:invalidValueForType");
}

TEST_F(EnumerationMembers, RestrictedToScalarEnumerationWhenTheDefaultIsOneMember) {
    EXPECT_TRUE(restricted("Typed"));
    EXPECT_TRUE(restricted("Untyped"));
    EXPECT_FALSE(restricted("Number"));
    EXPECT_FALSE(restricted("Raw"));
    EXPECT_FALSE(restricted("Empty"));
    EXPECT_FALSE(restricted("Pair")) << "no member: not a scalar";
    const matrix::unique_array number(qxCreateDoubleScalar(1));
    qxArray* args[] = {number.get()};
    qxArray* out[] = {nullptr};
    const resource_core::BaseMsgID msg =
        raisedMessage([&] { host::callFunction(kRestricted, 1, out, 1, args); });
    EXPECT_EQ(msg.id(), "quarnhost:cos:invalidArgumentType");
    EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{str(kRestricted), num(1),
                                                                          str("meta.property")}));
    EXPECT_EQ(out[0], nullptr);
}

TEST_F(EnumerationMembers, TextNamingAMemberIsConvertedOnSet) {
    const matrix::unique_array holder(host::construct(kHolder));
    qcos::COSInterface* object = omGetLiveArrayElement(holder.get(), 0);
    auto memberOf = [&](const char* property) {
        const matrix::unique_array value(object->getPropertyArray(property));
        const char* name = omGetEnumerationMemberName(value.get(), 0);
        return std::string(name != nullptr ? name : qxGetClassName(value.get()).c_str());
    };
    const matrix::unique_array fast(qxCreateString("Fast"));
    object->setPropertyArray("Typed", fast.get());
    EXPECT_EQ(memberOf("Typed"), "Fast");
    const matrix::unique_array stopped(qxCreateStringScalar(u"Stopped"));
    object->setPropertyValue(qcos::COSGetPublicClient(), member("Typed"),
                             qcos::COSValue(stopped.get()));
    EXPECT_EQ(memberOf("Typed"), "Stopped");

    const std::int64_t live = qxLiveArrayCount();
    struct Refused {
        const char* name;
        qxArray* value;
        const char* argument;
    };
    const Refused rows[] = {
        {"unknown member", qxCreateString("fast"), "Typed"},
        {"empty text", qxCreateString(""), "Typed"},
        {"number", qxCreateDoubleScalar(1), "enummembertest.Speed scalar"},
    };
    for (const Refused& row : rows) {
        const matrix::unique_array value(row.value);
        const resource_core::BaseMsgID msg =
            raisedMessage([&] { object->setPropertyArray("Typed", value.get()); });
        EXPECT_EQ(msg.id(), "quarnhost:cos:invalidValueForType") << row.name;
        EXPECT_EQ(msg.arguments, std::vector<resource_core::MessageArgument>{str(row.argument)})
            << row.name;
        EXPECT_EQ(memberOf("Typed"), "Stopped") << row.name;
    }
    EXPECT_EQ(qxLiveArrayCount(), live) << "nothing left behind by a refused set";

    object->setPropertyArray("Untyped", fast.get());
    EXPECT_EQ(memberOf("Untyped"), "char") << "a property without the class type keeps the text";
}

} // namespace
