// The display of System objects, read from the recorded command output: header, groups and
// footer of the short and long displays, hyperlinks off and on, inactive properties, deleted
// objects, classes with display methods of their own, and the built-in getHeader and getFooter.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <host/Output.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

#include "InactivePropertyQuery.hpp"
#include "MessageAssertions.hpp"
#include "SystemInterfaceTestSupport.hpp"
#include "attributes/ObjectDisplay.hpp"

namespace {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;
using host::authoring::Prop;
using services::io::OutputRecorder;
using systeminterface_test::ownClient;
using testing_support::inactiveOnly;
using testing_support::raisedMessage;
using testing_support::str;

using Args = std::vector<resource_core::MessageArgument>;

// Displays System objects through the host and compares the recorded text character by character.
// An object can be shown under a variable name, displayed by calling a display method with no
// name, or asked for its header or footer outside a display, so the same class is checked in each
// situation. The fixture defines its classes once for the suite. Some of their methods use globals
// of this file: the groups of ShortAndLong must be filled before it is displayed, and a depth
// counter keeps footers that display again from recursing without end.
constexpr const char* kGroupClass = "quarn.mixin.util.PropertyGroup";

// Hyperlinks on for the length of a scope.
class Hyperlinks {
public:
    Hyperlinks() { services::io::setHyperlinksEnabled(true); }
    // Sets them off rather than back to an earlier value: the expected texts of the other tests
    // have no links, so off is the state to leave behind.
    ~Hyperlinks() { services::io::setHyperlinksEnabled(false); }
    Hyperlinks(const Hyperlinks&) = delete;
    Hyperlinks& operator=(const Hyperlinks&) = delete;
};

// What displaying the value under `name` at the command line prints.
std::string shown(const char* name, const qxArray* value) {
    // Must exist before the display starts, since it collects what is printed while it lives.
    OutputRecorder recorder;
    services::io::displayValue(name, value);
    return recorder.utf8();
}

// What calling the display method prints (no variable name known).
std::string displayed(const char* method, const qxArray* object) {
    OutputRecorder recorder;
    // The call interface takes non-const pointers. The cast passes the caller's own array and no
    // copy, so tests can look at the display state of the same object afterwards.
    qxArray* in[] = {const_cast<qxArray*>(object)};
    host::callMethod(method, 0, nullptr, 1, in, ownClient(qxGetClassName(object).c_str()));
    return recorder.utf8();
}

std::string textAnswer(const char* method, const qxArray* object, const char* className) {
    qxArray* in[] = {const_cast<qxArray*>(object)};
    qxArray* out[] = {nullptr};
    // getHeader and getFooter are protected in the test classes, so the call is made with the
    // class named by className as the client.
    host::callMethod(method, 1, out, 1, in, ownClient(className));
    // Takes the returned array over at once, so it is freed after its text has been copied out.
    const matrix::unique_array answer(out[0]);
    return qxArrayToUTF8(answer.get());
}

// Builds a 1-by-n cell of char rows that the caller then owns. An empty list gives a 1-by-0 cell,
// which is how a group without properties is made.
qxArray* textCell(const std::vector<const char*>& texts) {
    // Held by an owner while it is being filled, so that an exception in the loop does not leak
    // it; release() then hands it over.
    matrix::unique_array cell(qxCreateCellMatrix(1, texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        qxSetCell(cell.get(), i, qxCreateString(texts[i]));
    }
    return cell.release();
}

// The list and the title stay owned here and are freed on return; only the new group goes to the
// caller.
qxArray* makeGroup(const std::vector<const char*>& names, const char* title) {
    matrix::unique_array list(textCell(names));
    matrix::unique_array titleText(qxCreateString(title));
    qxArray* in[] = {list.get(), titleText.get()};
    return host::construct(kGroupClass, 2, in);
}

// Property groups that keep their identity from call to call.
struct SharedGroups {
    // Set once at the end of SetUpTestSuite and answered by both group methods of ShortAndLong, so
    // the short and the long display share a group.
    matrix::unique_array first;
    // Exchanged in the middle of a test to change what the long groups hold, without defining the
    // class again.
    matrix::unique_array second;
    bool secondHasProperties = true;
};
// Global because the method bodies of ShortAndLong capture nothing and run long after
// SetUpTestSuite has returned.
SharedGroups sharedGroups;

// Joins scalar group objects into one object array by taking element 0 of each. The groups passed
// in must not be null.
qxArray* groupsOf(const std::vector<const qxArray*>& groups) {
    std::vector<qcos::COSInterface*> elements;
    for (const qxArray* g : groups) {
        elements.push_back(qxGetObjectElement(g, 0));
    }
    return qxCreateObjectArray(kGroupClass, elements);
}

// What a class's own getFooter saw of the display state after displaying the object again.
std::uint8_t inDisplaySeenAfterNestedDisplay = 0;
// Number of footer calls now running; Nested and LongInFooter share it, and it is back at 0 when
// the outermost call ends.
int footerDepth = 0;

constexpr const char* kPlain = "t.display.Plain";
constexpr const char* kWithHidden = "t.display.WithReadOnly";
constexpr const char* kNothing = "t.display.Nothing";
constexpr const char* kOnlyReadOnly = "t.display.OnlyReadOnly";
constexpr const char* kInactive = "t.display.Inactive";
constexpr const char* kStructGroups = "t.display.StructGroups";
constexpr const char* kEmptyGroups = "t.display.EmptyGroups";
constexpr const char* kShortOnly = "t.display.ShortOnly";
constexpr const char* kShortAndLong = "t.display.ShortAndLong";
constexpr const char* kOwnHeaderFooter = "t.display.OwnHeaderFooter";
constexpr const char* kNested = "t.display.Nested";
constexpr const char* kOwnHeaderOnly = "t.display.OwnHeaderOnly";
constexpr const char* kLongInFooter = "t.display.LongInFooter";

// A getFooter that shows the long display of its object and then answers the built-in footer.
std::string longDisplaySeenInFooter;

// A class's own method that adds to the built-in one of SystemAttributes, as an override that
// calls its superclass's method does.
Method addingToBuiltIn(const char* name, const char* prefix) {
    return Method(name)
        .in("obj")
        .out("out")
        .access(qcos::kAccessProtected)
        .body([name, prefix](Call& c) {
            // The object given to the override is passed on, so the built-in method works on the
            // same object and its display state.
            const qcos::COSValue in[] = {qcos::COSValue(c.in(0))};
            qcos::COSValue out[1];
            int nOut = 1;
            // Names SystemAttributes as the class to start from, so that its built-in method runs;
            // an ordinary call by name would come back to this override.
            omCallMethod(qcos::COSNameID("quarn.system.SystemAttributes"), name,
                         c.definitionContext(), nOut, out, 1, in, false);
            const matrix::unique_array builtIn(out[0].array());
            // The prefix goes in front of whatever the built-in method answers. If that is empty,
            // the prefix alone remains, which is how the tests see that the built-in part added
            // nothing.
            c.setOut(0, qxCreateString((prefix + qxArrayToUTF8(builtIn.get())).c_str()));
        });
}

class ObjectDisplay : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, as the classes are registered by name and
    // shared by all its tests.
    static void SetUpTestSuite() {
        // Count is protected for reading as well as writing, so it is neither listed nor a reason
        // for a footer.
        ClassDef(kPlain)
            .inherits("quarn.System")
            .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(2)))
            .property(Prop("Enabled").defaultValue(qxCreateLogicalScalar(true)).attr("Logical"))
            .property(Prop("Count").access(qcos::kAccessProtected))
            .define();
        // Total can be read by everyone but set only by the class. The short display leaves such a
        // property out and the long one shows it, which is what calls for a footer.
        ClassDef(kWithHidden)
            .inherits("quarn.System")
            .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(2)))
            .property(Prop("Total")
                          .setAccess(qcos::kAccessProtected)
                          .defaultValue(qxCreateDoubleScalar(0)))
            .define();
        ClassDef(kNothing).inherits("quarn.System").define();
        // Its single property is read-only, so the short display has nothing to list although the
        // long one would.
        ClassDef(kOnlyReadOnly)
            .inherits("quarn.System")
            .property(Prop("Total").setAccess(qcos::kAccessProtected))
            .define();
        ClassDef(kInactive)
            .inherits("quarn.System")
            .property(Prop("A").defaultValue(qxCreateDoubleScalar(1)))
            .property(Prop("B").defaultValue(qxCreateDoubleScalar(2)))
            .method(inactiveOnly("B"))
            .define();
        ClassDef(kStructGroups)
            .inherits("quarn.System")
            .method(groupsMethod("getPropertyGroups",
                                 [](Call& c) { c.setOut(0, qxCreateStructMatrix(1, 1, {"A"})); }))
            .define();
        // Has a public property A, so a display that says "no properties" can only come from the
        // empty 0-by-0 answer.
        ClassDef(kEmptyGroups)
            .inherits("quarn.System")
            .property(Prop("A"))
            .method(groupsMethod("getPropertyGroups",
                                 [](Call& c) { c.setOut(0, qxCreateDoubleMatrix(0, 0)); }))
            .define();
        // Both properties are public but the group names only B; leaving A out must not lead to a
        // footer.
        ClassDef(kShortOnly)
            .inherits("quarn.System")
            .property(Prop("A").defaultValue(qxCreateDoubleScalar(1)))
            .property(Prop("B").defaultValue(qxCreateDoubleScalar(2)))
            .method(groupsMethod("getPropertyGroups",
                                 [](Call& c) { c.setOut(0, makeGroup({"B"}, "Main")); }))
            .define();
        ClassDef(kShortAndLong)
            .inherits("quarn.System")
            .property(Prop("A").defaultValue(qxCreateDoubleScalar(1)))
            .property(Prop("B").defaultValue(qxCreateDoubleScalar(2)))
            .method(
                groupsMethod("getPropertyGroups",
                             [](Call& c) { c.setOut(0, groupsOf({sharedGroups.first.get()})); }))
            .method(groupsMethod(
                "getPropertyGroupsLongImpl",
                [](Call& c) {
                    // The long answer begins with the group of the short one and adds a second, so
                    // whether a link is due depends on what that second group holds.
                    c.setOut(0, groupsOf({sharedGroups.first.get(), sharedGroups.second.get()}));
                }))
            .define();
        ClassDef(kOwnHeaderFooter)
            .inherits("quarn.System")
            .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(2)))
            .property(Prop("Total").setAccess(qcos::kAccessProtected))
            .method(groupsMethod("getHeader",
                                 [](Call& c) { c.setOut(0, qxCreateString("  my header\n")); }))
            .method(addingToBuiltIn("getFooter", "  mine;"))
            .define();
        ClassDef(kOwnHeaderOnly)
            .inherits("quarn.System")
            .method(addingToBuiltIn("getHeader", "mine:"))
            .define();
        ClassDef(kNested)
            .inherits("quarn.System")
            .method(groupsMethod(
                "getFooter",
                [](Call& c) {
                    // Only the outermost footer displays again. It finds 0 and raises the count to
                    // 1; the footer of the nested display finds 1 and skips this block. Without
                    // the check each display would start another one.
                    if (footerDepth++ == 0) {
                        qxArray* in[] = {c.in(0)};
                        host::callMethod("longDisplay", 0, nullptr, 1, in);
                        // Read after the nested display has returned but while the outer one is
                        // still running, the moment at which a nested display could have cleared
                        // the state for both.
                        inDisplaySeenAfterNestedDisplay =
                            soqcos::displayStateOf(omGetArrayElement(c.in(0), 0))->inDisplay;
                    }
                    // Undoes the increment on both levels, 2 to 1 and then 1 to 0, so the next
                    // display starts afresh.
                    --footerDepth;
                    c.setOut(0, qxCreateString(""));
                }))
            .define();
        ClassDef(kLongInFooter)
            .inherits("quarn.System")
            .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(2)))
            .property(Prop("Total")
                          .setAccess(qcos::kAccessProtected)
                          .defaultValue(qxCreateDoubleScalar(0)))
            .method(groupsMethod("getFooter",
                                 [](Call& c) {
                                     // The long display asks this footer too: only the outer one
                                     // displays again.
                                     if (footerDepth++ == 0) {
                                         // Collects the nested display on its own, so its text
                                         // does not end up in the recorder of the outer display.
                                         OutputRecorder nested;
                                         qxArray* in[] = {c.in(0)};
                                         host::callMethod("longDisplay", 0, nullptr, 1, in);
                                         longDisplaySeenInFooter = nested.utf8();
                                     }
                                     --footerDepth;
                                     const qcos::COSValue in[] = {qcos::COSValue(c.in(0))};
                                     qcos::COSValue out[1];
                                     int nOut = 1;
                                     // Asked only after the nested long display is over: the
                                     // answer shows whether the outer short display's state was
                                     // put back.
                                     omCallMethod(qcos::COSNameID("quarn.system.SystemAttributes"),
                                                  "getFooter", c.definitionContext(), nOut, out, 1,
                                                  in, false);
                                     c.setOut(0, out[0].array());
                                 }))
            .define();
        // Fills only the first group. A test that displays ShortAndLong must set the second one
        // before, since the long groups read it too.
        sharedGroups.first.reset(makeGroup({"A"}, "First"));
    }

    // Makes a protected method that takes the object and gives one answer; besides property groups
    // it also serves getHeader and getFooter.
    static Method groupsMethod(const char* name, host::authoring::Body body) {
        return Method(name)
            .in("obj")
            .out("out")
            .access(qcos::kAccessProtected)
            .body(std::move(body));
    }
};

