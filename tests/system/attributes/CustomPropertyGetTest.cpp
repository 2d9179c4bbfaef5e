// The custom property get and the release of what it hands out: state properties read from
// their managers, the tunable-read guard, inactive properties, objects running as generated
// code; and the author's "isInactiveProperty" as the set calls it.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <host/Warnings.hpp>

#include "CustomPropertySetTestSupport.hpp"
#include "InactivePropertyQuery.hpp"
#include "MessageAssertions.hpp"
#include "attributes/CustomPropertyGet.hpp"
#include "core/FlagGuard.hpp"
#include "core/MetaRecords.hpp"

namespace {

using namespace propertyset_test::names;

// Runs small authored classes through the custom property get and its release, and checks which
// source answers a read: the property storage, a state manager or the generated code. The tests
// create their own Object and steer it through fields of its SysObj, such as inSystemBlock,
// tunableReadGuard, propertySetOrigin and generatedCodeHandle. Some reads go through the object's
// getPropertyArray or getPropertyValue; others call the hooks directly with a Member pair, and
// then the test has to release the value or own it. Warnings collect in one host list, which the
// fixture clears before and after a test.
constexpr const char* kAccumulator = "t.propertyget.Accumulator";
constexpr const char* kStates = "t.propertyget.States";
constexpr const char* kAllInactive = "t.propertyget.AllInactive";
constexpr const char* kScalarAnswer = "t.propertyget.ScalarAnswer";
constexpr const char* kSteppingQuery = "t.propertyget.SteppingQuery";
constexpr const char* kCountReadsStates = "t.propertyget.CountReadsStates";

// Reads and writes of a property by the class's own code.
matrix::unique_array getOwn(Call& c, const char* name) {
    // The definition context makes this an access by the class's own code, which protected members
    // require.
    return matrix::unique_array(c.self()->getPropertyArray(name, c.definitionContext()));
}
// Takes ownership of value: owned destroys it when the set returns or throws, so callers can pass
// a newly created array directly.
void setOwn(Call& c, const char* name, qxArray* value) {
    const matrix::unique_array owned(value);
    c.self()->setPropertyArray(name, owned.get(), c.definitionContext());
}

// Null and empty both count as 0, which lets a total start from a state that was never set or was
// reset to a 0-by-0 matrix.
double scalarOrZero(const qxArray* a) {
    return a != nullptr && !qxIsEmpty(a) ? qxGetScalar(a) : 0.0;
}

// Returns a new array of values.size() rows and one column, which the caller must own.
qxArray* column(std::vector<double> values) {
    qxArray* a = qxCreateDoubleMatrix(values.size(), 1);
    std::copy(values.begin(), values.end(), qxGetPr(a));
    return a;
}

class CustomPropertyGet : public ::testing::Test {
protected:
    // GeneratedCode inherits this function, so when both suites run in one process the definitions
    // are made a second time under the same names, and define() has to accept that.
    static void SetUpTestSuite() {
        // Adds every input to a total that only the class's own code may set: the manager
        // holds it, not the property.
        ClassDef(kAccumulator)
            .inherits("quarn.System")
            .property(Prop("Total").setAccess(qcos::kAccessProtected).attr("DiscreteState"))
            .method(Method("resetImpl").in("obj").access(qcos::kAccessProtected).body([](Call& c) {
                // Empty stands for "no total yet"; scalarOrZero turns it into 0 at the next step.
                setOwn(c, "Total", qxCreateDoubleMatrix(0, 0));
            }))
            .method(Method("stepImpl")
                        .in("obj")
                        .in("u")
                        .out("y")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            // The array returned by getOwn is a temporary that lives until the end
                            // of this statement, long enough for scalarOrZero to read it.
                            const double total =
                                scalarOrZero(getOwn(c, "Total").get()) + qxGetScalar(c.in(1));
                            // setOwn destroys the array it is given, so the output below needs a
                            // scalar of its own.
                            setOwn(c, "Total", qxCreateDoubleScalar(total));
                            c.setOut(0, qxCreateDoubleScalar(total));
                        }))
            .define();
        // Offers one property for each way of reading. Ds and DsHeld differ only in set access,
        // which decides where the value is kept, and D is typed so that its value travels as a raw
        // scalar instead of an array.
        ClassDef(kStates)
            .inherits("quarn.System")
            .property(Prop("Ds").attr("DiscreteState"))
            .property(Prop("DsHeld").attr("DiscreteState").setAccess(qcos::kAccessProtected))
            .property(Prop("Cs").attr("ContinuousState"))
            .property(Prop("Tun").defaultValue(qxCreateDoubleScalar(1)))
            .property(Prop("NT").defaultValue(qxCreateDoubleScalar(2)).attr("Nontunable"))
            .property(Prop("D").type("double scalar").defaultValue(qxCreateDoubleScalar(3)))
            .define();
        // The query answers true for every name, Ds included, so a missing warning for Ds can only
        // come from its being a state.
        ClassDef(kAllInactive)
            .inherits("quarn.System")
            .property(Prop("Tun").defaultValue(qxCreateDoubleScalar(1)))
            .property(Prop("Ds").attr("DiscreteState"))
            .method(testing_support::inactivePropertyQuery(
                [](Call&, const std::string&) { return true; }))
            .define();
        // Answers with a raw logical scalar: "Tun" is inactive, "Other" is not.
        ClassDef(kScalarAnswer)
            .inherits("quarn.System")
            .property(Prop("Tun").defaultValue(qxCreateDoubleScalar(1)))
            .property(Prop("Other").defaultValue(qxCreateDoubleScalar(1)))
            .method(Method("isInactiveProperty")
                        .in("obj")
                        .in("name")
                        .out("flag", "logical scalar")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            // Input 0 is the object, so the name being asked about is input 1.
                            c.setOut(0, qxCreateLogicalScalar(qxArrayToUTF8(c.in(1)) == "Tun"));
                        }))
            .define();
        // Its input count reads a nontunable property, then a state.
        ClassDef(kCountReadsStates)
            .inherits("quarn.System")
            .property(Prop("NT").defaultValue(qxCreateDoubleScalar(1)).attr("Nontunable"))
            .property(Prop("Ds").attr("DiscreteState"))
            .method(Method("getNumInputsImpl")
                        .in("obj")
                        .out("n")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            // The nontunable read comes first and must succeed; otherwise the
                            // refusal would name NT and not Ds.
                            const double n = qxGetScalar(getOwn(c, "NT").get());
                            getOwn(c, "Ds");
                            c.setOut(0, qxCreateDoubleScalar(n));
                        }))
            .method(propertyset_test::copyingStep())
            .define();
        // Its inactivity query steps the object, which locks it.
        ClassDef(kSteppingQuery)
            .inherits("quarn.System")
            .property(Prop("NT").defaultValue(qxCreateDoubleScalar(1)).attr("Nontunable"))
            .property(Prop("Tun").defaultValue(qxCreateDoubleScalar(1)))
            .method(testing_support::inactivePropertyQuery([](Call& c, const std::string&) {
                const matrix::unique_array u(qxCreateDoubleScalar(1));
                // The array of inputs owns nothing: the object belongs to the caller and the
                // second input to u.
                qxArray* in[2] = {c.in(0), u.get()};
                qxArray* out[1] = {nullptr};
                // When the step is refused, this call throws: u is still freed by its owner, and
                // the cleanup and answer below are not reached.
                host::callMethod("step", 1, out, 2, in);
                qxDestroyArray(out[0]);
                return false;
            }))
            .method(propertyset_test::copyingStep())
            .define();
    }
    // The warning list outlives a test, so leftovers from another one would upset the checks that
    // count warnings.
    void SetUp() override { host::warnings().clear(); }
    void TearDown() override { host::warnings().clear(); }
};

