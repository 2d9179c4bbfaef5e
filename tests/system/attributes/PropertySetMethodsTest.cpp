// Set and get methods of an author's System class: they run for every assignment and read, and
// their own store or read of the property goes through the custom set and get, with its checks.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <host/Warnings.hpp>

#include "CustomPropertySetTestSupport.hpp"
#include "InactivePropertyQuery.hpp"
#include "MessageAssertions.hpp"
#include "core/FlagGuard.hpp"

namespace {

using namespace propertyset_test::names;

constexpr const char* kGuarded = "t.setmethods.Guarded";

struct Counts {
    int setMethodRuns = 0;
    int getMethodRuns = 0;
    int tunedCalls = 0;
    double halfSeenWhenTuned = -1;
};
Counts counts;

// The set method's own store of the property, as an author writes `obj.(name) = value`.
void storeOwn(Call& c, const char* name, const qxArray* value) {
    c.self()->setPropertyArray(name, value, c.definitionContext());
}

// A set method that counts its runs and stores the value it is given unchanged.
host::authoring::Body storingAsGiven(const char* name) {
    return [name](Call& c) {
        ++counts.setMethodRuns;
        storeOwn(c, name, c.in(1));
    };
}

double scalarOf(const matrix::unique_array& a) { return a ? qxGetScalar(a.get()) : -1.0; }

class PropertySetMethods : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ClassDef(kGuarded)
            .inherits("quarn.System")
            // Refuses a negative gain with the author's own error.
            .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(1)).setMethod([](Call& c) {
                ++counts.setMethodRuns;
                if (qxGetScalar(c.in(1)) < 0) {
                    foundation::core::except::throwHostError(resource_core::BaseMsgID(
                        "quarnhost:cos", "invalidValueForType", {std::string("Gain")}));
                }
                storeOwn(c, "Gain", c.in(1));
            }))
            // Stores half the value given.
            .property(Prop("Half").defaultValue(qxCreateDoubleScalar(1)).setMethod([](Call& c) {
                ++counts.setMethodRuns;
                const matrix::unique_array half(qxCreateDoubleScalar(qxGetScalar(c.in(1)) / 2));
                storeOwn(c, "Half", half.get());
            }))
            .property(Prop("Mode")
                          .defaultValue(qxCreateDoubleScalar(1))
                          .attr("Nontunable")
                          .setMethod(storingAsGiven("Mode")))
            .property(Prop("Flag")
                          .defaultValue(qxCreateLogicalScalar(false))
                          .attr("Logical")
                          .setMethod(storingAsGiven("Flag")))
            .property(Prop("Quiet")
                          .defaultValue(qxCreateDoubleScalar(1))
                          .setMethod(storingAsGiven("Quiet")))
            // Reads ten times what it holds; its own read goes through the custom get, which a
            // state property has (and which answers from the state manager).
            .property(Prop("Tenfold").attr("DiscreteState").getMethod([](Call& c) {
                ++counts.getMethodRuns;
                const matrix::unique_array held(
                    c.self()->getPropertyArray("Tenfold", c.definitionContext()));
                c.setOut(0, qxCreateDoubleScalar(10 * qxGetScalar(held.get())));
            }))
            .property(Prop("Count").attr("DiscreteState").setMethod(storingAsGiven("Count")))
            .method(testing_support::inactiveOnly("Quiet"))
            .method(Method("stepImpl")
                        .in("obj")
                        .out("y")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            c.setOut(0, c.self()->getPropertyArray("Half", c.definitionContext()));
                        }))
            .method(Method("processTunedPropertiesImpl")
                        .in("obj")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            ++counts.tunedCalls;
                            const matrix::unique_array half(
                                c.self()->getPropertyArray("Half", c.definitionContext()));
                            counts.halfSeenWhenTuned = qxGetScalar(half.get());
                        }))
            .define();
    }

    void SetUp() override {
        counts = Counts{};
        host::warnings().clear();
    }
};

TEST_F(PropertySetMethods, ASetMethodThatRaisesKeepsTheOldValueAndTheUserSeesItsError) {
    Object obj(kGuarded);
    obj.set("Gain", 4);
    EXPECT_EQ(obj.storedScalar("Gain"), 4.0) << "an accepted value is stored";
    const resource_core::BaseMsgID raised = raisedMessage([&] { obj.set("Gain", -1); });
    EXPECT_EQ(raised.id(), "quarnhost:cos:invalidValueForType");
    EXPECT_EQ(raised.arguments, (std::vector<resource_core::MessageArgument>{str("Gain")}));
    EXPECT_EQ(obj.storedScalar("Gain"), 4.0) << "the refused value is not stored";
    EXPECT_EQ(counts.setMethodRuns, 2) << "the set method runs once per assignment";
}

