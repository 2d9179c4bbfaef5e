// Dynamic enumerations: how enumeration defaults are classified while a class is defined, the
// definition-time errors, the meta-property attributes, and each object's active members (the
// refusal of an inactive member, the reset after a controlling property changes, the hidden
// query of the active member positions).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <host/Warnings.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

#include "CustomPropertySetTestSupport.hpp"
#include "MessageAssertions.hpp"
#include "attributes/DynamicEnumerations.hpp"
#include "core/MetaRecords.hpp"

namespace {

using namespace propertyset_test::names;
using testing_support::num;

// The three lamp classes with a "Color" property take its default from this class or inherit it,
// so Color has to be defined before any of them.
constexpr const char* kColor = "t.dynenum.Color";
constexpr const char* kLamp = "t.dynenum.Lamp";
constexpr const char* kPlainLamp = "t.dynenum.PlainLamp";
// Declares "Color" as "any", so a value of another class reaches the enumeration handling
// unconverted. kLamp types the property, and text set there is first turned into a member.
constexpr const char* kUntypedLamp = "t.dynenum.UntypedLamp";
// Adds no property of its own, so all it knows of "Color" and "Wide" comes from the records of
// kLamp.
constexpr const char* kDerivedLamp = "t.dynenum.DerivedLamp";
constexpr const char* kPlainEnum = "t.dynenum.PlainEnum"; // no static methods
// Members R, G, B like Color, without static methods: only its class tells it from Color.
constexpr const char* kColorTwin = "t.dynenum.ColorTwin";

// Counts the runs of Color's "activeMembers", those on the class defaults included. Tests that
// read it set it to zero after making their object, so that it covers just the sets under test.
int activeMembersCalls = 0;

// The result is owned: callers wrap it in a unique_array or hand it to defaultValue().
qxArray* member(const char* className, const char* name) {
    return omGetEnumerationMember(className, name);
}

// A 1-by-n object array of members of `className`, owned by the caller.
qxArray* members(const char* className, const std::vector<const char*>& names) {
    std::vector<qcos::COSInterface*> objects;
    for (const char* name : names) {
        const matrix::unique_array one(member(className, name));
        // `one` is released at the end of each pass while the pointer stays in the list, so this
        // relies on the member object outliving the array it was read from.
        objects.push_back(qxGetObjectElement(one.get(), 0));
    }
    // With no names this is an empty array that still carries the class. "activeMembers" may
    // answer it for an object, as in the Level test below.
    return qxCreateObjectArray(className, objects);
}

// The value of `name` in the input of "activeMembers": a field of the defaults struct, or a
// property of the object.
bool logicalInput(const qxArray* input, const char* name) {
    // While a class is defined there is no object yet and the input is a struct of defaults; the
    // field stays owned by that struct and is not released here.
    if (qxIsStruct(input)) {
        return qxIsLogicalScalarTrue(qxGetField(input, 0, name));
    }
    // Unlike the struct field, the array read from an object's property belongs to this function
    // and has to be released.
    const matrix::unique_array value(qxGetPropertyShared(input, 0, name));
    return qxIsLogicalScalarTrue(value.get());
}

// Declares an output and no input, so `body` may use setOut(0, ...) but has no argument to read.
// Being static, the method can run while a class is being defined, before any object exists.
Method staticMethod(const char* name, std::function<void(Call&)> body) {
    return Method(name).isStatic().out("result").body(std::move(body));
}

// The counterpart with one input, which `body` reads as c.in(0): the defaults struct or the
// object.
Method activeMembersMethod(std::function<void(Call&)> body) {
    return Method("activeMembers").isStatic().in("input").out("members").body(std::move(body));
}

// Colors R, G, B. Active: R and G; when "Wide" is true, B and R (in that order).
void defineColor() {
    ClassDef(kColor)
        .enumMember("R", 1)
        .enumMember("G", 2)
        .enumMember("B", 3)
        .method(staticMethod("propertiesAffectingVisibility",
                             [](Call& c) { c.setOut(0, qxCreateString("Wide")); }))
        .method(activeMembersMethod([](Call& c) {
            ++activeMembersCalls;
            // The two answers share R alone. When "Wide" turns true, a stored G is no longer
            // active and gives way to B, while a stored R stays. The order B, R differs from the
            // class order, so it shows whether the answer's order is kept.
            c.setOut(0, logicalInput(c.in(0), "Wide") ? members(kColor, {"B", "R"})
                                                      : members(kColor, {"R", "G"}));
        }))
        .define();
}

// Returns the definition unfinished, so a caller can add properties before define(). The default G
// is active while "Wide" is false but is not the first active member, so an unwanted reset would
// show as R. "Wide" is Nontunable and Logical, which lets it control an enumeration; "Gain"
// controls nothing.
ClassDef lampClass(const char* name, const char* colorType) {
    return ClassDef(name)
        .inherits("quarn.System")
        .property(Prop("Wide")
                      .defaultValue(qxCreateLogicalScalar(false))
                      .attr("Nontunable")
                      .attr("Logical"))
        .property(
            Prop("Color").type(colorType).defaultValue(member(kColor, "G")).attr("Nontunable"))
        .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(1)).attr("Nontunable"));
}

// The look-up does more than find the class: define() alone raises no definition error, the first
// getClassInterface does. Classification and its warnings therefore happen here at the latest, and
// tests check warnings after calling this.
soqcos::impl::MetaProperty& recordOf(const char* className, const char* property) {
    qcos::COSClass* cls = qcos::COSClass::getClassInterface(className);
    EXPECT_NE(cls, nullptr) << className;
    soqcos::impl::MetaProperty* record =
        soqcos::getCustomMetaPropertyState(cls->findPropertyMember(property));
    EXPECT_NE(record, nullptr) << className << "." << property;
    return *record;
}

// An attribute of the meta-property object of `property`, owned by the caller.
matrix::unique_array attributeOf(const char* className, const char* property,
                                 const char* attribute) {
    // Reads through the meta-property object, as a user's query would, where recordOf reaches the
    // internal record directly.
    qcos::COSClass* cls = qcos::COSClass::getClassInterface(className);
    return matrix::unique_array(cls->findPropertyMember(property)->getPropertyArray(attribute));
}

bool logicalAttribute(const char* className, const char* property, const char* attribute) {
    // The temporary array lives until the end of this full expression, so the pointer from get()
    // is valid during the call.
    return qxIsLogicalScalarTrue(attributeOf(className, property, attribute).get());
}

