// The release of a value that the custom property get handed out: a state manager's duplicate
// is destroyed, a raw scalar owns nothing, a stored value goes back through the storage.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <qx/qxArray.hpp>

#include "CustomPropertySetTestSupport.hpp"
#include "attributes/CustomPropertyGet.hpp"

namespace {

using namespace propertyset_test::names;

constexpr const char* kHeldStates = "t.propertyrelease.HeldStates";

class CustomPropertyRelease : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ClassDef(kHeldStates)
            .inherits("quarn.System")
            .property(Prop("Cs").attr("ContinuousState"))
            .property(Prop("CsScalar").type("double scalar").attr("ContinuousState"))
            .property(Prop("Tun").defaultValue(qxCreateDoubleScalar(3)))
            .property(Prop("Ds").attr("DiscreteState"))
            .define();
    }
};

// The hooks called as the class-object system calls them.
struct Member {
    Member(const Object& obj, const char* name)
        : object(obj.self(), 2), property(obj.self()->findProperty(name), 2) {}
    qcos::COSInterfacePtr object;
    qcos::COSInterfacePtr property;
};

TEST_F(CustomPropertyRelease, ReleaseDestroysTheDuplicateThatTheStateManagerHandedOut) {
    Object obj(kHeldStates);
    const matrix::unique_array value(qxCreateDoubleScalar(4));
    obj.setOwn("Cs", value.get());
    Member cs(obj, "Cs");
    const std::int64_t live = qxLiveArrayCount();
    for (int i = 0; i < 3; ++i) {
        const qcos::COSValue read =
            soqcos::customGetProperty(obj.ownClient(), cs.object, cs.property);
        ASSERT_NE(read.array(), nullptr);
        EXPECT_EQ(qxGetScalar(read.array()), 4.0);
        soqcos::releaseCustomPropertyValue(obj.ownClient(), cs.object, cs.property, read);
        EXPECT_EQ(qxLiveArrayCount(), live) << "each get and release pair leaves no array behind";
    }
}

// A value read from the property storage is a copy that the release destroys: a property that
// is no state, and a state that its manager never set.
TEST_F(CustomPropertyRelease, ReleaseDestroysTheCopyOfAStoredValue) {
    Object obj(kHeldStates);
    for (const char* name : {"Tun", "Ds"}) {
        Member member(obj, name);
        const std::int64_t live = qxLiveArrayCount();
        const qcos::COSValue read =
            soqcos::customGetProperty(obj.ownClient(), member.object, member.property);
        ASSERT_NE(read.array(), nullptr) << name;
        EXPECT_EQ(qxLiveArrayCount(), live + 1) << name << ": the read is a copy";
        soqcos::releaseCustomPropertyValue(obj.ownClient(), member.object, member.property, read);
        EXPECT_EQ(qxLiveArrayCount(), live) << name << ": the release destroys the copy";
    }
    EXPECT_EQ(obj.storedScalar("Tun"), 3.0) << "the stored value itself stays";
}

// A state of a raw scalar type is handed out as the scalar itself: there is no array to free,
// although the manager holds the state.
TEST_F(CustomPropertyRelease, ScalarTypedStateHeldByTheManagerIsReleasedAsTheScalar) {
    Object obj(kHeldStates);
    obj.setOwn("CsScalar", 2.5);
    Member cs(obj, "CsScalar");
    const std::int64_t live = qxLiveArrayCount();
    for (int i = 0; i < 2; ++i) {
        const qcos::COSValue read =
            soqcos::customGetProperty(obj.ownClient(), cs.object, cs.property);
        EXPECT_EQ(read.scalarDouble(), 2.5);
        soqcos::releaseCustomPropertyValue(obj.ownClient(), cs.object, cs.property, read);
    }
    // The host's array read makes the array and releases the scalar the same way.
    const matrix::unique_array asArray(obj.self()->getPropertyArray("CsScalar", obj.ownClient()));
    ASSERT_NE(asArray, nullptr);
    EXPECT_EQ(qxGetScalar(asArray.get()), 2.5);
    EXPECT_EQ(qxLiveArrayCount(), live + 1) << "only the array asked for is alive";
}

} // namespace