TEST_F(ObjectDisplay, ShortDisplayOfAPlainClassListsItsPublicProperties) {
    matrix::unique_array object(host::construct(kPlain));
    // Names are aligned on the right with four blanks before the longest. "Enabled" has 7 letters,
    // so "Gain" with 4 gets three blanks more, 7 in all.
    EXPECT_EQ(shown("p", object.get()), "p =\n"
                                        "\n"
                                        "  t.display.Plain with properties:\n"
                                        "\n"
                                        "       Gain: 2\n"
                                        "    Enabled: true\n"
                                        "\n")
        << "no footer when the short display shows everything";
    // The method call knows no variable name, so "p =" and the blank line after it are missing;
    // the rest is the same text.
    EXPECT_EQ(displayed("longDisplay", object.get()), "  t.display.Plain with properties:\n"
                                                      "\n"
                                                      "       Gain: 2\n"
                                                      "    Enabled: true\n"
                                                      "\n");
}

TEST_F(ObjectDisplay, ShortDisplayThatLeavesPropertiesOutHasAFooter) {
    matrix::unique_array object(host::construct(kWithHidden));
    EXPECT_EQ(shown("w", object.get()), "w =\n"
                                        "\n"
                                        "  t.display.WithReadOnly with properties:\n"
                                        "\n"
                                        "    Gain: 2\n"
                                        "\n"
                                        "  Use get to show all properties\n"
                                        "\n");
    // With Total in the list the widest name has 5 letters instead of 4, so "Gain" moves one blank
    // to the right compared with the short display.
    EXPECT_EQ(displayed("longDisplay", object.get()), "  t.display.WithReadOnly with properties:\n"
                                                      "\n"
                                                      "     Gain: 2\n"
                                                      "    Total: 0\n"
                                                      "\n")
        << "the long display shows everything and has no footer";
}

