// get, set and pvParse of System objects: reading public properties, the allowed values of
// settable ones, sets from a struct or from pairs, and the names pvParse reports inactive.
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

#include "AuthoringTestNames.hpp"
#include "InactivePropertyQuery.hpp"
#include "MessageAssertions.hpp"
#include "SystemInterfaceTestSupport.hpp"
#include "core/Instance.hpp"

namespace {

using namespace testing_support::authoring_names;
using systeminterface_test::ownClient;
using testing_support::num;
using testing_support::raisedID;

using Args = std::vector<resource_core::MessageArgument>;

// SetUpTestSuite defines these three classes once, and every test reaches them by name. Widget has
// properties of differing access and attributes for get and set to tell apart, Inactive reports
// its property B as inactive and records the origin it was asked under, and Bare has no public
// property of its own. Tests call the methods by name through call0 and call1, and mostly check
// the effect with scalarProperty, which does not go through get.
constexpr const char* kWidget = "t.attributes.Widget";
constexpr const char* kInactive = "t.attributes.Inactive";
constexpr const char* kBare = "t.attributes.Bare";

// The length travels with the u16string, so a name with a NUL inside is compared whole.
resource_core::MessageArgument utext(const std::u16string& s) {
    return resource_core::MessageArgument(s);
}

// Gives a 1-by-N cell of char rows that the caller owns. The unique_array holds the cell while it
// is filled, so an exception on the way does not leak it.
qxArray* textCell(const std::vector<const char*>& texts) {
    matrix::unique_array cell(qxCreateCellMatrix(1, texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        qxSetCell(cell.get(), i, qxCreateString(texts[i]));
    }
    return cell.release();
}

// Unlike textCell this is one string array with N elements, the other form in which get accepts a
// list of names. The caller owns it.
qxArray* stringRow(const std::vector<std::u16string>& texts) {
    matrix::unique_array row(qxCreateStringArray(1, texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        qxSetStringElement(row.get(), i, texts[i]);
    }
    return row.release();
}

// Arguments of one call: the object first, then values made for the call (owned here).
class CallArgs {
public:
    // The object is only borrowed: it goes into in_ but not into owned_, so it must outlive the
    // call. The cast is needed because the argument array holds non-const pointers.
    explicit CallArgs(const qxArray* object) { in_.push_back(const_cast<qxArray*>(object)); }
    // Takes ownership, so an array that something else still owns must be duplicated first.
    // Returning *this lets a call be written as a chain: an object with text("Gain") and number(3)
    // has a count of 3.
    CallArgs& add(qxArray* value) {
        owned_.emplace_back(value);
        in_.push_back(value);
        return *this;
    }
    CallArgs& text(const char* s) { return add(qxCreateString(s)); }
    CallArgs& number(double d) { return add(qxCreateDoubleScalar(d)); }
    int count() const { return static_cast<int>(in_.size()); }
    // Another add may move the vector's storage, so fetch this pointer only once all arguments are
    // in place.
    qxArray* const* data() const { return in_.data(); }

private:
    // Holds the added values only, so it is one shorter than in_. A temporary CallArgs lives to
    // the end of the full expression, which keeps the values alive until the call has returned.
    std::vector<matrix::unique_array> owned_;
    std::vector<qxArray*> in_;
};

// The one output of `method`, called as a user would (or with `client`).
matrix::unique_array call1(const char* method, const CallArgs& args,
                           const qcos::COSClient* client = qcos::COSGetPublicClient()) {
    // Starting from null means that a method which writes no output yields an empty unique_array
    // instead of a stray pointer. Exceptions pass straight through, which the raisedMessage and
    // raisedID checks rely on.
    qxArray* out[1] = {nullptr};
    host::callMethod(method, 1, out, args.count(), args.data(), client);
    return matrix::unique_array(out[0]);
}

void call0(const char* method, const CallArgs& args,
           const qcos::COSClient* client = qcos::COSGetPublicClient()) {
    // No output is requested here. The tests use this form for a set that assigns, and call1 for a
    // set that asks for allowed values.
    host::callMethod(method, 0, nullptr, args.count(), args.data(), client);
}

// Fields come in their stored order, so comparing with a vector checks the order as well as the
// presence of the names.
std::vector<std::string> fieldNames(const qxArray* s) {
    std::vector<std::string> names;
    for (int f = 0; f < qxGetNumberOfFields(s); ++f) {
        names.emplace_back(qxGetFieldNameByNumber(s, f));
    }
    return names;
}

// Reads the property directly, so a test of set does not depend on get. It suits the numeric
// properties only; Mode is read separately as text.
double scalarProperty(const qxArray* object, const char* name) {
    matrix::unique_array v(qxGetPropertyShared(object, 0, name));
    return qxGetScalar(v.get());
}

// Where the last isInactiveProperty question of kInactive came from.
std::int32_t originSeenByInactiveQuery = -1;

// The classes are shared by the whole suite, but the objects are new for each test, so a value set
// in one test is not seen in the next. originSeenByInactiveQuery is not reset between tests, so a
// test must trigger the query before reading it.
class SystemAttributes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The defaults are the values tests expect before any set, such as Gain 2 and Limit 5.
        // ModeSet holds the allowed values of Mode and is private, so it must not show up in
        // listings itself. The definition order is also the field order that the get and set
        // listings are compared with.
        ClassDef(kWidget)
            .inherits("quarn.System")
            .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(2)))
            .property(Prop("Mode").defaultValue(qxCreateString("Fast")))
            .property(Prop("ModeSet")
                          .defaultValue(constrainedSet({"Fast", "Slow"}))
                          .access(qcos::kAccessPrivate))
            .property(Prop("Limit").type("double scalar").defaultValue(qxCreateDoubleScalar(5)))
            .property(Prop("ReadOnly")
                          .setAccess(qcos::kAccessProtected)
                          .defaultValue(qxCreateDoubleScalar(1)))
            .property(Prop("State").attr("DiscreteState"))
            .property(Prop("Secret").access(qcos::kAccessProtected))
            .property(Prop("Hidden").hidden())
            .property(Prop("Fixed").constant().defaultValue(qxCreateDoubleScalar(9)))
            .define();
        // The query answers true for B alone, so A serves as the active counterpart in the same
        // object.
        ClassDef(kInactive)
            .inherits("quarn.System")
            .property(Prop("A").defaultValue(qxCreateDoubleScalar(0)))
            .property(Prop("B").defaultValue(qxCreateDoubleScalar(0)))
            .method(testing_support::inactivePropertyQuery([](Call& c, const std::string& name) {
                // The origin has to be captured while the set is running, because it is back at 0
                // once the call is over.
                originSeenByInactiveQuery =
                    soqcos::getImplInstance(c.self())->getSysObj()->propertySetOrigin;
                return name == "B";
            }))
            .define();
        // Inner is protected, which leaves get with no property to list for this class.
        ClassDef(kBare)
            .inherits("quarn.System")
            .property(Prop("Inner").access(qcos::kAccessProtected))
            .define();
    }

    // The cell stays owned here and is only lent to the constructor. The new object is returned as
    // a raw pointer that the caller owns.
    static qxArray* constrainedSet(const std::vector<const char*>& values) {
        matrix::unique_array cell(textCell(values));
        qxArray* in[] = {cell.get()};
        return host::construct("quarn.system.internal.ConstrainedSet", 1, in);
    }

    // The warnings are cleared last, so whatever construction might record is not counted against
    // the test.
    void SetUp() override {
        widget.reset(host::construct(kWidget));
        inactive.reset(host::construct(kInactive));
        host::warnings().clear();
    }

    matrix::unique_array widget;
    matrix::unique_array inactive;
};