// Steps the object with one input and reads the output before y destroys it.
double stepOnce(const Object& obj, double u) {
    const matrix::unique_array in(qxCreateDoubleScalar(u));
    const matrix::unique_array y = propertyset_test::call(obj, "step", 1, {in.get()});
    return qxGetScalar(y.get());
}

void callNoResult(const Object& obj, const char* method) { propertyset_test::call(obj, method, 0); }

// The hooks called as the class-object system calls them.
struct Member {
    // Looks the property up once and keeps it beside its object, because the get and release hooks
    // take the two together.
    Member(const Object& obj, const char* name)
        : object(obj.self(), 2), property(obj.self()->findProperty(name), 2) {}
    qcos::COSInterfacePtr object;
    qcos::COSInterfacePtr property;
};

// ---- state properties ----

TEST_F(CustomPropertyGet, DiscreteStateHeldByTheManagerAccumulatesAcrossStepsAndResetClearsIt) {
    Object obj(kAccumulator);
    std::vector<double> outputs;
    // The stored total is added to the input every time: 0 + 1 = 1, 1 + 2 = 3, 3 + 3 = 6.
    for (double u : {1.0, 2.0, 3.0}) {
        outputs.push_back(stepOnce(obj, u));
    }
    EXPECT_EQ(outputs, (std::vector<double>{1.0, 3.0, 6.0}));
    callNoResult(obj, "reset");
    // After the reset the total starts again at 0, giving 5, and the next step shows that
    // accumulation goes on from there: 5 + 1 = 6.
    EXPECT_EQ(stepOnce(obj, 5), 5.0);
    EXPECT_EQ(stepOnce(obj, 1), 6.0);
    // Either no stored value or an empty one passes; only a stored total would fail.
    EXPECT_FALSE(obj.stored("Total") && !qxIsEmpty(obj.stored("Total").get()))
        << "the property storage never held the total";
}

