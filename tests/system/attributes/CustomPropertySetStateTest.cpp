// The custom property set of state properties, inside the System block, and of constrained
// properties and their "...Set" companions.
#include <complex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>

#include "CustomPropertySetTestSupport.hpp"
#include "MessageAssertions.hpp"
#include "StringSetTestSupport.hpp"
#include "attributes/TextConversion.hpp"
#include "core/FlagGuard.hpp"

namespace {

using namespace propertyset_test::names;
using stringset_test::makeSet;
using stringset_test::textCell;

// The classes differ in what the set has to decide on. kStates holds discrete and continuous
// states, kWidening defines getTunablePropertiesSpecificationImpl, and the three mode classes pair
// Mode with ModeSet but vary the class of the set or the text type of Mode's default.
constexpr const char* kStates = "t.propertysetstate.States";
constexpr const char* kWidening = "t.propertysetstate.Widening";
constexpr const char* kModes = "t.propertysetstate.Modes";
constexpr const char* kDynamicModes = "t.propertysetstate.DynamicModes";
constexpr const char* kStringModes = "t.propertysetstate.StringModes";

// The classes are defined once for the suite, while each test builds its own Object, so values,
// locks and flags left on one object do not reach the next test. The tests put an object into a
// given situation by writing the fields of its SysObj directly instead of running a step.
class CustomPropertySetStates : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Ds and DsHeld differ only in set access. That difference decides where the value lives:
        // Ds is stored in the property, while DsHeld is kept by the state manager alone.
        ClassDef(kStates)
            .inherits("quarn.System")
            .property(Prop("Ds").attr("DiscreteState"))
            .property(Prop("DsHeld").attr("DiscreteState").setAccess(qcos::kAccessProtected))
            .property(Prop("Cs").attr("ContinuousState"))
            .property(Prop("Tun").defaultValue(qxCreateDoubleScalar(1)))
            // Not public to set and without attributes: the class-object system's own set.
            .property(Prop("Internal")
                          .setAccess(qcos::kAccessProtected)
                          .defaultValue(qxCreateDoubleScalar(1)))
            .define();
        // The specification returned is just an empty matrix. The widening tests need the method
        // to be defined at all: kStates has the same Tun without it and keeps a single value as
        // single.
        ClassDef(kWidening)
            .inherits("quarn.System")
            .property(Prop("Tun").defaultValue(qxCreateDoubleScalar(1)))
            .method(Method("getTunablePropertiesSpecificationImpl")
                        .in("obj")
                        .out("spec")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) { c.setOut(0, qxCreateDoubleMatrix(0, 0)); }))
            .define();
        // A ConstrainedSet cannot be replaced later, not even by the class's own code, which makes
        // this class the fixed counterpart of kDynamicModes.
        ClassDef(kModes)
            .inherits("quarn.System")
            .property(Prop("Mode").defaultValue(qxCreateString("Fast")))
            .property(Prop("ModeSet").defaultValue(
                makeSet("quarn.system.internal.ConstrainedSet", {"Fast", "Slow"})))
            .define();
        // Same members as kModes, but in a DynamicStringSet, the one kind of companion for which a
        // replacement can succeed.
        ClassDef(kDynamicModes)
            .inherits("quarn.System")
            .property(Prop("Mode").defaultValue(qxCreateString("Fast")))
            .property(Prop("ModeSet").defaultValue(
                makeSet("quarn.system.internal.DynamicStringSet", {"Fast", "Slow"})))
            .define();
        // A string default makes the set hold strings.
        ClassDef(kStringModes)
            .inherits("quarn.System")
            .property(Prop("Mode").defaultValue(qxCreateStringScalar(u"Fast")))
            .property(Prop("ModeSet").defaultValue(
                makeSet("quarn.system.internal.ConstrainedSet", {"Fast", "Slow"})))
            .define();
    }
};

// ---- state properties ----