// ---- get ----

TEST_F(SystemAttributes, GetOfTheObjectListsPublicVisibleProperties) {
    // With the object alone, get returns one struct with a field per listed property. ReadOnly and
    // Fixed appear because only setting them is restricted, while reading them is public.
    matrix::unique_array all = call1("get", CallArgs(widget.get()));
    ASSERT_TRUE(qxIsStruct(all.get()));
    EXPECT_EQ(fieldNames(all.get()),
              (std::vector<std::string>{"Gain", "Mode", "Limit", "ReadOnly", "State", "Fixed"}))
        << "private, protected and hidden properties are left out";
    EXPECT_EQ(qxGetScalar(qxGetField(all.get(), 0, "Gain")), 2);
    EXPECT_EQ(qxArrayToUTF8(qxGetField(all.get(), 0, "Mode")), "Fast");
    const qxArray* limit = qxGetField(all.get(), 0, "Limit");
    ASSERT_TRUE(qxIsNumeric(limit)) << "a raw scalar property is read through the conversion";
    EXPECT_EQ(qxGetScalar(limit), 5);
    EXPECT_TRUE(qxIsEmpty(qxGetField(all.get(), 0, "State"))) << "no value reads as []";
}

TEST_F(SystemAttributes, GetOfAClassWithoutPublicPropertiesIsTheEmptyStruct) {
    matrix::unique_array bare(host::construct(kBare));
    matrix::unique_array all = call1("get", CallArgs(bare.get()));
    // The result is still a struct, but 0-by-0 rather than one element without fields, so a loop
    // over its elements does nothing.
    EXPECT_TRUE(qxIsStruct(all.get()));
    EXPECT_EQ(qxGetM(all.get()), 0u);
    EXPECT_EQ(qxGetN(all.get()), 0u);
}

