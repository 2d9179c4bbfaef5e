// A class that inherits one base along two paths: its methods by name list each member once,
// and its constructors run once each, every base first, for every object made.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/COSMethod.hpp>
#include <qx/qxArray.hpp>

#include "MessageAssertions.hpp"

using namespace host::authoring;

namespace {

// Defines classes that reach one base along several paths and checks the order in which methods
// are found and constructors run. The methods have empty bodies, since only their defining class
// matters, while the constructors write to this log, which tests clear before making an object.
// The common rule is that a class comes before its bases in method search and after them in
// construction, and that a shared base counts once. The last test covers loops, which have no such
// order and must be refused.
std::vector<std::string>& constructed() {
    static std::vector<std::string> log;
    return log;
}

// The name alone matters; the tests look the method up and do not call it.
Method named(const char* name) {
    return Method(name).in("obj").body([](Call&) {});
}

// A constructor that logs the short name of its class.
Method constructorOf(const char* shortName) {
    // The pointer is captured, not the text, so the name must outlive the class definition; the
    // literals used below do.
    return Method(shortName).in("obj").body(
        [shortName](Call&) { constructed().push_back(shortName); });
}

std::string definerOf(qcos::COSInterface* member) {
    return qcos::cosiClassOfMember(member)->getFullName();
}

class DiamondHierarchy : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host::initialize();
        // Bottom(Left, Right), Left(Top), Right(Top).
        ClassDef("dmdtest.Top")
            .inherits("handle")
            .method(constructorOf("Top"))
            .method(named("shared"))
            .method(named("top"))
            .define();
        ClassDef("dmdtest.Left")
            .inherits("dmdtest.Top")
            .method(constructorOf("Left"))
            .method(named("shared"))
            .define();
        // Does not redefine "shared", so along this path the name leads to Top's method.
        ClassDef("dmdtest.Right")
            .inherits("dmdtest.Top")
            .method(constructorOf("Right"))
            .method(named("right"))
            .define();
        // Left is named first and so precedes Right in both method search and construction.
        ClassDef("dmdtest.Bottom")
            .inherits("dmdtest.Left")
            .inherits("dmdtest.Right")
            .method(constructorOf("Bottom"))
            .define();
    }
};

TEST_F(DiamondHierarchy, MethodsByNameListEachMemberOnceInSearchOrder) {
    const qcos::COSClass* bottom = qcos::COSClass::getClassInterface("dmdtest.Bottom");
    ASSERT_NE(bottom, nullptr);
    // Asked twice: the second answer comes from what the first one built.
    for (int round = 0; round < 2; ++round) {
        // Both paths lead to this one member, so listing per path would give two entries.
        const std::vector<qcos::COSInterface*> top = bottom->getMethodsNamed("top");
        ASSERT_EQ(top.size(), 1u) << "Top's method is reached through Left and Right";
        EXPECT_EQ(definerOf(top.front()), "dmdtest.Top");

        const std::vector<qcos::COSInterface*> shared = bottom->getMethodsNamed("shared");
        // Left's own definition, then the one in Top that it hides. Right adds no entry because it
        // merely inherits Top's.
        ASSERT_EQ(shared.size(), 2u);
        EXPECT_EQ(definerOf(shared[0]), "dmdtest.Left");
        EXPECT_EQ(definerOf(shared[1]), "dmdtest.Top");
        EXPECT_EQ(bottom->getMethodDefinitionsNamed("shared"), shared);
        EXPECT_EQ(qcos::cosiToMethod(shared[0]),
                  qcos::cosiToMethod(bottom->findMethodMember("shared")))
            << "the first of a name is the member a call finds";

        EXPECT_EQ(bottom->getMethodsNamed("right").size(), 1u);
        EXPECT_TRUE(bottom->getMethodsNamed("absent").empty());
        // An empty name matches nothing and raises no error.
        EXPECT_TRUE(bottom->getMethodsNamed("").empty());
    }
}

