// Classes written with the authoring API: properties, access, methods and the call entry.
#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

#include "MessageAssertions.hpp"

using namespace host::authoring;
using testing_support::num;
using testing_support::raisedID;
using testing_support::raisedMessage;
using testing_support::str;

namespace {

// The suite defines four handle classes once and then drives objects of them, by method name
// through host::callMethod or by property through the COSInterface of element 0. Each test that
// needs an object builds its own with make, so a property set in one test does not show in
// another. The class definitions themselves are shared, which is why the tests that define a class
// of their own do so under other names. Arrays that come back from the host are put in a
// matrix::unique_array, while the in and out tables only hold plain pointers.
class Authoring : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host::initialize();
        // The object is itself the first input, so a body finds x at c.in(1), while outputs count
        // from 0. "twice" leaves its types open and "half" declares "double scalar", and the tests
        // use that difference to reach the type check.
        ClassDef("authoring.Counter")
            .inherits("handle")
            .property(Prop("Count").defaultValue(qxCreateDoubleScalar(3)))
            .property(Prop("Secret")
                          .setAccess(qcos::kAccessProtected)
                          .defaultValue(qxCreateDoubleScalar(1)))
            .method(Method("twice").in("obj").in("x").out("y").body(
                [](Call& c) { c.setOut(0, qxCreateDoubleScalar(2 * qxGetScalar(c.in(1)))); }))
            .method(Method("half")
                        .in("obj")
                        .in("x", "double scalar")
                        .out("y", "double scalar")
                        .body([](Call& c) {
                            c.setOut(0, qxCreateDoubleScalar(qxGetScalar(c.in(1)) / 2));
                        }))
            .method(Method("fails").in("obj").out("a").out("b").body([](Call& c) {
                // The first output is set before the throw on purpose: the error test needs an
                // array that already exists when the body fails.
                c.setOut(0, qxCreateDoubleScalar(1));
                throw foundation::core::except::MsgIDException(
                    resource_core::BaseMsgID("test:authoring", "bodyFailed"));
            }))
            .method(
                Method("hiddenStep").in("obj").access(qcos::kAccessProtected).body([](Call&) {}))
            .define();
        // "who" exists in Base, Other and Derived with a different answer in each, so the text
        // returned tells which definition ran. "onlyBase" has a single definition, for the look-up
        // of an inherited method.
        ClassDef("authoring.Base")
            .inherits("handle")
            .method(Method("who").in("obj").out("n").body(
                [](Call& c) { c.setOut(0, qxCreateString("base")); }))
            .method(Method("onlyBase").in("obj").body([](Call&) {}))
            .define();
        ClassDef("authoring.Other")
            .inherits("handle")
            .method(Method("who").in("obj").out("n").body(
                [](Call& c) { c.setOut(0, qxCreateString("other")); }))
            .define();
        // The order of the two inherits calls matters: the look-up test expects Base's "who"
        // before Other's.
        ClassDef("authoring.Derived")
            .inherits("authoring.Base")
            .inherits("authoring.Other")
            .method(Method("who").in("obj").out("n").body(
                [](Call& c) { c.setOut(0, qxCreateString("derived")); }))
            .define();
    }

    static matrix::unique_array make(const char* cls) {
        return matrix::unique_array(host::construct(cls));
    }

    // Calls a method that takes only the object and gives one text. The output gets its owner
    // before the conversion, so it is freed even if the conversion throws.
    static std::string call1Text(qxArray* obj, const char* method) {
        qxArray* out[1] = {nullptr};
        qxArray* in[1] = {obj};
        host::callMethod(method, 1, out, 1, in);
        matrix::unique_array owned(out[0]);
        return qxArrayToUTF8(owned.get());
    }
};

TEST_F(Authoring, PropertiesStartWithTheirDefaultsAndCanBeSet) {
    auto obj = make("authoring.Counter");
    // This pointer is borrowed from the array, so obj has to stay alive as long as o is used.
    qcos::COSInterface* o = qxGetObjectElement(obj.get(), 0);
    // A property read gives an array that the caller frees. It does not follow later changes,
    // hence the second read after the set.
    matrix::unique_array count(o->getPropertyArray("Count"));
    EXPECT_EQ(qxGetScalar(count.get()), 3.0);
    matrix::unique_array five(qxCreateDoubleScalar(5));
    o->setPropertyArray("Count", five.get());
    matrix::unique_array again(o->getPropertyArray("Count"));
    EXPECT_EQ(qxGetScalar(again.get()), 5.0);
}

