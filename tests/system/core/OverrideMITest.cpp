// The release, reset and isLocked forwarders of author classes: visibility, descriptions and
// forwarding to the SystemInterface methods.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <fl/i18n/MessageCatalog.hpp>
#include <host/Authoring.hpp>

#include "MessageAssertions.hpp"
#include "SystemInterfaceTestSupport.hpp"
#include "core/CatalogMessages.hpp"
#include "core/OverrideMI.hpp"

namespace {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;

using MethodInfoPtr = std::unique_ptr<qcos::COSMethodInfo>;

std::string catalogText(const resource_core::BaseMsgID& message) {
    return fl::i18n::to_narrow(
        fl::i18n::MessageCatalog::get_message(message, fl::i18n::VqLocale::global()));
}

struct Overrides {
    MethodInfoPtr release;
    MethodInfoPtr reset;
    MethodInfoPtr isLocked;
};

Overrides makeOverrides(qcos::COSClass* cls) {
    Overrides o{MethodInfoPtr(soqcos::createUserReleaseOverrideMI(cls)),
                MethodInfoPtr(soqcos::createUserResetOverrideMI(cls)),
                MethodInfoPtr(soqcos::createUserIsLockedOverrideMI(cls))};
    EXPECT_NE(o.release, nullptr);
    EXPECT_NE(o.reset, nullptr);
    EXPECT_NE(o.isLocked, nullptr);
    return o;
}

class OverrideMI : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ClassDef("t.overridemi.Overridden").inherits("quarn.System").define();
    }
    static qcos::COSClass* cls() {
        return qcos::COSClass::getClassInterface("t.overridemi.Overridden");
    }
    void SetUp() override {
        record_ = &systeminterface_test::recordOf("t.overridemi.Overridden");
        savedRelease_ = record_->hasReleaseImpl;
        savedReset_ = record_->hasResetImpl;
    }
    void TearDown() override {
        record_->hasReleaseImpl = savedRelease_;
        record_->hasResetImpl = savedReset_;
    }
    soqcos::impl::MetaClass* record_ = nullptr;
    bool savedRelease_ = false;
    bool savedReset_ = false;
};

struct VisibilityCase {
    bool hasReleaseImpl;
    bool hasResetImpl;
    bool releaseVisible;
    bool resetVisible;
    bool isLockedVisible;
};

TEST_F(OverrideMI, VisibilityFollowsTheAuthoredImplMethods) {
    const VisibilityCase cases[] = {
        {false, false, false, false, false},
        {true, false, true, false, true},
        {false, true, false, true, true},
        {true, true, true, true, true},
    };
    const Overrides o = makeOverrides(cls());
    for (const VisibilityCase& c : cases) {
        record_->hasReleaseImpl = c.hasReleaseImpl;
        record_->hasResetImpl = c.hasResetImpl;
        const std::string label = std::to_string(c.hasReleaseImpl) + std::to_string(c.hasResetImpl);
        EXPECT_EQ(o.release->isVisible(), c.releaseVisible) << label;
        EXPECT_EQ(o.reset->isVisible(), c.resetVisible) << label;
        EXPECT_EQ(o.isLocked->isVisible(), c.isLockedVisible) << label;
    }
}

TEST_F(OverrideMI, ClassWithoutRecordHidesAll) {
    const Overrides o = makeOverrides(qcos::COSClass::getClassInterface("handle"));
    EXPECT_FALSE(o.release->isVisible());
    EXPECT_FALSE(o.reset->isVisible());
    EXPECT_FALSE(o.isLocked->isVisible());
}

TEST_F(OverrideMI, NamesSignaturesAndSealing) {
    const Overrides o = makeOverrides(cls());
    EXPECT_STREQ(o.release->getName(), "release");
    EXPECT_STREQ(o.reset->getName(), "reset");
    EXPECT_STREQ(o.isLocked->getName(), "isLocked");
    for (const qcos::COSMethodInfo* mi : {o.release.get(), o.reset.get(), o.isLocked.get()}) {
        EXPECT_FALSE(mi->isSealed()) << mi->getName();
        const qcos::COSMethodSignature* signature = mi->getSignature();
        ASSERT_EQ(signature->getNumInputs(), 1) << mi->getName();
        EXPECT_EQ(signature->inputs()[0].type, "quarn.system.SystemImpl scalar");
        EXPECT_EQ(signature->inputs()[0].name, "obj");
    }
    EXPECT_EQ(o.release->getSignature()->getNumOutputs(), 0);
    EXPECT_EQ(o.reset->getSignature()->getNumOutputs(), 0);
    ASSERT_EQ(o.isLocked->getSignature()->getNumOutputs(), 1);
    EXPECT_EQ(o.isLocked->getSignature()->outputs()[0].type, "logical");
    EXPECT_EQ(o.isLocked->getSignature()->outputs()[0].name, "flag");
    EXPECT_EQ(static_cast<const soqcos::CommonMIBase*>(o.release.get())->definingClass(), cls());
}

