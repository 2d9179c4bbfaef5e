// Source sets at run time: a gain fed from an extra step input, an offset computed by an author
// method, a bias that can be disabled; the warnings of refused sets, the counts with parameter
// inputs, the input seen inside setupImpl and stepImpl, the copy of inputs inside the System
// block, and a release making the policies stale.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <host/HostFunctions.hpp>
#include <host/Warnings.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

#include "CustomPropertySetTestSupport.hpp"
#include "SourceSetTestSupport.hpp"
#include "attributes/SourceSets.hpp"
#include "core/FlagGuard.hpp"
#include "core/InputCache.hpp"

namespace host::framework {
// Checks how the source-set policies of an object decide what a paired property reads, stores and
// refuses, from counting inputs to set-up, step and release. Author methods read Gain, Offset and
// Bias through the normal property path and record what they saw in one shared struct, which the
// tests compare with step results, stored values and warnings. Policies are built on demand,
// dropped by a release or by a change of a control, and then built again. The function declared
// here is the regular host function, needed by the last test to register it again after replacing
// it.
void getSourceSetInfo(int nOut, qxArray** out, int nIn, qxArray* const* in);
} // namespace host::framework

namespace {

using namespace propertyset_test::names;
using namespace sourceset_test;
using Args = std::vector<resource_core::MessageArgument>;

constexpr const char* kGain = "t.sourceset.policies.Gain";
constexpr const char* kRecursive = "t.sourceset.policies.Recursive";
constexpr const char* kRaw = "t.sourceset.policies.RawScalars";

// What the author methods saw.
struct Seen {
    // The value -1 marks a method that has not run, as no test here uses a negative gain.
    double gainInSetup = -1;
    double gainInStep = -1;
    int stepArguments = -1;
    int computeCalls = 0;
    bool computeAnswers = true; // whether computeOffset gives an answer
};
// The author bodies capture nothing, so they report through this object; SetUp resets it before
// each test.
Seen seen;

// Reads with the context of the class that defines the running method, so the value is what author
// code would see: the call's input, a computed answer or the stored value. The array handed back
// is owned here and freed on return.
double scalarProperty(Call& c, const char* name) {
    const matrix::unique_array v(c.self()->getPropertyArray(name, c.definitionContext()));
    return qxGetScalar(v.get());
}

class SourceSetPolicies : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        gainClass(kGain)
            .method(Method("setupImpl")
                        .in("obj")
                        .in("u")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) { seen.gainInSetup = scalarProperty(c, "Gain"); }))
            .method(Method("stepImpl")
                        .in("obj")
                        .in("u")
                        .out("y")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            // The count includes the object itself, so a plain step with u gives
                            // 2.
                            seen.stepArguments = c.nargin();
                            seen.gainInStep = scalarProperty(c, "Gain");
                            // The sum shows which source fed each term: with u 3, a gain of 5 from
                            // the input and zeros for the rest, y is 15, while the stored gain of
                            // 2 would give 6.
                            const double y = qxGetScalar(c.in(1)) * seen.gainInStep +
                                             scalarProperty(c, "Offset") +
                                             scalarProperty(c, "Bias");
                            c.setOut(0, qxCreateDoubleScalar(y));
                        }))
            .method(Method("computeOffset").in("obj").out("offset").body([](Call& c) {
                ++seen.computeCalls;
                c.setOut(0, qxCreateDoubleScalar(7));
            }))
            .define();
        // Gain and Offset hold raw scalars.
        gainClass(kRaw, "double scalar")
            .method(Method("stepImpl")
                        .in("obj")
                        .in("u")
                        .out("y")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            seen.gainInStep = scalarProperty(c, "Gain");
                            // The input u is left out, so the result is the gain plus the offset
                            // alone.
                            c.setOut(0, qxCreateDoubleScalar(seen.gainInStep +
                                                             scalarProperty(c, "Offset")));
                        }))
            .method(Method("computeOffset").in("obj").varargout().body([](Call& c) {
                // With a variable output list the method may return without an answer, which the
                // raw scalar test relies on.
                if (seen.computeAnswers) {
                    c.setOut(0, qxCreateDoubleScalar(7));
                }
            }))
            .define();
        // Its method reads the property it computes.
        gainClass(kRecursive)
            .method(Method("computeOffset").in("obj").out("offset").body([](Call& c) {
                // Reading Offset here asks for the very value being computed, so the read comes
                // back to the same policy.
                c.setOut(0, qxCreateDoubleScalar(scalarProperty(c, "Offset")));
            }))
            .define();
    }
    // Warnings and records are shared by the whole program, and several tests expect exactly one
    // warning or none.
    void SetUp() override {
        host::warnings().clear();
        seen = Seen();
    }
};

