// A class with two System base classes: a method one base defines hides the framework's default
// that the other base reaches, for the calls and for the class's record.
#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>
#include <soqcos/MetaClass.hpp>

#include "core/MetaRecords.hpp"

namespace {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;

constexpr const char* kPlain = "t.twobases.Plain";
constexpr const char* kStepper = "t.twobases.Stepper";
constexpr const char* kBoth = "t.twobases.Both";

// Bumped by Stepper's resetImpl, whose body captures nothing and so needs a variable at namespace
// scope. The classes are defined once for the suite, so SetUp has to zero the count before a test.
int resets = 0;

class TwoSystemBases : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ClassDef(kPlain).inherits("quarn.System").define();
        ClassDef(kStepper)
            .inherits("quarn.System")
            .method(Method("stepImpl")
                        .in("obj")
                        .in("u")
                        .out("y")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            // Input 0 is the object, so u is input 1; an input of 2 gives 6.
                            c.setOut(0, qxCreateDoubleScalar(3 * qxGetScalar(c.in(1))));
                        }))
            .method(Method("resetImpl").in("obj").access(qcos::kAccessProtected).body([](Call&) {
                ++resets;
            }))
            .define();
        // Plain comes first: quarn.System is reached through Plain before Stepper.
        ClassDef(kBoth).inherits(kPlain).inherits(kStepper).define();
    }
    void SetUp() override { resets = 0; }
};

TEST_F(TwoSystemBases, TheBaseThatDefinesStepImplStepsTheObject) {
    const matrix::unique_array object(host::construct(kBoth));
    const matrix::unique_array two(qxCreateDoubleScalar(2));
    qxArray* in[] = {object.get(), two.get()};
    qxArray* out[] = {nullptr};
    host::callMethod("step", 1, out, 2, in);
    const matrix::unique_array y(out[0]);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(qxGetScalar(y.get()), 6.0) << "Stepper's stepImpl answered";
    // Setting the object up for its first step may already have run resetImpl, so the test
    // compares with the count at this point and not with a fixed number.
    const int afterSetup = resets;
    // The input count is 1, so the call passes the object and leaves out the second entry of the
    // array.
    host::callMethod("reset", 0, nullptr, 1, in);
    EXPECT_EQ(resets, afterSetup + 1) << "Stepper's resetImpl ran";

    // The class itself defines neither method, so the record can report them only by looking
    // through its bases, past Plain, which has neither, to Stepper.
    const soqcos::impl::MetaClass* record =
        soqcos::getCustomMetaClassByName(qcos::COSNameID(kBoth));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->hasStepImpl);
    EXPECT_TRUE(record->hasResetImpl);
}

} // namespace