TEST_F(CustomPropertySetStates, PublicClientsCannotWriteStates) {
    Object obj(kStates);
    // Both kinds of state are refused with the same identifier, and the property's name is the
    // only argument.
    for (const char* name : {"Ds", "Cs"}) {
        const resource_core::BaseMsgID msg = raisedMessage([&] { obj.set(name, 1); });
        EXPECT_EQ(msg.id(), "QUARN:system:stateInvalidPublicSet") << name;
        EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{str(name)}));
    }
    // The framework writing states itself may.
    const soqcos::detail::SaveAndRestore write(obj.sysObj().stateWrite, std::uint8_t{1});
    // This is the same public client that was refused above; only stateWrite differs, and it stays
    // raised until the test ends.
    obj.set("Ds", 3);
    EXPECT_EQ(obj.storedScalar("Ds"), 3.0);
}

// setOwn writes as the class's own code, so stateWrite is not needed here. The value is then
// readable from the property, and the manager describes the state as kPropertyBacked.
TEST_F(CustomPropertySetStates, PropertyBackedDiscreteStateIsStoredInTheProperty) {
    Object obj(kStates);
    obj.setOwn("Ds", 4);
    EXPECT_EQ(obj.storedScalar("Ds"), 4.0);
    sysobj::StateManager& states = obj.sysObj().discreteStates();
    const int index = states.getStateIndexForQCOS("Ds");
    // A negative index means the name was not found, so the test stops here before using it to
    // look up the specification.
    ASSERT_GE(index, 0);
    EXPECT_EQ(states.getStateSpecification(index).kind,
              sysobj::StateSpecification::kPropertyBacked);
}

TEST_F(CustomPropertySetStates, DiscreteStateThatIsNotPropertyBackedGoesToTheManagerOnly) {
    Object obj(kStates);
    obj.setOwn("DsHeld", 5); // not public to set: held by the manager
    // Either a null result or an empty array counts as nothing stored; the check fails only when
    // the property holds a non-empty value.
    EXPECT_FALSE(obj.stored("DsHeld") && !qxIsEmpty(obj.stored("DsHeld").get()));
    sysobj::StateManager& states = obj.sysObj().discreteStates();
    const int index = states.getStateIndexForQCOS("DsHeld");
    ASSERT_GE(index, 0);
    // The array returned by getState is owned here and freed at the end of the test.
    matrix::unique_array held(states.getState(index));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(qxGetScalar(held.get()), 5.0);
}

// The order of the three writes matters. The cell is refused while the specification is fixed, the
// sparse value is refused even after it becomes mutable, and then the very same cell is accepted,
// so only the flag can account for the change.
TEST_F(CustomPropertySetStates, DiscreteStateRefusesValuesWithoutDataTypeUnlessMutable) {
    Object obj(kStates);
    matrix::unique_array cell(textCell({"a"}));
    EXPECT_EQ(raisedID([&] { obj.setOwn("Ds", cell.get()); }),
              "QUARN:system:unsupportedStateValueDiscrete");
    matrix::unique_array sparse(qxCreateDoubleScalar(1));
    qxSetSparse(sparse.get(), true);
    // The flag stays on for the rest of the test, so the sparse refusal below cannot be blamed on
    // a fixed specification.
    obj.sysObj().setIsDiscreteStateSpecificationMutable(true);
    EXPECT_EQ(raisedID([&] { obj.setOwn("Ds", sparse.get()); }),
              "QUARN:system:unsupportedStateValueDiscrete");
    obj.setOwn("Ds", cell.get()); // a mutable format takes any value that is not sparse
    EXPECT_TRUE(qxIsCell(obj.stored("Ds").get()));
}