TEST_F(SourceSetPolicies, AnInputFedGainIsCountedReadFromTheCallAndNotHandedToStepImpl) {
    // The object lives in an inner scope, so it is gone when the count is compared again and an
    // array left over would show.
    const std::int64_t liveBefore = qxLiveArrayCount();
    {
        Object obj(kGain);
        // Only u counts while the gain takes no input.
        EXPECT_EQ(numInputs(obj), 1);
        EXPECT_EQ(step(obj, {3}), 6.0);
        EXPECT_EQ(seen.gainInSetup, 2.0);
        // Releasing here makes the next step run set-up again with the new control value, which
        // the gain seen in setupImpl confirms.
        callObjectOnly(obj, "release");

        obj.set("GainFromInput", logical(true).get());
        EXPECT_EQ(numInputs(obj), 2);
        EXPECT_EQ(step(obj, {3, 5}), 15.0);
        // The inputs of the call are already visible during the set-up that the first step
        // triggers.
        EXPECT_EQ(seen.gainInSetup, 5.0);
        EXPECT_EQ(seen.gainInStep, 5.0);
        EXPECT_EQ(seen.stepArguments, 2); // the object and u, not the gain
        // The object is still locked, yet the gain follows the new input: 3 * 4 = 12. It is looked
        // up per call and not kept from set-up.
        EXPECT_EQ(step(obj, {3, 4}), 12.0);

        // Outside a call the gain reads its stored value and cannot be set.
        EXPECT_EQ(read(obj, "Gain"), 2.0);
        // Refused with a warning, not an error, so the test goes on and finds the stored 2
        // unchanged.
        obj.set("Gain", 9);
        EXPECT_EQ(obj.storedScalar("Gain"), 2.0);
        EXPECT_TRUE(propertyset_test::onlyWarning(
            "QUARN:system:cannotSetNonDefInputSourceSetPairedProperty", {str("Gain")}));
        callObjectOnly(obj, "release");
    }
    EXPECT_EQ(qxLiveArrayCount(), liveBefore);
}

TEST_F(SourceSetPolicies, ACallWithoutTheGainInputReadsTheStoredGain) {
    Object obj(kGain);
    obj.set("GainFromInput", logical(true).get());
    // This step builds the policies and locks the object, so the reads below meet an input-fed
    // gain.
    EXPECT_EQ(step(obj, {3, 5}), 15.0);
    // A call open with the object and u only: the gain's input lies outside its arguments.
    const matrix::unique_array u(qxCreateDoubleScalar(3));
    const qcos::COSValue args[] = {qcos::COSValue(const_cast<qxArray*>(obj.array())),
                                   qcos::COSValue(u.get())};
    {
        // The gain would be the third argument, after the object and u, but only two are given.
        const soqcos::impl::InputCacheBracket bracket(obj.impl(), 2, args);
        EXPECT_EQ(read(obj, "Gain"), 2.0);
    }
    // A gap in the arguments reads the stored value too.
    const qcos::COSValue withGap[] = {args[0], args[1], qcos::COSValue()};
    {
        const soqcos::impl::InputCacheBracket bracket(obj.impl(), 3, withGap);
        EXPECT_EQ(read(obj, "Gain"), 2.0);
    }
    callObjectOnly(obj, "release");
}

TEST_F(SourceSetPolicies, AGainThatTakesNoInputIsAnOrdinaryProperty) {
    Object obj(kGain);
    obj.set("Gain", 4);
    EXPECT_EQ(read(obj, "Gain"), 4.0);
    // The stored gain of 4 is used: 3 * 4 = 12.
    EXPECT_EQ(step(obj, {3}), 12.0);
    EXPECT_TRUE(host::warnings().recorded().empty());
}