TEST_F(SystemAttributes, GetByNameTakesCharStringAndLists) {
    // A single name, as char row or string scalar, gives the bare value without a cell around it.
    matrix::unique_array byChars = call1("get", CallArgs(widget.get()).text("Gain"));
    EXPECT_EQ(qxGetScalar(byChars.get()), 2);
    matrix::unique_array byString =
        call1("get", CallArgs(widget.get()).add(qxCreateStringScalar(u"Limit")));
    EXPECT_EQ(qxGetScalar(byString.get()), 5);

    // A list of one name still gives a cell: the form of the result follows the type of the
    // argument, not the number of names.
    matrix::unique_array byCell = call1("get", CallArgs(widget.get()).add(textCell({"Gain"})));
    ASSERT_TRUE(qxIsCell(byCell.get()));
    EXPECT_EQ(qxGetM(byCell.get()), 1u);
    EXPECT_EQ(qxGetScalar(qxGetCell(byCell.get(), 0)), 2);

    // The names go in as a 1-by-2 row and the values come back as a 2-by-1 column. They follow the
    // order asked, here Mode before Gain, although Gain is defined first.
    matrix::unique_array byStrings =
        call1("get", CallArgs(widget.get()).add(stringRow({u"Mode", u"Gain"})));
    ASSERT_TRUE(qxIsCell(byStrings.get()));
    EXPECT_EQ(qxGetM(byStrings.get()), 2u) << "an N-by-1 cell";
    EXPECT_EQ(qxGetN(byStrings.get()), 1u);
    EXPECT_EQ(qxArrayToUTF8(qxGetCell(byStrings.get(), 0)), "Fast");
    EXPECT_EQ(qxGetScalar(qxGetCell(byStrings.get(), 1)), 2);
}

