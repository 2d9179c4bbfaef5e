// The member configuration of real classes: the Impl inventory, the adaptor preset, inherited
// StrictDefaults, merged property tables, save/load and display flags.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <qcos/COSClass.hpp>

#include "core/MetaRecords.hpp"

namespace {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;
using host::authoring::Prop;
using soqcos::impl::MetaClass;

// Defines classes on the framework's bases and reads back the configuration record that each
// definition filled in: authored methods, step argument counts, inherited StrictDefaults, merged
// property lookup and the save/load warning. Where only the presence of a method matters, a
// protected method with an empty body stands in for it. One table of method names and flag members
// drives both the test that authored methods are found and the test that framework classes keep
// their defaults. Class names differ from test to test, so no test reads a record made by another.
Method implMethod(const char* name) {
    return Method(name).in("obj").access(qcos::kAccessProtected).body([](Call&) {});
}

// Gives the class's own record by reference, not a copy; MergedTables relies on that when it
// compares a property's owner with the address of the record. The class must be defined before the
// call.
MetaClass& recordOf(const char* className) {
    qcos::COSClass* cls = qcos::COSClass::getClassInterface(className);
    EXPECT_NE(cls, nullptr) << className;
    MetaClass* record = soqcos::getCustomMetaClassFromClassInfo(cls);
    EXPECT_NE(record, nullptr) << className;
    return *record;
}

// Pairs a method name with a pointer to the bool member it should set, so that a loop can read the
// flag of any record as record.*row.flag.
struct FlagRow {
    const char* method;
    bool MetaClass::*flag;
};

// Every flag the inventory sets from one authored method (the Nondirect ones apart).
const FlagRow kAuthoredFlags[] = {
    {"getNumInputsImpl", &MetaClass::hasGetNumInputsImpl},
    {"getNumOutputsImpl", &MetaClass::hasGetNumOutputsImpl},
    {"resetImpl", &MetaClass::hasResetImpl},
    {"releaseImpl", &MetaClass::hasReleaseImpl},
    {"getSampleTimeImpl", &MetaClass::hasGetSampleTimeImpl},
    {"stepImpl", &MetaClass::hasStepImpl},
    {"getDiscreteStateImpl", &MetaClass::hasGetDiscreteStateImpl},
    {"isInputDataTypeMutableImpl", &MetaClass::hasIsInputDataTypeMutableImpl},
    {"isInputSizeLockedImpl", &MetaClass::hasIsInputSizeLockedImpl},
    {"isInputSizeMutableImpl", &MetaClass::hasIsInputSizeMutableImpl},
    {"isInputComplexityLockedImpl", &MetaClass::hasIsInputComplexityLockedImpl},
    {"isInputComplexityMutableImpl", &MetaClass::hasIsInputComplexityMutableImpl},
    {"isOutputComplexityLockedImpl", &MetaClass::hasIsOutputComplexityLockedImpl},
    {"processInputSizeChangeImpl", &MetaClass::hasProcessInputSizeChangeImpl},
    {"isInputDirectFeedthroughImpl", &MetaClass::hasIsInputDirectFeedthroughImpl},
    {"processInputSpecificationChangeImpl", &MetaClass::hasProcessInputSpecificationChangeImpl},
    {"isTunablePropertyDataTypeMutableImpl", &MetaClass::hasIsTunablePropertyDataTypeMutableImpl},
    {"isDiscreteStateSpecificationMutableImpl",
     &MetaClass::hasIsDiscreteStateSpecificationMutableImpl},
    {"getImpulseResponseLengthImpl", &MetaClass::hasGetImpulseResponseLengthImpl},
    {"setupImpl", &MetaClass::hasSetupImpl},
    {"validateInputsImpl", &MetaClass::hasValidateInputsImpl},
    {"getPropertyGroups", &MetaClass::hasGetPropertyGroups},
    {"getPropertyGroupsLongImpl", &MetaClass::hasGetPropertyGroupsLongImpl},
    {"getHeader", &MetaClass::hasGetHeader},
    {"getFooter", &MetaClass::hasGetFooter},
};

// Each of the 25 rows gets a class that authors just that method, and all 25 flags are checked on
// it. This catches a name matched too loosely: the class with "getPropertyGroupsLongImpl" must not
// set the flag of "getPropertyGroups", although the longer name starts with the shorter.
TEST(ImplInventory, EachAuthoredMethodSetsItsFlagAlone) {
    for (const FlagRow& row : kAuthoredFlags) {
        // The method name becomes part of the class name, for example
        // "t.memberconfig.Authors_resetImpl", so each row has a fresh class.
        const std::string name = std::string("t.memberconfig.Authors_") + row.method;
        ClassDef(name).inherits("quarn.System").method(implMethod(row.method)).define();
        const MetaClass& record = recordOf(name.c_str());
        for (const FlagRow& other : kAuthoredFlags) {
            // Comparing addresses tells whether both loops stand on the same row. It works because
            // both take references into the one table; copies would never compare equal.
            EXPECT_EQ(record.*other.flag, &other == &row)
                << "class authoring " << row.method << ", flag of " << other.method;
        }
        // These two flags are missing from the table since they belong to Nondirect classes; a
        // plain class must leave both unset.
        EXPECT_FALSE(record.hasOutputImpl || record.hasUpdateImpl) << row.method;
    }
}

TEST(ImplInventory, StepCountsAreNegatedForVariableArgumentLists) {
    ClassDef("t.memberconfig.VarStep")
        .inherits("quarn.System")
        .method(Method("stepImpl").in("obj").varargin().out("y").access(qcos::kAccessProtected))
        .define();
    ClassDef("t.memberconfig.TwoOutputs")
        .inherits("quarn.System")
        .method(Method("stepImpl").in("obj").out("a").out("b").access(qcos::kAccessProtected))
        .define();
    ClassDef("t.memberconfig.VarOut")
        .inherits("quarn.System")
        .method(Method("stepImpl").in("obj").in("u").varargout().access(qcos::kAccessProtected))
        .define();
    const MetaClass& var = recordOf("t.memberconfig.VarStep");
    // The object counts as an input, so obj and varargin make 2, and the trailing varargin turns
    // that into -2. The single output y has a fixed count and stays 1.
    EXPECT_EQ(var.stepNumInputs, -2);
    EXPECT_EQ(var.stepNumOutputs, 1);
    const MetaClass& two = recordOf("t.memberconfig.TwoOutputs");
    // With no variable list the counts stay positive: obj alone is 1 input, a and b are 2 outputs.
    EXPECT_EQ(two.stepNumInputs, 1);
    EXPECT_EQ(two.stepNumOutputs, 2);
    EXPECT_EQ(two.stepMethodName, "stepImpl");
    EXPECT_TRUE(two.hasStepImpl);
    const MetaClass& varOut = recordOf("t.memberconfig.VarOut");
    // The two sides are negated independently: obj and u stay 2 although the output side is
    // variable.
    EXPECT_EQ(varOut.stepNumInputs, 2);
    EXPECT_EQ(varOut.stepNumOutputs, -1) << "the one output is varargout";
}

TEST(ImplInventory, OnlyAClassLeavingIsInactivePropertyToTheFrameworkIsMarkedSo) {
    ClassDef("t.memberconfig.DefaultRelevance")
        .inherits("quarn.System")
        .method(implMethod("stepImpl"))
        .define();
    ClassDef("t.memberconfig.OwnRelevance")
        .inherits("quarn.System")
        .method(Method("isInactiveProperty")
                    .in("obj")
                    .in("name")
                    .out("flag")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) { c.setOut(0, qxCreateLogicalScalar(true)); }))
        .define();
    // Authors nothing itself. The flag must still be false, since the method this class ends up
    // with is its superclass's and not the framework's.
    ClassDef("t.memberconfig.InheritedRelevance").inherits("t.memberconfig.OwnRelevance").define();
    EXPECT_TRUE(recordOf("t.memberconfig.DefaultRelevance").usesFrameworkIsInactiveProperty);
    EXPECT_FALSE(recordOf("t.memberconfig.OwnRelevance").usesFrameworkIsInactiveProperty);
    EXPECT_FALSE(recordOf("t.memberconfig.InheritedRelevance").usesFrameworkIsInactiveProperty);
}