TEST_F(SourceSetPolicies, AMethodFedOffsetIsComputedOnlyWhileLocked) {
    const std::int64_t liveBefore = qxLiveArrayCount();
    {
        Object obj(kGain);
        obj.set("OffsetComputed", logical(true).get());
        // The control is on but the object is not locked yet, so the read gives the stored 0 and
        // the method is not called.
        EXPECT_EQ(read(obj, "Offset"), 0.0);
        EXPECT_EQ(seen.computeCalls, 0);
        // The input 1 times the stored gain 2, plus the computed 7.
        EXPECT_EQ(step(obj, {1}), 2.0 + 7.0);
        // A tunable offset is computed on every read while locked.
        const int callsAfterStep = seen.computeCalls;
        EXPECT_GE(callsAfterStep, 1);
        EXPECT_EQ(read(obj, "Offset"), 7.0);
        EXPECT_EQ(seen.computeCalls, callsAfterStep + 1);
        // A computed answer is also written into the property, so the stored 0 has become 7.
        EXPECT_EQ(obj.storedScalar("Offset"), 7.0);

        obj.set("Offset", 1);
        EXPECT_EQ(obj.storedScalar("Offset"), 7.0);
        EXPECT_TRUE(propertyset_test::onlyWarning(
            "QUARN:system:cannotSetNonDefMethodSourceSetPairedProperty", {str("Offset")}));
        callObjectOnly(obj, "release");
    }
    EXPECT_EQ(qxLiveArrayCount(), liveBefore);
}

TEST_F(SourceSetPolicies, AMethodThatReadsItsOwnPropertyIsStoppedByTheRecursionGuard) {
    const std::int64_t liveBefore = qxLiveArrayCount();
    {
        Object obj(kRecursive);
        obj.set("OffsetComputed", logical(true).get());
        // The object has to be locked first, since an unlocked read would give the stored value
        // without calling the method.
        callObjectOnly(obj, "setup");
        const resource_core::BaseMsgID raised = raisedMessage([&] { read(obj, "Offset"); });
        EXPECT_EQ(raised.id(), "QUARN:system:customGetRecursionGuard");
        // The message names the property first and then the method that computes it.
        EXPECT_EQ(raised.arguments, (Args{str("Offset"), str("computeOffset")}));
        // The guard was put back: the same read fails the same way, not with another error.
        EXPECT_EQ(raisedID([&] { read(obj, "Offset"); }), "QUARN:system:customGetRecursionGuard");
        callObjectOnly(obj, "release");
    }
    EXPECT_EQ(qxLiveArrayCount(), liveBefore);
}

TEST_F(SourceSetPolicies, ADisabledBiasRefusesSetsAndKeepsItsValue) {
    Object obj(kGain);
    obj.set("Bias", 1);
    EXPECT_EQ(obj.storedScalar("Bias"), 1.0);
    // Disabling the bias does not reset it: the 1 set before stays and is still readable.
    obj.set("BiasEnabled", logical(false).get());
    obj.set("Bias", 3);
    EXPECT_EQ(obj.storedScalar("Bias"), 1.0);
    EXPECT_EQ(read(obj, "Bias"), 1.0);
    EXPECT_TRUE(propertyset_test::onlyWarning(
        "QUARN:system:cannotSetDisabledSourceSetPairedProperty", {str("Bias")}));
}

TEST_F(SourceSetPolicies, InsideTheSystemBlockAndWhileRestoringEverySetIsStored) {
    Object obj(kGain);
    // A disabled bias refuses sets elsewhere, so a stored value below can only come from the two
    // flags.
    obj.set("BiasEnabled", logical(false).get());
    {
        // Each flag is put back at the end of its block, so the second set is tried with the
        // restoring flag alone.
        const soqcos::detail::SaveAndRestore block(obj.sysObj().inSystemBlock, std::uint8_t{1});
        obj.set("Bias", 3);
    }
    {
        const soqcos::detail::SaveAndRestore restoring(obj.sysObj().restoringLockStatus,
                                                       std::uint8_t{1});
        obj.set("Bias", 4);
    }
    EXPECT_EQ(obj.storedScalar("Bias"), 4.0);
    EXPECT_TRUE(host::warnings().recorded().empty());
}

TEST_F(SourceSetPolicies, ReleaseAndANontunableSetMakeThePoliciesStale) {
    Object obj(kGain);
    EXPECT_EQ(step(obj, {1}), 2.0);
    // The step needed the policies and left them saved on the object.
    EXPECT_TRUE(hasSavedSourceSet(obj));
    callObjectOnly(obj, "release");
    EXPECT_FALSE(hasSavedSourceSet(obj));
    // Counting the inputs is enough to build the policies again, without a set-up.
    EXPECT_EQ(numInputs(obj), 1);
    EXPECT_TRUE(hasSavedSourceSet(obj));
    // Changing a control drops the saved policies; otherwise the count below would still be 1 and
    // not 2.
    obj.set("GainFromInput", logical(true).get());
    EXPECT_FALSE(hasSavedSourceSet(obj));
    EXPECT_EQ(numInputs(obj), 2);
}