TEST_F(ObjectDisplay, HyperlinksGiveTheHelpLinkAndTheLongDisplayLink) {
    // Stays in force for all three displays of the test and is undone at its end, even after a
    // failure.
    const Hyperlinks on;
    matrix::unique_array object(host::construct(kWithHidden));
    // The part common to all three displays: the class name turned into a help link, then the
    // property list.
    const std::string header = "  <a href=\"quarn:helpPopup('t.display.WithReadOnly')\" "
                               "style=\"font-weight:bold;\">t.display.WithReadOnly</a> with "
                               "properties:\n\n    Gain: 2\n\n";
    // The link runs later, when the variable may be gone. It therefore tests for the variable
    // first, passes it along with its name and class name, and has an error call for the other
    // case.
    EXPECT_EQ(shown("w", object.get()),
              "w =\n\n" + header +
                  "  <a href=\"quarn:if exist('w','var'),quarn.system.SystemProp."
                  "longDisplayFromClick(w,'w','t.display.WithReadOnly');else,quarn.system."
                  "internal.longDisplayFromClickError('w');end\">Show all properties</a>\n\n");
    // Without a usable variable name there is nothing to link to, so the footer falls back to
    // naming get, itself now a help link.
    const std::string helpFooter =
        "  Use <a href=\"quarn:helpPopup get\">get</a> to show all properties\n\n";
    EXPECT_EQ(shown("w(1)", object.get()), "w(1) =\n\n" + header + helpFooter)
        << "only an identifier is spliced into the link";
    EXPECT_EQ(displayed("displayScalarObject", object.get()), header + helpFooter)
        << "an object shown without a variable name";
}