TEST_F(Authoring, ProtectedSetAccessIsRefusedToThePublicButNotToTheClass) {
    auto obj = make("authoring.Counter");
    qcos::COSInterface* o = qxGetObjectElement(obj.get(), 0);
    matrix::unique_array v(qxCreateDoubleScalar(9));
    // Without a third argument the write counts as coming from the public. The message is expected
    // to carry two arguments, of which only the property name is compared.
    auto msg = raisedMessage([&] { o->setPropertyArray("Secret", v.get()); });
    EXPECT_EQ(msg.id(), "quarnhost:cos:propertySetAccessDenied");
    // An ASSERT, because the next line indexes the arguments.
    ASSERT_EQ(msg.arguments.size(), 2u);
    EXPECT_EQ(msg.arguments[0], str("Secret"));
    // The same write with the class's own definition context as client goes through. The read
    // below passes no context and still works, since only set access was restricted; 9 instead of
    // the default 1 proves the write arrived.
    o->setPropertyArray("Secret", v.get(), o->getClass()->getDefinitionContext());
    matrix::unique_array back(o->getPropertyArray("Secret"));
    EXPECT_EQ(qxGetScalar(back.get()), 9.0);
}

TEST_F(Authoring, CallEntryConvertsArgumentsPerSignature) {
    auto obj = make("authoring.Counter");
    matrix::unique_array x(qxCreateDoubleScalar(8));
    // The same input 8 goes through an untyped and a typed signature, giving 2 * 8 = 16 and 8 / 2
    // = 4.
    for (const char* method : {"twice", "half"}) {
        qxArray* out[1] = {nullptr};
        qxArray* in[2] = {obj.get(), x.get()};
        host::callMethod(method, 1, out, 2, in);
        matrix::unique_array y(out[0]);
        ASSERT_NE(y, nullptr) << method;
        EXPECT_EQ(qxGetScalar(y.get()), std::string(method) == "twice" ? 16.0 : 4.0) << method;
    }
}

TEST_F(Authoring, CallEntryRejectsBadCountsTypesAndAccess) {
    auto obj = make("authoring.Counter");
    matrix::unique_array x(qxCreateDoubleScalar(8));
    matrix::unique_array text(qxCreateString("no"));
    qxArray* out[3] = {nullptr, nullptr, nullptr};
    {
        // "twice" declares obj and x, so three inputs are one too many. The limit in the message
        // is 2 because the object is counted.
        qxArray* in[3] = {obj.get(), x.get(), x.get()};
        auto msg = raisedMessage([&] { host::callMethod("twice", 1, out, 3, in); });
        EXPECT_EQ(msg.id(), "quarnhost:cos:tooManyInputs");
        EXPECT_EQ(msg.arguments,
                  (std::vector<resource_core::MessageArgument>{str("twice"), num(2)}));
    }
    {
        qxArray* in[2] = {obj.get(), x.get()};
        EXPECT_EQ(raisedID([&] { host::callMethod("twice", 2, out, 2, in); }),
                  "quarnhost:cos:tooManyOutputs");
    }
    {
        // "half" is used here because it declares a type for x; "twice" declares none that a text
        // could violate.
        qxArray* in[2] = {obj.get(), text.get()};
        EXPECT_EQ(raisedID([&] { host::callMethod("half", 1, out, 2, in); }),
                  "quarnhost:cos:invalidArgumentType");
    }
    {
        // A protected method and a missing one are told apart: the call without a client finds
        // "hiddenStep" but refuses access, and reports "noSuch" as not existing.
        qxArray* in[1] = {obj.get()};
        EXPECT_EQ(raisedID([&] { host::callMethod("hiddenStep", 0, out, 1, in); }),
                  "quarnhost:cos:methodAccessDenied");
        EXPECT_EQ(raisedID([&] { host::callMethod("noSuch", 0, out, 1, in); }),
                  "quarnhost:cos:noSuchMethod");
    }
    // All the refused calls above share this table, so one check at the end covers the first slot
    // for each of them.
    EXPECT_EQ(out[0], nullptr);
}