TEST_F(PropertySetMethods, ADerivedValueIsStoredThroughTheCustomSet) {
    Object obj(kGuarded);
    obj.set("Half", 8);
    EXPECT_EQ(obj.storedScalar("Half"), 4.0);
    EXPECT_EQ(counts.setMethodRuns, 1) << "the method's own store does not run it again";

    // The hook converts a Logical value, which only the custom set does.
    obj.set("Flag", 2);
    EXPECT_EQ(obj.storedClass("Flag"), "logical");
    EXPECT_EQ(obj.storedScalar("Flag"), 1.0);
}

TEST_F(PropertySetMethods, TheCustomSetStillRefusesWhatItsAttributesForbid) {
    Object obj(kGuarded);
    EXPECT_EQ(raisedID([&] { obj.set("Flag", std::nan("")); }),
              "QUARN:system:logicalMustBeLogicalScalar");
    EXPECT_EQ(obj.storedScalar("Flag"), 0.0);

    obj.sysObj().setClassName(kGuarded);
    obj.sysObj().setLocked(true);
    counts.setMethodRuns = 0;
    EXPECT_EQ(raisedID([&] { obj.set("Mode", 5); }), "quarnhost:sysobj:nontunablePropertyLocked");
    EXPECT_EQ(counts.setMethodRuns, 1) << "the author's set method saw the value";
    EXPECT_EQ(obj.storedScalar("Mode"), 1.0) << "a Nontunable property stays while locked";
}

TEST_F(PropertySetMethods, TheCustomSetJudgesTheStoreAsTheAssignmentThatRanTheSetMethod) {
    Object obj(kGuarded);
    // An outside set of a state property is refused, also through the set method's own store.
    EXPECT_EQ(raisedID([&] { obj.set("Count", 3); }), "QUARN:system:stateInvalidPublicSet");
    EXPECT_EQ(counts.setMethodRuns, 1);
    // An outside set of an inactive property is warned about once.
    obj.set("Quiet", 2);
    EXPECT_TRUE(propertyset_test::onlyWarning("QUARN:system:nonRelevantProperty", {str("Quiet")}));
    EXPECT_EQ(obj.storedScalar("Quiet"), 2.0);
}

TEST_F(PropertySetMethods, ATunableSetThroughASetMethodReachesTheNextStep) {
    Object obj(kGuarded);
    EXPECT_EQ(scalarOf(propertyset_test::call(obj, "step")), 1.0);
    ASSERT_TRUE(obj.sysObj().isLocked());
    obj.set("Half", 8);
    EXPECT_EQ(scalarOf(propertyset_test::call(obj, "step")), 4.0);
    EXPECT_EQ(counts.tunedCalls, 1);
    EXPECT_EQ(counts.halfSeenWhenTuned, 4.0) << "the tuned value is the one the method stored";
    EXPECT_EQ(scalarOf(propertyset_test::call(obj, "step")), 4.0);
    EXPECT_EQ(counts.tunedCalls, 1) << "one change, one call";
}

TEST_F(PropertySetMethods, AGetMethodRunsAndItsOwnReadGoesThroughTheCustomGet) {
    Object obj(kGuarded);
    obj.setOwn("Tenfold", 3);
    matrix::unique_array read(obj.self()->getPropertyArray("Tenfold"));
    EXPECT_EQ(scalarOf(read), 30.0);
    EXPECT_EQ(counts.getMethodRuns, 1) << "the method's own read does not run it again";

    // The custom get refuses a tunable read while the tunable-read guard is set.
    const soqcos::detail::SaveAndRestore guard(obj.sysObj().tunableReadGuard, std::uint8_t{1});
    const resource_core::BaseMsgID raised =
        raisedMessage([&] { matrix::unique_array v(obj.self()->getPropertyArray("Tenfold")); });
    EXPECT_EQ(raised.id(), "QUARN:system:invalidTunableReadAccess");
    EXPECT_EQ(raised.arguments, (std::vector<resource_core::MessageArgument>{str("Tenfold")}));
}

} // namespace