TEST_F(DiamondHierarchy, ADefinitionAlongEitherPathHidesTheSharedBasesOne) {
    // Right redefines Top's "top"; Left, listed first, reaches Top without redefining it.
    ClassDef("dmdtest.Over").inherits("dmdtest.Top").method(named("top")).define();
    // Following Left down to its root first would give Left, Top, Over and so find Top's "top".
    // Top has to wait until both of its subclasses are placed: Left, Over, Top.
    ClassDef("dmdtest.Joined").inherits("dmdtest.Left").inherits("dmdtest.Over").define();
    const qcos::COSClass* joined = qcos::COSClass::getClassInterface("dmdtest.Joined");
    ASSERT_NE(joined, nullptr);
    const std::vector<qcos::COSInterface*> top = joined->getMethodsNamed("top");
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(definerOf(top[0]), "dmdtest.Over") << "a class comes before each of its bases";
    EXPECT_EQ(definerOf(top[1]), "dmdtest.Top");
    // A call must agree with the front of the list and reach the redefinition, not the base's
    // method.
    EXPECT_EQ(definerOf(joined->findMethodMember("top")), "dmdtest.Over");
    // Over reaches Top's "shared" by inheritance, but Left defines its own and comes first.
    EXPECT_EQ(definerOf(joined->findMethodMember("shared")), "dmdtest.Left")
        << "the superclasses keep their declared order";
}

TEST_F(DiamondHierarchy, BasesOrderedBothWaysStillComeAfterTheirSubclasses) {
    // Cross(Left, Right) and Crossed(Right, Left): no order keeps both declared orders.
    ClassDef("dmdtest.Cross").inherits("dmdtest.Left").inherits("dmdtest.Right").define();
    ClassDef("dmdtest.Crossed").inherits("dmdtest.Right").inherits("dmdtest.Left").define();
    // Its two superclasses disagree on whether Left or Right comes first. The class must still be
    // usable, so one of the declared orders gives way.
    ClassDef("dmdtest.Tangle")
        .inherits("dmdtest.Cross")
        .inherits("dmdtest.Crossed")
        .method(named("own"))
        .define();
    const qcos::COSClass* tangle = qcos::COSClass::getClassInterface("dmdtest.Tangle");
    ASSERT_NE(tangle, nullptr);
    const std::vector<qcos::COSInterface*> shared = tangle->getMethodsNamed("shared");
    ASSERT_EQ(shared.size(), 2u);
    // Whichever of Left and Right is placed first, Left still precedes Top, so its definition is
    // in front.
    EXPECT_EQ(definerOf(shared[0]), "dmdtest.Left");
    EXPECT_EQ(definerOf(shared[1]), "dmdtest.Top");
    EXPECT_EQ(definerOf(tangle->findMethodMember("own")), "dmdtest.Tangle");
}

TEST_F(DiamondHierarchy, ConstructorsRunOnceEachBaseFirstForEveryObject) {
    // Top is listed once although Left and Right both derive from it, and it runs before either of
    // them.
    const std::vector<std::string> expected = {"Top", "Left", "Right", "Bottom"};
    for (int object = 0; object < 3; ++object) {
        // Without this the log would still hold the previous object's four entries and the
        // comparison would fail from the second round on.
        constructed().clear();
        matrix::unique_array made(host::construct("dmdtest.Bottom"));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(constructed(), expected) << "object " << object;
    }
    // A class of the hierarchy keeps its own order.
    constructed().clear();
    // Made after the Bottom objects, to show that their order, which includes Left, is not carried
    // over to Right.
    matrix::unique_array right(host::construct("dmdtest.Right"));
    EXPECT_EQ(constructed(), (std::vector<std::string>{"Top", "Right"}));
}

// A hierarchy that would derive from itself is refused while the class is defined, directly or
// by a redefinition that closes the loop, instead of recursing without end.
TEST(CircularHierarchy, AClassThatWouldDeriveFromItselfIsRefused) {
    // Defining is outside the capture below, so it has to return normally; the loop is reported
    // when the class is looked up.
    ClassDef("t.cycle.Self").inherits("t.cycle.Self").define();
    const resource_core::BaseMsgID self =
        testing_support::raisedMessage([] { qcos::COSClass::getClassInterface("t.cycle.Self"); });
    EXPECT_EQ(self.id(), "quarnhost:cos:circularInheritance");
    EXPECT_EQ(self.arguments,
              (std::vector<resource_core::MessageArgument>{testing_support::str("t.cycle.Self")}));

    ClassDef("t.cycle.Base").define();
    ClassDef("t.cycle.Derived").inherits("t.cycle.Base").define();
    // Makes sure that Derived exists with Base as its superclass before Base is defined again.
    ASSERT_NE(qcos::COSClass::getClassInterface("t.cycle.Derived"), nullptr);
    // Here the definition itself is inside the capture. Base would derive from Derived, which
    // already derives from Base, so the loop has two classes instead of one.
    const resource_core::BaseMsgID loop = testing_support::raisedMessage(
        [] { ClassDef("t.cycle.Base").inherits("t.cycle.Derived").define(); });
    EXPECT_EQ(loop.id(), "quarnhost:cos:circularInheritance");
}

} // namespace
