// Object services as a caller sees them: obj(x) steps once, accelerate asks the class with the
// object, set(obj, name) hands out the allowed texts as a cell, a property without a value is
// saved as the 0x0 double, and a refused load leaves the in-System-block flag as it was.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/om.hpp>

#include "MessageAssertions.hpp"
#include "SystemInterfaceTestSupport.hpp"

namespace {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;
using host::authoring::Prop;
using systeminterface_test::call;
using systeminterface_test::ownClient;

constexpr const char* kSummer = "t.services.Summer";           // Count += u; y = Gain * Count
constexpr const char* kAskedToAccelerate = "t.services.Asked"; // records its canAccelerateImpl
constexpr const char* kStringSet = "t.services.StringSet";     // allowed values as strings
constexpr const char* kWithStringSet = "t.services.WithStringSet";
constexpr const char* kUnset = "t.services.Unset"; // a property whose read gives no value
constexpr const char* kCanGenerate = "quarn.system.SysQex.canGenerateQex";

const qcos::COSInterface* canAccelerateSelf = nullptr;
const qcos::COSInterface* canAccelerateInput = nullptr;
int canAccelerateInputs = -1;

class ObjectServices : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ClassDef(kSummer)
            .inherits("quarn.System")
            .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(1)))
            .property(Prop("Count").setAccess(qcos::kAccessProtected).attr("DiscreteState"))
            .method(systeminterface_test::summingStep())
            .define();
        ClassDef(kAskedToAccelerate)
            .inherits("quarn.System")
            .method(Method("canAccelerateImpl")
                        .in("obj")
                        .out("flag")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            canAccelerateSelf = c.self();
                            canAccelerateInputs = c.nargin();
                            canAccelerateInput = c.nargin() > 0 && c.in(0) != nullptr
                                                     ? omGetArrayElement(c.in(0), 0)
                                                     : nullptr;
                            c.setOut(0, qxCreateLogicalScalar(false));
                        }))
            .define();
        ClassDef(kStringSet)
            .inherits("quarn.system.internal.ConstrainedSet")
            .method(Method("getAllowedValues").in("obj").out("values").body([](Call& c) {
                matrix::unique_array texts(qxCreateStringArray(1, 2));
                qxSetStringElement(texts.get(), 0, u"Low");
                qxSetStringElement(texts.get(), 1, u"High");
                c.setOut(0, texts.release());
            }))
            .define();
        ClassDef(kWithStringSet)
            .inherits("quarn.System")
            .property(Prop("Level"))
            .property(Prop("LevelSet")
                          .defaultValue(host::construct(kStringSet))
                          .access(qcos::kAccessPrivate))
            .define();
        // A get method that gives no value.
        ClassDef(kUnset)
            .inherits("quarn.System")
            .property(Prop("Unset").getMethod([](Call&) {}))
            .define();
    }
    void TearDown() override {
        host::registerFunction(kCanGenerate, [](int, qxArray** out, int, qxArray* const*) {
            out[0] = qxCreateLogicalScalar(false); // as this host answers
        });
    }
};

TEST_F(ObjectServices, CallingTheObjectStepsItOnce) {
    const matrix::unique_array object = systeminterface_test::construct(kSummer);
    const matrix::unique_array one(qxCreateDoubleScalar(1));
    EXPECT_EQ(qxGetScalar(call("parenReference", {object.get(), one.get()}).get()), 1);
    EXPECT_EQ(qxGetScalar(call("parenReference", {object.get(), one.get()}).get()), 2)
        << "each call adds its input once";
    EXPECT_EQ(systeminterface_test::stepValue(object.get(), 1), 3);
}