TEST_F(Authoring, AnErrorInABodyLeavesNoOutputsBehind) {
    auto obj = make("authoring.Counter");
    // Counted after the object is built, so the object is in both readings and only arrays left
    // over from the failed call could make them differ.
    const auto live = qxLiveArrayCount();
    qxArray* out[2] = {nullptr, nullptr};
    qxArray* in[1] = {obj.get()};
    // By the time the body throws, output 0 already holds an array. The call has to destroy it and
    // clear the slot; otherwise the count below would be one higher.
    EXPECT_EQ(raisedID([&] { host::callMethod("fails", 2, out, 1, in); }),
              "test:authoring:bodyFailed");
    EXPECT_EQ(out[0], nullptr);
    EXPECT_EQ(out[1], nullptr);
    EXPECT_EQ(qxLiveArrayCount(), live);
}

TEST_F(Authoring, TheMostDerivedDefinitionComesFirst) {
    auto obj = make("authoring.Derived");
    EXPECT_EQ(call1Text(obj.get(), "who"), "derived");
    qcos::COSClass* cls = qcos::COSClass::getClassInterface("authoring.Derived");
    // The list holds overridden definitions as well: the class's own first, then those of the
    // superclasses in the order they were inherited. A call by name runs the first, hence
    // "derived".
    auto all = cls->getMethodsNamed("who");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(qcos::cosiClassOfMember(all[0])->getFullName(), "authoring.Derived");
    EXPECT_EQ(qcos::cosiClassOfMember(all[1])->getFullName(), "authoring.Base");
    EXPECT_EQ(qcos::cosiClassOfMember(all[2])->getFullName(), "authoring.Other");
    EXPECT_EQ(qcos::cosiClassOfMember(cls->findMethodMember("onlyBase"))->getFullName(),
              "authoring.Base");
}

TEST_F(Authoring, ProtectedClientFollowsTheHierarchy) {
    qcos::COSClass* derived = qcos::COSClass::getClassInterface("authoring.Derived");
    qcos::COSClass* base = qcos::COSClass::getClassInterface("authoring.Base");
    // The relation runs one way. Derived may use the protected members of Base, but Base's context
    // gets no such right on Derived, and neither does the public client.
    EXPECT_TRUE(qcos::COSIsProtectedClient(derived->getDefinitionContext(), base->getNameID()));
    EXPECT_FALSE(qcos::COSIsProtectedClient(base->getDefinitionContext(), derived->getNameID()));
    EXPECT_FALSE(qcos::COSIsProtectedClient(qcos::COSGetPublicClient(), base->getNameID()));
}

TEST_F(Authoring, RedefinitionMovesLiveObjectsToTheNewClass) {
    ClassDef("authoring.Shape")
        .inherits("handle")
        .method(Method("sides").in("obj").out("n").body(
            [](Call& c) { c.setOut(0, qxCreateString("three")); }))
        .define();
    // The object must be made between the two definitions, as the test is about an object that
    // already exists when its class is replaced.
    auto obj = make("authoring.Shape");
    qcos::COSClass* before = qcos::COSClass::getClassInterface("authoring.Shape");
    ClassDef("authoring.Shape")
        .inherits("handle")
        .method(Method("sides").in("obj").out("n").body(
            [](Call& c) { c.setOut(0, qxCreateString("four")); }))
        .define();
    qcos::COSClass* after = qcos::COSClass::getClassInterface("authoring.Shape");
    // The old class pointer is only compared, not used, after the redefinition.
    EXPECT_NE(before, after);
    // The object was not rebuilt, yet it reports the new class, and the call below runs the new
    // body.
    EXPECT_EQ(qxGetObjectElement(obj.get(), 0)->getClass(), after);
    EXPECT_EQ(call1Text(obj.get(), "sides"), "four");
}

