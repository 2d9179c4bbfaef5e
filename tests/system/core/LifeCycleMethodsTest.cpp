// release, reset, isLocked, delete, restoreLockStatus, validateProperties and the constructor
// method of SystemInterface.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <sysobj/ErrorHandling.hpp>

#include "MessageAssertions.hpp"
#include "SystemInterfaceTestSupport.hpp"
#include "core/CatalogMessages.hpp"

namespace {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;
using host::authoring::Prop;

constexpr const char* kClass = "t.lifecyclemethods.Life";

// What the author methods of t.lifecyclemethods.Life saw.
struct Seen {
    // The counts and flags are written by the author bodies; callReleaseFromImpl and failRelease
    // go the other way and are set by a test before it calls release.
    int releases = 0;
    int resets = 0;
    int validations = 0;
    bool forceResetDuringRelease = false;
    bool stateSpecMutableDuringRelease = false;
    std::string releaseFromImpl; // message ID of a release called from releaseImpl
    bool callReleaseFromImpl = false;
    bool failRelease = false;
};
// The class is defined once for the suite and its bodies capture nothing, so they reach the
// current test through this global. SetUp replaces it for each test.
Seen seen;

sysobj::SysObj* sysObjOfCall(const Call& c) { return soqcos::getInstance(c.self())->getSysObj(); }

// host::callMethod takes non-const arrays, hence the cast. No outputs are asked for.
void callMethod(const char* name, const qxArray* object) {
    qxArray* in[1] = {const_cast<qxArray*>(object)};
    host::callMethod(name, 0, nullptr, 1, in);
}

class LifeCycleMethods : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ClassDef(kClass)
            .inherits("quarn.System")
            .property(Prop("Ds").attr("DiscreteState"))
            .method(
                Method("releaseImpl").in("obj").access(qcos::kAccessProtected).body([](Call& c) {
                    ++seen.releases;
                    sysobj::SysObj* s = sysObjOfCall(c);
                    // Both settings are read while release is running, since it puts them back
                    // before the test could look.
                    seen.forceResetDuringRelease = s->getForceRequireStateResetOnDimChange();
                    seen.stateSpecMutableDuringRelease = s->isDiscreteStateSpecificationMutable();
                    if (seen.callReleaseFromImpl) {
                        // raisedID catches the refusal inside the body, so releaseImpl goes on and
                        // the outer release completes normally.
                        seen.releaseFromImpl =
                            testing_support::raisedID([&] { callMethod("release", c.in(0)); });
                    }
                    // The failure comes last so that the count and the settings above are recorded
                    // even when releaseImpl fails.
                    if (seen.failRelease) {
                        sysObjHandleError(QUARN::system::stateInvalidAccess("DiscreteState", "Ds"),
                                          true);
                    }
                }))
            .method(Method("resetImpl").in("obj").access(qcos::kAccessProtected).body([](Call&) {
                ++seen.resets;
            }))
            .method(Method("validatePropertiesImpl")
                        .in("obj")
                        .access(qcos::kAccessProtected)
                        .body([](Call&) { ++seen.validations; }))
            .define();
        // The records are set up after define(), because the class must exist first. Ds is named
        // here as the property that holds state, which release later clears.
        systeminterface_test::configureRecords(kClass, {"Ds"});
    }

    void SetUp() override {
        // The record is cleared before the object is constructed, so nothing from an earlier test,
        // such as failRelease, acts on the new object.
        seen = Seen();
        object_ = systeminterface_test::construct(kClass);
        sysObj_ = &systeminterface_test::sysObjOf(object_.get());
    }

    void call(const char* name) { callMethod(name, object_.get()); }

    matrix::unique_array object_;
    sysobj::SysObj* sysObj_ = nullptr;
};

