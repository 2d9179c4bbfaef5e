// Deleting System objects: an explicit delete, and the host destroying an object when its last
// owning reference goes, release a locked object once through its releaseImpl.
#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <host/Warnings.hpp>

#include "SystemInterfaceTestSupport.hpp"

namespace {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;
using host::authoring::Prop;

// Counts how often releaseImpl runs when System objects end their life, by an explicit delete or
// by the loss of the last owning reference. A step locks an object, and only a locked object owes
// a release, so each test chooses whether to step before it ends the object. The classes are
// defined once for the suite, while the counters their method bodies share are set back before
// each test.
constexpr const char* kInner = "t.delete.Inner";
constexpr const char* kOuter = "t.delete.Outer";

int innerReleases = 0;
int outerReleases = 0;

void callMethod(const char* name, const qxArray* object) {
    // The host's call interface takes non-const arrays, so the const is cast away to pass the
    // object as the only input.
    qxArray* in[1] = {const_cast<qxArray*>(object)};
    host::callMethod(name, 0, nullptr, 1, in);
}

class DeleteSystemObjects : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ClassDef(kInner)
            .inherits("quarn.System")
            .method(Method("stepImpl").in("obj").access(qcos::kAccessProtected).body([](Call&) {}))
            .method(Method("releaseImpl").in("obj").access(qcos::kAccessProtected).body([](Call&) {
                ++innerReleases;
            }))
            .define();
        // Holds an inner System object in a property and steps it from its own step.
        ClassDef(kOuter)
            .inherits("quarn.System")
            .property(Prop("Inner"))
            .method(Method("stepImpl").in("obj").access(qcos::kAccessProtected).body([](Call& c) {
                // The holder destroys the array read from the property when the step ends, so the
                // step leaves no extra reference that would keep the inner object alive.
                matrix::unique_array inner(
                    c.self()->getPropertyArray("Inner", c.definitionContext()));
                callMethod("step", inner.get());
            }))
            .method(Method("releaseImpl").in("obj").access(qcos::kAccessProtected).body([](Call&) {
                ++outerReleases;
            }))
            .define();
    }
    void SetUp() override {
        innerReleases = 0;
        outerReleases = 0;
        // Warnings other tests left recorded are not this test's.
        host::warnings().clear();
    }
};

TEST_F(DeleteSystemObjects, DeleteOfALockedObjectReleasesItOnce) {
    matrix::unique_array object = systeminterface_test::construct(kInner);
    callMethod("step", object.get());
    ASSERT_TRUE(systeminterface_test::sysObjOf(object.get()).isLocked());
    callMethod("delete", object.get());
    EXPECT_EQ(innerReleases, 1);
    EXPECT_FALSE(systeminterface_test::sysObjOf(object.get()).isLocked());
    // Two more chances for a release follow, a second delete and the drop of the last reference;
    // the count must stay at 1.
    callMethod("delete", object.get());
    object.reset();
    EXPECT_EQ(innerReleases, 1) << "a deleted object is not released again";
}

TEST_F(DeleteSystemObjects, DeleteOfAnUnlockedObjectReleasesNothing) {
    matrix::unique_array object = systeminterface_test::construct(kInner);
    callMethod("delete", object.get());
    object.reset();
    EXPECT_EQ(innerReleases, 0);
}

TEST_F(DeleteSystemObjects, ALockedObjectDroppedByItsLastReferenceIsReleased) {
    matrix::unique_array object = systeminterface_test::construct(kInner);
    callMethod("step", object.get());
    // No delete was called, so the release has to come from the host destroying the object.
    object.reset();
    EXPECT_EQ(innerReleases, 1);
    EXPECT_TRUE(host::warnings().recorded().empty());
}

TEST_F(DeleteSystemObjects, AnUnlockedObjectDroppedByItsLastReferenceIsNotReleased) {
    matrix::unique_array object = systeminterface_test::construct(kInner);
    object.reset();
    EXPECT_EQ(innerReleases, 0);
}

TEST_F(DeleteSystemObjects, AnOuterObjectDroppedReleasesTheInnerObjectsItHolds) {
    matrix::unique_array outer = systeminterface_test::construct(kOuter);
    {
        // The block ends this local reference, so that the outer object's property holds the only
        // one left.
        matrix::unique_array inner = systeminterface_test::construct(kInner);
        systeminterface_test::objectOf(outer.get())->setPropertyArray("Inner", inner.get());
    }
    // Stepping the outer object steps the inner one as well, so both are locked and both owe a
    // release.
    callMethod("step", outer.get());
    ASSERT_TRUE(systeminterface_test::sysObjOf(outer.get()).isLocked());
    outer.reset();
    EXPECT_EQ(outerReleases, 1);
    EXPECT_EQ(innerReleases, 1) << "the inner object went with the outer one, released";
}

} // namespace