TEST_F(CustomPropertyGet, StateThatTheManagerNeverSetReadsTheStoredValue) {
    Object obj(kStates);
    // Neither state has been set on this object, so the read falls back to the stored value, which
    // is empty but must not be null.
    for (const char* name : {"DsHeld", "Cs"}) {
        const matrix::unique_array read(obj.self()->getPropertyArray(name));
        ASSERT_NE(read, nullptr) << name;
        EXPECT_TRUE(qxIsEmpty(read.get())) << name;
    }
}

TEST_F(CustomPropertyGet, ContinuousStateReadsTheManagerValueAndItsReleaseDestroysIt) {
    Object obj(kStates);
    const matrix::unique_array value(column({1, 2, 7}));
    obj.setOwn("Cs", value.get());
    Member cs(obj, "Cs");
    const qcos::COSClient* client = qcos::COSGetPublicClient();
    // A get and its release in pairs, as the class-object system makes them; a release that
    // did not destroy the manager's duplicate would leak.
    for (int i = 0; i < 2; ++i) {
        // What this returns is only lent: it has to go back through releasePropertyValue with the
        // same client and property.
        const qcos::COSValue read = obj.self()->getPropertyValue(client, cs.property.get());
        ASSERT_NE(read.array(), nullptr);
        ASSERT_EQ(qxGetNumberOfElements(read.array()), 3u);
        EXPECT_EQ(qxGetPr(read.array())[2], 7.0);
        obj.self()->releasePropertyValue(client, cs.property.get(), read);
    }
    // The column went to the manager, so the property's own storage must still be missing or
    // empty.
    EXPECT_FALSE(obj.stored("Cs") && !qxIsEmpty(obj.stored("Cs").get()));
}

TEST_F(CustomPropertyGet, DiscreteStatesReadFromWhereTheyLive) {
    Object obj(kStates);
    obj.setOwn("Ds", 4);     // public to set: lives in the property
    obj.setOwn("DsHeld", 5); // held by the manager
    EXPECT_EQ(qxGetScalar(matrix::unique_array(obj.self()->getPropertyArray("Ds")).get()), 4.0);
    EXPECT_EQ(qxGetScalar(matrix::unique_array(obj.self()->getPropertyArray("DsHeld")).get()), 5.0);
    // Inside the System block no state lives in its property: the manager's value is read.
    obj.sysObj().discreteStates().setState(obj.sysObj().discreteStates().getStateIndexForQCOS("Ds"),
                                           matrix::unique_array(qxCreateDoubleScalar(9)).get());
    // The property still holds 4 while the manager now holds 9, so the value read tells which
    // source answered. Declared after obj, the guard object goes out of scope first, while the
    // SysObj it was given is still alive.
    const soqcos::detail::SaveAndRestore block(obj.sysObj().inSystemBlock, std::uint8_t{1});
    EXPECT_EQ(qxGetScalar(matrix::unique_array(obj.self()->getPropertyArray("Ds")).get()), 9.0);
}

// ---- the tunable-read guard ----

TEST_F(CustomPropertyGet, TunableReadsAreRefusedWhileTheGuardIsSet) {
    Object obj(kStates);
    // The guard stays set for the whole test, so the NT read at the end is made under the same
    // conditions as the refused ones.
    const soqcos::detail::SaveAndRestore guard(obj.sysObj().tunableReadGuard, std::uint8_t{1});
    for (const char* name : {"Ds", "Cs"}) {
        const resource_core::BaseMsgID msg =
            raisedMessage([&] { obj.self()->getPropertyArray(name); });
        EXPECT_EQ(msg.id(), "QUARN:system:invalidTunableReadAccess") << name;
        EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{str(name)}));
    }
    EXPECT_EQ(qxGetScalar(matrix::unique_array(obj.self()->getPropertyArray("NT")).get()), 2.0);
}