std::vector<std::string> stringElements(const qxArray* a) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < qxGetNumberOfElements(a); ++i) {
        const std::u16string* text = qxGetStringElement(a, i);
        // Each UTF-16 unit is narrowed to one char, which is exact for the ASCII property names
        // read here.
        out.emplace_back(text->begin(), text->end());
    }
    return out;
}

// getActiveEnumerationMemberIndices(obj, name) as a vector of its elements; also checks the
// column shape.
std::vector<double> activeIndices(const Object& obj, const char* name) {
    matrix::unique_array text(qxCreateString(name));
    // The call takes non-const inputs, hence the cast. Both inputs stay owned here, by `obj` and
    // `text`; the output is owned by `result` below.
    qxArray* in[] = {const_cast<qxArray*>(obj.array()), text.get()};
    qxArray* out[] = {nullptr};
    // The positions are 1-based and follow the order of the active members: B then R gives 3, 1.
    // The class-level activePositions count from 0, so the same list would be 2, 0 there.
    host::callMethod("getActiveEnumerationMemberIndices", 1, out, 2, in);
    const matrix::unique_array result(out[0]);
    EXPECT_EQ(qxGetClassName(result.get()), "double");
    // Checked for empty answers too, so "no active members" has to come back as a column without
    // rows.
    EXPECT_EQ(qxGetN(result.get()), 1u) << "a column";
    const double* pr = qxGetPr(result.get());
    // The elements are copied out before `result` releases the array that `pr` points into.
    return std::vector<double>(pr, pr + qxGetNumberOfElements(result.get()));
}

// Reads the storage directly, so the result shows what a set or reset really left there, without
// the effect of get methods.
std::string storedMember(const Object& obj, const char* name) {
    const matrix::unique_array value = obj.stored(name);
    const char* member = omGetEnumerationMemberName(value.get(), 0);
    // A value that is no enumeration member is shown by its class, for example "<double>", so a
    // failed comparison says what was stored instead.
    return member != nullptr ? member : "<" + qxGetClassName(value.get()) + ">";
}

// Makes a member of Color whatever class the property holds, so it suits the "Color" properties of
// the lamps. Tests of other enumerations build the value themselves.
void setMember(const Object& obj, const char* name, const char* memberName) {
    const matrix::unique_array value(member(kColor, memberName));
    obj.set(name, value.get());
}

// Needed because Object::set has overloads for an array and a double: a plain `true` would pick
// the double one and store 1 as a number, not as a logical.
void setLogical(const Object& obj, const char* name, bool value) {
    const matrix::unique_array v(qxCreateLogicalScalar(value));
    obj.set(name, v.get());
}

// The classes are defined once and shared by the tests of the suite; each test makes its own
// objects, so property changes in one test do not reach another.
class DynamicEnumeration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Has to come first: lampClass asks for the member G of Color while it builds the default
        // value. In the same way kDerivedLamp follows its base kLamp.
        defineColor();
        ClassDef(kColorTwin).enumMember("R", 1).enumMember("G", 2).enumMember("B", 3).define();
        lampClass(kLamp, "t.dynenum.Color scalar").define();
        lampClass(kUntypedLamp, "any").define();
        ClassDef(kPlainLamp)
            .inherits("quarn.System")
            .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(1)).attr("Nontunable"))
            .define();
        ClassDef(kDerivedLamp).inherits(kLamp).define();
    }
    void SetUp() override {
        host::warnings().clear();
        // Building a lamp class runs "activeMembers" on the defaults, and that may happen inside a
        // test at the first look-up. This reset alone therefore does not make the count start at
        // zero after an object is made.
        activeMembersCalls = 0;
    }
};

// ---- the description and the attributes ----

TEST_F(DynamicEnumeration, BuildsTheSpecificationFromTheClassDefaults) {
    const auto* data = soqcos::findEnumPropertyData(recordOf(kLamp, "Color"));
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->spec, nullptr);
    // Color has neither "messageIdentifiers" nor "displayStrings", so its kind is plain; being
    // dynamic shows in `spec`, not in `kind`.
    EXPECT_EQ(data->kind, soqcos::kEnumerationPlain);
    EXPECT_EQ(data->spec->affecting, std::set<qcos::COSNameID>{qcos::COSNameID("Wide")});
    EXPECT_EQ(data->spec->activeMembers,
              (std::vector<qcos::COSNameID>{qcos::COSNameID("R"), qcos::COSNameID("G")}));
    // Zero-based positions in the class: "Wide" defaults to false, so R and G are active, at 0 and
    // 1.
    EXPECT_EQ(data->spec->activePositions, (std::vector<std::uint64_t>{0, 1}));
    const auto* wide = soqcos::findEnumPropertyData(recordOf(kLamp, "Wide"));
    ASSERT_NE(wide, nullptr) << "an affecting property learns what it controls";
    EXPECT_EQ(wide->controlled, std::set<qcos::COSNameID>{qcos::COSNameID("Color")});
    // The controlling property has data without a specification. Code that asks whether a property
    // is a dynamic enumeration has to test `spec`, not just whether data exists.
    EXPECT_EQ(wide->spec, nullptr);
    EXPECT_EQ(soqcos::findEnumPropertyData(recordOf(kLamp, "Gain")), nullptr);
    EXPECT_TRUE(host::warnings().recorded().empty());
}

TEST_F(DynamicEnumeration, MetaPropertyAttributesReadTheEnumerationData) {
    EXPECT_TRUE(logicalAttribute(kLamp, "Color", "DynamicEnumeration"));
    EXPECT_FALSE(logicalAttribute(kLamp, "Wide", "DynamicEnumeration"));
    EXPECT_FALSE(logicalAttribute(kLamp, "Color", "EnumerationUsingMessageCatalog"));
    EXPECT_FALSE(logicalAttribute(kLamp, "Color", "EnumerationUsingDisplayStrings"));

    const matrix::unique_array controlled =
        attributeOf(kLamp, "Wide", "ControlledDynamicEnumerations");
    EXPECT_EQ(qxGetClassName(controlled.get()), "string");
    EXPECT_EQ(qxGetDimensions(controlled.get()), (std::vector<std::size_t>{1, 1}));
    EXPECT_EQ(stringElements(controlled.get()), std::vector<std::string>{"Color"});
    // Two ways to control nothing: "Color" has enumeration data with an empty `controlled`, "Gain"
    // has no data. Both have to answer an empty string column rather than another empty type.
    for (const char* property : {"Color", "Gain"}) {
        const matrix::unique_array none =
            attributeOf(kLamp, property, "ControlledDynamicEnumerations");
        EXPECT_EQ(qxGetClassName(none.get()), "string") << property;
        EXPECT_EQ(qxGetDimensions(none.get()), (std::vector<std::size_t>{0, 1})) << property;
    }
}