TEST_F(Authoring, UnknownAttributesAreRefusedWhenTheClassIsDefined) {
    ClassDef("authoring.BadAttr")
        .inherits("handle")
        .property(Prop("P").attr("NoSuchAttribute"))
        .define();
    // The bad attribute is expected to surface here, when the class is first looked up; define()
    // above runs outside the check and only hands over the description.
    auto msg = raisedMessage([] { qcos::COSClass::getClassInterface("authoring.BadAttr"); });
    EXPECT_EQ(msg.id(), "quarnhost:cos:unknownAttribute");
    EXPECT_EQ(msg.arguments[0], str("NoSuchAttribute"));
}

TEST(HostFunctions, RegisteredFunctionsMethodsAndConstructorsAreCallableByName) {
    host::initialize();
    // A plain function has no object in front, so its first argument is in[0], unlike the method
    // bodies above.
    host::registerFunction("authoring.plusOne", [](int, qxArray** out, int, qxArray* const* in) {
        out[0] = qxCreateDoubleScalar(qxGetScalar(in[0]) + 1);
    });
    matrix::unique_array x(qxCreateDoubleScalar(1));
    qxArray* out[1] = {nullptr};
    qxArray* in[1] = {x.get()};
    qexCallQUARN(1, out, 1, in, "authoring.plusOne");
    matrix::unique_array y(out[0]);
    EXPECT_EQ(qxGetScalar(y.get()), 2.0);
    // The count is kept by name, and exactly 1 holds because this name is called just once in the
    // test.
    EXPECT_EQ(host::callCount("authoring.plusOne"), 1);

    // out[0] still holds the pointer that y owns when this call starts. Finding it null afterwards
    // shows that a failed call clears the output slot itself, even for a name that does not exist.
    EXPECT_EQ(raisedID([&] { host::callFunction("authoring.none", 1, out, 1, in); }),
              "quarnhost:function:undefinedFunction");
    EXPECT_EQ(out[0], nullptr);
}

TEST(HostFunctions, FailingFunctionsLeaveNullOutputs) {
    host::registerFunction("authoring.failAfterOutput",
                           [](int, qxArray** out, int, qxArray* const*) {
                               // As with the method "fails", an output is set before the throw so
                               // that the call has something to destroy.
                               out[0] = qxCreateDoubleScalar(1);
                               throw foundation::core::except::MsgIDException(
                                   resource_core::BaseMsgID("test:authoring", "boom"));
                           });
    const auto live = qxLiveArrayCount();
    qxArray* out[1] = {nullptr};
    EXPECT_EQ(
        raisedID([&] { host::callFunction("authoring.failAfterOutput", 1, out, 0, nullptr); }),
        "test:authoring:boom");
    EXPECT_EQ(out[0], nullptr);
    EXPECT_EQ(qxLiveArrayCount(), live);
}

TEST(Enumerations, MembersHaveOneObjectAndAnUnderlyingValue) {
    host::initialize();
    // The value 7 is neither the position nor the count of the members, so a result of 7 can only
    // be the declared value.
    ClassDef("authoring.Colour").enumMember("Red", 1).enumMember("Blue", 7).define();
    matrix::unique_array blue(omGetEnumerationMember("authoring.Colour", "Blue"));
    matrix::unique_array again(omGetEnumerationMember("authoring.Colour", "Blue"));
    // The two arrays are separate and each has its owner; it is the object inside them that must
    // be one and the same.
    EXPECT_EQ(qxGetObjectElement(blue.get(), 0), qxGetObjectElement(again.get(), 0));
    EXPECT_TRUE(qxGetObjectElement(blue.get(), 0)->getClass()->isEnumeration());
    matrix::unique_array underlying(omGetUnderlyingArray(blue.get()));
    ASSERT_NE(underlying, nullptr);
    EXPECT_EQ(qxGetScalarInt(underlying.get()), 7);
    // The index picks an element of this 1-element array, not a member of the class: Blue is
    // declared second but stands at 0 here.
    EXPECT_STREQ(omGetEnumerationMemberName(blue.get(), 0), "Blue");
}

} // namespace
