// accelerate: only on an unlocked object; without code generation a warning and no change;
// with it, the generated-code object is made once, kept by the SysObj, and deleted and
// destroyed when the object leaves generated code.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <host/Warnings.hpp>

#include "MessageAssertions.hpp"
#include "SystemInterfaceTestSupport.hpp"

namespace {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;
using testing_support::raisedMessage;

constexpr const char* kAccelerable = "t.accel.Accelerable";
constexpr const char* kPlain = "t.accel.Plain";
constexpr const char* kWrongSignature = "t.accel.WrongSignature";
constexpr const char* kGeneratedCode = "t.accel.GeneratedCode";
constexpr const char* kCanGenerate = "quarn.system.SysQex.canGenerateQex";
constexpr const char* kMakeGeneratedCode = "quarn.system.SysQex";

// Counts runs of the generated-code class's delete method. That method's body is registered once
// for the whole suite and captures nothing, so the count lives at namespace scope and SetUp sets
// it back to zero for each test.
int generatedCodeDeletes = 0;

// Builds canAccelerateImpl with one input and one output, the signature that acceleration accepts.
// The answer is captured by value because the body runs long after this function has returned.
Method canAccelerate(bool answer) {
    return Method("canAccelerateImpl")
        .in("obj")
        .out("flag")
        .access(qcos::kAccessProtected)
        .body([answer](Call& c) { c.setOut(0, qxCreateLogicalScalar(answer)); });
}

// Registers the function that says whether code can be generated. The registration outlasts the
// test that makes it, which is why TearDown puts the answer back to false.
void answerCanGenerate(bool can) {
    host::registerFunction(kCanGenerate, [can](int, qxArray** out, int, qxArray* const*) {
        out[0] = qxCreateLogicalScalar(can);
    });
}

class AccelerationMethod : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The three System classes differ in canAccelerateImpl alone: here it is right and answers
        // true, kPlain has none, and kWrongSignature takes one input too many.
        ClassDef(kAccelerable).inherits("quarn.System").method(canAccelerate(true)).define();
        ClassDef(kPlain).inherits("quarn.System").define();
        // The body would answer true, so a refusal of this class can come from its signature and
        // not from its answer.
        ClassDef(kWrongSignature)
            .inherits("quarn.System")
            .method(Method("canAccelerateImpl")
                        .in("obj")
                        .in("extra")
                        .out("flag")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) { c.setOut(0, qxCreateLogicalScalar(true)); }))
            .define();
        // This delete counts and does nothing else. Whether the handle's array is destroyed as
        // well is a separate question, which the tests settle with qxLiveArrayCount.
        ClassDef(kGeneratedCode)
            .inherits("handle")
            .method(Method("delete").in("obj").body([](Call&) { ++generatedCodeDeletes; }))
            .define();
    }

    // The maker is registered again before each test because TearDown removes it and one test
    // replaces it. The tests compare its call count with plain 0 and 1, so they rely on no count
    // carrying over from an earlier test.
    void SetUp() override {
        generatedCodeDeletes = 0;
        host::warnings().clear();
        host::registerFunction(kMakeGeneratedCode, [](int, qxArray** out, int, qxArray* const*) {
            out[0] = host::construct(kGeneratedCode);
        });
    }
    void TearDown() override {
        host::unregisterFunction(kMakeGeneratedCode);
        answerCanGenerate(false); // as this host answers
    }

    // The flag array is owned here and so is destroyed even when the call throws; the live-array
    // checks after a refusal depend on that. The const_cast is needed because the call takes
    // non-const input pointers.
    static void accelerate(const qxArray* object, bool flag) {
        const matrix::unique_array value(qxCreateLogicalScalar(flag));
        qxArray* in[2] = {const_cast<qxArray*>(object), value.get()};
        host::callMethod("accelerate", 0, nullptr, 2, in);
    }
    // The output array belongs to the caller, so it is wrapped at once and does not upset the
    // live-array counts.
    static bool isAccelerated(const qxArray* object) {
        qxArray* in[1] = {const_cast<qxArray*>(object)};
        qxArray* out[1] = {nullptr};
        host::callMethod("isAccelerated", 1, out, 1, in);
        const matrix::unique_array flag(out[0]);
        return qxIsLogicalScalarTrue(flag.get());
    }
};

TEST_F(AccelerationMethod, TheModeChangesOnlyOnAnUnlockedObject) {
    const matrix::unique_array object = systeminterface_test::construct(kAccelerable);
    sysobj::SysObj& sysObj = systeminterface_test::sysObjOf(object.get());
    accelerate(object.get(), false);
    EXPECT_FALSE(isAccelerated(object.get())) << "leaving a mode it is not in does nothing";
    // The lock is set directly on the SysObj, so the test needs no step and the class needs no
    // stepImpl.
    sysObj.setLocked(true);
    // Both directions are tried. Leaving a mode the object is not in was accepted a moment ago
    // while unlocked, yet is refused now, so the lock is checked before the request is found to
    // change nothing.
    for (const bool flag : {false, true}) {
        const resource_core::BaseMsgID msg = raisedMessage([&] { accelerate(object.get(), flag); });
        EXPECT_EQ(msg.id(), "QUARN:system:toggleAccelModeLocked") << flag;
        EXPECT_TRUE(msg.arguments.empty());
    }
    EXPECT_EQ(host::callCount(kMakeGeneratedCode), 0);
    // Unlocks the object again, so that it is not destroyed in the locked state that the test
    // forced on it.
    sysObj.setLocked(false);
}