TEST_F(CustomPropertySetStates, ContinuousStateTakesOnlyRealDoubleVectors) {
    Object obj(kStates);
    // Each value breaks one condition and meets the others: the first is single instead of double,
    // the second is complex, and the third is a 2-by-2 matrix instead of a vector.
    std::vector<matrix::unique_array> bad;
    bad.emplace_back(qxCreateNumericMatrix(1, 1, qxSINGLE_CLASS));
    bad.emplace_back(qxCreateDoubleMatrix(1, 1, qxCOMPLEX));
    bad.emplace_back(qxCreateDoubleMatrix(2, 2));
    for (const matrix::unique_array& value : bad) {
        EXPECT_EQ(raisedID([&] { obj.setOwn("Cs", value.get()); }),
                  "QUARN:system:unsupportedStateValueContinuous");
    }
    // A column of three with 7 in the last place: checking the count and element 2 shows that the
    // whole vector is kept, not just its first element.
    matrix::unique_array column(qxCreateDoubleMatrix(3, 1));
    qxGetPr(column.get())[2] = 7;
    obj.setOwn("Cs", column.get());
    sysobj::StateManager& states = obj.sysObj().continuousStates();
    matrix::unique_array held(states.getState(states.getStateIndexForQCOS("Cs")));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(qxGetNumberOfElements(held.get()), 3u);
    EXPECT_EQ(qxGetPr(held.get())[2], 7.0);
    // Unlike Ds, a continuous state leaves the property itself null or empty; its value can be
    // read only through the manager.
    EXPECT_FALSE(obj.stored("Cs") && !qxIsEmpty(obj.stored("Cs").get()));
}

// Both flags stay raised for the whole test. Tun is refused even to the class's own code, because
// the guard goes by whether the property is public and not by who writes it. Ds is public too, but
// as a state it is exempt.
TEST_F(CustomPropertySetStates, DiscreteStateIsWrittenWhileTunableWritesAreRefused) {
    Object obj(kStates);
    const soqcos::detail::SaveAndRestore block(obj.sysObj().inSystemBlock, std::uint8_t{1});
    const soqcos::detail::SaveAndRestore guard(obj.sysObj().tunableWriteGuard, std::uint8_t{1});
    EXPECT_EQ(raisedID([&] { obj.setOwn("Tun", 2); }), "QUARN:system:invalidTunableModAccess");
    obj.setOwn("Ds", 3); // a public state, as processTunedPropertiesImpl writes it
    // The value is read through the manager, which is where the state has to arrive for the write
    // to count.
    sysobj::StateManager& states = obj.sysObj().discreteStates();
    matrix::unique_array held(states.getState(states.getStateIndexForQCOS("Ds")));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(qxGetScalar(held.get()), 3.0);
}

TEST_F(CustomPropertySetStates, NonPublicPropertyWithoutAttributesKeepsTheHostSet) {
    Object obj(kStates);
    // This checks the cause, that no custom set is installed on the property; the locked write
    // below checks the effect.
    EXPECT_FALSE(qcos::COSCustomMetaClass::isCustomSetOn(obj.self()->findProperty("Internal")));
    obj.sysObj().setLocked(true);
    // The custom set would refuse a value of another class on the locked object.
    matrix::unique_array i32(qxCreateNumericMatrix(1, 1, qxINT32_CLASS));
    obj.setOwn("Internal", i32.get());
    // The stored class changes from the default's double to int32, so the value was neither
    // refused nor converted.
    EXPECT_EQ(obj.storedClass("Internal"), "int32");
    EXPECT_EQ(obj.sysObj().tunablesChanged, 0);
}

// ---- in the System block ----

class InBlock {
public:
    // Raises inSystemBlock and locks the object. Only the flag is undone on destruction; the lock
    // remains. Declare an InBlock after its Object, so that it is destroyed first, while the
    // SysObj it refers to still exists.
    explicit InBlock(sysobj::SysObj& sysObj) : block_(sysObj.inSystemBlock, std::uint8_t{1}) {
        sysObj.setLocked(true);
    }

private:
    // Puts the earlier value of inSystemBlock back when the InBlock goes out of scope.
    soqcos::detail::SaveAndRestore<std::uint8_t> block_;
};

// All three values are tried against the stored real double 1. The accepted single has to come
// last, because storing it changes the class that later values would be compared with.
TEST_F(CustomPropertySetStates, BlockAcceptsSingleOverDoubleOfTheSameComplexity) {
    Object obj(kStates);
    InBlock block(obj.sysObj());
    matrix::unique_array complexSingle(qxCreateNumericMatrix(1, 1, qxSINGLE_CLASS, qxCOMPLEX));
    const resource_core::BaseMsgID msg =
        raisedMessage([&] { obj.set("Tun", complexSingle.get()); });
    // Inside the block the refusal has an identifier of its own; a locked object outside it raises
    // propTunableSpecsChanged instead.
    EXPECT_EQ(msg.id(), "QUARN:system:propTunableSpecsChangedSystemBlock");
    EXPECT_TRUE(msg.arguments.empty());
    matrix::unique_array i32(qxCreateNumericMatrix(1, 1, qxINT32_CLASS));
    EXPECT_EQ(raisedID([&] { obj.set("Tun", i32.get()); }),
              "QUARN:system:propTunableSpecsChangedSystemBlock");
    matrix::unique_array single(qxCreateNumericMatrix(1, 1, qxSINGLE_CLASS));
    static_cast<float*>(qxGetData(single.get()))[0] = 2.5f;
    obj.set("Tun", single.get());
    EXPECT_EQ(obj.storedClass("Tun"), "single"); // the class declares no tunable formats
}

