// The source-set part of an object's system data: a loaded "SourceSet" decides where a paired
// property takes its value from, and a load refused in a later step puts the object's own
// policies back.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <host/Warnings.hpp>

#include "AuthoringTestNames.hpp"
#include "MessageAssertions.hpp"
#include "SystemInterfaceTestSupport.hpp"

namespace {

using namespace testing_support::authoring_names;
using systeminterface_test::call;
using systeminterface_test::construct;
using systeminterface_test::sysObjOf;

constexpr const char* kScaledSummer = "t.sysdata.sourceset.ScaledSummer";

class SystemObjectDataSourceSet : public ::testing::Test {
protected:
    // Count += u; y = Gain * Count, where Gain comes from a second input with GainFromInput.
    static void SetUpTestSuite() {
        const matrix::unique_array kind(qxCreateString("PropertyOrInput"));
        const matrix::unique_array control(qxCreateString("GainFromInput"));
        qxArray* args[2] = {kind.get(), control.get()};
        ClassDef(kScaledSummer)
            .inherits("quarn.System")
            .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(1)))
            .property(Prop("GainSet")
                          .defaultValue(host::construct("quarn.system.SourceSet", 2, args))
                          .setAccess(qcos::kAccessExtendedPrivate))
            .property(Prop("GainFromInput")
                          .defaultValue(qxCreateLogicalScalar(false))
                          .attr("Nontunable")
                          .attr("Logical"))
            .property(Prop("Count").setAccess(qcos::kAccessProtected).attr("DiscreteState"))
            .method(systeminterface_test::summingStep())
            .define();
    }
    void SetUp() override { host::warnings().clear(); }

    static const qcos::COSClient* inside() {
        return systeminterface_test::ownClient(kScaledSummer);
    }

    static void step(const qxArray* object, const std::vector<double>& inputs) {
        std::vector<matrix::unique_array> owned;
        std::vector<const qxArray*> args{object};
        for (double u : inputs) {
            owned.emplace_back(qxCreateDoubleScalar(u));
            args.push_back(owned.back().get());
        }
        call("step", args);
    }

    // The system data of an object whose Gain comes from its second input, stepped once.
    static matrix::unique_array inputFedData() {
        const matrix::unique_array source = construct(kScaledSummer);
        const matrix::unique_array yes(qxCreateLogicalScalar(true));
        qxSetPropertyShared(source.get(), 0, "GainFromInput", yes.get());
        step(source.get(), {1, 3});
        return call("saveSystemObjectData", {source.get()}, inside());
    }

    static void load(const qxArray* object, const qxArray* data) {
        call("loadSystemObjectData", {object, data}, inside(), 0);
    }

    // What the host's load does last: the object's lock status from the saved data.
    static void restoreLockStatus(const qxArray* object, bool locked) {
        const matrix::unique_array flag(qxCreateLogicalScalar(locked));
        call("restoreLockStatus", {object, flag.get()}, qcos::COSGetPublicClient(), 0);
    }

    static double numInputs(const qxArray* object) {
        const matrix::unique_array n = call("getNumInputs", {object});
        return qxGetScalar(n.get());
    }
};

TEST_F(SystemObjectDataSourceSet, TheLoadedSourceSetDecidesWhereAPairedValueComesFrom) {
    const matrix::unique_array data = inputFedData();
    ASSERT_GE(qxGetFieldNumber(data.get(), "SourceSet"), 0);
    // The object's own control says the gain is a plain property; the loaded policies say it
    // comes from an input, until the control changes.
    const matrix::unique_array object = construct(kScaledSummer);
    load(object.get(), data.get());
    restoreLockStatus(object.get(), true);
    EXPECT_EQ(numInputs(object.get()), 2);
    const matrix::unique_array nine(qxCreateDoubleScalar(9));
    qxSetPropertyShared(object.get(), 0, "Gain", nine.get());
    ASSERT_EQ(host::warnings().recorded().size(), 1u);
    EXPECT_EQ(host::warnings().recorded()[0].id(),
              "QUARN:system:cannotSetNonDefInputSourceSetPairedProperty");
    call("release", {object.get()}, qcos::COSGetPublicClient(), 0);
}