TEST(ImplInventory, NondirectClassCountsOutputImpl) {
    // outputImpl and stepImpl get different signatures on purpose: 3 inputs and 1 output against 1
    // input and 2 outputs. The recorded counts therefore show which of the two was read.
    ClassDef("t.memberconfig.Nondirect")
        .inherits("quarn.System")
        .inherits("quarn.system.mixin.Nondirect")
        .method(
            Method("outputImpl").in("obj").in("u").in("v").out("y").access(qcos::kAccessProtected))
        .method(implMethod("updateImpl"))
        .method(Method("stepImpl").in("obj").out("a").out("b").access(qcos::kAccessProtected))
        .define();
    const MetaClass& record = recordOf("t.memberconfig.Nondirect");
    EXPECT_EQ(record.stepMethodName, "outputImpl");
    // obj, u and v; a count of 1 here would mean that stepImpl had been read instead.
    EXPECT_EQ(record.stepNumInputs, 3);
    EXPECT_EQ(record.stepNumOutputs, 1);
    EXPECT_TRUE(record.hasOutputImpl);
    EXPECT_TRUE(record.hasUpdateImpl);
    EXPECT_FALSE(record.hasStepImpl) << "not looked at for Nondirect classes";
}

TEST(ImplInventory, FrameworkAndNonSystemClassesKeepTheDefaults) {
    // Authors two methods from the table but inherits from SystemAttributes rather than System, so
    // they must leave no trace in the record.
    ClassDef("t.memberconfig.AttributesClass")
        .inherits("quarn.system.SystemAttributes")
        .method(implMethod("stepImpl"))
        .method(implMethod("setupImpl"))
        .define();
    for (const char* name : {"quarn.System", "t.memberconfig.AttributesClass"}) {
        const MetaClass& record = recordOf(name);
        for (const FlagRow& row : kAuthoredFlags) {
            EXPECT_FALSE(record.*row.flag) << name << " " << row.method;
        }
        // The marker for "not counted" must stay in place, so that a class without an inventory
        // cannot be taken for one whose step method has a known number of arguments.
        EXPECT_EQ(record.stepNumInputs, soqcos::kNotFixedCount) << name;
        EXPECT_EQ(record.stepNumOutputs, soqcos::kNotFixedCount) << name;
        EXPECT_TRUE(record.stepMethodName.empty()) << name;
    }
}