TEST_F(CustomPropertySetStates, BlockWidensSingleToDoubleWhenTheClassDeclaresTunableSpecs) {
    Object obj(kWidening);
    InBlock block(obj.sysObj());
    matrix::unique_array single(qxCreateNumericMatrix(1, 1, qxSINGLE_CLASS));
    // 2.5 is exact in both single and double, so the widened value can be compared for equality.
    static_cast<float*>(qxGetData(single.get()))[0] = 2.5f;
    obj.set("Tun", single.get());
    matrix::unique_array stored = obj.stored("Tun");
    EXPECT_EQ(qxGetClassName(stored.get()), "double");
    EXPECT_EQ(qxGetScalar(stored.get()), 2.5);
    EXPECT_EQ(qxGetArrayScope(stored.get()), qxSCOPE_NORMAL);
}

TEST_F(CustomPropertySetStates, BlockWidensTheImaginaryPartFromTheImaginaryData) {
    Object obj(kWidening);
    matrix::unique_array complexDouble(qxCreateDoubleMatrix(1, 2, qxCOMPLEX));
    // Tun starts as a real double, and the block refuses a change of complexity. The stored value
    // is therefore made complex first, before InBlock locks the object.
    obj.set("Tun", complexDouble.get());
    InBlock block(obj.sysObj());
    matrix::unique_array single(qxCreateNumericMatrix(1, 2, qxSINGLE_CLASS, qxCOMPLEX));
    auto* re = static_cast<float*>(qxGetData(single.get()));
    auto* im = static_cast<float*>(qxGetImagData(single.get()));
    // The imaginary values differ from the real ones, so a conversion that read the real data
    // twice would give 1.5 and 2.5 below instead of -3 and 4.
    re[0] = 1.5f;
    re[1] = 2.5f;
    im[0] = -3.0f;
    im[1] = 4.0f;
    obj.set("Tun", single.get());
    matrix::unique_array stored = obj.stored("Tun");
    // Class and complexity are asserted first, since the reads below rely on double data with an
    // imaginary part.
    ASSERT_EQ(qxGetClassName(stored.get()), "double");
    ASSERT_TRUE(qxIsComplex(stored.get()));
    EXPECT_EQ(qxGetPr(stored.get())[0], 1.5);
    EXPECT_EQ(qxGetPr(stored.get())[1], 2.5);
    EXPECT_EQ(qxGetPi(stored.get())[0], -3.0);
    EXPECT_EQ(qxGetPi(stored.get())[1], 4.0);
}

// ---- constrained properties ----

TEST_F(CustomPropertySetStates, ConstrainedPropertyStoresTheMemberOfItsSet) {
    Object obj(kModes);
    // The lower-case text matches the member "Slow", and it is the member's own spelling that gets
    // stored, not the text passed in.
    matrix::unique_array slow(qxCreateString("slow"));
    obj.set("Mode", slow.get());
    EXPECT_EQ(qxArrayToUTF8(obj.stored("Mode").get()), "Slow");
    EXPECT_EQ(obj.storedClass("Mode"), "char");
}

TEST_F(CustomPropertySetStates, ConstrainedPropertyOfAStringSetStoresAStringScalar) {
    Object obj(kStringModes);
    // The input is a char array, just as for kModes, so the string stored below comes from the
    // class's set and not from the type of the value passed.
    matrix::unique_array slow(qxCreateString("slow"));
    obj.set("Mode", slow.get());
    EXPECT_EQ(obj.storedClass("Mode"), "string");
    EXPECT_EQ(soqcos::toU16StringCopy(obj.stored("Mode"), true), u"Slow");
}