TEST_F(OverrideMI, DescriptionsAreTheCatalogTextsFetchedOnce) {
    const Overrides o = makeOverrides(cls());
    EXPECT_EQ(o.release->getDescription(), catalogText(QUARN::system::helpCommandLineForRelease()));
    EXPECT_EQ(o.reset->getDescription(), catalogText(QUARN::system::helpCommandLineForReset()));
    EXPECT_EQ(o.isLocked->getDescription(),
              catalogText(QUARN::system::helpCommandLineForIsLocked()));
    const Overrides other = makeOverrides(cls());
    EXPECT_EQ(o.release->getDescription(), other.release->getDescription())
        << "the same characters on every request";
}

TEST_F(OverrideMI, IsLockedGivesItsValueWithoutARequestedOutput) {
    const Overrides o = makeOverrides(cls());
    matrix::unique_array object = systeminterface_test::construct("t.overridemi.Overridden");
    systeminterface_test::sysObjOf(object.get()).setLocked(true);
    const qcos::COSValue in[1] = {qcos::COSValue(object.get())};
    qcos::COSValue out[1];
    int nOut = 0;
    o.isLocked->invoke(qcos::COSGetPublicClient(), nOut, out, 1, in);
    matrix::unique_array flag(out[0].array());
    EXPECT_EQ(nOut, 1);
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(qxIsLogicalScalarTrue(flag.get()));
}

TEST_F(OverrideMI, ForwardedErrorsPropagateUnchanged) {
    const Overrides o = makeOverrides(cls());
    matrix::unique_array object = systeminterface_test::construct("t.overridemi.Overridden");
    sysobj::SysObj& sysObj = systeminterface_test::sysObjOf(object.get());
    sysObj.setLocked(true);
    sysObj.inImplCall = 1;
    const qcos::COSValue in[1] = {qcos::COSValue(object.get())};
    qcos::COSValue out[1];
    int nOut = 0;
    EXPECT_EQ(testing_support::raisedID(
                  [&] { o.release->invoke(qcos::COSGetPublicClient(), nOut, out, 1, in); }),
              "QUARN:system:invalidCallToRelease");
    EXPECT_TRUE(sysObj.isLocked());
    sysObj.inImplCall = 0;
}

int releases = 0;
int resets = 0;

TEST_F(OverrideMI, ResetAndReleaseForwardToTheSystemInterfaceMethods) {
    ClassDef("t.overridemi.Forwarded")
        .inherits("quarn.System")
        .method(Method("releaseImpl").in("obj").access(qcos::kAccessProtected).body([](Call&) {
            ++releases;
        }))
        .method(Method("resetImpl").in("obj").access(qcos::kAccessProtected).body([](Call&) {
            ++resets;
        }))
        .define();
    qcos::COSClass* forwarded = qcos::COSClass::getClassInterface("t.overridemi.Forwarded");
    const Overrides o = makeOverrides(forwarded);
    matrix::unique_array object = systeminterface_test::construct("t.overridemi.Forwarded");
    sysobj::SysObj& sysObj = systeminterface_test::sysObjOf(object.get());
    const qcos::COSValue in[1] = {qcos::COSValue(object.get())};
    qcos::COSValue out[1];
    int nOut = 0;

    o.reset->invoke(qcos::COSGetPublicClient(), nOut, out, 1, in);
    o.release->invoke(qcos::COSGetPublicClient(), nOut, out, 1, in);
    EXPECT_EQ(resets, 0) << "an unlocked object is not reset";
    EXPECT_EQ(releases, 0) << "an unlocked object is not released";

    sysObj.setLocked(true);
    o.reset->invoke(qcos::COSGetPublicClient(), nOut, out, 1, in);
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(sysObj.isLocked());
    o.release->invoke(qcos::COSGetPublicClient(), nOut, out, 1, in);
    EXPECT_EQ(releases, 1);
    EXPECT_FALSE(sysObj.isLocked());
    EXPECT_EQ(nOut, 0);
}

} // namespace