TEST(ImplInventory, InventoryOfAnAdaptorReplacesThePreset) {
    ClassDef("t.memberconfig.Adaptor")
        .inherits("quarn.system.SystemAdaptor")
        .method(Method("stepImpl").in("obj").in("u").out("y").access(qcos::kAccessProtected))
        .method(implMethod("getNumInputsImpl"))
        .define();
    // Only stepImpl and getNumInputsImpl are authored, so the flags expected false below show that
    // nothing of the preset survives for methods the author did not write.
    const MetaClass& record = recordOf("t.memberconfig.Adaptor");
    EXPECT_TRUE(record.hasGetNumInputsImpl);
    EXPECT_FALSE(record.hasGetNumOutputsImpl) << "the author's inventory wins over the preset";
    EXPECT_FALSE(record.hasResetImpl);
    EXPECT_FALSE(record.hasReleaseImpl);
    // obj and u give 2; the step signature is counted for an adaptor just as for a direct subclass
    // of System.
    EXPECT_EQ(record.stepNumInputs, 2);
    EXPECT_EQ(record.stepNumOutputs, 1);
}

TEST(ImplInventory, OverrideForwardersAreNotRefused) {
    ClassDef("t.memberconfig.InheritsOverrides").inherits("quarn.System").define();
    ClassDef("t.memberconfig.InheritsOverridesSub")
        .inherits("t.memberconfig.InheritsOverrides")
        .define();
    // Neither class authors a method, so a refusal could come only from what they inherit. Getting
    // the class at the second level is the whole check.
    EXPECT_NE(qcos::COSClass::getClassInterface("t.memberconfig.InheritsOverridesSub"), nullptr);
}

TEST(DimensionConstraints, OneIndexOrVarargin) {
    // implMethod already supplies obj, so the two signatures are (obj, varargin) and (obj, index).
    // A class that can be fetched afterwards is one whose signatures were accepted.
    ClassDef("t.memberconfig.Constraints")
        .inherits("quarn.System")
        .method(implMethod("getInputDimensionConstraintImpl").varargin())
        .method(implMethod("getOutputDimensionConstraintImpl").in("index"))
        .define();
    EXPECT_NE(qcos::COSClass::getClassInterface("t.memberconfig.Constraints"), nullptr);
}

TEST(StrictDefaults, InheritedFromAnySuperclassRecord) {
    ClassDef("t.memberconfig.StrictBase").inherits("quarn.System").attr("StrictDefaults").define();
    ClassDef("t.memberconfig.LooseBase").inherits("quarn.System").define();
    // The superclass without the attribute comes first, so looking at the first superclass alone
    // would give false.
    ClassDef("t.memberconfig.StrictSecond")
        .inherits("t.memberconfig.LooseBase")
        .inherits("t.memberconfig.StrictBase")
        .define();
    // One level further down and without the attribute itself: the value must have been stored in
    // StrictSecond's record to be handed on.
    ClassDef("t.memberconfig.StrictGrandchild").inherits("t.memberconfig.StrictSecond").define();
    ClassDef("t.memberconfig.Loose").inherits("t.memberconfig.LooseBase").define();
    EXPECT_TRUE(recordOf("t.memberconfig.StrictSecond").strictDefaults);
    EXPECT_TRUE(recordOf("t.memberconfig.StrictGrandchild").strictDefaults);
    EXPECT_FALSE(recordOf("t.memberconfig.Loose").strictDefaults);
    // The inherited value is what the class attribute reads back.
    for (const char* name : {"t.memberconfig.StrictSecond", "t.memberconfig.Loose"}) {
        qcos::COSClass* cls = qcos::COSClass::getClassInterface(name);
        // The attribute is a property of the metaclass, so it is looked up there and then read
        // with the class itself as the object.
        const qcos::COSPropInfo* attribute =
            qcos::cosiToProp(cls->getMetaClass()->findPropertyMember("StrictDefaults"));
        ASSERT_NE(attribute, nullptr) << name;
        // Compares the attribute with the record for one strict and one loose class, so that a
        // fixed answer of either kind would fail.
        EXPECT_EQ(attribute->getValue(cls).scalarBool(), recordOf(name).strictDefaults) << name;
    }
}

