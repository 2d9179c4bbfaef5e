// Constrained sets: pairing a property with its "...Set" companion, the set type the host names,
// the default check, and callFindMatch with the framework's ConstrainedSet class.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>

#include "../../../platform/framework/ConstrainedSet.hpp"
#include "MessageAssertions.hpp"
#include "StringSetTestSupport.hpp"
#include "attributes/MemberConfiguration.hpp"
#include "attributes/TextConversion.hpp"
#include "core/MetaRecords.hpp"

namespace {

using host::authoring::ClassDef;
using host::authoring::Prop;
using stringset_test::constrainedSet;

// Defines throwaway classes through the authoring interface and reads the records built for their
// properties, to check how a property is tied to its companion set and in which text form a match
// comes back. The pairing tests reach those records by class and property name. The set type tests
// first put a stub in place of the host function named here, and a guard object puts the
// framework's function back. The callFindMatch tests need no class and work on a set value
// directly.
constexpr const char* kTypeFunction = "quarn.system.internal.getConstrainedSetType";

// A missing class is reported as a non-fatal failure and answers null, so the caller goes on
// running; LinksThePropertyAndItsSet therefore asserts on both pointers before it reads them.
soqcos::impl::MetaProperty* recordOf(const char* className, const char* property) {
    qcos::COSClass* cls = qcos::COSClass::getClassInterface(className);
    EXPECT_NE(cls, nullptr) << className;
    return cls != nullptr ? soqcos::getCustomMetaPropertyState(cls->findPropertyMember(property))
                          : nullptr;
}

// Replaces the host function for the length of a test.
class ReplacedSetTypeFunction {
public:
    // Registration goes by name, so the stub takes the place of the framework's function and must
    // be in place before the class under test is defined.
    explicit ReplacedSetTypeFunction(host::HostFunction f) {
        host::registerFunction(kTypeFunction, std::move(f));
    }
    // Runs also when a test leaves its scope early, so that later class definitions get the
    // framework's answer again.
    ~ReplacedSetTypeFunction() {
        host::registerFunction(kTypeFunction, host::framework::getConstrainedSetType);
    }
};

TEST(ConstrainedSetPairing, LinksThePropertyAndItsSet) {
    ClassDef("t.constrainedset.Paired")
        .inherits("quarn.System")
        .property(Prop("Mode").defaultValue(qxCreateString("Fast")).setAccess(qcos::kAccessPrivate))
        .property(Prop("ModeSet")
                      .defaultValue(constrainedSet({"Fast", "Slow"}))
                      .access(qcos::kAccessPrivate))
        .property(Prop("Other"))
        .define();
    soqcos::impl::MetaProperty* mode = recordOf("t.constrainedset.Paired", "Mode");
    soqcos::impl::MetaProperty* set = recordOf("t.constrainedset.Paired", "ModeSet");
    ASSERT_NE(mode, nullptr);
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(mode->ConstrainedSet);
    // The link is the address of the set property's own record, the same one that recordOf gives
    // for "ModeSet", not a copy.
    EXPECT_EQ(mode->constrainingSet, set);
    EXPECT_EQ(mode->constrainedSetType, soqcos::kConstrainedSetCharacterVector);
    EXPECT_FALSE(mode->isConstrainingSet);
    EXPECT_TRUE(set->isConstrainingSet);
    EXPECT_FALSE(set->ConstrainedSet);
    EXPECT_FALSE(recordOf("t.constrainedset.Paired", "Other")->ConstrainedSet);
    // Private sets: only the pairing switched the custom set on.
    EXPECT_TRUE(qcos::COSCustomMetaClass::isCustomSetOn(mode->propertyInterface.get()));
    EXPECT_TRUE(qcos::COSCustomMetaClass::isCustomSetOn(set->propertyInterface.get()));
}

TEST(ConstrainedSetPairing, StringDefaultGivesStringSetsAndNumbersAreNotCompared) {
    ClassDef("t.constrainedset.PairedString")
        .inherits("quarn.System")
        .property(Prop("Mode").defaultValue(qxCreateStringScalar(u"Slow")))
        .property(Prop("ModeSet").defaultValue(constrainedSet({"Fast", "Slow"})))
        .property(Prop("Level").defaultValue(qxCreateDoubleScalar(3)))
        .property(Prop("LevelSet").defaultValue(constrainedSet({"Low", "High"})))
        .define();
    // Both pairing tests build their sets with the same helper, so the type follows the default:
    // the string scalar "Slow" gives a String set, the char row "Fast" above a CharacterVector
    // set.
    EXPECT_EQ(recordOf("t.constrainedset.PairedString", "Mode")->constrainedSetType,
              soqcos::kConstrainedSetString);
    // 3 is no member of {"Low", "High"}, yet the class is defined and the pair is made.
    EXPECT_TRUE(recordOf("t.constrainedset.PairedString", "Level")->ConstrainedSet)
        << "a numeric default is accepted";
}

TEST(ConstrainedSetPairing, SetPropertiesOfOtherClassesAreNotPaired) {
    ClassDef("t.constrainedset.NotPaired")
        .inherits("quarn.System")
        .property(Prop("Mode"))
        .property(Prop("ModeSet").defaultValue(qxCreateString("Fast")))
        .define();
    // The name alone does not make a pair: "ModeSet" holds the char row "Fast" here, not a set
    // object.
    EXPECT_FALSE(recordOf("t.constrainedset.NotPaired", "Mode")->ConstrainedSet);
    EXPECT_FALSE(recordOf("t.constrainedset.NotPaired", "ModeSet")->isConstrainingSet);
}

TEST(ConstrainedSetType, AnswerOfTheHostFunction) {
    struct Row {
        const char* className;
        host::HostFunction answer;
        int type;
    };
    auto answering = [](const char* text) {
        return [text](int, qxArray** out, int, qxArray* const*) { out[0] = qxCreateString(text); };
    };
    const Row rows[] = {
        {"t.constrainedset.TypeString", answering("String"), soqcos::kConstrainedSetString},
        {"t.constrainedset.TypeChar", answering("CharacterVector"),
         soqcos::kConstrainedSetCharacterVector},
        {"t.constrainedset.TypeOther", answering("Other"), soqcos::kConstrainedSetUnspecified},
        {"t.constrainedset.TypeFailing",
         [](int, qxArray**, int, qxArray* const*) {
             // An error in the host function must not stop the class definition; the pair gets the
             // same unspecified type as for the unknown answer "Other".
             foundation::core::except::throwHostError(resource_core::BaseMsgID(
                 "quarnhost:function", "undefinedFunction", {std::string("x")}));
         },
         soqcos::kConstrainedSetUnspecified},
    };
    for (const Row& row : rows) {
        // Lives for one row only and comes before define(), so this row's stub answers; a class
        // name per row keeps the records apart.
        ReplacedSetTypeFunction replaced(row.answer);
        ClassDef(row.className)
            .inherits("quarn.System")
            .property(Prop("Mode"))
            .property(Prop("ModeSet").defaultValue(constrainedSet({"Fast"})))
            .define();
        EXPECT_EQ(recordOf(row.className, "Mode")->constrainedSetType, row.type) << row.className;
    }
}

TEST(CallFindMatch, ConvertsTheMatchToTheSetType) {
    matrix::unique_array set(constrainedSet({"Fast", "Slow"}));
    matrix::unique_array given(qxCreateStringScalar(u"slow"));
    struct Row {
        int type;
        const char* className;
    };
    // The given text is a string scalar in all three rows, so types 0 and 1 show a real conversion
    // to char. "slow" comes back as "Slow", the spelling held by the set.
    for (const Row& row : {Row{0, "char"}, Row{1, "char"}, Row{2, "string"}}) {
        matrix::unique_array match =
            soqcos::callFindMatch(set.get(), given.get(), "Mode", row.type);
        ASSERT_TRUE(match) << row.type;
        EXPECT_EQ(qxGetClassName(match.get()), row.className) << row.type;
        EXPECT_EQ(soqcos::toU16StringCopy(match, true), u"Slow") << row.type;
    }
    matrix::unique_array exactChar(qxCreateString("Fast"));
    // The other direction: a char row that matches exactly is still converted to a string scalar
    // for type 2.
    matrix::unique_array asString = soqcos::callFindMatch(set.get(), exactChar.get(), "Mode", 2);
    EXPECT_EQ(qxGetClassName(asString.get()), "string");
}

TEST(CallFindMatch, TextOutsideTheSetRaisesTheSetsError) {
    matrix::unique_array set(constrainedSet({"Fast", "Slow"}));
    matrix::unique_array given(qxCreateString("Medium"));
    const resource_core::BaseMsgID msg = testing_support::raisedMessage(
        [&] { soqcos::callFindMatch(set.get(), given.get(), "Mode", 1); });
    EXPECT_EQ(msg.id(), "quarnhost:cos:invalidValueForType");
    // The one argument is the property name handed to callFindMatch, not the refused text
    // "Medium".
    EXPECT_EQ(msg.arguments, std::vector<resource_core::MessageArgument>{
                                 resource_core::MessageArgument(std::u16string(u"Mode"))});
}

} // namespace