TEST_F(ObjectDisplay, InactivePropertiesAreLeftOut) {
    matrix::unique_array object(host::construct(kInactive));
    EXPECT_EQ(displayed("displayScalarObject", object.get()),
              "  t.display.Inactive with properties:\n\n    A: 1\n\n");
    // Inactive differs from read-only: B is missing from the long display too, and the short
    // display has no footer pointing to it.
    EXPECT_EQ(displayed("longDisplay", object.get()),
              "  t.display.Inactive with properties:\n\n    A: 1\n\n");
}

TEST_F(ObjectDisplay, WithoutPropertiesTheHeaderSaysSoAndAFooterStartsWithANewline) {
    matrix::unique_array nothing(host::construct(kNothing));
    // The header ends with a full stop and a single newline, and no blank line follows because no
    // group is printed.
    EXPECT_EQ(displayed("displayScalarObject", nothing.get()),
              "  t.display.Nothing with no properties.\n");
    matrix::unique_array readOnly(host::construct(kOnlyReadOnly));
    // After a property list the footer already has a blank line above it. There is no list here,
    // so the footer brings its own newline to stand apart from the header.
    EXPECT_EQ(displayed("displayScalarObject", readOnly.get()),
              "  t.display.OnlyReadOnly with no properties.\n"
              "\n"
              "  Use get to show all properties\n"
              "\n");
}