TEST_F(AccelerationMethod, WithoutCodeGenerationItWarnsAndStaysUnaccelerated) {
    const matrix::unique_array object = systeminterface_test::construct(kAccelerable);
    // Taken after construction, so that the object's own arrays are in the baseline and a
    // difference can come only from the calls that follow.
    const std::int64_t before = qxLiveArrayCount();
    accelerate(object.get(), true);
    // An ASSERT, because back() on the next line needs at least one recorded warning.
    ASSERT_EQ(host::warnings().recorded().size(), 1u);
    EXPECT_EQ(host::warnings().recorded().back().id(), "QUARN:system:codeGenNotInstalled");
    EXPECT_FALSE(isAccelerated(object.get()));
    EXPECT_EQ(host::callCount(kMakeGeneratedCode), 0);
    EXPECT_EQ(qxLiveArrayCount(), before);
}

TEST_F(AccelerationMethod, TheGeneratedCodeObjectIsMadeOnceAndDeletedOnLeaving) {
    answerCanGenerate(true);
    const matrix::unique_array object = systeminterface_test::construct(kAccelerable);
    sysobj::SysObj& sysObj = systeminterface_test::sysObjOf(object.get());
    // The baseline is taken before the handle exists. Making the handle raises the count, so the
    // final comparison holds only if leaving the mode gives that array back.
    const std::int64_t before = qxLiveArrayCount();
    accelerate(object.get(), true);
    // The second request finds the object already accelerated and must not call the maker again,
    // since a second handle would take the place of the first.
    accelerate(object.get(), true);
    EXPECT_EQ(host::callCount(kMakeGeneratedCode), 1) << "made once";
    ASSERT_NE(sysObj.generatedCodeHandle, nullptr);
    EXPECT_EQ(qxGetClassName(sysObj.generatedCodeHandle), kGeneratedCode);
    EXPECT_TRUE(isAccelerated(object.get()));
    EXPECT_TRUE(host::warnings().recorded().empty());

    accelerate(object.get(), false);
    EXPECT_EQ(generatedCodeDeletes, 1);
    EXPECT_EQ(sysObj.generatedCodeHandle, nullptr);
    EXPECT_FALSE(isAccelerated(object.get()));
    EXPECT_EQ(qxLiveArrayCount(), before) << "the handle is destroyed, not only forgotten";
}

TEST_F(AccelerationMethod, AClassThatCannotAccelerateIsRefusedBeforeAnythingIsMade) {
    // Code generation is made available first, so that the refusals below are due to the class and
    // not to a missing generator.
    answerCanGenerate(true);
    struct Case {
        const char* className;
        const char* id;
    };
    for (const Case& c : {Case{kPlain, "QUARN:system:accelModeUnsupported"},
                          Case{kWrongSignature, "QUARN:system:invalidImplMethodNumInArgs"}}) {
        const matrix::unique_array object = systeminterface_test::construct(c.className);
        // Each case takes its own baseline, because each constructs its own object inside the
        // loop.
        const std::int64_t before = qxLiveArrayCount();
        EXPECT_EQ(raisedMessage([&] { accelerate(object.get(), true); }).id(), c.id) << c.className;
        EXPECT_EQ(systeminterface_test::sysObjOf(object.get()).generatedCodeHandle, nullptr);
        EXPECT_EQ(host::callCount(kMakeGeneratedCode), 0);
        EXPECT_EQ(qxLiveArrayCount(), before) << c.className;
    }
}

TEST_F(AccelerationMethod, AFailedMakeLeavesTheObjectUnaccelerated) {
    answerCanGenerate(true);
    // Replaces the maker that SetUp registered by one that raises an error. The object passes the
    // earlier checks, so the failure comes at the making of the handle, and the handle must still
    // be null afterwards.
    host::registerFunction(kMakeGeneratedCode, [](int, qxArray**, int, qxArray* const*) {
        foundation::core::except::throwHostError(resource_core::BaseMsgID(
            "quarnhost:function", "undefinedFunction", {std::string("x")}));
    });
    const matrix::unique_array object = systeminterface_test::construct(kAccelerable);
    EXPECT_EQ(raisedMessage([&] { accelerate(object.get(), true); }).id(),
              "quarnhost:function:undefinedFunction");
    EXPECT_EQ(systeminterface_test::sysObjOf(object.get()).generatedCodeHandle, nullptr);
}

} // namespace