TEST_F(ObjectServices, TheClassIsAskedWhetherItCanAccelerateWithTheObject) {
    host::registerFunction(kCanGenerate, [](int, qxArray** out, int, qxArray* const*) {
        out[0] = qxCreateLogicalScalar(true);
    });
    const matrix::unique_array object = systeminterface_test::construct(kAskedToAccelerate);
    canAccelerateSelf = nullptr;
    canAccelerateInput = nullptr;
    canAccelerateInputs = -1;
    const matrix::unique_array yes(qxCreateLogicalScalar(true));
    const resource_core::BaseMsgID msg = testing_support::raisedMessage([&] {
        call("accelerate", {object.get(), yes.get()}, qcos::COSGetPublicClient(), 0);
    });
    EXPECT_EQ(msg.id(), "QUARN:system:accelModeUnsupported");
    EXPECT_EQ(canAccelerateInputs, 1) << "the object alone";
    EXPECT_EQ(canAccelerateInput, systeminterface_test::objectOf(object.get()));
    EXPECT_EQ(canAccelerateSelf, systeminterface_test::objectOf(object.get()));
}

TEST_F(ObjectServices, AllowedValuesGivenAsStringsAreHandedOutAsACellOfChars) {
    const matrix::unique_array object = systeminterface_test::construct(kWithStringSet);
    const matrix::unique_array name(qxCreateString("Level"));
    const matrix::unique_array allowed = call("set", {object.get(), name.get()});
    ASSERT_TRUE(qxIsCell(allowed.get())) << qxGetClassName(allowed.get());
    ASSERT_EQ(qxGetNumberOfElements(allowed.get()), 2U);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(qxIsChar(qxGetCell(allowed.get(), i))) << i;
    }
    EXPECT_EQ(qxArrayToUTF8(qxGetCell(allowed.get(), 0)), "Low");
    EXPECT_EQ(qxArrayToUTF8(qxGetCell(allowed.get(), 1)), "High");
}

TEST_F(ObjectServices, APropertyWithoutAValueIsSavedAsTheZeroByZeroDouble) {
    const matrix::unique_array object = systeminterface_test::construct(kUnset);
    const matrix::unique_array saved = call("saveObjectImpl", {object.get()}, ownClient(kUnset));
    ASSERT_TRUE(qxIsStruct(saved.get()));
    const qxArray* unset = qxGetField(saved.get(), 0, "Unset");
    ASSERT_NE(unset, nullptr) << "the field has a value";
    EXPECT_EQ(qxGetClassID(unset), qxDOUBLE_CLASS);
    EXPECT_EQ(qxGetM(unset), 0U);
    EXPECT_EQ(qxGetN(unset), 0U);
}

TEST_F(ObjectServices, ARefusedLoadLeavesTheSystemBlockFlagAsItWas) {
    const matrix::unique_array source = systeminterface_test::construct(kSummer);
    EXPECT_EQ(systeminterface_test::stepValue(source.get(), 1), 1);
    const matrix::unique_array data =
        call("saveSystemObjectData", {source.get()}, ownClient(kSummer));
    // A saved state value no "Count" accepts, in data that would also take the object out of
    // the System block.
    qxSetField(qxGetField(data.get(), 0, "DiscreteState"), 0, "Count", qxCreateCellMatrix(1, 1));
    if (qxGetFieldNumber(data.get(), "isInQUARNSystemBlock") < 0) {
        qxAddField(data.get(), "isInQUARNSystemBlock");
    }
    ASSERT_TRUE(qxSetField(data.get(), 0, "isInQUARNSystemBlock", qxCreateLogicalScalar(false)));

    const matrix::unique_array object = systeminterface_test::construct(kSummer);
    sysobj::SysObj& sysObj = systeminterface_test::sysObjOf(object.get());
    sysObj.inSystemBlock = 1;
    EXPECT_FALSE(
        testing_support::raisedMessage([&] {
            call("loadSystemObjectData", {object.get(), data.get()}, ownClient(kSummer), 0);
        })
            .id()
            .empty());
    EXPECT_EQ(sysObj.inSystemBlock, 1) << "the refused load changed nothing";
    sysObj.inSystemBlock = 0;
}

} // namespace