TEST_F(ObjectDisplay, DeletedObjectShowsTheMixinHeader) {
    matrix::unique_array object(host::construct(kPlain));
    qxArray* in[] = {object.get()};
    host::callMethod("delete", 0, nullptr, 1, in);
    // Deleting the object leaves the array valid, so it can still be displayed; neither properties
    // nor a footer follow.
    EXPECT_EQ(shown("w", object.get()), "w =\n\n  handle to deleted t.display.Plain\n");
}

TEST_F(ObjectDisplay, GroupsThatAreNoPropertyGroupsAreRefused) {
    matrix::unique_array object(host::construct(kStructGroups));
    OutputRecorder recorder;
    const resource_core::BaseMsgID raised =
        raisedMessage([&] { displayed("displayScalarObject", object.get()); });
    EXPECT_EQ(raised.id(), "QUARN:system:BadPropertyGroup");
    // The class that gave the wrong answer comes first, then the class that was expected.
    EXPECT_EQ(raised.arguments, (Args{str(kStructGroups), str(kGroupClass)}));
    // The error path must leave the display state as well, or a later getHeader or getFooter would
    // answer as if a display were still running.
    EXPECT_EQ(soqcos::displayStateOf(omGetArrayElement(object.get(), 0))->inDisplay, 0)
        << "the display state is left outside a display";
    EXPECT_EQ(recorder.utf8(), "") << "nothing is printed before the refusal";

    matrix::unique_array empty(host::construct(kEmptyGroups));
    EXPECT_EQ(displayed("displayScalarObject", empty.get()),
              "  t.display.EmptyGroups with no properties.\n")
        << "empty groups go on";
}