TEST_F(SystemAttributes, GetRefusesWhatNamesNoProperty) {
    // The first element is a valid name, so the case shows that one bad element refuses the whole
    // list. The mixed cell below does the same with a number.
    matrix::unique_array missing(stringRow({u"Gain", u""}));
    qxSetStringMissing(missing.get(), 1);
    matrix::unique_array missingScalar(qxCreateStringArray(1, 1));
    qxSetStringMissing(missingScalar.get(), 0);
    matrix::unique_array mixed(qxCreateCellMatrix(1, 2));
    qxSetCell(mixed.get(), 0, qxCreateString("Gain"));
    qxSetCell(mixed.get(), 1, qxCreateDoubleScalar(5));
    struct Case {
        const char* what;
        // Borrowed from the unique_arrays of this test, which outlive the table.
        const qxArray* argument;
        Args arguments;
    };
    matrix::unique_array five(qxCreateDoubleScalar(5));
    const std::vector<Case> cases = {
        {"a number", five.get(), {}},
        {"a cell with a number", mixed.get(), {}},
        {"a string array with a missing element", missing.get(), {}},
        {"a missing string scalar", missingScalar.get(), {}},
    };
    for (const Case& c : cases) {
        // Counted before each call and compared after it. The CallArgs lives inside the lambda, so
        // unwinding has already freed its values when the count is compared.
        const std::int64_t arrays = qxLiveArrayCount();
        const resource_core::BaseMsgID raised = raisedMessage([&] {
            CallArgs args(widget.get());
            // CallArgs frees what it is given, and the array of the case belongs to the test, so a
            // copy is passed.
            args.add(qxDuplicateArray(c.argument));
            call1("get", args);
        });
        EXPECT_EQ(raised.id(), "QUARN:system:invalidArgGet") << c.what;
        EXPECT_EQ(raised.arguments, c.arguments) << c.what;
        EXPECT_EQ(qxLiveArrayCount(), arrays) << c.what << ": nothing is left behind";
    }
    // A proper text that matches no property has its own error, which carries the name and the
    // class, unlike arguments that are not names at all.
    const resource_core::BaseMsgID unknown =
        raisedMessage([&] { call1("get", CallArgs(widget.get()).text("NoSuch")); });
    EXPECT_EQ(unknown.id(), "QUARN:system:invalidProperty");
    EXPECT_EQ(unknown.arguments, (Args{utext(u"NoSuch"), str(kWidget)}));
    // The call runs as the public client, so Secret is found but refused by the host's own access
    // error instead of being reported as unknown.
    EXPECT_EQ(raisedID([&] { call1("get", CallArgs(widget.get()).text("Secret")); }),
              "quarnhost:cos:propertyGetAccessDenied")
        << "a named read keeps the caller's access";
}

// A name is its whole text: a NUL inside it does not end it (a C string of it would name Gain).
TEST_F(SystemAttributes, NameWithAnEmbeddedNulNamesNoProperty) {
    // The explicit length is needed: 4 characters, the NUL and 4 more make 9. Without it the
    // constructor would stop at the NUL and the name would be plain Gain.
    const std::u16string name(u"Gain\0Junk", 9);
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    // Builds a new array on each use, because every call hands its argument over to a CallArgs.
    const auto text = [&] { return qxCreateStringFromUTF16(name); };
    const auto cellOf = [&] {
        qxArray* cell = qxCreateCellMatrix(1, 1);
        qxSetCell(cell, 0, qxCreateStringFromUTF16(name));
        return cell;
    };
    // Each entry is another way for a name to reach the property lookup, and all must end in the
    // same error. The pvParse entry needs the class's own client, as a public caller is refused
    // access to that method.
    const Case cases[] = {
        {"get of a char row", [&] { call1("get", CallArgs(widget.get()).add(text())); }},
        {"get of a string scalar",
         [&] { call1("get", CallArgs(widget.get()).add(qxCreateStringScalar(name))); }},
        {"get of a cell", [&] { call1("get", CallArgs(widget.get()).add(cellOf())); }},
        {"set of a pair", [&] { call0("set", CallArgs(widget.get()).add(text()).number(5)); }},
        {"set of a string pair",
         [&] { call0("set", CallArgs(widget.get()).add(qxCreateStringScalar(name)).number(5)); }},
        {"set of a name", [&] { call1("set", CallArgs(widget.get()).add(text())); }},
        {"pvParse of a pair",
         [&] {
             call1("pvParse", CallArgs(widget.get()).add(text()).number(5), ownClient(kWidget));
         }},
    };
    // A name cut at the NUL would find Gain, and the set entries would then store 5, so the
    // default 2 is checked after each call. The error must also carry all 9 characters of the
    // name.
    for (const Case& c : cases) {
        const std::int64_t arrays = qxLiveArrayCount();
        const resource_core::BaseMsgID raised = raisedMessage(c.call);
        EXPECT_EQ(raised.id(), "QUARN:system:invalidProperty") << c.what;
        EXPECT_EQ(raised.arguments, (Args{utext(name), str(kWidget)})) << c.what;
        EXPECT_EQ(scalarProperty(widget.get(), "Gain"), 2) << c.what << ": Gain is not set";
        EXPECT_EQ(qxLiveArrayCount(), arrays) << c.what << ": nothing is left behind";
    }
    EXPECT_TRUE(host::warnings().recorded().empty());
}