TEST_F(CustomPropertySetStates, CompanionSetReplacementDependsOnOriginAndClient) {
    struct Row {
        const char* label;
        // Written to propertySetOrigin: 0 is an ordinary set, 1 a set by the framework and 2 a
        // call of set().
        std::int32_t origin;
        bool ownClient; // the class's own code, else the public client
        bool accepted;
    };
    // Origin 1 is accepted from either client, origin 2 from neither, and origin 0 only from the
    // class's own code. The client therefore matters for ordinary sets alone.
    const Row rows[] = {
        {"framework set from the public client", 1, false, true},
        {"framework set from the class's code", 1, true, true},
        {"ordinary set from the class's code", 0, true, true},
        {"ordinary set from the public client", 0, false, false},
        {"set through set() from the class's code", 2, true, false},
        {"set through set() from the public client", 2, false, false},
    };
    for (const Row& row : rows) {
        // Each row gets a new object and a new set, so a replacement accepted in one row cannot
        // influence the next.
        Object obj(kDynamicModes);
        matrix::unique_array other(makeSet("quarn.system.internal.DynamicStringSet", {"A"}));
        const soqcos::detail::SaveAndRestore origin(obj.sysObj().propertySetOrigin, row.origin);
        auto replace = [&] {
            if (row.ownClient) {
                obj.setOwn("ModeSet", other.get());
            } else {
                obj.set("ModeSet", other.get());
            }
        };
        if (row.accepted) {
            replace();
            // This compares the live elements and not the members: after an accepted set the
            // property refers to the very set object that was passed.
            EXPECT_EQ(omGetLiveArrayElement(obj.stored("ModeSet").get(), 0),
                      omGetLiveArrayElement(other.get(), 0))
                << row.label;
        } else {
            const resource_core::BaseMsgID msg = raisedMessage(replace);
            EXPECT_EQ(msg.id(), "QUARN:system:InvalidStringSetChange") << row.label;
            EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{str("ModeSet")}))
                << row.label;
            EXPECT_NE(omGetLiveArrayElement(obj.stored("ModeSet").get(), 0),
                      omGetLiveArrayElement(other.get(), 0))
                << row.label;
        }
    }
}

// Covers what the table above leaves out: a set that is not dynamic, and a value that is not a set
// at all. Both are refused even to the class's own code with the ordinary origin, a combination
// that succeeds for a dynamic set.
TEST_F(CustomPropertySetStates, CompanionSetIsReplacedOnlyByTheFrameworkAndOnlyWhenDynamic) {
    matrix::unique_array other(makeSet("quarn.system.internal.DynamicStringSet", {"A"}));
    matrix::unique_array cell(textCell({"A"}));
    Object fixed(kModes);
    EXPECT_EQ(raisedID([&] { fixed.setOwn("ModeSet", other.get()); }),
              "QUARN:system:InvalidStringSetChange");
    Object dynamic(kDynamicModes);
    const resource_core::BaseMsgID msg =
        raisedMessage([&] { dynamic.set("ModeSet", other.get()); }); // a user's set
    EXPECT_EQ(msg.id(), "QUARN:system:InvalidStringSetChange");
    EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{str("ModeSet")}));
    EXPECT_EQ(raisedID([&] { dynamic.setOwn("ModeSet", cell.get()); }),
              "QUARN:system:InvalidStringSetChange");
    // This comes after the refusals, which therefore all met the original companion.
    dynamic.setOwn("ModeSet", other.get());
    EXPECT_EQ(omGetLiveArrayElement(dynamic.stored("ModeSet").get(), 0),
              omGetLiveArrayElement(other.get(), 0));
    // "a" matches only the new set's "A", since the old one held Fast and Slow. Mode is thus
    // checked against the companion stored now, not the one from the class definition.
    matrix::unique_array a(qxCreateString("a"));
    dynamic.set("Mode", a.get());
    EXPECT_EQ(qxArrayToUTF8(dynamic.stored("Mode").get()), "A");
}

} // namespace