TEST(DynamicEnumerationAttributes, AreDeclaredAfterTheLogicalAttributes) {
    qcos::COSClass* cls = qcos::COSClass::getClassInterface("quarn.system.CustomMetaProp");
    ASSERT_NE(cls, nullptr);
    const auto& own = cls->getOwnProperties();
    // Also keeps the index below from wrapping: size() is unsigned, and size() - 4 needs at least
    // four entries.
    ASSERT_GE(own.size(), 4u);
    struct Row {
        const char* name;
        unsigned flags;
        const char* type;
        const char* description;
    };
    const Row rows[] = {
        {"EnumerationUsingMessageCatalog", 0x3CE, "logical scalar",
         "Meta property state information for the EnumerationUsingMessageCatalogattribute"},
        {"EnumerationUsingDisplayStrings", 0x3CE, "logical scalar",
         "Meta property state information for the EnumerationUsingDisplayStringsattribute"},
        {"DynamicEnumeration", 0x3CE, "logical scalar",
         "Meta property state information for the DynamicEnumerationattribute"},
        {"ControlledDynamicEnumerations", 0, "string",
         "Meta property state information for controlled enumerations with dynamic member "
         "visibility"},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        // Compares the last four own properties in order, so an attribute declared after these
        // moves the window and every row then meets the wrong property.
        const qcos::COSPropInfo* info = qcos::cosiToProp(own[own.size() - 4 + i]);
        const Row& row = rows[i];
        EXPECT_STREQ(info->getName(), row.name);
        EXPECT_EQ(info->flags(), row.flags) << row.name;
        // An exact comparison, in which the spacing of the text counts as well.
        EXPECT_STREQ(info->getDescription(), row.description);
        EXPECT_EQ(info->getMemberGetAccess(), 0) << row.name;
        EXPECT_EQ(info->getMemberSetAccess(), 2) << row.name;
        ASSERT_NE(info->getDataType(), nullptr) << row.name;
        EXPECT_STREQ(info->getDataType()->getName(), row.type);
    }
}

// ---- objects ----

TEST_F(DynamicEnumeration, ObjectStartsWithTheClassLevelActiveMembers) {
    Object obj(kLamp);
    EXPECT_EQ(activeIndices(obj, "Color"), (std::vector<double>{1, 2}));
    EXPECT_TRUE(activeIndices(obj, "Wide").empty()) << "not a dynamic enumeration";
    // An unknown name gets an empty column, not an error, just like a property that is no dynamic
    // enumeration.
    EXPECT_TRUE(activeIndices(obj, "NoSuchProperty").empty());
    Object plain(kPlainLamp);
    // The method is there for classes without dynamic enumerations too, and has to cope with an
    // object that has no manager.
    EXPECT_TRUE(activeIndices(plain, "Anything").empty());
    EXPECT_EQ(plain.impl().pluginData().find<soqcos::DynamicEnumManager>(
                  soqcos::kObjectDynamicEnumerationsKey),
              nullptr)
        << "no dynamic enumeration, no manager";
}

TEST_F(DynamicEnumeration, RefusesAnInactiveMemberWithTheActiveList) {
    Object obj(kLamp);
    // Taken after the object exists, so that the comparison below covers the refused set alone:
    // neither the value nor the error may leave an array behind.
    const std::int64_t live = qxLiveArrayCount();
    const resource_core::BaseMsgID msg = raisedMessage([&] { setMember(obj, "Color", "B"); });
    EXPECT_EQ(msg.id(), "QUARN:system:enumeration:InvalidEnumerationSet");
    // The arguments are the refused member, the property, the object's class and the active
    // members in their order, joined with " | ". With "Wide" false that list is R, G.
    EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{
                                 str("B"), str("Color"), str(kLamp), str("R | G")}));
    EXPECT_EQ(qxLiveArrayCount(), live);
    EXPECT_EQ(storedMember(obj, "Color"), "G");
    setMember(obj, "Color", "R");
    EXPECT_EQ(storedMember(obj, "Color"), "R");
}

TEST_F(DynamicEnumeration, ControllerChangeRecomputesAndResetsToTheFirstActiveMember) {
    Object obj(kLamp);
    // One set does three things in turn: true is stored in "Wide", "activeMembers" answers B, R
    // for this object, and "Color", still G, is set to B, the first of them.
    setLogical(obj, "Wide", true);
    EXPECT_EQ(activeIndices(obj, "Color"), (std::vector<double>{3, 1})) << "B, then R";
    EXPECT_EQ(storedMember(obj, "Color"), "B") << "G left the active members";
    EXPECT_EQ(obj.sysObj().propertySetOrigin, 0) << "the origin is restored after the reset";
    // R is active under both values of "Wide", so the change back to false has to leave it as it
    // is.
    setMember(obj, "Color", "R");
    setLogical(obj, "Wide", false);
    EXPECT_EQ(activeIndices(obj, "Color"), (std::vector<double>{1, 2}));
    EXPECT_EQ(storedMember(obj, "Color"), "R") << "an active value stays";
    // Made after the first object's list has changed twice, to show that such changes stay out of
    // the class-level list new objects start from.
    Object other(kLamp);
    EXPECT_EQ(activeIndices(other, "Color"), (std::vector<double>{1, 2}))
        << "each object has its own active members";
}

TEST_F(DynamicEnumeration, PropertyControllingNothingDoesNotAskForActiveMembers) {
    Object obj(kLamp);
    // Making the object may have run "activeMembers", so the count starts again here.
    activeMembersCalls = 0;
    obj.set("Gain", 4);
    EXPECT_EQ(activeMembersCalls, 0);
    setLogical(obj, "Wide", true);
    // One run for the one controlled enumeration. The set also resets "Color" from G to B, and
    // that reset asks for no further list, since "Color" controls nothing itself.
    EXPECT_EQ(activeMembersCalls, 1);
}