TEST_F(LifeCycleMethods, ReleaseOfALockedObjectRunsReleaseImplAndUnlocks) {
    // The lock is set directly and no step runs, so the test starts release from a known state.
    // Any setupStage other than 0 would do to show the clean-up.
    sysObj_->setLocked(true);
    sysObj_->setupStage = 8;
    // Ds gets a value so that clearing it can be seen: it holds 5 before the release and is empty
    // after it.
    matrix::unique_array value(qxCreateDoubleScalar(5));
    // State properties are written from inside the class.
    systeminterface_test::objectOf(object_.get())
        ->setPropertyArray("Ds", value.get(),
                           qcos::COSClass::getClassInterface(kClass)->getDefinitionContext());

    call("release");

    EXPECT_EQ(seen.releases, 1);
    EXPECT_FALSE(sysObj_->isLocked());
    EXPECT_TRUE(seen.forceResetDuringRelease);
    EXPECT_TRUE(seen.stateSpecMutableDuringRelease);
    EXPECT_FALSE(sysObj_->getForceRequireStateResetOnDimChange()) << "restored";
    EXPECT_FALSE(sysObj_->isDiscreteStateSpecificationMutable()) << "restored";
    EXPECT_EQ(sysObj_->setupStage, 0) << "cleaned up";
    matrix::unique_array ds(systeminterface_test::objectOf(object_.get())->getPropertyArray("Ds"));
    EXPECT_TRUE(qxIsEmpty(ds.get())) << "the property-backed state is cleared";
}

TEST_F(LifeCycleMethods, ReleaseKeepsSettingsThatWereOnAlready) {
    sysObj_->setLocked(true);
    sysObj_->setForceRequireStateResetOnDimChange(true);
    call("release");
    // Release has to restore the earlier value and not just switch the setting off. This one was
    // on and stays on, while the other was off and returns to off.
    EXPECT_TRUE(sysObj_->getForceRequireStateResetOnDimChange());
    EXPECT_FALSE(sysObj_->isDiscreteStateSpecificationMutable());
}

TEST_F(LifeCycleMethods, FailedReleaseImplLeavesTheObjectUnlockedAndRestoresSettings) {
    sysObj_->setLocked(true);
    seen.failRelease = true;
    // The error from releaseImpl reaches the caller, yet the unlocking and the restoring still
    // happen. Otherwise a failing releaseImpl would leave an object that could never be changed
    // again.
    EXPECT_EQ(testing_support::raisedID([&] { call("release"); }),
              "QUARN:system:stateInvalidAccess");
    EXPECT_FALSE(sysObj_->isLocked());
    EXPECT_FALSE(sysObj_->getForceRequireStateResetOnDimChange());
    EXPECT_FALSE(sysObj_->isDiscreteStateSpecificationMutable());
}

// An unlocked object has nothing to release or reset. Neither call is an error, and neither author
// method runs.
TEST_F(LifeCycleMethods, ReleaseAndResetOfAnUnlockedObjectDoNothing) {
    call("release");
    call("reset");
    EXPECT_EQ(seen.releases, 0);
    EXPECT_EQ(seen.resets, 0);
    EXPECT_FALSE(sysObj_->isLocked());
}

TEST_F(LifeCycleMethods, ReleaseIsRefusedWhileAnImplMethodRuns) {
    sysObj_->setLocked(true);
    // Raising the flag by hand stands for a running Impl method. It is lowered again before the
    // checks, and raisedMessage has caught the error by then.
    sysObj_->inImplCall = 1;
    const resource_core::BaseMsgID message =
        testing_support::raisedMessage([&] { call("release"); });
    sysObj_->inImplCall = 0;
    EXPECT_EQ(message.id(), "QUARN:system:invalidCallToRelease");
    EXPECT_TRUE(message.arguments.empty());
    EXPECT_TRUE(sysObj_->isLocked()) << "refused before anything changes";
    EXPECT_EQ(seen.releases, 0);
}

TEST_F(LifeCycleMethods, ReleaseFromInsideReleaseImplIsRefused) {
    sysObj_->setLocked(true);
    seen.callReleaseFromImpl = true;
    call("release");
    // The outer release raises inImplCall around releaseImpl, and the inner call is refused
    // because of it. Without that refusal releaseImpl would call itself through release without
    // end.
    EXPECT_EQ(seen.releaseFromImpl, "QUARN:system:invalidCallToRelease");
    EXPECT_EQ(seen.releases, 1);
    // The flag is back to 0, so the next release from outside is not refused.
    EXPECT_EQ(sysObj_->inImplCall, 0);
}