TEST_F(SourceSetPolicies, InsideTheSystemBlockTheInputIsCopiedIntoThePairedProperty) {
    Object obj(kGain);
    obj.set("GainFromInput", logical(true).get());
    {
        const soqcos::detail::SaveAndRestore block(obj.sysObj().inSystemBlock, std::uint8_t{1});
        EXPECT_EQ(step(obj, {3, 5}), 15.0);
        // Outside the System block the stored gain would have stayed 2; here it takes the input of
        // each step, 5 and then 6.
        EXPECT_EQ(obj.storedScalar("Gain"), 5.0);
        EXPECT_EQ(step(obj, {3, 6}), 18.0);
        EXPECT_EQ(obj.storedScalar("Gain"), 6.0);
        // The copy is a set made internally, and its origin mark must be back to 0 afterwards,
        // also after the failing copy below.
        EXPECT_EQ(obj.sysObj().propertySetOrigin, 0);
        // Generated code takes only numeric inputs for paired properties.
        const soqcos::detail::SaveAndRestore update(obj.sysObj().internalUpdate, std::uint8_t{1});
        const matrix::unique_array text(qxCreateString("x"));
        const resource_core::BaseMsgID raised = raisedMessage([&] {
            stepWith(obj, {qxCreateDoubleScalar(1), qxDuplicateArray(text.get())});
        });
        EXPECT_EQ(raised.id(), "QUARN:system:codeGenSourceSetOnlySupportNumeric");
        EXPECT_EQ(raised.arguments, (Args{str("Gain")}));
        // The text is refused before it reaches the property, so the gain of the last good step
        // remains.
        EXPECT_EQ(obj.storedScalar("Gain"), 6.0);
        EXPECT_EQ(obj.sysObj().propertySetOrigin, 0);
    }
    // The failed call closed its input cache: a set from outside is refused again.
    obj.set("Gain", 8);
    EXPECT_EQ(obj.storedScalar("Gain"), 6.0);
    // A fatal check, because the next line reads the first element.
    ASSERT_EQ(host::warnings().recorded().size(), 1u);
    EXPECT_EQ(host::warnings().recorded()[0].id(),
              "QUARN:system:cannotSetNonDefInputSourceSetPairedProperty");
    callObjectOnly(obj, "release");
}

TEST_F(SourceSetPolicies, HasSourceSetsAndTheAssociatedNamesAnswer) {
    Object obj(kGain);
    EXPECT_TRUE(hasSourceSets(obj));
    EXPECT_EQ(associatedNames(obj, "Gain"), (std::vector<std::string>{"GainSet"}));
    EXPECT_EQ(associatedNames(obj, "GainFromInput"), (std::vector<std::string>{"GainSet"}));
    EXPECT_EQ(associatedNames(obj, "BiasEnabled"), (std::vector<std::string>{"BiasSet"}));
    // The source set itself is not listed under its own name, and an unknown name gives an empty
    // list, not an error.
    EXPECT_TRUE(associatedNames(obj, "GainSet").empty());
    EXPECT_TRUE(associatedNames(obj, "NoSuchProperty").empty());
}

// The stored raw scalar of a property declared "double scalar".
double storedRawScalar(const Object& obj, const char* name) {
    return qcos::COSCustomMetaClass::getPropertyValue(obj.self(), obj.self()->findProperty(name))
        .scalarDouble();
}

TEST_F(SourceSetPolicies, RawScalarPairedPropertiesTakeInputsAndAnswersAsScalars) {
    const std::int64_t liveBefore = qxLiveArrayCount();
    {
        Object obj(kRaw);
        obj.set("GainFromInput", logical(true).get());
        obj.set("OffsetComputed", logical(true).get());
        // The step ignores u, so 0 is as good as any; the 5 comes from the input and the 7 from
        // the method.
        EXPECT_EQ(step(obj, {0, 5}), 5.0 + 7.0);
        EXPECT_EQ(seen.gainInStep, 5.0);
        EXPECT_EQ(storedRawScalar(obj, "Offset"), 7.0);
        // An author method that answers nothing leaves the stored value.
        seen.computeAnswers = false;
        EXPECT_EQ(read(obj, "Offset"), 7.0);
        // With no answer the earlier 7 is kept, so the sum is 1 + 7 = 8.
        EXPECT_EQ(step(obj, {0, 1}), 1.0 + 7.0);
        callObjectOnly(obj, "release");
    }
    EXPECT_EQ(qxLiveArrayCount(), liveBefore);
}