// ---- set: allowed values ----

TEST_F(SystemAttributes, SetOfTheObjectListsSettablePropertiesWithAllowedValues) {
    // With an output and no further argument, set assigns nothing and describes what could be set.
    // Of the six properties that get lists, ReadOnly, State and Fixed drop out.
    matrix::unique_array range = call1("set", CallArgs(widget.get()));
    ASSERT_TRUE(qxIsStruct(range.get()));
    EXPECT_EQ(fieldNames(range.get()), (std::vector<std::string>{"Gain", "Mode", "Limit"}))
        << "not the read-only, state, constant, hidden or private properties";
    const qxArray* gain = qxGetField(range.get(), 0, "Gain");
    EXPECT_TRUE(qxIsCell(gain) && qxIsEmpty(gain)) << "a free property allows anything";
    const qxArray* mode = qxGetField(range.get(), 0, "Mode");
    ASSERT_TRUE(qxIsCell(mode));
    ASSERT_EQ(qxGetNumberOfElements(mode), 1u) << "the allowed values wrapped in a 1-by-1 cell";
    // The field holds a cell in a cell, so it takes one more step to reach Fast and Slow than when
    // set is asked for Mode by name.
    const qxArray* allowed = qxGetCell(mode, 0);
    ASSERT_EQ(qxGetNumberOfElements(allowed), 2u);
    EXPECT_EQ(qxArrayToUTF8(qxGetCell(allowed, 1)), "Slow");
}

TEST_F(SystemAttributes, SetOfANameGivesItsAllowedValues) {
    // Asked by name, set gives the allowed values directly: two elements, without the outer 1-by-1
    // cell of the struct form.
    matrix::unique_array mode = call1("set", CallArgs(widget.get()).text("Mode"));
    ASSERT_TRUE(qxIsCell(mode.get()));
    ASSERT_EQ(qxGetNumberOfElements(mode.get()), 2u);
    EXPECT_EQ(qxArrayToUTF8(qxGetCell(mode.get(), 0)), "Fast");
    matrix::unique_array gain =
        call1("set", CallArgs(widget.get()).add(qxCreateStringScalar(u"Gain")));
    EXPECT_TRUE(qxIsCell(gain.get()) && qxIsEmpty(gain.get()));
}

TEST_F(SystemAttributes, SetOfANameRefusesWhatCannotBeSet) {
    struct Case {
        const char* name;
        const char* id;
        Args arguments;
    };
    // ReadOnly and Fixed share an error that names property and class, whereas State has its own
    // error with only the property name.
    const std::vector<Case> cases = {
        {"ReadOnly", "QUARN:system:propertyInvalidSetAccess", {str("ReadOnly"), str(kWidget)}},
        {"Fixed", "QUARN:system:propertyInvalidSetAccess", {str("Fixed"), str(kWidget)}},
        {"State", "QUARN:system:stateInvalidPublicSet", {str("State")}},
        {"NoSuch", "QUARN:system:invalidProperty", {utext(u"NoSuch"), str(kWidget)}},
    };
    for (const Case& c : cases) {
        const resource_core::BaseMsgID raised =
            raisedMessage([&] { call1("set", CallArgs(widget.get()).text(c.name)); });
        EXPECT_EQ(raised.id(), c.id) << c.name;
        EXPECT_EQ(raised.arguments, c.arguments) << c.name;
    }
    // An argument that is no text at all is refused with the counterpart of the invalidArgGet
    // error of get.
    EXPECT_EQ(raisedID([&] { call1("set", CallArgs(widget.get()).number(5)); }),
              "QUARN:system:invalidArgSet");
}

