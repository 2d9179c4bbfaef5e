// Class definitions that the two definition hooks refuse, and what the definition check records
// and switches on for the classes it accepts.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>

#include "MessageAssertions.hpp"
#include "StringSetTestSupport.hpp"
#include "core/CommonPI.hpp"
#include "core/MetaRecords.hpp"
#include "core/OverrideMI.hpp"

namespace {

using host::authoring::ClassDef;
using host::authoring::Method;
using host::authoring::Prop;
using stringset_test::constrainedSet;
using testing_support::num;
using testing_support::raisedMessage;
using testing_support::str;

// Builds a protected method that takes only the object, returns nothing and has an empty body. The
// definition comes back by value, so a caller can still add to it: the row
// OutputConstraintWithTwoIndices appends two more inputs.
Method noop(const char* name) {
    return Method(name).in("obj").access(qcos::kAccessProtected).body([](host::authoring::Call&) {
    });
}

// One way to break a definition rule, with the message expected for it. A row that breaks two
// rules at once also fixes which rule is checked first.
struct RefusedClass {
    // Also the suffix of the GoogleTest name, so it must be unique and hold only letters, digits
    // and underscores. Rows that expect the class's full name in `args` spell this label out
    // again, so rename both together.
    const char* name; // test label; the class is "t.classvalidation.Refused<name>"
    // Builds the definition for the full class name it is given. The table is filled while
    // InitGoogleTest registers the parameterized tests, before any environment's SetUp; keeping
    // the array and class creation inside this function delays it until the test body runs.
    std::function<ClassDef(const std::string&)> make;
    const char* key; // "QUARN:system:<key>"
    // Compared as a whole: number, order and stored type all count. A UTF-16 argument does not
    // equal a `str` argument with the same letters.
    std::vector<resource_core::MessageArgument> args;
};

// Starts a definition that derives from quarn.System. The caller adds members and then calls
// define() on the result.
ClassDef systemClass(const std::string& name) { return ClassDef(name).inherits("quarn.System"); }

// The table is a function-local static, so it is built on the first call and does not depend on
// the initialization order of other translation units. Each row gets a class name of its own, so
// the order of the rows carries no meaning.
const std::vector<RefusedClass>& refusedClasses() {
    static const std::vector<RefusedClass> rows = {
        // Checked before any property, even an invalid one.
        {"BothSampleTimes",
         [](const std::string& n) {
             // P carries the attribute pair that the next row expects to be refused as
             // attributeMismatch. Getting the inheritance message instead shows that the
             // superclasses are checked first.
             return systemClass(n)
                 .inherits("quarn.system.mixin.SampleTime")
                 .inherits("quarn.system.mixin.internal.SampleTime")
                 .property(Prop("P").attr("Logical").attr("PositiveInteger"));
         },
         "cannotInheritFromBothClasses",
         {str("quarn.system.mixin.SampleTime"), str("quarn.system.mixin.internal.SampleTime")}},
        // Before the dependency test.
        {"LogicalAndPositiveInteger",
         [](const std::string& n) {
             // Each attribute alone on a dependent property gives mustNotBeDependent, as the two
             // rows below show; the pair must be reported as a mismatch instead.
             return systemClass(n).property(
                 Prop("P").dependent().attr("Logical").attr("PositiveInteger"));
         },
         "attributeMismatch",
         {str("P")}},
        {"DependentLogical",
         [](const std::string& n) {
             return systemClass(n).property(Prop("P").dependent().attr("Logical"));
         },
         "mustNotBeDependent",
         {str("Logical"), str("P")}},
        {"DependentPositiveInteger",
         [](const std::string& n) {
             // The attribute is PositiveInteger, but the message argument is spelled PositiveInt.
             // The two strings differ on purpose in this row and must not be unified.
             return systemClass(n).property(Prop("P").dependent().attr("PositiveInteger"));
         },
         "mustNotBeDependent",
         {str("PositiveInt"), str("P")}},
        // Access is checked before the other state rules.
        {"ProtectedGetState",
         [](const std::string& n) {
             // Nontunable alone on a state gives stateInvalidProperties, as in the next row, so
             // the access message here proves the order of the two checks.
             return systemClass(n).property(Prop("P")
                                                .getAccess(qcos::kAccessProtected)
                                                .attr("ContinuousState")
                                                .attr("Nontunable"));
         },
         "stateInvalidAccess",
         {str("ContinuousState"), str("P")}},
        {"NontunableState",
         [](const std::string& n) {
             // First of five rows that share this key: nontunable, dependent, abstract, static and
             // transient. Each sets just one of these conditions, so a failing row points to the
             // condition that was missed.
             return systemClass(n).property(Prop("P").attr("DiscreteState").attr("Nontunable"));
         },
         "stateInvalidProperties",
         {str("DiscreteState"), str("P")}},
        {"DependentState",
         [](const std::string& n) {
             return systemClass(n).property(Prop("P").dependent().attr("DiscreteState"));
         },
         "stateInvalidProperties",
         {str("DiscreteState"), str("P")}},
        {"AbstractState",
         [](const std::string& n) {
             return systemClass(n).property(Prop("P").abstract().attr("ContinuousState"));
         },
         "stateInvalidProperties",
         {str("ContinuousState"), str("P")}},
        {"StaticState",
         [](const std::string& n) {
             return systemClass(n).property(Prop("P").isStatic().attr("DiscreteState"));
         },
         "stateInvalidProperties",
         {str("DiscreteState"), str("P")}},
        {"TransientState",
         [](const std::string& n) {
             return systemClass(n).property(Prop("P").transient().attr("DiscreteState"));
         },
         "stateInvalidProperties",
         {str("DiscreteState"), str("P")}},
        {"BothStates",
         [](const std::string& n) {
             // The property name is the only argument here, whereas the other state rows put the
             // kind of state before it.
             return systemClass(n).property(
                 Prop("P").attr("DiscreteState").attr("ContinuousState"));
         },
         "stateDiscreteContinuous",
         {str("P")}},
        {"LogicalDefault",
         [](const std::string& n) {
             // The property has no declared type, so the double 1 is refused as a Logical default.
             // With the type "double scalar" a double default is accepted, as the property Level
             // shows in ScalarTypedDefaultsThatASetAcceptsAreAccepted.
             return systemClass(n).property(
                 Prop("P").defaultValue(qxCreateDoubleScalar(1)).attr("Logical"));
         },
         "logicalDefaultMustBeLogicalScalar",
         {str("P")}},
        {"PositiveIntegerDefaultZero",
         [](const std::string& n) {
             // Zero is a whole number but not positive; the next row's 1.5 is positive but not
             // whole. Together they test both halves of the rule.
             return systemClass(n).property(
                 Prop("P").defaultValue(qxCreateDoubleScalar(0)).attr("PositiveInteger"));
         },
         "positiveIntDefaultMustBePosIntValuedScalar",
         {str("P")}},
        {"PositiveIntegerDefaultFraction",
         [](const std::string& n) {
             return systemClass(n).property(
                 Prop("P").defaultValue(qxCreateDoubleScalar(1.5)).attr("PositiveInteger"));
         },
         "positiveIntDefaultMustBePosIntValuedScalar",
         {str("P")}},
        // An empty value stored as the default counts as a default.
        {"DiscreteStateDefault",
         [](const std::string& n) {
             // Having no default at all is what a state needs: the property Discrete in
             // SwitchesOnCustomSetAndGetByAttributes declares none and is accepted.
             return systemClass(n).property(
                 Prop("P").defaultValue(qxCreateDoubleMatrix(0, 0)).attr("DiscreteState"));
         },
         "stateNonNullDefault",
         {str("DiscreteState"), str("P")}},
        {"ContinuousStateDefault",
         [](const std::string& n) {
             return systemClass(n).property(
                 Prop("P").defaultValue(qxCreateDoubleScalar(0)).attr("ContinuousState"));
         },
         "stateNonNullDefault",
         {str("ContinuousState"), str("P")}},
        // The paired property is only inherited: it does not count.
        {"UnpairedSet",
         [](const std::string& n) {
             // Needs ModeBase, which SetUpTestSuite defines. The set is paired by name, ModeSet
             // with Mode, and Mode exists here only in the superclass.
             return ClassDef(n)
                 .inherits("t.classvalidation.ModeBase")
                 .property(Prop("ModeSet").defaultValue(constrainedSet({"Fast", "Slow"})));
         },
         "InvalidLinkedProperty",
         {str("ModeSet"), str("Mode")}},
        {"MisspelledConstrainedDefault",
         [](const std::string& n) {
             // "fast" differs from the allowed "Fast" only in case, which is enough to refuse it,
             // and the message offers "Fast" as the replacement. The two values are expected as
             // UTF-16 arguments, the property names as plain strings.
             return systemClass(n)
                 .property(Prop("Mode").defaultValue(qxCreateString("fast")))
                 .property(Prop("ModeSet").defaultValue(constrainedSet({"Fast", "Slow"})));
         },
         "InvalidDefaultValue",
         {str("Mode"), resource_core::MessageArgument(std::u16string(u"fast")), str("Mode"),
          resource_core::MessageArgument(std::u16string(u"Fast"))}},
        // A property of a scalar type always holds a scalar: its default is checked as a set.
        {"ScalarTypedPositiveIntegerDefaultOfZero",
         [](const std::string& n) {
             return systemClass(n).property(Prop("P")
                                                .type("double scalar")
                                                .defaultValue(qxCreateDoubleScalar(0))
                                                .attr("PositiveInteger"));
         },
         "positiveIntDefaultMustBePosIntValuedScalar",
         {str("P")}},
        {"ScalarTypedPositiveIntegerWithoutDefault",
         [](const std::string& n) {
             // No default is declared, yet the class is refused, because the value that the type
             // supplies is checked too. The property Flag, a "logical scalar" with the Logical
             // attribute and no default, passes the same kind of check.
             return systemClass(n).property(
                 Prop("P").type("double scalar").attr("PositiveInteger"));
         },
         "positiveIntDefaultMustBePosIntValuedScalar",
         {str("P")}},
        {"ScalarTypedLogicalDefaultOfNaN",
         [](const std::string& n) {
             // The same type and attribute accept a default of 2 in the property Level, so it is
             // the NaN that is refused here, not the double type.
             return systemClass(n).property(Prop("P")
                                                .type("double scalar")
                                                .defaultValue(qxCreateDoubleScalar(std::nan("")))
                                                .attr("Logical"));
         },
         "logicalDefaultMustBeLogicalScalar",
         {str("P")}},
        {"OverridesRelease",
         [](const std::string& n) { return systemClass(n).method(noop("release")); },
         "invalidOverrideOfUserMethodSuggest",
         {str("t.classvalidation.RefusedOverridesRelease"), str("release"), str("release"),
          str("releaseImpl")}},
        {"OverridesReset",
         [](const std::string& n) { return systemClass(n).method(noop("reset")); },
         "invalidOverrideOfUserMethodSuggest",
         {str("t.classvalidation.RefusedOverridesReset"), str("reset"), str("reset"),
          str("resetImpl")}},
        {"OverridesIsLocked",
         [](const std::string& n) {
             // This key has no "Suggest" ending and takes three arguments: unlike release and
             // reset, isLocked has no Impl method that the message could name instead.
             return systemClass(n).method(
                 Method("isLocked").in("obj").out("flag").body([](host::authoring::Call& c) {
                     c.setOut(0, qxCreateLogicalScalar(false));
                 }));
         },
         "invalidOverrideOfUserMethod",
         {str("t.classvalidation.RefusedOverridesIsLocked"), str("isLocked"), str("isLocked")}},
        {"InputConstraintWithoutIndex",
         [](const std::string& n) {
             // `noop` declares only the object, so this method has no index. The expected count of
             // 1 leaves the object out; the next row overshoots it with two indices.
             return systemClass(n).method(noop("getInputDimensionConstraintImpl"));
         },
         "invalidImplMethodNumInArgs",
         {str("getInputDimensionConstraintImpl"),
          str("t.classvalidation.RefusedInputConstraintWithoutIndex"),
          str("getInputDimensionConstraintImpl"), num(1)}},
        {"OutputConstraintWithTwoIndices",
         [](const std::string& n) {
             return systemClass(n).method(noop("getOutputDimensionConstraintImpl").in("a").in("b"));
         },
         "invalidImplMethodNumInArgs",
         {str("getOutputDimensionConstraintImpl"),
          str("t.classvalidation.RefusedOutputConstraintWithTwoIndices"),
          str("getOutputDimensionConstraintImpl"), num(1)}},
    };
    return rows;
}

// Runs the table's rows as separate tests that share the one superclass defined below.
class RefusedClassDefinition : public ::testing::TestWithParam<RefusedClass> {
protected:
    // Runs once before the first row, so ModeBase is defined a single time however many rows there
    // are.
    static void SetUpTestSuite() {
        systemClass("t.classvalidation.ModeBase")
            .property(Prop("Mode").defaultValue(qxCreateString("Fast")))
            .define();
    }
};

// Defines the row's class, looks it up to make the hooks run, and then checks both the message and
// that no class is left behind.
TEST_P(RefusedClassDefinition, RaisesTheRuleMessageAndDiscardsTheClass) {
    const RefusedClass& row = GetParam();
    // For the row OverridesReset this gives "t.classvalidation.RefusedOverridesReset", the text
    // which that row expects as its first argument.
    const std::string name = std::string("t.classvalidation.Refused") + row.name;
    row.make(name).define();
    // The refusal must come from this lookup. The define() call above stands outside
    // raisedMessage, so an exception thrown there would fail the test.
    const resource_core::BaseMsgID msg =
        raisedMessage([&] { qcos::COSClass::getClassInterface(qcos::COSNameID(name)); });
    EXPECT_EQ(msg.id(), std::string("QUARN:system:") + row.key);
    EXPECT_EQ(msg.arguments, row.args);
    // Catches a refusal that raises the right message but still leaves the class registered.
    EXPECT_EQ(qcos::COSClass::findDefinedClass(qcos::COSNameID(name)), nullptr)
        << "a refused class is not defined";
}

INSTANTIATE_TEST_SUITE_P(EveryRule, RefusedClassDefinition, ::testing::ValuesIn(refusedClasses()),
                         [](const ::testing::TestParamInfo<RefusedClass>& info) {
                             return std::string(info.param.name);
                         });

// ---- accepted classes ----

qcos::COSClass* defined(const char* name) {
    // The first lookup of a class runs the definition check, so the tests below call this helper
    // before they read records, flags or methods.
    qcos::COSClass* cls = qcos::COSClass::getClassInterface(name);
    // A function that returns a value cannot use the ASSERT macros, so a null class is reported
    // here and still returned to the caller.
    EXPECT_NE(cls, nullptr) << name;
    return cls;
}

soqcos::impl::MetaProperty* recordOf(qcos::COSClass* cls, const char* property) {
    // findPropertyMember also finds inherited properties, so the record returned may belong to a
    // superclass; RegistersOwnPropertiesOnly relies on this for the property A.
    return soqcos::getCustomMetaPropertyState(cls->findPropertyMember(property));
}

// Keeps the order of getOwnMethods, and the tests compare the result as an ordered list.
std::vector<std::string> ownMethodNames(const qcos::COSClass* cls) {
    std::vector<std::string> names;
    for (const qcos::COSInterface* m : cls->getOwnMethods()) {
        names.emplace_back(qcos::cosiToMethod(m)->getName());
    }
    return names;
}

// A property and whether custom set and custom get are expected to be switched on for it.
struct AccessRow {
    const char* property;
    bool customSet;
    bool customGet;
};

// Custom set is expected for a property with public set access, and for one with restricted set
// access if it has a Logical, PositiveInteger or state attribute. Custom get is expected for the
// two states only. PrivateSet, with neither public access nor an attribute, gets neither.
TEST(ClassValidation, SwitchesOnCustomSetAndGetByAttributes) {
    systemClass("t.classvalidation.Switches")
        .property(Prop("Public"))
        .property(Prop("PrivateSet").setAccess(qcos::kAccessPrivate))
        .property(Prop("PrivateLogical").setAccess(qcos::kAccessPrivate).attr("Logical"))
        .property(Prop("PrivatePositive").setAccess(qcos::kAccessProtected).attr("PositiveInteger"))
        .property(Prop("Discrete").attr("DiscreteState"))
        .property(Prop("Continuous").setAccess(qcos::kAccessPrivate).attr("ContinuousState"))
        .define();
    qcos::COSClass* cls = defined("t.classvalidation.Switches");
    const AccessRow rows[] = {
        {"Public", true, false},         {"PrivateSet", false, false},
        {"PrivateLogical", true, false}, {"PrivatePositive", true, false},
        {"Discrete", true, true},        {"Continuous", true, true},
    };
    for (const AccessRow& row : rows) {
        const qcos::COSInterface* member = cls->findPropertyMember(row.property);
        EXPECT_EQ(qcos::COSCustomMetaClass::isCustomSetOn(member), row.customSet) << row.property;
        EXPECT_EQ(qcos::COSCustomMetaClass::isCustomGetOn(member), row.customGet) << row.property;
    }
}

// A class record lists only the properties that its own class declares; an inherited property is
// reached through the member and keeps the record of the class that declared it.
TEST(ClassValidation, RegistersOwnPropertiesOnly) {
    systemClass("t.classvalidation.RegBase").property(Prop("A")).define();
    ClassDef("t.classvalidation.RegSub")
        .inherits("t.classvalidation.RegBase")
        .property(Prop("B"))
        .define();
    qcos::COSClass* sub = defined("t.classvalidation.RegSub");
    soqcos::impl::MetaClass* subRecord = soqcos::getCustomMetaClassFromClassInfo(sub);
    soqcos::impl::MetaClass* baseRecord =
        soqcos::getCustomMetaClassFromClassInfo(defined("t.classvalidation.RegBase"));
    ASSERT_NE(subRecord, nullptr);
    // RegSub inherits A and declares B, so a size of 1 means that A was not copied into its table.
    // Stopping here also keeps `at` below from running on an empty table.
    ASSERT_EQ(subRecord->ownPropertyStates.size(), 1u);
    soqcos::impl::MetaProperty* b = subRecord->ownPropertyStates.at(qcos::COSNameID("B"));
    // Compares pointers: the table must refer to the member's own record, not to a copy that could
    // drift from it.
    EXPECT_EQ(b, recordOf(sub, "B"));
    EXPECT_EQ(b->owner, subRecord);
    EXPECT_EQ(b->propertyName, qcos::COSNameID("B"));
    EXPECT_EQ(recordOf(sub, "A")->owner, baseRecord) << "the inherited record keeps its owner";
}

TEST(ClassValidation, SystemInterfacePropertiesAreNontunableAndRegistered) {
    qcos::COSClass* cls = defined("quarn.system.SystemInterface");
    soqcos::impl::MetaClass* record = soqcos::getCustomMetaClassFromClassInfo(cls);
    ASSERT_NE(record, nullptr);
    // With no own properties the loop below would pass without checking anything.
    ASSERT_FALSE(cls->getOwnProperties().empty());
    for (qcos::COSInterface* member : cls->getOwnProperties()) {
        soqcos::impl::MetaProperty* property = soqcos::getCustomMetaPropertyState(member);
        ASSERT_NE(property, nullptr);
        EXPECT_TRUE(property->Nontunable) << property->propertyName.str();
        EXPECT_EQ(property->owner, record);
        const auto* builtIn = dynamic_cast<const soqcos::CommonPIBase*>(qcos::cosiToProp(member));
        // Custom set is expected on every own property except a built-in one whose ownFlag is
        // zero. A member that is not a CommonPIBase makes the cast give null and counts as an
        // ordinary property.
        const bool expectCustomSet = builtIn == nullptr || builtIn->ownFlag() != 0;
        EXPECT_EQ(qcos::COSCustomMetaClass::isCustomSetOn(member), expectCustomSet);
    }
}

// The counterpart of the scalar-typed rows in the refused table: 3 is a positive integer, Flag
// relies on its type's value, and the double 2 is accepted for Logical.
TEST(ClassValidation, ScalarTypedDefaultsThatASetAcceptsAreAccepted) {
    systemClass("t.classvalidation.ScalarTypedDefaults")
        .property(Prop("Count")
                      .type("double scalar")
                      .defaultValue(qxCreateDoubleScalar(3))
                      .attr("PositiveInteger"))
        .property(Prop("Flag").type("logical scalar").attr("Logical"))
        .property(Prop("Level")
                      .type("double scalar")
                      .defaultValue(qxCreateDoubleScalar(2))
                      .attr("Logical"))
        .define();
    // The main check is that this lookup raises nothing; an exception from the hooks would fail
    // the test here.
    qcos::COSClass* cls = defined("t.classvalidation.ScalarTypedDefaults");
    ASSERT_NE(cls, nullptr);
    EXPECT_NE(recordOf(cls, "Count"), nullptr);
}

TEST(ClassValidation, FrameworkSystemPropIsNeitherCheckedNorGivenOverrides) {
    // An empty list means that release, reset and isLocked were not added. That the class is left
    // unchecked shows only in the lookup raising no message.
    EXPECT_TRUE(ownMethodNames(defined("quarn.system.SystemProp")).empty());
}

// The framework's classes are known by their full names: author classes that share their short
// names get every rule, the overrides and their own tunability.
TEST(ClassValidation, AuthorClassesNamedLikeFrameworkClassesAreCheckedAsAnyOther) {
    // Only the last part of the name matches the framework class, so P must be refused exactly as
    // in the row LogicalAndPositiveInteger.
    systemClass("t.classvalidation.refused.SystemProp")
        .property(Prop("P").attr("Logical").attr("PositiveInteger"))
        .define();
    const resource_core::BaseMsgID refused = raisedMessage(
        [] { qcos::COSClass::getClassInterface("t.classvalidation.refused.SystemProp"); });
    EXPECT_EQ(refused.id(), "QUARN:system:attributeMismatch");
    EXPECT_EQ(refused.arguments, (std::vector<resource_core::MessageArgument>{str("P")}));

    for (const char* name : {"t.classvalidation.SystemProp", "t.classvalidation.SystemInterface"}) {
        systemClass(name).property(Prop("P").attr("Logical")).define();
        qcos::COSClass* cls = defined(name);
        ASSERT_NE(cls, nullptr) << name;
        soqcos::impl::MetaProperty* p = recordOf(cls, "P");
        ASSERT_NE(p, nullptr) << name;
        // The framework's own SystemInterface has its properties marked Nontunable; an author
        // class with the same short name must not pick that up.
        EXPECT_FALSE(p->Nontunable) << name;
        EXPECT_EQ(soqcos::getCustomMetaClassFromClassInfo(cls)->ownPropertyStates.size(), 1u)
            << name;
        // The class declares no methods itself, so the list consists of just the three added
        // overrides, in the order in which they are added.
        EXPECT_EQ(ownMethodNames(cls), (std::vector<std::string>{"release", "reset", "isLocked"}))
            << name;
        // P is the only own property, so front() is P.
        EXPECT_TRUE(qcos::COSCustomMetaClass::isCustomSetOn(cls->getOwnProperties().front()))
            << name;
    }
}

TEST(ClassValidation, OverridesGoOnlyToClassesDerivingFromSystem) {
    systemClass("t.classvalidation.WithOverrides").method(noop("stepImpl")).define();
    qcos::COSClass* author = defined("t.classvalidation.WithOverrides");
    // The author's own method comes first and the added overrides follow it.
    EXPECT_EQ(ownMethodNames(author),
              (std::vector<std::string>{"stepImpl", "release", "reset", "isLocked"}));
    for (const qcos::COSInterface* m : author->getOwnMethods()) {
        if (std::string(qcos::cosiToMethod(m)->getName()) != "stepImpl") {
            // The added methods must be OverrideMI objects; matching names alone would not show
            // where they came from.
            EXPECT_NE(dynamic_cast<const soqcos::OverrideMI*>(qcos::cosiToMethod(m)), nullptr);
        }
    }
    // quarn.System is the class whose methods are overridden, so the overrides belong to its
    // subclasses and not to itself.
    for (const std::string& name : ownMethodNames(defined("quarn.System"))) {
        EXPECT_TRUE(name != "release" && name != "reset" && name != "isLocked")
            << "not on quarn.System itself: " << name;
    }
    ClassDef("t.classvalidation.AttributesOnly").inherits("quarn.system.SystemAttributes").define();
    qcos::COSClass* attributesOnly = defined("t.classvalidation.AttributesOnly");
    // The class does have a record of its own, so the empty method list below is not explained by
    // the class lacking the library's metadata.
    ASSERT_NE(soqcos::getCustomMetaClassFromClassInfo(attributesOnly), nullptr);
    EXPECT_TRUE(ownMethodNames(attributesOnly).empty()) << "not a System class";
}

} // namespace