TEST_F(ObjectDisplay, OwnShortGroupsWithoutLongGroupsNeverShowTheLink) {
    matrix::unique_array object(host::construct(kShortOnly));
    // The title is indented by three blanks and its properties by at least four.
    const std::string expected = "  t.display.ShortOnly with properties:\n\n   Main\n    B: 2\n\n";
    // A is public and not shown, yet there is no footer: without long groups of its own the class
    // has nothing more to show in the long display.
    EXPECT_EQ(displayed("displayScalarObject", object.get()), expected);
    EXPECT_EQ(displayed("longDisplay", object.get()), expected)
        << "the long display shows the same groups";
}

TEST_F(ObjectDisplay, LinkShownExactlyWhenALaterLongGroupHasProperties) {
    matrix::unique_array object(host::construct(kShortAndLong));
    // The short display prints this text and the long one starts with it, so it is shared by the
    // comparisons below.
    const std::string groups =
        "  t.display.ShortAndLong with properties:\n\n   First\n    A: 1\n\n";
    sharedGroups.second.reset(makeGroup({"B"}, "Second"));
    EXPECT_EQ(displayed("displayScalarObject", object.get()),
              groups + "  Use get to show all properties\n\n");
    EXPECT_EQ(displayed("longDisplay", object.get()), groups + "   Second\n    B: 2\n\n");

    // The long answer still has two groups against one in the short answer, so a rule that only
    // counted groups would wrongly give a footer.
    sharedGroups.second.reset(makeGroup({}, "Second"));
    EXPECT_EQ(displayed("displayScalarObject", object.get()), groups)
        << "the later long group has no property";
}

TEST_F(ObjectDisplay, OwnHeaderAndFooterAndTheBuiltInFooter) {
    const Hyperlinks on;
    matrix::unique_array object(host::construct(kOwnHeaderFooter));
    // The footer is the class's "  mine;" followed directly by the built-in text, which begins
    // with two blanks of its own. Total is read-only, which gives the built-in footer a reason to
    // appear.
    EXPECT_EQ(shown("h", object.get()),
              "h =\n\n  my header\n\n    Gain: 2\n\n  mine;  <a href=\"quarn:if exist('h','var'),"
              "quarn.system.SystemProp.longDisplayFromClick(h,'h','t.display.OwnHeaderFooter');"
              "else,quarn.system.internal.longDisplayFromClickError('h');end\">Show all "
              "properties</a>\n\n")
        << "the built-in footer links the displayed variable";
    // The same method on the same object: only the prefix remains, because the built-in part
    // depends on a running display.
    EXPECT_EQ(textAnswer("getFooter", object.get(), kOwnHeaderFooter), "  mine;")
        << "outside a display the built-in footer is empty";
}

TEST_F(ObjectDisplay, BuiltInHeaderDuringADisplayIsTheStandardHeader) {
    matrix::unique_array object(host::construct(kOwnHeaderOnly));
    // The class has no properties, and during a display the built-in header knows this from the
    // state and says so.
    EXPECT_EQ(displayed("displayScalarObject", object.get()),
              "mine:  t.display.OwnHeaderOnly with no properties.\n")
        << "the built-in header reads what the display left in the state";
    // With no display running there is no such knowledge, so the same class gets the general
    // wording "with properties:".
    EXPECT_EQ(textAnswer("getHeader", object.get(), kOwnHeaderOnly),
              "mine:  t.display.OwnHeaderOnly with properties:\n")
        << "outside a display it is the mixin's header";
}

TEST_F(ObjectDisplay, BuiltInHeaderAndFooterOutsideADisplay) {
    matrix::unique_array object(host::construct(kWithHidden));
    // This class does have a footer in its short display, so the empty text comes from being
    // outside a display and not from having nothing more to show.
    EXPECT_EQ(textAnswer("getFooter", object.get(), kWithHidden), "");
    EXPECT_EQ(textAnswer("getHeader", object.get(), kWithHidden),
              "  t.display.WithReadOnly with properties:\n")
        << "outside a display the mixin's header";
}