// ---- set: values ----

TEST_F(SystemAttributes, SetFromAStructSetsTheFieldsThatHaveValues) {
    // Element 0 gets Gain and Mode but no Limit, and element 1 gets only Limit 99. Limit staying
    // at 5 therefore shows both that an unset field is skipped and that later elements are
    // ignored.
    matrix::unique_array s(qxCreateStructMatrix(1, 2, {"Gain", "Mode", "Limit"}));
    qxSetField(s.get(), 0, "Gain", qxCreateDoubleScalar(7));
    // Lower case on purpose: the constrained set matches it to its own spelling, and that spelling
    // is what gets stored.
    qxSetField(s.get(), 0, "Mode", qxCreateString("slow"));
    qxSetField(s.get(), 1, "Limit", qxCreateDoubleScalar(99));
    call0("set", CallArgs(widget.get()).add(qxDuplicateArray(s.get())));
    EXPECT_EQ(scalarProperty(widget.get(), "Gain"), 7);
    matrix::unique_array mode(qxGetPropertyShared(widget.get(), 0, "Mode"));
    EXPECT_EQ(qxArrayToUTF8(mode.get()), "Slow") << "an ordinary set: the constrained match";
    EXPECT_EQ(scalarProperty(widget.get(), "Limit"), 5)
        << "the unset field of element 0 sets nothing; element 1 is not read";

    // Gain still holds 7 from the first call, so any assignment by this or the next call would
    // show.
    call0("set", CallArgs(widget.get()).add(qxCreateStructMatrix(0, 0, {"Gain"})));
    EXPECT_EQ(scalarProperty(widget.get(), "Gain"), 7) << "an empty struct sets nothing";
    // An object in the place of the struct is accepted silently; an exception here would fail the
    // test.
    call0("set", CallArgs(widget.get()).add(qxDuplicateArray(inactive.get())));
    EXPECT_EQ(scalarProperty(widget.get(), "Gain"), 7) << "an object has no fields to set";
}

TEST_F(SystemAttributes, SetFromPairsSetsInOrder) {
    // Char rows and string scalars may be mixed as names within one call.
    call0("set", CallArgs(widget.get())
                     .text("Gain")
                     .number(3)
                     .add(qxCreateStringScalar(u"Limit"))
                     .number(4));
    EXPECT_EQ(scalarProperty(widget.get(), "Gain"), 3);
    EXPECT_EQ(scalarProperty(widget.get(), "Limit"), 4);
}

TEST_F(SystemAttributes, SetFromPairsRefusesBadPairs) {
    // Three values after the object cannot form pairs. The count is checked before the first
    // assignment, so Gain keeps 2 although 3 was asked for.
    const resource_core::BaseMsgID odd = raisedMessage(
        [&] { call0("set", CallArgs(widget.get()).text("Gain").number(3).text("Limit")); });
    EXPECT_EQ(odd.id(), "QUARN:system:invalidPVPairs");
    EXPECT_EQ(scalarProperty(widget.get(), "Gain"), 2) << "nothing is set before the refusal";

    // Four values pass the count check, and the number 7 in a name's place is found only when its
    // pair is reached. By then Gain is already 3: set does not undo earlier pairs.
    EXPECT_EQ(raisedID([&] {
                  call0("set", CallArgs(widget.get()).text("Gain").number(3).number(7).number(2));
              }),
              "QUARN:system:invalidPVPairs");
    EXPECT_EQ(scalarProperty(widget.get(), "Gain"), 3) << "the pairs before a bad name stay set";

    // Assigning reaches the host's access check, so the error differs from the
    // propertyInvalidSetAccess given when set is only asked for the allowed values of Fixed.
    EXPECT_EQ(raisedID([&] { call0("set", CallArgs(widget.get()).text("Fixed").number(1)); }),
              "quarnhost:cos:propertySetAccessDenied")
        << "a constant property is not settable";
}