TEST_F(LifeCycleMethods, ResetOfALockedObjectRunsResetImplAndStaysLocked) {
    sysObj_->setLocked(true);
    call("reset");
    EXPECT_EQ(seen.resets, 1);
    EXPECT_TRUE(sysObj_->isLocked());
}

// Generated-code entries: each records whether it got the handle in place of the object.
struct GeneratedCodeCase {
    const char* method;
    const char* entry;
    bool unlocks;
};

TEST_F(LifeCycleMethods, CompiledObjectsCallTheirGeneratedCode) {
    const GeneratedCodeCase cases[] = {
        {"release", "releaseQex", true},
        {"reset", "resetQex", false},
        {"validateProperties", "validatePropertiesQex", false},
    };
    for (const GeneratedCodeCase& c : cases) {
        const qxArray* handle = nullptr;
        // Each pass gives the SysObj a new handle and destroys the one it held before.
        qxDestroyArray(sysObj_->generatedCodeHandle);
        sysObj_->generatedCodeHandle = qxCreateDoubleScalar(42);
        sysObj_->setLocked(true);
        const qxArray* expected = sysObj_->generatedCodeHandle;
        // The lambda captures the local `handle` by reference, so the function must be
        // unregistered before this pass of the loop ends.
        host::registerFunction(c.entry, [&handle](int, qxArray**, int nIn, qxArray* const* in) {
            handle = nIn > 0 ? in[0] : nullptr;
        });
        call(c.method);
        host::unregisterFunction(c.entry);
        // Comparing the pointers shows that the entry got the very array stored in the SysObj,
        // neither a copy nor the object.
        EXPECT_EQ(handle, expected) << c.method;
        // Only release unlocks: after releaseQex isLocked() is false, while after the other two
        // entries it stays true.
        EXPECT_EQ(sysObj_->isLocked(), !c.unlocks) << c.method;
    }
    // The generated code takes the place of the author methods, so none of them may have run in
    // the three passes.
    EXPECT_EQ(seen.releases, 0);
    EXPECT_EQ(seen.resets, 0);
    EXPECT_EQ(seen.validations, 0);
}

TEST_F(LifeCycleMethods, IsLockedGivesOneValueEvenWhenNoneIsAsked) {
    const qcos::COSMethodInfo* isLocked =
        qcos::cosiToMethod(qcos::COSClass::getClassInterface("quarn.system.SystemInterface")
                               ->findMethodMember("isLocked"));
    ASSERT_NE(isLocked, nullptr);
    for (bool locked : {false, true}) {
        sysObj_->setLocked(locked);
        const qcos::COSValue in[1] = {qcos::COSValue(object_.get())};
        qcos::COSValue out[1];
        int nOut = 0;
        // No output is asked for, as nOut goes in as 0, but the method still fills out[0] and sets
        // nOut to 1. The array then belongs to the caller, and the next line takes it over.
        isLocked->invoke(qcos::COSGetPublicClient(), nOut, out, 1, in);
        matrix::unique_array flag(out[0].array());
        EXPECT_EQ(nOut, 1);
        ASSERT_TRUE(qxIsLogicalScalar(flag.get()));
        EXPECT_EQ(qxIsLogicalScalarTrue(flag.get()), locked);
    }
}

// internalUpdate says whether an update is under way, flag is the lock status passed in, and
// lockedAfter is the expected lock.
struct RestoreCase {
    bool internalUpdate;
    bool flag;
    bool lockedAfter;
};