TEST_F(SourceSetPolicies, ADuplicateTargetKeepsItsFirstPolicyAndItsInputAlone) {
    Object obj(kGain);
    matrix::unique_array info(qxCreateStructMatrix(
        1, 1, {"PropertyOrInput", "PropertyOrMethod", "PropertyOnly", "Disabled"}));
    // Two entries name Gain, with input indices 1 and 2, so the saved index tells which one was
    // kept.
    matrix::unique_array inputs(qxCreateStructMatrix(2, 1, {"TargetProp", "UseInput", "Index"}));
    for (std::size_t i = 0; i < 2; ++i) {
        qxSetField(inputs.get(), i, "TargetProp", qxCreateString("Gain"));
        qxSetField(inputs.get(), i, "UseInput", qxCreateLogicalScalar(true));
        qxSetField(inputs.get(), i, "Index", qxCreateDoubleScalar(static_cast<double>(i + 1)));
    }
    // The info struct takes over the list, so the local owner has to let go of it.
    qxSetField(info.get(), 0, "PropertyOrInput", inputs.release());
    for (const char* list : {"PropertyOrMethod", "PropertyOnly", "Disabled"}) {
        qxSetField(info.get(), 0, list, qxCreateStructMatrix(0, 1, {"TargetProp"}));
    }
    soqcos::parseSourceSetInfo(obj.impl(), info.get());
    // The dropped entry must not count: one parameter input, not two.
    EXPECT_EQ(obj.sysObj().numParamInputs, 1);
    const matrix::unique_array policies = soqcos::buildSourceSetStruct(obj.impl());
    const qxArray* saved = qxGetField(policies.get(), 0, "PropertyOrInput");
    ASSERT_EQ(qxGetNumberOfElements(saved), 1u);
    EXPECT_EQ(qxGetScalar(qxGetField(saved, 0, "Index")), 1.0);
    // Inside the System block the inputs are copied by that list: only the first entry's.
    // Set-up takes the input u and the one parameter input.
    const soqcos::detail::SaveAndRestore block(obj.sysObj().inSystemBlock, std::uint8_t{1});
    // Set-up is given exactly the two inputs expected, u and the gain.
    const matrix::unique_array u(qxCreateDoubleScalar(3));
    const matrix::unique_array gain(qxCreateDoubleScalar(5));
    const matrix::unique_array none =
        propertyset_test::call(obj, "setup", 0, {u.get(), gain.get()});
    EXPECT_TRUE(obj.sysObj().isLocked());
}

// Raises a host error, as a failing host function would.
void failingSourceSetInfo(int, qxArray**, int, qxArray* const*) {
    foundation::core::except::throwHostError(
        resource_core::BaseMsgID("quarnhost:test", "failed", {}));
}

TEST_F(SourceSetPolicies, AFailingHostFunctionPassesItsErrorAndTheQueryFlagIsPutBack) {
    Object obj(kGain);
    // The registration is shared by the whole program, so the regular function has to be put back
    // before this test ends.
    host::registerFunction("quarn.system.internal.getSourceSetInfo", failingSourceSetInfo);
    {
        const soqcos::detail::SaveAndRestore block(obj.sysObj().inSystemBlock, std::uint8_t{1});
        // The flag starts at 1, not 0, so the check below shows that the old value came back and
        // that it was not merely cleared.
        const soqcos::detail::SaveAndRestore query(obj.sysObj().inQueryCall, std::uint8_t{1});
        // The host error is caught here and compared by its identifier, so the lines that restore
        // the registration are reached.
        EXPECT_EQ(raisedID([&] { soqcos::refreshSourceSetPolicies(obj.impl()); }),
                  "quarnhost:test:failed");
        EXPECT_EQ(obj.sysObj().inQueryCall, 1);
    }
    host::registerFunction("quarn.system.internal.getSourceSetInfo",
                           host::framework::getSourceSetInfo);
    // The failed refresh left no policies behind, so there is nothing to build a struct from.
    EXPECT_EQ(soqcos::buildSourceSetStruct(obj.impl()), nullptr);
}

} // namespace