TEST_F(ObjectDisplay, DisplayingAgainFromTheFooterKeepsTheOuterDisplayRunning) {
    matrix::unique_array object(host::construct(kNested));
    // A global that may hold a value from an earlier run; cleared so that the 1 below must come
    // from this display.
    inDisplaySeenAfterNestedDisplay = 0;
    displayed("displayScalarObject", object.get());
    EXPECT_EQ(inDisplaySeenAfterNestedDisplay, 1)
        << "the nested display gives the outer one its state back";
    // The counterpart of the check above: once the outer display has ended as well, the state must
    // be back at 0.
    EXPECT_EQ(soqcos::displayStateOf(omGetArrayElement(object.get(), 0))->inDisplay, 0);
}

TEST_F(ObjectDisplay, ALongDisplayFromTheFooterLeavesTheOuterDisplaysFooter) {
    matrix::unique_array object(host::construct(kLongInFooter));
    // Cleared so that the text checked at the end can only come from the footer call in this test.
    longDisplaySeenInFooter.clear();
    // By the time the built-in footer is asked, a complete long display of the same object has
    // run. Had its state been left behind, the footer would be missing here.
    EXPECT_EQ(displayed("displayScalarObject", object.get()),
              "  t.display.LongInFooter with properties:\n"
              "\n"
              "    Gain: 2\n"
              "\n"
              "  Use get to show all properties\n"
              "\n")
        << "the built-in footer reads the short display's state";
    // Here Total is listed, which proves that the nested display really was the long one.
    EXPECT_EQ(longDisplaySeenInFooter, "  t.display.LongInFooter with properties:\n"
                                       "\n"
                                       "     Gain: 2\n"
                                       "    Total: 0\n"
                                       "\n")
        << "the nested long display has no footer";
}

TEST_F(ObjectDisplay, TheBuiltInFooterIsEmptyInALongDisplay) {
    matrix::unique_array object(host::construct(kOwnHeaderFooter));
    // A short display first leaves a state that would show the footer.
    EXPECT_NE(displayed("displayScalarObject", object.get()).find("Use get"), std::string::npos);
    const std::string text = displayed("longDisplay", object.get());
    EXPECT_EQ(text.find("Use get"), std::string::npos) << text;
    // The newline in front ends the blank line after the properties, and the one behind is added
    // by the display, since getFooter itself answers no newline.
    const std::string ownFooterOnly = "\n  mine;\n";
    // Fatal on purpose: with a shorter text the unsigned subtraction in the next check would wrap
    // and substr would throw.
    ASSERT_GE(text.size(), ownFooterOnly.size());
    // Only the end is compared, as this test is about the footer and not about the properties
    // above it.
    EXPECT_EQ(text.substr(text.size() - ownFooterOnly.size()), ownFooterOnly) << text;
}

// The demo's two classes (their properties) and what the command line shows of each.
TEST(DemoDisplay, GoldenTextOfTheDemoClasses) {
    // Count is protected for reading too, so the short display leaves out nothing that could be
    // shown and no footer appears.
    ClassDef("demo.Counter")
        .inherits("quarn.System")
        .property(Prop("Increment").defaultValue(qxCreateDoubleScalar(1)))
        .property(
            Prop("Count").access(qcos::kAccessProtected).defaultValue(qxCreateDoubleScalar(0)))
        .define();
    // Window is protected only for setting. It can be read, so the short display leaves it out and
    // the footer follows.
    ClassDef("demo.MovingAverage")
        .inherits("quarn.System")
        .property(Prop("WindowLength")
                      .defaultValue(qxCreateDoubleScalar(3))
                      .attr("Nontunable")
                      .attr("PositiveInteger"))
        .property(Prop("Window").setAccess(qcos::kAccessProtected).attr("DiscreteState"))
        .define();
    matrix::unique_array counter(host::construct("demo.Counter"));
    matrix::unique_array average(host::construct("demo.MovingAverage"));
    // Joined in the order of the two calls, so the text also fixes the single blank line between
    // one display and the next.
    EXPECT_EQ(shown("counter", counter.get()) + shown("average", average.get()),
              "counter =\n"
              "\n"
              "  demo.Counter with properties:\n"
              "\n"
              "    Increment: 1\n"
              "\n"
              "average =\n"
              "\n"
              "  demo.MovingAverage with properties:\n"
              "\n"
              "    WindowLength: 3\n"
              "\n"
              "  Use get to show all properties\n"
              "\n");
}

} // namespace
