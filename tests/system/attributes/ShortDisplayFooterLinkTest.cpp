// When the short display of a class with its own short and long property groups shows the
// footer that points to all properties: the long groups shown beside the short ones decide.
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

namespace {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;
using host::authoring::Prop;

// Used both to construct each group and to name the class of the object arrays built from them, so
// the two always agree.
constexpr const char* kGroupClass = "quarn.mixin.util.PropertyGroup";
constexpr const char* kTwoLists = "t.footerLink.TwoLists";
// The same lists, with B reported inactive.
constexpr const char* kTwoListsInactiveB = "t.footerLink.TwoListsInactiveB";

// The groups (indices into `groupPool`) that the class's two methods answer.
std::vector<matrix::unique_array> groupPool;
// The group methods of both test classes hold references to this list and the next one. A test
// changes what a class answers by assigning new indices before a display, without defining the
// class again.
std::vector<std::size_t> shortGroupIndices;
std::vector<std::size_t> longGroupIndices;

// Builds a 1-by-n cell of property names and passes it with the title to the group constructor.
// With no names the cell is 1-by-0, which gives a group that lists no property. The two argument
// arrays are released on return; the result goes to the caller, which here puts it in the pool.
qxArray* makeGroup(const std::vector<const char*>& names, const char* title) {
    matrix::unique_array list(qxCreateCellMatrix(1, names.size()));
    for (std::size_t i = 0; i < names.size(); ++i) {
        qxSetCell(list.get(), i, qxCreateString(names[i]));
    }
    matrix::unique_array titleText(qxCreateString(title));
    qxArray* in[] = {list.get(), titleText.get()};
    return host::construct(kGroupClass, 2, in);
}

// The pool's groups at `indices` as one object array (the same group objects each call); an
// empty list answers [].
qxArray* groupsAt(const std::vector<std::size_t>& indices) {
    if (indices.empty()) {
        return qxCreateDoubleMatrix(0, 0);
    }
    std::vector<qcos::COSInterface*> elements;
    for (std::size_t i : indices) {
        // Takes the object out of the pooled array instead of constructing a new one, so index 0
        // in both lists leads to the same group object. An index past the end of the pool throws
        // from `at`.
        elements.push_back(qxGetObjectElement(groupPool.at(i).get(), 0));
    }
    return qxCreateObjectArray(kGroupClass, elements);
}

// The body captures `indices` by reference and reads it at each call, so the argument must outlive
// the class definition. A temporary list would leave the reference dangling.
Method groupsMethod(const char* name, const std::vector<std::size_t>& indices) {
    return Method(name)
        .in("obj")
        .out("groups")
        .access(qcos::kAccessProtected)
        .body([&indices](Call& c) { c.setOut(0, groupsAt(indices)); });
}

// The recorder has to exist before the display call, because its text is read back once the call
// returns. The method is called with no outputs, in the definition context of the object's own
// class.
std::string shortDisplayOf(const qxArray* object) {
    services::io::OutputRecorder recorder;
    qxArray* in[] = {const_cast<qxArray*>(object)};
    host::callMethod(
        "displayScalarObject", 0, nullptr, 1, in,
        qcos::COSClass::getClassInterface(qxGetClassName(object).c_str())->getDefinitionContext());
    return recorder.utf8();
}

// Matched exactly, including the two leading spaces and the blank line at the end.
constexpr const char* kFooter = "  Use get to show all properties\n\n";

// The size check must come first: the footer has 34 characters, so for a text of 10 the unsigned
// subtraction would wrap and `compare` would throw.
bool endsWithFooter(const std::string& text) {
    const std::string footer = kFooter;
    return text.size() >= footer.size() &&
           text.compare(text.size() - footer.size(), std::string::npos, footer) == 0;
}

class ShortDisplayFooterLink : public ::testing::Test {
protected:
    // The group methods look at the pool only when they run, so a class can be defined before the
    // pool is filled.
    static void SetUpTestSuite() {
        ClassDef(kTwoLists)
            .inherits("quarn.System")
            .property(Prop("A").defaultValue(qxCreateDoubleScalar(1)))
            .property(Prop("B").defaultValue(qxCreateDoubleScalar(2)))
            .method(groupsMethod("getPropertyGroups", shortGroupIndices))
            .method(groupsMethod("getPropertyGroupsLongImpl", longGroupIndices))
            .define();
        // The case tables refer to groups by their position here, so a new group belongs at the
        // end.
        groupPool.emplace_back(makeGroup({"A"}, "First"));     // 0
        groupPool.emplace_back(makeGroup({"B"}, "Second"));    // 1
        groupPool.emplace_back(makeGroup({}, "Empty"));        // 2
        groupPool.emplace_back(makeGroup({"A"}, "FirstToo"));  // 3: another group, same property
        groupPool.emplace_back(makeGroup({"A", "B"}, "Both")); // 4: B is inactive in some classes
        groupPool.emplace_back(makeGroup({"B"}, "OnlyB"));     // 5
        // Differs from the first class only in the method that reports B inactive, and reads the
        // same two index lists.
        ClassDef(kTwoListsInactiveB)
            .inherits("quarn.System")
            .property(Prop("A").defaultValue(qxCreateDoubleScalar(1)))
            .property(Prop("B").defaultValue(qxCreateDoubleScalar(2)))
            .method(groupsMethod("getPropertyGroups", shortGroupIndices))
            .method(groupsMethod("getPropertyGroupsLongImpl", longGroupIndices))
            .method(testing_support::inactiveOnly("B"))
            .define();
    }
    static void TearDownTestSuite() { groupPool.clear(); }
};

TEST_F(ShortDisplayFooterLink, FooterFollowsWhatTheLongGroupsAdd) {
    struct Case {
        const char* what;
        std::vector<std::size_t> shortGroups;
        std::vector<std::size_t> longGroups;
        bool footer;
    };
    // Groups 0 and 3 both list just A but are different objects, and that pair expects the footer:
    // equal property names do not make two groups the same. Group 2 is a different object too, but
    // has no property to add, so no footer is expected.
    const std::vector<Case> cases = {
        {"the same groups in both", {0}, {0}, false},
        {"the same two groups in both", {0, 1}, {0, 1}, false},
        {"as many long groups, other objects, none with a property", {0}, {2}, false},
        {"as many long groups, other objects, one with a property", {0}, {3}, true},
        {"fewer long groups than short ones", {0, 1}, {0}, true},
        {"no long groups at all", {0}, {}, true},
        {"a later long group with a property", {0}, {0, 1}, true},
        {"a later long group without a property", {0}, {0, 2}, false},
    };
    matrix::unique_array object(host::construct(kTwoLists));
    for (const Case& c : cases) {
        shortGroupIndices = c.shortGroups;
        longGroupIndices = c.longGroups;
        const std::string text = shortDisplayOf(object.get());
        const bool hasFooter = text.size() >= std::string(kFooter).size() &&
                               text.compare(text.size() - std::string(kFooter).size(),
                                            std::string::npos, kFooter) == 0;
        EXPECT_EQ(hasFooter, c.footer) << c.what << ":\n" << text;
    }
    // The lists are static and would otherwise carry the last case into the next test.
    shortGroupIndices.clear();
    longGroupIndices.clear();
}

TEST_F(ShortDisplayFooterLink, GroupsThatLoseAnInactivePropertyAreStillTheSameGroups) {
    struct Case {
        const char* what;
        std::vector<std::size_t> shortGroups;
        std::vector<std::size_t> longGroups;
        bool footer;
    };
    // Group 4 lists A and B, and only A is left once B is filtered out. Group 0 lists A alone, so
    // the last case compares two groups with equal remaining properties and still expects the
    // footer.
    const std::vector<Case> cases = {
        {"one group in both lists, shortened by the filter", {4}, {4}, false},
        {"a later long group whose only property is inactive", {4}, {4, 5}, false},
        {"a later long group with an active property", {4}, {4, 0}, true},
        {"another long group with the same properties", {4}, {0}, true},
    };
    matrix::unique_array object(host::construct(kTwoListsInactiveB));
    for (const Case& c : cases) {
        shortGroupIndices = c.shortGroups;
        longGroupIndices = c.longGroups;
        const std::string text = shortDisplayOf(object.get());
        EXPECT_EQ(endsWithFooter(text), c.footer) << c.what << ":\n" << text;
        // Every case shows group 4, which names B, so this fails if the filter leaves B in the
        // display.
        EXPECT_EQ(text.find("B:"), std::string::npos)
            << c.what << ": the class's own groups lose the inactive property:\n"
            << text;
    }
    shortGroupIndices.clear();
    longGroupIndices.clear();
}

} // namespace