TEST_F(DynamicEnumeration, TextNamingAMemberIsThatMember) {
    Object obj(kLamp);
    // A char row and a string scalar are both converted, which is why the test sets one of each.
    matrix::unique_array r(qxCreateString("R"));
    obj.set("Color", r.get());
    EXPECT_EQ(storedMember(obj, "Color"), "R");
    matrix::unique_array g(qxCreateStringScalar(u"G"));
    obj.set("Color", g.get());
    EXPECT_EQ(storedMember(obj, "Color"), "G");
    // B is a member of Color but not active, so it passes the conversion and fails at the second
    // step. X below fails at the conversion, with the host's own error, which names just the
    // property.
    matrix::unique_array b(qxCreateString("B"));
    EXPECT_EQ(raisedID([&] { obj.set("Color", b.get()); }),
              "QUARN:system:enumeration:InvalidEnumerationSet")
        << "converted, then checked against the active members";
    matrix::unique_array x(qxCreateString("X"));
    const std::int64_t live = qxLiveArrayCount();
    const resource_core::BaseMsgID msg = raisedMessage([&] { obj.set("Color", x.get()); });
    EXPECT_EQ(msg.id(), "quarnhost:cos:invalidValueForType");
    EXPECT_EQ(msg.arguments, std::vector<resource_core::MessageArgument>{str("Color")});
    EXPECT_EQ(qxLiveArrayCount(), live);
    EXPECT_EQ(storedMember(obj, "Color"), "G");
}

// The untyped property neither stores a value of another class nor raises. "B" is inactive as
// well, so had it been converted the set would have raised InvalidEnumerationSet; the absence of
// an error shows that text is not looked up as a member here.
TEST_F(DynamicEnumeration, ValueOfAnotherClassIsDroppedWithoutError) {
    Object obj(kUntypedLamp);
    obj.set("Color", 5);
    EXPECT_EQ(storedMember(obj, "Color"), "G");
    matrix::unique_array text(qxCreateString("B"));
    obj.set("Color", text.get());
    EXPECT_EQ(storedMember(obj, "Color"), "G") << "an untyped property does not convert text";
}

TEST_F(DynamicEnumeration, MemberOfAnotherEnumerationIsDroppedWithoutError) {
    Object obj(kUntypedLamp);
    // The twin's R has the same name and position as Color's, and R is active, so nothing but the
    // class check can keep it out.
    const matrix::unique_array twinRed(member(kColorTwin, "R"));
    obj.set("Color", twinRed.get());
    const matrix::unique_array stored = obj.stored("Color");
    EXPECT_EQ(qxGetClassName(stored.get()), kColor) << "the value of another class is not stored";
    EXPECT_EQ(storedMember(obj, "Color"), "G");
    // Shows that the value above was dropped for its class: a set of R from Color itself goes
    // through.
    setMember(obj, "Color", "R");
    EXPECT_EQ(storedMember(obj, "Color"), "R") << "Color's own member of that name is stored";
}

// A value that stays active is left alone, also when it is not the first active member.
TEST_F(DynamicEnumeration, ValueThatStaysActiveIsNotSetAgain) {
    Object obj(kLamp);
    setLogical(obj, "Wide", true);
    setMember(obj, "Color", "R"); // active: B, then R
    activeMembersCalls = 0;
    // "Wide" already holds true. Setting an equal value is not skipped: the list is computed
    // again, hence the one call expected, but a "Color" that is still active is not touched.
    setLogical(obj, "Wide", true);
    EXPECT_EQ(activeMembersCalls, 1) << "recomputed";
    EXPECT_EQ(storedMember(obj, "Color"), "R") << "not reset to B";
    setLogical(obj, "Wide", false); // active: R, then G
    EXPECT_EQ(storedMember(obj, "Color"), "R");
    // The same with the other list: G is second in R, G, so an unconditional reset to the first
    // member would show as R.
    setMember(obj, "Color", "G");
    setLogical(obj, "Wide", false);
    EXPECT_EQ(storedMember(obj, "Color"), "G") << "not reset to R";
}

TEST_F(DynamicEnumeration, InheritedEnumerationPropertyIsRegisteredFromItsOwnRecord) {
    // Neither "Color" nor "Wide" is declared by this class, yet a set of "Wide" has to reach
    // "Color" and the inactive G has to be refused, as for the base.
    Object obj(kDerivedLamp);
    EXPECT_EQ(activeIndices(obj, "Color"), (std::vector<double>{1, 2}));
    setLogical(obj, "Wide", true);
    EXPECT_EQ(storedMember(obj, "Color"), "B");
    EXPECT_EQ(raisedID([&] { setMember(obj, "Color", "G"); }),
              "QUARN:system:enumeration:InvalidEnumerationSet");
}

TEST_F(DynamicEnumeration, ClassLocalCopyOfAnInheritedRecordIsNotClassified) {
    qcos::COSClass* cls = qcos::COSClass::getClassInterface(kDerivedLamp);
    soqcos::impl::MetaClass* record = soqcos::getCustomMetaClassFromClassInfo(cls);
    ASSERT_NE(record, nullptr);
    // Gives the subclass a record of its own for a property it merely inherits, the situation the
    // classification has to recognise.
    soqcos::impl::MetaProperty* copy = soqcos::addPropertyState(*record, qcos::COSNameID("Color"));
    ASSERT_NE(copy, nullptr);
    // Its affecting property "Wide" is not declared by the subclass: classifying the copy would
    // refuse a valid class.
    soqcos::classifyEnumerationProperties(*record);
    EXPECT_EQ(soqcos::findEnumPropertyData(*copy), nullptr);
    // The class still counts as having dynamic enumerations through its base, and objects made
    // from now on still start with R, G.
    EXPECT_TRUE(record->hasDynamicEnumerations);
    Object obj(kDerivedLamp);
    EXPECT_EQ(activeIndices(obj, "Color"), (std::vector<double>{1, 2}));
}

TEST_F(DynamicEnumeration, RedefinitionAddsNewEntriesAndKeepsTheObjectsOwn) {
    // A class of its own, because redefining kLamp would change it for the other tests of the
    // suite.
    const char* name = "t.dynenum.RedefinedLamp";
    lampClass(name, "t.dynenum.Color scalar").define();
    Object obj(name);
    // Moves the object's list away from the class level, from 1, 2 to 3, 1. Without this a list
    // wrongly rebuilt by the redefinition would look the same as a kept one.
    setLogical(obj, "Wide", true);
    // The redefinition adds a second dynamic enumeration; the live object gets its instance
    // update.
    lampClass(name, "t.dynenum.Color scalar")
        .property(Prop("Second").defaultValue(member(kColor, "R")).attr("Nontunable"))
        .define();
    EXPECT_EQ(activeIndices(obj, "Color"), (std::vector<double>{3, 1}))
        << "an existing entry keeps the object's active members";
    // "Wide" is true on this object, so running "activeMembers" on it would give 3, 1. The
    // expected 1, 2 shows that a new entry is copied from the class defaults instead.
    EXPECT_EQ(activeIndices(obj, "Second"), (std::vector<double>{1, 2}))
        << "a new one starts from the class level";
    Object fresh(name);
    EXPECT_EQ(activeIndices(fresh, "Color"), (std::vector<double>{1, 2}));
}