TEST_F(CustomPropertyGet, TheCustomGetReadsANontunablePropertyWhileTheGuardIsSet) {
    // Asked of the hook itself: a Nontunable property has a record and is read all the same.
    Object obj(kStates);
    const soqcos::detail::SaveAndRestore guard(obj.sysObj().tunableReadGuard, std::uint8_t{1});
    qcos::COSInterfacePtr object(obj.self(), 2);
    qcos::COSInterfacePtr property(obj.self()->findProperty("NT"), 2);
    ASSERT_NE(soqcos::getCustomMetaPropertyState(property), nullptr);
    const qcos::COSValue value =
        soqcos::customGetProperty(qcos::COSGetPublicClient(), object, property);
    // Owning the array here replaces the call to the release hook; doing both would destroy it
    // twice.
    const matrix::unique_array read(value.array());
    EXPECT_EQ(qxGetScalar(read.get()), 2.0);
}

TEST_F(CustomPropertyGet, InputCountMayReadNontunablesButNotStates) {
    Object obj(kCountReadsStates);
    // The test sets no guard itself. Stepping asks the class for its input count, and the state
    // read inside that method is refused with the same message as under the guard.
    const resource_core::BaseMsgID msg = raisedMessage([&] { stepOnce(obj, 1); });
    EXPECT_EQ(msg.id(), "QUARN:system:invalidTunableReadAccess");
    EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{str("Ds")}));
}

// ---- inactive properties ----

TEST_F(CustomPropertyGet, ReadThroughGetWarnsForAnInactiveOrdinaryPropertyOnly) {
    Object obj(kAllInactive);
    // A read by the object's own client normally gives no warning, as the next test shows, so the
    // warning expected here depends on this origin value.
    const soqcos::detail::SaveAndRestore origin(obj.sysObj().propertySetOrigin, 2);
    Member tun(obj, "Tun");
    const qcos::COSValue value =
        soqcos::customGetProperty(obj.ownClient(), tun.object, tun.property);
    EXPECT_EQ(qxGetScalar(value.array()), 1.0) << "the read goes on";
    soqcos::releaseCustomPropertyValue(obj.ownClient(), tun.object, tun.property, value);
    EXPECT_TRUE(propertyset_test::onlyWarning("QUARN:system:nonRelevantProperty", {str("Tun")}));
    // Clears the warning for Tun so that the last check sees only what the state read adds.
    host::warnings().clear();
    const matrix::unique_array state(obj.self()->getPropertyArray("Ds"));
    EXPECT_TRUE(host::warnings().recorded().empty()) << "a state property does not warn";
}

TEST_F(CustomPropertyGet, OrdinaryReadWarnsOnlyForExternalClients) {
    Object obj(kAllInactive);
    Member tun(obj, "Tun");
    const qcos::COSValue own = soqcos::customGetProperty(obj.ownClient(), tun.object, tun.property);
    soqcos::releaseCustomPropertyValue(obj.ownClient(), tun.object, tun.property, own);
    // Checked before the outside read: the list is not cleared in between, so the count of one at
    // the end belongs to the public client alone.
    EXPECT_TRUE(host::warnings().recorded().empty());
    const qcos::COSClient* user = qcos::COSGetPublicClient();
    const qcos::COSValue outside = soqcos::customGetProperty(user, tun.object, tun.property);
    soqcos::releaseCustomPropertyValue(user, tun.object, tun.property, outside);
    EXPECT_EQ(host::warnings().recorded().size(), 1u);
}

TEST_F(CustomPropertyGet, InactivityAnswerDeclaredAsLogicalScalarIsReadAsTheScalar) {
    Object obj(kScalarAnswer);
    // Inactivity only warns and does not block: the 5 is still stored, as the check at the end
    // confirms.
    obj.set("Tun", 5);
    ASSERT_EQ(host::warnings().recorded().size(), 1u);
    EXPECT_EQ(host::warnings().recorded()[0].arguments,
              (std::vector<resource_core::MessageArgument>{str("Tun")}));
    host::warnings().clear();
    obj.set("Other", 6);
    EXPECT_TRUE(host::warnings().recorded().empty());
    EXPECT_EQ(obj.storedScalar("Tun"), 5.0);
    EXPECT_EQ(obj.storedScalar("Other"), 6.0);
}

// An inactivity query that steps the object cannot lock it under the set that asked: the step
// is refused, the set fails with that refusal and the object stays unlocked.
TEST_F(CustomPropertyGet, InactivityQueryThatStepsTheObjectIsRefusedAndLeavesItUnlocked) {
    // Covers a nontunable and a tunable property, with a new object for each so that one refusal
    // cannot affect the other.
    for (const char* property : {"NT", "Tun"}) {
        Object obj(kSteppingQuery);
        const resource_core::BaseMsgID raised = raisedMessage([&] { obj.set(property, 5); });
        EXPECT_EQ(raised.id(), "quarnhost:sysobj:callDuringSetupOrRelease") << property;
        // The arguments name the class, the method that was refused and the method that was
        // running when it was called.
        EXPECT_EQ(raised.arguments,
                  (std::vector<resource_core::MessageArgument>{str(kSteppingQuery), str("step"),
                                                               str("isInactiveProperty")}))
            << property;
        EXPECT_FALSE(obj.sysObj().isLocked()) << property;
        // The set failed before storing anything, so the default 1 is still there and not the 5.
        EXPECT_EQ(obj.storedScalar(property), 1.0) << property;
    }
}