TEST_F(LifeCycleMethods, RestoreLockStatusChangesTheLockOnlyInsideAnUpdate) {
    const RestoreCase cases[] = {
        {false, true, false},
        {true, true, true},
        {true, false, false},
    };
    for (const RestoreCase& c : cases) {
        // Each case starts unlocked. In the first, the flag is true but no update is under way, so
        // the object stays unlocked; in the second, the same flag locks it.
        sysObj_->setLocked(false);
        sysObj_->restoringLockStatus = 1;
        sysObj_->internalUpdate = c.internalUpdate ? 1 : 0;
        matrix::unique_array flag(qxCreateLogicalScalar(c.flag));
        qxArray* in[2] = {object_.get(), flag.get()};
        host::callMethod("restoreLockStatus", 0, nullptr, 2, in);
        EXPECT_EQ(sysObj_->isLocked(), c.lockedAfter) << c.internalUpdate << c.flag;
        // Both markers are cleared in each case, even where the lock was left alone, so one
        // restore cannot influence a later one.
        EXPECT_EQ(sysObj_->restoringLockStatus, 0);
        EXPECT_EQ(sysObj_->internalUpdate, 0);
    }
}

TEST_F(LifeCycleMethods, ValidatePropertiesRunsOnLockedAndUnlockedObjects) {
    call("validateProperties");
    sysObj_->setLocked(true);
    call("validateProperties");
    // One validation for each call: the lock neither prevents validateProperties nor is changed by
    // it.
    EXPECT_EQ(seen.validations, 2);
    EXPECT_TRUE(sysObj_->isLocked());
}

TEST_F(LifeCycleMethods, DeleteRequestsTheDeletionAndReleasesALockedObject) {
    // This pointer is used after the delete, which works because object_ still holds the array.
    qcos::COSInterface* self = systeminterface_test::objectOf(object_.get());
    ASSERT_FALSE(self->isDeletionUnderWay());
    sysObj_->setLocked(true);
    call("delete");
    EXPECT_TRUE(self->isDeletionUnderWay());
    // The object was not deleted before this delete: it is released through its release.
    EXPECT_EQ(seen.releases, 1);
    EXPECT_FALSE(sysObj_->isLocked());
    EXPECT_TRUE(self->isDeleted()) << "deleted once its delete has run";
}

TEST_F(LifeCycleMethods, DeleteWithoutAnObjectDoesNothing) {
    const qcos::COSMethodInfo* del =
        qcos::cosiToMethod(qcos::COSClass::getClassInterface("quarn.system.SystemInterface")
                               ->findMethodMember("delete"));
    ASSERT_NE(del, nullptr);
    // An empty array of the class has no element, so delete finds no object to work on and must
    // return without an error.
    matrix::unique_array none(omCreateQCOSEmpty(kClass));
    const qcos::COSValue in[1] = {qcos::COSValue(none.get())};
    qcos::COSValue out[1];
    int nOut = 0;
    // The object of the fixture is locked on purpose: if delete reached it by mistake, its
    // releaseImpl would run and be counted.
    sysObj_->setLocked(true);
    EXPECT_NO_THROW(del->invoke(qcos::COSGetPublicClient(), nOut, out, 1, in));
    EXPECT_EQ(seen.releases, 0);
    EXPECT_TRUE(out[0].isNull());
    EXPECT_FALSE(systeminterface_test::objectOf(object_.get())->isDeletionUnderWay())
        << "another object";
}

TEST(LifeCycleConstructor, RecordsTheClassNameAndStrictDefaults) {
    ClassDef("t.lifecyclemethods.Strict").inherits("quarn.System").define();
    soqcos::impl::MetaClass& record = systeminterface_test::recordOf("t.lifecyclemethods.Strict");
    // The constructor method reads strictDefaults from the class record when an object is made, so
    // it has to be set before construct.
    record.strictDefaults = true;
    matrix::unique_array strict = systeminterface_test::construct("t.lifecyclemethods.Strict");
    EXPECT_EQ(systeminterface_test::sysObjOf(strict.get()).getClassName(),
              "t.lifecyclemethods.Strict");
    EXPECT_TRUE(systeminterface_test::sysObjOf(strict.get()).getStrictDefaultConstraints());

    record.strictDefaults = false;
    // The same class gives an object without the strict setting once the record has changed, so
    // the value is taken anew for each object.
    matrix::unique_array plain = systeminterface_test::construct("t.lifecyclemethods.Strict");
    EXPECT_FALSE(systeminterface_test::sysObjOf(plain.get()).getStrictDefaultConstraints());
}

} // namespace