TEST_F(DynamicEnumeration, FailedRecomputationKeepsTheEntryAndTheNewControllerValue) {
    const char* shade = "t.dynenum.Shade";
    const char* lamp = "t.dynenum.ShadeLamp";
    // Answers a double for an object: every recomputation fails.
    ClassDef(shade)
        .enumMember("Dark", 1)
        .enumMember("Light", 2)
        .method(staticMethod("propertiesAffectingVisibility",
                             [](Call& c) { c.setOut(0, qxCreateString("Wide")); }))
        .method(activeMembersMethod([shade](Call& c) {
            // The defaults struct gets a valid list, so the class can be defined; the error
            // appears at the first recomputation for an object.
            c.setOut(0, qxIsStruct(c.in(0)) ? members(shade, {"Dark"}) : qxCreateDoubleScalar(1));
        }))
        .define();
    ClassDef(lamp)
        .inherits("quarn.System")
        .property(Prop("Wide")
                      .defaultValue(qxCreateLogicalScalar(false))
                      .attr("Nontunable")
                      .attr("Logical"))
        .property(Prop("Tone").defaultValue(member(shade, "Dark")).attr("Nontunable"))
        .define();
    Object obj(lamp);
    const std::int64_t live = qxLiveArrayCount();
    // The order matters here: "Wide" is stored first and the list is computed after it. When that
    // fails, the new value of "Wide" stays, and "Tone" keeps its previous list, Dark at position
    // 1.
    const resource_core::BaseMsgID msg = raisedMessage([&] { setLogical(obj, "Wide", true); });
    EXPECT_EQ(msg.id(), "QUARN:system:enumeration:InvalidActiveMembers");
    // The enumeration class stands first and last, around the property and the class of the
    // object.
    EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{str(shade), str("Tone"),
                                                                          str(lamp), str(shade)}));
    EXPECT_EQ(qxLiveArrayCount(), live);
    EXPECT_TRUE(qxIsLogicalScalarTrue(obj.stored("Wide").get())) << "stored before the update";
    EXPECT_EQ(activeIndices(obj, "Tone"), std::vector<double>{1});
}

TEST_F(DynamicEnumeration, EmptyActiveListForAnObjectResetsNothing) {
    const char* level = "t.dynenum.Level";
    const char* lamp = "t.dynenum.LevelLamp";
    ClassDef(level)
        .enumMember("Low", 1)
        .enumMember("High", 2)
        .method(staticMethod("propertiesAffectingVisibility",
                             [](Call& c) { c.setOut(0, qxCreateString("Off")); }))
        .method(activeMembersMethod([level](Call& c) {
            // "Off" is false by default, so Low and High are active at definition and the default
            // High is accepted. An empty list under the defaults would refuse the class, as the
            // NoneActive row further down shows.
            c.setOut(0, logicalInput(c.in(0), "Off") ? members(level, {})
                                                     : members(level, {"Low", "High"}));
        }))
        .define();
    ClassDef(lamp)
        .inherits("quarn.System")
        .property(Prop("Off")
                      .defaultValue(qxCreateLogicalScalar(false))
                      .attr("Nontunable")
                      .attr("Logical"))
        .property(Prop("Level").defaultValue(member(level, "High")).attr("Nontunable"))
        .define();
    Object obj(lamp);
    setLogical(obj, "Off", true);
    EXPECT_TRUE(activeIndices(obj, "Level").empty());
    // Without an active member there is no first one to reset to, so High stays although it is no
    // longer active. Later sets are still checked, and even Low, a member of the class, is
    // refused.
    EXPECT_EQ(storedMember(obj, "Level"), "High");
    const matrix::unique_array low(member(level, "Low"));
    const resource_core::BaseMsgID msg = raisedMessage([&] { obj.set("Level", low.get()); });
    EXPECT_EQ(msg.id(), "QUARN:system:enumeration:InvalidEnumerationSet");
    EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{str("Low"), str("Level"),
                                                                          str(lamp), str("")}));
}

// ---- classification ----

struct KindRow {
    const char* name;
    std::vector<const char*> methods; // static methods of the enumeration class
    std::uint32_t kind;
};

TEST(EnumerationKinds, FollowTheMethodsOfTheEnumerationClass) {
    // The Both row fixes the precedence: with both methods present the message catalog wins, in
    // whichever order they are declared, here with "displayStrings" first.
    const KindRow rows[] = {
        {"Catalog", {"messageIdentifiers"}, soqcos::kEnumerationUsingMessageCatalog},
        {"Display", {"displayStrings"}, soqcos::kEnumerationUsingDisplayStrings},
        {"Both", {"displayStrings", "messageIdentifiers"}, soqcos::kEnumerationUsingMessageCatalog},
    };
    for (const KindRow& row : rows) {
        const std::string enumName = std::string("t.dynenum.Kind") + row.name;
        ClassDef e(enumName);
        e.enumMember("A", 1);
        for (const char* m : row.methods) {
            // The answer is a mere number, yet each class is classified: the presence of the
            // method decides the kind, not what it returns.
            e.method(staticMethod(m, [](Call& c) { c.setOut(0, qxCreateDoubleScalar(0)); }));
        }
        e.define();
        const std::string sysName = enumName + "User";
        ClassDef(sysName)
            .inherits("quarn.System")
            .property(Prop("P").defaultValue(member(enumName.c_str(), "A")).attr("Nontunable"))
            .define();
        const auto* data = soqcos::findEnumPropertyData(recordOf(sysName.c_str(), "P"));
        ASSERT_NE(data, nullptr) << row.name;
        // Enumeration data without a description: the property sets as any other.
        Object obj(sysName.c_str());
        const matrix::unique_array a(member(enumName.c_str(), "A"));
        obj.set("P", a.get());
        EXPECT_EQ(storedMember(obj, "P"), "A") << row.name;
        EXPECT_EQ(data->kind, row.kind) << row.name;
        EXPECT_EQ(data->spec, nullptr) << row.name;
        // The logical attributes follow the numeric kind, 1 for the message catalog and 2 for
        // display strings, so at most one of them is true, also for the class with both methods.
        EXPECT_EQ(logicalAttribute(sysName.c_str(), "P", "EnumerationUsingMessageCatalog"),
                  row.kind == 1)
            << row.name;
        EXPECT_EQ(logicalAttribute(sysName.c_str(), "P", "EnumerationUsingDisplayStrings"),
                  row.kind == 2)
            << row.name;
        EXPECT_FALSE(logicalAttribute(sysName.c_str(), "P", "DynamicEnumeration")) << row.name;
    }
}