TEST_F(SystemObjectDataSourceSet, ALoadRefusedAfterTheSourceSetPutsThePoliciesBack) {
    matrix::unique_array data = inputFedData();
    // Refused by the discrete-state step, after the source-set data were read.
    qxSetField(qxGetField(data.get(), 0, "DiscreteState"), 0, "Count", qxCreateCellMatrix(1, 1));
    for (const bool withPolicies : {true, false}) {
        SCOPED_TRACE(withPolicies ? "with policies" : "without policies");
        host::warnings().clear();
        const matrix::unique_array object = construct(kScaledSummer);
        if (withPolicies) {
            EXPECT_EQ(numInputs(object.get()), 1); // builds the policies
        }
        const matrix::unique_array before = call("saveSystemObjectData", {object.get()}, inside());
        EXPECT_EQ(testing_support::raisedID([&] { load(object.get(), data.get()); }),
                  "QUARN:system:unsupportedStateValueDiscrete");
        sysObjOf(object.get()).restoringLockStatus = 0; // as restoreLockStatus would
        const matrix::unique_array after = call("saveSystemObjectData", {object.get()}, inside());
        EXPECT_TRUE(qxAreMatricesEqualNanOptional(after.get(), before.get(), false));
        // The gain is a plain property again: one input, and a set from outside is stored.
        EXPECT_EQ(numInputs(object.get()), 1);
        const matrix::unique_array nine(qxCreateDoubleScalar(9));
        qxSetPropertyShared(object.get(), 0, "Gain", nine.get());
        EXPECT_TRUE(host::warnings().recorded().empty());
        const matrix::unique_array gain(qxGetPropertyShared(object.get(), 0, "Gain"));
        EXPECT_EQ(qxGetScalar(gain.get()), 9.0);
        call("release", {object.get()}, qcos::COSGetPublicClient(), 0);
    }
}

// A load refused at any of its steps (the state library's fields, the source-set data, the
// discrete states) leaves a stepped object as it was: the same system data, still locked, and
// its next step goes on from its own state with its own gain.
TEST_F(SystemObjectDataSourceSet, ALoadRefusedAtAnyStepLeavesASteppedObjectAsItWas) {
    struct Case {
        const char* label;
        void (*damage)(qxArray* data);
        const char* id;
    };
    const Case cases[] = {
        {"a port count the class contradicts",
         [](qxArray* data) { qxSetField(data, 0, "NumOutputs", qxCreateDoubleScalar(5)); },
         "quarnhost:sysobj:invalidSavedData"},
        {"a source-set entry of no property of the class",
         [](qxArray* data) {
             qxArray* inputs = qxGetField(qxGetField(data, 0, "SourceSet"), 0, "PropertyOrInput");
             qxSetField(inputs, 0, "TargetProp", qxCreateString("Other"));
         },
         "quarnhost:sysobj:invalidSavedData"},
        {"a sparse discrete state",
         [](qxArray* data) {
             qxArray* sparse = qxCreateDoubleScalar(1);
             qxSetSparse(sparse, true);
             qxSetField(qxGetField(data, 0, "DiscreteState"), 0, "Count", sparse);
         },
         "QUARN:system:unsupportedStateValueDiscrete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        host::warnings().clear();
        matrix::unique_array data = inputFedData();
        c.damage(data.get());
        const matrix::unique_array object = construct(kScaledSummer);
        step(object.get(), {2});
        const matrix::unique_array before = call("saveSystemObjectData", {object.get()}, inside());
        EXPECT_EQ(testing_support::raisedID([&] { load(object.get(), data.get()); }), c.id);
        sysObjOf(object.get()).restoringLockStatus = 0; // as restoreLockStatus would
        const matrix::unique_array after = call("saveSystemObjectData", {object.get()}, inside());
        EXPECT_TRUE(qxAreMatricesEqualNanOptional(after.get(), before.get(), false));
        EXPECT_TRUE(sysObjOf(object.get()).isLocked());
        EXPECT_EQ(numInputs(object.get()), 1);
        const matrix::unique_array u(qxCreateDoubleScalar(3));
        const matrix::unique_array y = call("step", {object.get(), u.get()});
        EXPECT_EQ(qxGetScalar(y.get()), 5.0) << "Count 2 + 3, times the object's own gain 1";
        EXPECT_TRUE(host::warnings().recorded().empty());
        call("release", {object.get()}, qcos::COSGetPublicClient(), 0);
    }
}

} // namespace