TEST(MergedTables, OwnThenFirstSuperclassWins) {
    // P carries a different attribute in each class that declares it, and only MergeB has Q. Which
    // record a lookup returns thus tells where it came from.
    ClassDef("t.memberconfig.MergeA")
        .inherits("quarn.System")
        .property(Prop("P").attr("Logical"))
        .define();
    ClassDef("t.memberconfig.MergeB")
        .inherits("quarn.System")
        .property(Prop("P").attr("PositiveInteger"))
        .property(Prop("Q"))
        .define();
    ClassDef("t.memberconfig.MergeAB")
        .inherits("t.memberconfig.MergeA")
        .inherits("t.memberconfig.MergeB")
        .define();
    ClassDef("t.memberconfig.MergeOwn")
        .inherits("t.memberconfig.MergeAB")
        .property(Prop("P").attr("Nontunable"))
        .define();
    MetaClass& a = recordOf("t.memberconfig.MergeA");
    MetaClass& b = recordOf("t.memberconfig.MergeB");
    MetaClass& ab = recordOf("t.memberconfig.MergeAB");
    MetaClass& own = recordOf("t.memberconfig.MergeOwn");
    // Both sides are pointers: a merged class refers to the record of the superclass instead of
    // holding a copy. P is in both superclasses and MergeA is named first, so its record wins.
    EXPECT_EQ(soqcos::findPropertyState(ab, std::string("P")),
              soqcos::findPropertyState(a, std::string("P")));
    // MergeA has no Q, so the lookup must go on to the second superclass rather than stop at the
    // first.
    EXPECT_EQ(soqcos::findPropertyState(ab, std::string("Q")),
              soqcos::findPropertyState(b, std::string("Q")));
    soqcos::impl::MetaProperty* ownP = soqcos::findPropertyState(own, std::string("P"));
    ASSERT_NE(ownP, nullptr);
    // Declaring P again makes a new record owned by this class, which hides the one from MergeA.
    EXPECT_EQ(ownP->owner, &own);
    EXPECT_TRUE(ownP->Nontunable);
    // Redeclaring P leaves Q alone: two levels down it is still MergeB's record.
    EXPECT_EQ(soqcos::findPropertyState(own, std::string("Q")),
              soqcos::findPropertyState(b, std::string("Q")));
}

TEST(SaveLoadWarning, OnlyForSavedNonPublicPropertiesWithoutBothMethods) {
    struct Row {
        const char* name;
        Prop property;
        std::vector<const char*> methods;
        bool warn;
    };
    // The first three rows warn because a saved property has a non-public side and at least one of
    // the two methods is missing; saveObjectImpl alone is not enough. The other rows each take one
    // condition away: both methods are present, the property is transient, dependent or static, or
    // it is public, in which case a lone loadObjectImpl does no harm.
    const Row rows[] = {
        {"t.memberconfig.SavePrivate", Prop("P").access(qcos::kAccessPrivate), {}, true},
        {"t.memberconfig.SaveProtectedGet",
         Prop("P").getAccess(qcos::kAccessProtected),
         {"saveObjectImpl"},
         true},
        {"t.memberconfig.SavePrivateGetPublicSet",
         Prop("P").getAccess(qcos::kAccessPrivate),
         {},
         true},
        {"t.memberconfig.SaveBoth",
         Prop("P").setAccess(qcos::kAccessPrivate),
         {"saveObjectImpl", "loadObjectImpl"},
         false},
        {"t.memberconfig.SaveTransient",
         Prop("P").access(qcos::kAccessPrivate).transient(),
         {},
         false},
        {"t.memberconfig.SaveDependent",
         Prop("P").access(qcos::kAccessPrivate).dependent(),
         {},
         false},
        {"t.memberconfig.SaveStatic", Prop("P").access(qcos::kAccessPrivate).isStatic(), {}, false},
        {"t.memberconfig.SavePublic", Prop("P"), {"loadObjectImpl"}, false},
    };
    for (const Row& row : rows) {
        // Kept in a variable, since the number of methods differs from row to row; the class
        // exists only once define() has run.
        ClassDef def(row.name);
        def.inherits("quarn.System").property(row.property);
        for (const char* m : row.methods) {
            def.method(implMethod(m));
        }
        def.define();
        EXPECT_EQ(recordOf(row.name).saveLoadNotImplementedWarn, row.warn) << row.name;
    }
}

} // namespace