struct UnclassifiedRow {
    const char* name;
    // A function rather than a Prop, so that the default value's array is made when the row runs.
    std::function<Prop()> property;
};

TEST(EnumerationKinds, OnlyAScalarEnumerationMemberDefaultIsClassified) {
    // Has one of the methods the classification looks for, so the TwoMembers row cannot stay
    // unclassified merely for want of one; its default is an array of two members, not a scalar.
    ClassDef("t.dynenum.Tagged")
        .enumMember("A", 1)
        .enumMember("B", 2)
        .method(staticMethod("messageIdentifiers",
                             [](Call& c) { c.setOut(0, qxCreateDoubleScalar(0)); }))
        .define();
    const UnclassifiedRow rows[] = {
        {"Numeric", [] { return Prop("P").defaultValue(qxCreateDoubleScalar(1)); }},
        {"NoDefault", [] { return Prop("P"); }},
        {"RawScalar",
         [] { return Prop("P").type("double scalar").defaultValue(qxCreateDoubleScalar(1)); }},
        {"TwoMembers",
         [] {
             return Prop("P").defaultValue(members("t.dynenum.Tagged", {"A", "B"}));
         }},
        {"NotEnumeration", [] { return Prop("P").defaultValue(qxCreateStructMatrix(1, 1, {})); }},
    };
    for (const UnclassifiedRow& row : rows) {
        const std::string name = std::string("t.dynenum.Unclassified") + row.name;
        ClassDef(name).inherits("quarn.System").property(row.property()).define();
        EXPECT_EQ(soqcos::findEnumPropertyData(recordOf(name.c_str(), "P")), nullptr) << row.name;
    }
}

// A System class with a Logical "Wide" and a Nontunable enumeration property "P" of `enumName`
// (default member "A"), plus whatever `extra` adds.
ClassDef enumUser(const std::string& name, const std::string& enumName,
                  const std::function<void(ClassDef&)>& extra = {}) {
    ClassDef c(name);
    c.inherits("quarn.System")
        .property(Prop("Wide")
                      .defaultValue(qxCreateLogicalScalar(false))
                      .attr("Nontunable")
                      .attr("Logical"))
        .property(Prop("P").defaultValue(member(enumName.c_str(), "A")).attr("Nontunable"));
    // Calling an empty std::function throws, so the default argument has to be skipped. `extra`
    // runs after "Wide" and "P" are added and before the caller's define().
    if (extra) {
        extra(c);
    }
    return c;
}

// An enumeration class (members A, B, C) whose "propertiesAffectingVisibility" and
// "activeMembers" answer what the two functions make.
void defineEnum(const std::string& name, const std::function<qxArray*()>& affecting,
                const std::function<qxArray*(const std::string&)>& active) {
    ClassDef e(name);
    e.enumMember("A", 1).enumMember("B", 2).enumMember("C", 3);
    // An empty function leaves its method out of the class altogether, which is how a test makes
    // an enumeration with just one of the two.
    if (affecting) {
        // Captured by value, since the method runs later, when a class that uses the enumeration
        // is built and this function has long returned.
        e.method(staticMethod("propertiesAffectingVisibility",
                              [affecting](Call& c) { c.setOut(0, affecting()); }));
    }
    if (active) {
        // `active` is given the enumeration's name, so one function can serve many classes. It is
        // not given the input, so the defaults and every object get the same answer.
        e.method(activeMembersMethod([active, name](Call& c) { c.setOut(0, active(name)); }));
    }
    e.define();
}

// Contains A, the default of "P" in enumUser, so a class that uses this answer passes the check of
// its default value.
qxArray* activeAB(const std::string& enumName) { return members(enumName.c_str(), {"A", "B"}); }

TEST(EnumerationSpecification, AcceptsAffectingNamesInEveryTextForm) {
    // Has to exist before the rows run, because the default of "Mode" is one of its members.
    ClassDef(kPlainEnum).enumMember("X", 1).enumMember("Y", 2).define();
    struct Row {
        const char* name;
        std::function<qxArray*()> affecting;
        std::set<std::string> expected;
    };
    const Row rows[] = {
        {"CharRow", [] { return qxCreateString("Wide"); }, {"Wide"}},
        {"Cell",
         [] {
             qxArray* c = qxCreateCellMatrix(1, 2);
             qxSetCell(c, 0, qxCreateString("Wide"));
             qxSetCell(c, 1, qxCreateString("Mode"));
             return c;
         },
         {"Wide", "Mode"}},
        {"Strings",
         [] {
             // "Wide" stands twice. Repeated affecting names are merged in a set and accepted,
             // whereas a repeated active member is refused (ActiveTwice below).
             qxArray* s = qxCreateStringArray(1, 3);
             qxSetStringElement(s, 0, u"Wide");
             qxSetStringElement(s, 1, u"Mode");
             qxSetStringElement(s, 2, u"Wide");
             return s;
         },
         {"Wide", "Mode"}},
    };
    for (const Row& row : rows) {
        const std::string enumName = std::string("t.dynenum.Forms") + row.name;
        defineEnum(enumName, row.affecting, activeAB);
        const std::string sysName = enumName + "User";
        // "Mode" is Nontunable and restricted to a scalar enumeration: accepted by the host's
        // answer, not for being Logical.
        enumUser(sysName, enumName, [&](ClassDef& c) {
            c.property(Prop("Mode").defaultValue(member(kPlainEnum, "X")).attr("Nontunable"));
        }).define();
        const auto* data = soqcos::findEnumPropertyData(recordOf(sysName.c_str(), "P"));
        ASSERT_NE(data, nullptr) << row.name;
        ASSERT_NE(data->spec, nullptr) << row.name;
        std::set<std::string> names;
        for (const qcos::COSNameID& n : data->spec->affecting) {
            names.insert(n.str());
        }
        EXPECT_EQ(names, row.expected) << row.name;
        // The link is kept in both directions: "P" lists its controllers, and each controller
        // lists "P", which is how a set of the controller finds what to recompute.
        for (const std::string& controller : row.expected) {
            const auto* c =
                soqcos::findEnumPropertyData(recordOf(sysName.c_str(), controller.c_str()));
            ASSERT_NE(c, nullptr) << row.name << " " << controller;
            EXPECT_EQ(c->controlled, std::set<qcos::COSNameID>{qcos::COSNameID("P")});
        }
    }
}