// ---- generated code ----

class GeneratedCode : public CustomPropertyGet {
protected:
    // Registered functions outlive the test body, and one of them refers to a local vector of its
    // test. Removing the function here also matters to the test below that needs SM_get to be
    // missing.
    void TearDown() override {
        host::unregisterFunction("quarn.system.SysQex.SM_get");
        CustomPropertyGet::TearDown();
    }
};

TEST_F(GeneratedCode, CompiledObjectAnswersWhatTheGeneratedCodeHolds) {
    Object obj(kStates);
    std::vector<std::string> seen;
    host::registerFunction("quarn.system.SysQex.SM_get",
                           [&seen](int nOut, qxArray** out, int nIn, qxArray* const* in) {
                               ASSERT_EQ(nIn, 2);
                               ASSERT_EQ(nOut, 1);
                               // Records the handle and then the property name, so one read adds
                               // two entries to seen.
                               seen.push_back(std::to_string(qxGetScalar(in[0])));
                               seen.push_back(qxArrayToUTF8(in[1]));
                               out[0] = qxCreateDoubleScalar(11);
                           });
    // With a handle set, reads are answered by SM_get. Its 11 differs from the 5 given to DsHeld
    // and from Tun's default 1, so the result shows the source.
    obj.sysObj().generatedCodeHandle = qxCreateDoubleScalar(42); // owned by the SysObj
    obj.setOwn("DsHeld", 5);
    EXPECT_EQ(qxGetScalar(matrix::unique_array(obj.self()->getPropertyArray("DsHeld")).get()),
              11.0);
    // Even a property without custom state.
    Member tun(obj, "Tun");
    const qcos::COSValue value =
        soqcos::customGetProperty(obj.ownClient(), tun.object, tun.property);
    EXPECT_EQ(qxGetScalar(value.array()), 11.0);
    soqcos::releaseCustomPropertyValue(obj.ownClient(), tun.object, tun.property, value);
    // Two reads give four entries, so the set of DsHeld made no call to SM_get.
    EXPECT_EQ(seen, (std::vector<std::string>{std::to_string(42.0), "DsHeld", std::to_string(42.0),
                                              "Tun"}));
}

TEST_F(GeneratedCode, ScalarTypedPropertyGetsTheGeneratedValueAsItsScalar) {
    Object obj(kStates);
    host::registerFunction(
        "quarn.system.SysQex.SM_get",
        [](int, qxArray** out, int, qxArray* const*) { out[0] = qxCreateDoubleScalar(6.5); });
    obj.sysObj().generatedCodeHandle = qxCreateDoubleScalar(42);
    Member d(obj, "D");
    // D is a double scalar, so the array that SM_get returns must arrive as a plain 6.5, not as an
    // array and not as the default 3.
    const qcos::COSValue value = soqcos::customGetProperty(obj.ownClient(), d.object, d.property);
    EXPECT_EQ(value.scalarDouble(), 6.5);
    soqcos::releaseCustomPropertyValue(obj.ownClient(), d.object, d.property, value);

    // An answer that is no scalar is refused; it is destroyed all the same.
    host::registerFunction(
        "quarn.system.SysQex.SM_get",
        [](int, qxArray** out, int, qxArray* const*) { out[0] = qxCreateDoubleMatrix(2, 2); });
    // The get throws, so there is no value to hand to the release hook.
    EXPECT_THROW(soqcos::customGetProperty(obj.ownClient(), d.object, d.property),
                 foundation::core::except::IException);
}

TEST_F(GeneratedCode, MissingGeneratedCodeReadRaises) {
    Object obj(kStates);
    // The handle alone sends reads to the generated code. With no SM_get registered the read must
    // raise, and must not fall back to the stored value.
    obj.sysObj().generatedCodeHandle = qxCreateDoubleScalar(42);
    const resource_core::BaseMsgID msg = raisedMessage([&] { obj.self()->getPropertyArray("Ds"); });
    EXPECT_EQ(msg.id(), "QUARN:system:methodNotFound");
    EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{str("SM_get")}));
}

} // namespace