TEST_F(SystemAttributes, SetFromOutsideWarnsOfAnInactiveProperty) {
    call0("set", CallArgs(inactive.get()).text("B").number(1));
    ASSERT_EQ(host::warnings().recorded().size(), 1u);
    EXPECT_EQ(host::warnings().recorded().front().id(), "QUARN:system:nonRelevantProperty");
    EXPECT_EQ(host::warnings().recorded().front().arguments, (Args{str("B")}));
    EXPECT_EQ(originSeenByInactiveQuery, 2) << "a user's set runs under origin 2";
    EXPECT_EQ(scalarProperty(inactive.get(), "B"), 1) << "the property is set all the same";

    // Without this the warning recorded for B would still be there and the check for A would fail.
    host::warnings().clear();
    call0("set", CallArgs(inactive.get()).text("A").number(1));
    EXPECT_TRUE(host::warnings().recorded().empty()) << "an active property does not warn";

    host::warnings().clear();
    // The property is the same inactive B as in the first call, so the client is what makes the
    // difference between warning and silence.
    call0("set", CallArgs(inactive.get()).text("B").number(2), ownClient(kInactive));
    EXPECT_TRUE(host::warnings().recorded().empty())
        << "the class's own set runs under origin 1, which does not warn";
    // Outside a call the origin is 0; values 1 and 2 are seen only while a set or pvParse runs.
    EXPECT_EQ(soqcos::getImplInstance(qxGetObjectElement(inactive.get(), 0))
                  ->getSysObj()
                  ->propertySetOrigin,
              0)
        << "the origin is restored";
}

// ---- pvParse ----

TEST_F(SystemAttributes, PvParseSetsPairsAndNamesTheInactiveOnes) {
    // pvParse is not open to the public client, so the successful calls of this test pass the
    // class's own.
    const qcos::COSClient* own = ownClient(kInactive);
    matrix::unique_array none = call1("pvParse", CallArgs(inactive.get()).text("A").number(4), own);
    ASSERT_TRUE(qxIsStringArray(none.get()));
    EXPECT_EQ(qxGetM(none.get()), 0u);
    EXPECT_EQ(qxGetN(none.get()), 1u) << "0-by-1 when every name is active";

    // Both pairs are set, but only B is inactive, so the result has one row. The names come back
    // as a value, and no warning is recorded.
    matrix::unique_array names = call1(
        "pvParse",
        CallArgs(inactive.get()).add(qxCreateStringScalar(u"B")).number(5).text("A").number(6),
        own);
    ASSERT_TRUE(qxIsStringArray(names.get()));
    ASSERT_EQ(qxGetM(names.get()), 1u);
    EXPECT_EQ(*qxGetStringElement(names.get(), 0), u"B");
    EXPECT_EQ(scalarProperty(inactive.get(), "B"), 5) << "an inactive property is set all the same";
    EXPECT_EQ(scalarProperty(inactive.get(), "A"), 6);
    EXPECT_EQ(originSeenByInactiveQuery, 1) << "pvParse runs under origin 1";
    EXPECT_TRUE(host::warnings().recorded().empty());

    // A name without a value gives the same error as in set.
    EXPECT_EQ(raisedID([&] { call1("pvParse", CallArgs(inactive.get()).text("A"), own); }),
              "QUARN:system:invalidPVPairs");
    EXPECT_EQ(raisedID([&] { call1("pvParse", CallArgs(inactive.get()).text("A").number(1)); }),
              "quarnhost:cos:methodAccessDenied")
        << "pvParse is for the class's own code";
}

TEST_F(SystemAttributes, PvParseWithoutPairsSetsNothingAndGivesNothing) {
    // Called directly because an output slot is supplied while zero outputs are requested. The
    // slot starts as null, so finding null afterwards shows that nothing was written to it.
    qxArray* out[1] = {nullptr};
    qxArray* in[] = {inactive.get()};
    host::callMethod("pvParse", 0, out, 1, in, ownClient(kInactive));
    EXPECT_EQ(out[0], nullptr);
}

} // namespace