TEST(EnumerationSpecification, KeepsTheOrderOfActiveMembersAndTheirClassPositions) {
    const std::string enumName = "t.dynenum.Ordered";
    defineEnum(
        enumName, [] { return qxCreateString("Wide"); },
        [](const std::string& n) {
            // The default A is active without being first. That is enough for the definition, and
            // "P" is not moved to C when the class is built.
            return members(n.c_str(), {"C", "A"});
        });
    enumUser("t.dynenum.OrderedUser", enumName).define();
    const auto* data = soqcos::findEnumPropertyData(recordOf("t.dynenum.OrderedUser", "P"));
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->spec, nullptr);
    EXPECT_EQ(data->spec->activeMembers,
              (std::vector<qcos::COSNameID>{qcos::COSNameID("C"), qcos::COSNameID("A")}));
    // C is the third member and A the first, so 2, 0 counted from zero here and 3, 1 in the query
    // on the object below.
    EXPECT_EQ(data->spec->activePositions, (std::vector<std::uint64_t>{2, 0}));
    Object obj("t.dynenum.OrderedUser");
    EXPECT_EQ(activeIndices(obj, "P"), (std::vector<double>{3, 1}));
}

TEST(EnumerationSpecification, NotPublicOrNotNontunableGetsNoSpecificationAndNoWarning) {
    const std::string enumName = "t.dynenum.Quiet";
    // The enumeration has both methods and a valid answer for each, so what keeps the two
    // properties from a specification is their own declaration: one is not Nontunable, the other
    // has private set access.
    defineEnum(
        enumName, [] { return qxCreateString("Wide"); }, activeAB);
    host::warnings().clear();
    ClassDef("t.dynenum.QuietUser")
        .inherits("quarn.System")
        .property(Prop("Tunable").defaultValue(member(enumName.c_str(), "A")))
        .property(Prop("Private")
                      .defaultValue(member(enumName.c_str(), "A"))
                      .setAccess(qcos::kAccessPrivate)
                      .attr("Nontunable"))
        .define();
    for (const char* p : {"Tunable", "Private"}) {
        const auto* data = soqcos::findEnumPropertyData(recordOf("t.dynenum.QuietUser", p));
        // Either form is accepted, no data or data without a specification; what matters is that
        // the property does not become dynamic.
        EXPECT_TRUE(data == nullptr || data->spec == nullptr) << p;
    }
    // Checked after the loop, because the look-ups in it are what builds the class and would
    // record a warning.
    EXPECT_TRUE(host::warnings().recorded().empty());
}

TEST(EnumerationSpecification, WarnsWhenOnlyOneOfTheMethodsExists) {
    struct Row {
        const char* name;
        bool hasAffecting;
        const char* missing;
    };
    for (const Row& row : {Row{"OnlyAffecting", true, "activeMembers"},
                           Row{"OnlyActive", false, "propertiesAffectingVisibility"}}) {
        const std::string enumName = std::string("t.dynenum.") + row.name;
        defineEnum(
            enumName,
            row.hasAffecting ? std::function<qxArray*()>([] { return qxCreateString("Wide"); })
                             : nullptr,
            row.hasAffecting ? nullptr : std::function<qxArray*(const std::string&)>(activeAB));
        // Cleared before the class that uses the enumeration is built. The look-up inside recordOf
        // below then records the one warning expected.
        host::warnings().clear();
        const std::string sysName = enumName + "User";
        enumUser(sysName, enumName).define();
        // The class is still defined and the property is treated as an ordinary one: a single
        // missing method gives a warning, not an error.
        EXPECT_EQ(soqcos::findEnumPropertyData(recordOf(sysName.c_str(), "P")), nullptr)
            << row.name;
        ASSERT_EQ(host::warnings().recorded().size(), 1u) << row.name;
        const resource_core::BaseMsgID& w = host::warnings().recorded().front();
        EXPECT_EQ(w.id(), "QUARN:system:enumeration:NeedsBothMethods");
        EXPECT_EQ(w.arguments,
                  (std::vector<resource_core::MessageArgument>{str(enumName), str(row.missing)}));
    }
}

// ---- definition-time errors ----

struct RefusedRow {
    const char* name;
    std::function<qxArray*()> affecting;
    std::function<qxArray*(const std::string&)> active;
    std::function<void(ClassDef&)> extra;
    // The last part of the expected message ID. expectedArguments also chooses the arguments by
    // it, so a row with a new key needs a branch there.
    const char* key;
};

// Declared to return an array so that it fits both kinds of method. Its own error is not the one
// expected: the definition reports UnableToCallEnumerationMethod in its place.
qxArray* throwing() {
    foundation::core::except::throwHostError(resource_core::BaseMsgID(
        "quarnhost:cos", "noSuchProperty", {std::string("x"), std::string("y")}));
}

std::vector<RefusedRow> refusedRows() {
    // The inner function keeps just the pointer, so `s` has to outlive the rows, as the string
    // literals passed here do.
    auto text = [](const char* s) { return [s] { return qxCreateString(s); }; };
    // Each row departs from a valid definition in one respect. Rows about the affecting names use
    // activeAB, and rows about the active members use "Wide", which enumUser declares suitably, so
    // the error can be put down to that one answer.
    return {
        {"EmptyCell",
         [] { return qxCreateCellMatrix(0, 0); },
         activeAB,
         {},
         "InvalidPropertiesAffectingVisibility"},
        {"EmptyChar", text(""), activeAB, {}, "InvalidPropertiesAffectingVisibility"},
        {"Number",
         [] { return qxCreateDoubleScalar(3); },
         activeAB,
         {},
         "InvalidPropertiesAffectingVisibility"},
        {"CellWithNumber",
         [] {
             // The first name is valid; a single element that is no text refuses the whole list.
             qxArray* c = qxCreateCellMatrix(1, 2);
             qxSetCell(c, 0, qxCreateString("Wide"));
             qxSetCell(c, 1, qxCreateDoubleScalar(1));
             return c;
         },
         activeAB,
         {},
         "InvalidPropertiesAffectingVisibility"},
        {"MissingString",
         [] {
             qxArray* s = qxCreateStringArray(1, 1);
             qxSetStringMissing(s, 0);
             return s;
         },
         activeAB,
         {},
         "InvalidPropertiesAffectingVisibility"},
        {"CharMatrix",
         [] {
             return qxCreateCharArray({2, 2});
         },
         activeAB,
         {},
         "InvalidPropertiesAffectingVisibility"},
        {"UnknownProperty", text("Nothing"), activeAB, {}, "InvalidPropertiesAffectingVisibility"},
        {"TunableProperty", text("Tun"), activeAB,
         [](ClassDef& c) {
             // Logical but not Nontunable, so it may not control an enumeration.
             c.property(Prop("Tun").defaultValue(qxCreateLogicalScalar(false)).attr("Logical"));
         },
         "InvalidPropertiesAffectingVisibility"},
        {"PrivateGetProperty", text("Hid"), activeAB,
         [](ClassDef& c) {
             // Nontunable and Logical like "Wide"; the private get access alone makes it unusable.
             c.property(Prop("Hid")
                            .defaultValue(qxCreateLogicalScalar(false))
                            .getAccess(qcos::kAccessPrivate)
                            .attr("Nontunable")
                            .attr("Logical"));
         },
         "InvalidPropertiesAffectingVisibility"},
        {"NumericProperty", text("Num"), activeAB,
         [](ClassDef& c) {
             // Nontunable, but neither Logical nor limited to a fixed set of values as the
             // enumeration property "Mode" is above.
             c.property(Prop("Num").defaultValue(qxCreateDoubleScalar(1)).attr("Nontunable"));
         },
         "InvalidPropertiesAffectingVisibility"},
        {"AffectingThrows",
         [] { return throwing(); },
         activeAB,
         {},
         "UnableToCallEnumerationMethod"},
        {"ActiveThrows",
         text("Wide"),
         [](const std::string&) { return throwing(); },
         {},
         "UnableToCallEnumerationMethod"},
        {"ActiveDouble",
         text("Wide"),
         [](const std::string&) { return qxCreateDoubleScalar(1); },
         {},
         "InvalidActiveMembers"},
        {"ActiveOtherEnumeration",
         text("Wide"),
         [](const std::string&) { return members(kColor, {"R"}); },
         {},
         "InvalidActiveMembers"},
        {"ActiveTwice",
         text("Wide"),
         [](const std::string& n) {
             // B is a valid member and A, the default, is active; the repeated B is what refuses
             // the list.
             return members(n.c_str(), {"B", "A", "B"});
         },
         {},
         "InvalidActiveMembers"},
        {"ActiveTwinEnumeration",
         text("Wide"),
         [](const std::string&) { return members("t.dynenum.RefusedTwin", {"A"}); },
         {},
         "InvalidActiveMembers"},
        {"DefaultInactive",
         text("Wide"),
         [](const std::string& n) {
             // A well-formed list without A, the default of "P". The list itself is accepted, so
             // the error concerns the default and names just the property and its class.
             return members(n.c_str(), {"B", "C"});
         },
         {},
         "InvalidDefaultEnumerationValue"},
        {"NoneActive",
         text("Wide"),
         [](const std::string& n) { return members(n.c_str(), {}); },
         {},
         "InvalidDefaultEnumerationValue"},
    };
}

std::vector<resource_core::MessageArgument>
expectedArguments(const RefusedRow& row, const std::string& enumName, const std::string& sysName) {
    // Copied to a std::string so that the comparisons below compare text and not pointers.
    const std::string key = row.key;
    if (key == "InvalidPropertiesAffectingVisibility") {
        return {str(enumName), str("P"), str(sysName), str(sysName)};
    }
    if (key == "UnableToCallEnumerationMethod") {
        // Names the method that threw. The row's name tells the two apart, since both rows share
        // the key.
        return {str(std::string(row.name) == "AffectingThrows" ? "propertiesAffectingVisibility"
                                                               : "activeMembers"),
                str(enumName)};
    }
    if (key == "InvalidActiveMembers") {
        return {str(enumName), str("P"), str(sysName), str(enumName)};
    }
    // Reached by the remaining key, InvalidDefaultEnumerationValue.
    return {str("P"), str(sysName)};
}

TEST(EnumerationDefinitionErrors, EachIsRaisedByIDAndArgumentsAndTheClassIsNotDefined) {
    // Enumeration classes whose members are defined first: the rows use their members. The
    // twin's members have the names of every row's members; only the class check refuses them.
    defineColor();
    ClassDef("t.dynenum.RefusedTwin")
        .enumMember("A", 1)
        .enumMember("B", 2)
        .enumMember("C", 3)
        .define();
    for (const RefusedRow& row : refusedRows()) {
        const std::string enumName = std::string("t.dynenum.Refused") + row.name;
        defineEnum(enumName, row.affecting, row.active);
        const std::string sysName = enumName + "User";
        // define() is outside the checked call because it does not raise: the errors come at the
        // look-up, when the class is built from its definition.
        enumUser(sysName, enumName, row.extra).define();
        // Counted after the definitions, which may keep arrays such as default values. From here
        // on the failed build has to release whatever it made, including the refused answers.
        const std::int64_t live = qxLiveArrayCount();
        const resource_core::BaseMsgID msg =
            raisedMessage([&] { qcos::COSClass::getClassInterface(qcos::COSNameID(sysName)); });
        EXPECT_EQ(msg.id(), std::string("QUARN:system:enumeration:") + row.key) << row.name;
        EXPECT_EQ(msg.arguments, expectedArguments(row, enumName, sysName)) << row.name;
        EXPECT_EQ(qxLiveArrayCount(), live) << row.name;
        // A failed build must not leave a half-made class behind under this name.
        EXPECT_EQ(qcos::COSClass::findDefinedClass(qcos::COSNameID(sysName)), nullptr) << row.name;
    }
}

TEST(EnumerationDefinitionErrors, InheritedAffectingPropertyIsNotFound) {
    const std::string enumName = "t.dynenum.InheritedAffecting";
    defineEnum(
        enumName, [] { return qxCreateString("Wide"); }, activeAB);
    ClassDef("t.dynenum.InheritedAffectingBase")
        .inherits("quarn.System")
        .property(Prop("Wide")
                      .defaultValue(qxCreateLogicalScalar(false))
                      .attr("Nontunable")
                      .attr("Logical"))
        .define();
    const char* sysName = "t.dynenum.InheritedAffectingUser";
    // The inherited "Wide" would do as a controller in its own class, but affecting names are
    // looked up among the properties the class itself declares. kDerivedLamp works because there
    // the base declares both the enumeration and its controller.
    ClassDef(sysName)
        .inherits("t.dynenum.InheritedAffectingBase")
        .property(Prop("P").defaultValue(member(enumName.c_str(), "A")).attr("Nontunable"))
        .define();
    const resource_core::BaseMsgID msg =
        raisedMessage([&] { qcos::COSClass::getClassInterface(sysName); });
    EXPECT_EQ(msg.id(), "QUARN:system:enumeration:InvalidPropertiesAffectingVisibility");
    // The class named is the one that declares "P", not the base that declares "Wide".
    EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{
                                 str(enumName), str("P"), str(sysName), str(sysName)}));
}

} // namespace
