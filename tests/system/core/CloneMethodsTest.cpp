// clone and cloneHelper: the framework's cloneImpl copies through cloneHelper; the copy is an
// unlocked object of the same class with the public settable properties of the source and
// default states; the author's cloneImpl is checked; every failure leaves nothing behind.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>
#include <sysobj/ErrorHandling.hpp>

#include "../attributes/StringSetTestSupport.hpp"
#include "AuthoringTestNames.hpp"
#include "MessageAssertions.hpp"
#include "SystemInterfaceTestSupport.hpp"
#include "core/CatalogMessages.hpp"

namespace {

using namespace testing_support::authoring_names;
using systeminterface_test::call;
using systeminterface_test::stepValue;
using systeminterface_test::summingStep;

constexpr const char* kCopyable = "t.clone.Copyable";
constexpr const char* kBadImpl = "t.clone.BadImpl";
constexpr const char* kBadImplSub = "t.clone.BadImplSub";
constexpr const char* kColor = "t.clone.Color";
constexpr const char* kLamp = "t.clone.Lamp";
constexpr const char* kDynamicModes = "t.clone.DynamicModes";
constexpr const char* kBare = "t.clone.Bare";
int bareCloneImplCalls = 0;

// What cloneImpl of t.clone.BadImpl answers: 0 a subclass object, 1 nothing, 2 an error.
int badImplMode = 0;
bool refuseSets = false;
std::uint8_t implCallInCloneImpl = 0;
std::uint8_t queryCallInCloneImpl = 0;

matrix::unique_array cloneOf(const qxArray* object) { return call("clone", {object}); }

matrix::unique_array read(const qxArray* object, const char* name) {
    qcos::COSInterface* o = systeminterface_test::objectOf(object);
    return matrix::unique_array(o->getPropertyArray(name, o->getClass()->getDefinitionContext()));
}

void write(const qxArray* object, const char* name, qxArray* value) {
    const matrix::unique_array held(value);
    qcos::COSInterface* o = systeminterface_test::objectOf(object);
    o->setPropertyArray(name, held.get(), o->getClass()->getDefinitionContext());
}

// A 1-by-n object array of members of the color enumeration.
qxArray* colors(const std::vector<const char*>& names) {
    std::vector<qcos::COSInterface*> objects;
    for (const char* name : names) {
        const matrix::unique_array one(omGetEnumerationMember(kColor, name));
        objects.push_back(qxGetObjectElement(one.get(), 0));
    }
    return qxCreateObjectArray(kColor, objects);
}

// Colors R, G, B: R and G are active; B and R when the lamp is Wide (unless refuseSets, for an
// object). The lamp declares Color before the Wide that controls it.
void defineLamp() {
    ClassDef(kColor)
        .enumMember("R", 1)
        .enumMember("G", 2)
        .enumMember("B", 3)
        .method(Method("propertiesAffectingVisibility").isStatic().out("result").body([](Call& c) {
            c.setOut(0, qxCreateString("Wide"));
        }))
        .method(Method("activeMembers").isStatic().in("input").out("members").body([](Call& c) {
            const qxArray* input = c.in(0);
            bool wide = false;
            if (qxIsStruct(input)) {
                wide = qxIsLogicalScalarTrue(qxGetField(input, 0, "Wide"));
            } else {
                const matrix::unique_array value(qxGetPropertyShared(input, 0, "Wide"));
                wide = !refuseSets && qxIsLogicalScalarTrue(value.get());
            }
            c.setOut(0, wide ? colors({"B", "R"}) : colors({"R", "G"}));
        }))
        .define();
    const matrix::unique_array green(omGetEnumerationMember(kColor, "G"));
    ClassDef(kLamp)
        .inherits("quarn.System")
        .property(Prop("Color").defaultValue(qxDuplicateArray(green.get())).attr("Nontunable"))
        .property(Prop("Wide")
                      .defaultValue(qxCreateLogicalScalar(false))
                      .attr("Nontunable")
                      .attr("Logical"))
        .define();
}

// A lamp that is Wide and blue: a color only a Wide lamp allows.
matrix::unique_array wideBlueLamp() {
    matrix::unique_array lamp = systeminterface_test::construct(kLamp);
    const matrix::unique_array yes(qxCreateLogicalScalar(true));
    qxSetPropertyShared(lamp.get(), 0, "Wide", yes.get());
    const matrix::unique_array blue(omGetEnumerationMember(kColor, "B"));
    qxSetPropertyShared(lamp.get(), 0, "Color", blue.get());
    return lamp;
}

class CloneMethods : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ClassDef(kCopyable)
            .inherits("quarn.System")
            .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(2)))
            .property(Prop("R").type("double scalar").defaultValue(qxCreateDoubleScalar(4)))
            .property(Prop("Mode").defaultValue(qxCreateString("Fast")))
            .property(
                Prop("ModeSet").defaultValue(stringset_test::constrainedSet({"Fast", "Slow"})))
            .property(Prop("K").constant().defaultValue(qxCreateDoubleScalar(9)))
            .property(
                Prop("P").setAccess(qcos::kAccessProtected).defaultValue(qxCreateDoubleScalar(5)))
            .property(Prop("Count").attr("DiscreteState"))
            .method(summingStep())
            .define();
        ClassDef(kDynamicModes)
            .inherits("quarn.System")
            .property(Prop("Mode").defaultValue(qxCreateString("Fast")))
            .property(Prop("ModeSet").defaultValue(stringset_test::makeSet(
                "quarn.system.internal.DynamicStringSet", {"Fast", "Slow"})))
            .define();
        ClassDef(kBadImpl)
            .inherits("quarn.System")
            .method(Method("cloneImpl")
                        .in("obj")
                        .out("other")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            sysobj::SysObj& s = *soqcos::getInstance(c.self())->getSysObj();
                            implCallInCloneImpl = s.inImplCall;
                            queryCallInCloneImpl = s.inQueryCall;
                            if (badImplMode == 0) {
                                c.setOut(0, host::construct(kBadImplSub));
                            } else if (badImplMode == 2) {
                                sysObjHandleError(QUARN::system::accelModeUnsupported(), true);
                            }
                        }))
            .define();
        ClassDef(kBadImplSub).inherits(kBadImpl).define();
        // Not derived from quarn.System: no class finishes its copies.
        ClassDef(kBare)
            .inherits("quarn.system.SystemInterface")
            .method(Method("cloneImpl")
                        .in("obj")
                        .out("other")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            ++bareCloneImplCalls;
                            c.setOut(0, host::construct(kBare));
                        }))
            .define();
        defineLamp();
    }
    void SetUp() override {
        badImplMode = 0;
        refuseSets = false;
    }
};

TEST_F(CloneMethods, CloneOfALockedObjectIsAnIndependentUnlockedCopy) {
    const matrix::unique_array source = systeminterface_test::construct(kCopyable);
    write(source.get(), "Gain", qxCreateDoubleScalar(3));
    write(source.get(), "R", qxCreateDoubleScalar(7));
    write(source.get(), "Mode", qxCreateString("Slow"));
    write(source.get(), "P", qxCreateDoubleScalar(50));
    EXPECT_EQ(stepValue(source.get(), 1), 3);
    EXPECT_EQ(stepValue(source.get(), 1), 6);
    ASSERT_TRUE(systeminterface_test::sysObjOf(source.get()).isLocked());

    const std::int64_t before = qxLiveArrayCount();
    matrix::unique_array copy = cloneOf(source.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(qxGetClassName(copy.get()), kCopyable);
    EXPECT_NE(systeminterface_test::objectOf(copy.get()),
              systeminterface_test::objectOf(source.get()));
    EXPECT_FALSE(systeminterface_test::sysObjOf(copy.get()).isLocked());
    EXPECT_EQ(qxGetScalar(read(copy.get(), "Gain").get()), 3);
    EXPECT_EQ(qxGetScalar(read(copy.get(), "R").get()), 7) << "a raw scalar copied";
    EXPECT_EQ(qxArrayToUTF8(read(copy.get(), "Mode").get()), "Slow");
    EXPECT_EQ(qxGetScalar(read(copy.get(), "K").get()), 9);
    EXPECT_EQ(qxGetScalar(read(copy.get(), "P").get()), 5) << "not public to set: the default";
    EXPECT_TRUE(qxIsEmpty(read(copy.get(), "Count").get())) << "states start from defaults";

    // Stepping one leaves the other where it was.
    EXPECT_EQ(stepValue(copy.get(), 1), 3);
    EXPECT_EQ(stepValue(copy.get(), 1), 6);
    EXPECT_EQ(stepValue(source.get(), 1), 9);
    EXPECT_EQ(stepValue(copy.get(), 1), 9);
    copy.reset();
    EXPECT_EQ(qxLiveArrayCount(), before);
}

TEST_F(CloneMethods, CloneCopiesAPerObjectDynamicStringSetBeforeTheValueItAllows) {
    const matrix::unique_array source = systeminterface_test::construct(kDynamicModes);
    write(source.get(), "ModeSet",
          stringset_test::makeSet("quarn.system.internal.DynamicStringSet", {"Fast", "Off"}));
    write(source.get(), "Mode", qxCreateString("Off"));
    const matrix::unique_array copy = cloneOf(source.get());
    const matrix::unique_array set = read(copy.get(), "ModeSet");
    EXPECT_EQ(omGetLiveArrayElement(set.get(), 0),
              omGetLiveArrayElement(read(source.get(), "ModeSet").get(), 0))
        << "the per-object set is the copy's";
    EXPECT_EQ(qxArrayToUTF8(read(copy.get(), "Mode").get()), "Off")
        << "a value only the copied set allows";
}

TEST_F(CloneMethods, CloneImplAnswersOfAnotherClassAreRefused) {
    const matrix::unique_array source = systeminterface_test::construct(kBadImpl);
    sysobj::SysObj& sysObj = systeminterface_test::sysObjOf(source.get());
    struct Case {
        int mode;
        const char* id;
        std::vector<resource_core::MessageArgument> arguments;
    };
    const std::vector<Case> cases = {
        {0, "QUARN:system:cloneImplReturnedBadClass", {str(kBadImplSub), str(kBadImpl)}},
        {1, "QUARN:system:cloneImplReturnedBadClass", {str("unknown"), str(kBadImpl)}},
        {2, "QUARN:system:accelModeUnsupported", {}},
    };
    for (const std::uint8_t inBlock : {std::uint8_t{0}, std::uint8_t{1}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", in block " << int(inBlock));
            badImplMode = c.mode;
            sysObj.inSystemBlock = inBlock;
            const std::int64_t before = qxLiveArrayCount();
            const resource_core::BaseMsgID msg = raisedMessage([&] { cloneOf(source.get()); });
            EXPECT_EQ(msg.id(), c.id);
            EXPECT_EQ(msg.arguments, c.arguments);
            EXPECT_EQ(implCallInCloneImpl, 1);
            EXPECT_EQ(queryCallInCloneImpl, inBlock);
            EXPECT_EQ(sysObj.inImplCall, 0);
            EXPECT_EQ(sysObj.inQueryCall, 0);
            EXPECT_EQ(qxLiveArrayCount(), before) << "the refused copy is destroyed";
        }
    }
    sysObj.inSystemBlock = 0;
}

TEST_F(CloneMethods, ControllingPropertiesAreCopiedBeforeTheEnumerationsTheyControl) {
    const matrix::unique_array source = wideBlueLamp();
    const matrix::unique_array copy = cloneOf(source.get());
    EXPECT_STREQ(omGetEnumerationMemberName(read(copy.get(), "Color").get(), 0), "B");
    EXPECT_TRUE(qxIsLogicalScalarTrue(read(copy.get(), "Wide").get()));
}

TEST_F(CloneMethods, APropertySetThatFailsEndsTheCopyWithCloneFailed) {
    const matrix::unique_array source = wideBlueLamp();
    refuseSets = true; // a new lamp no longer allows blue
    const std::int64_t before = qxLiveArrayCount();
    const resource_core::BaseMsgID msg = raisedMessage([&] { cloneOf(source.get()); });
    EXPECT_EQ(msg.id(), "QUARN:system:cloneFailed") << "the property's own error is hidden";
    EXPECT_TRUE(msg.arguments.empty());
    EXPECT_EQ(qxLiveArrayCount(), before) << "the half-made copy is destroyed";
}

TEST_F(CloneMethods, ACopyThatNoClassFinishesIsRefusedAfterCloneImplRan) {
    const matrix::unique_array source = systeminterface_test::construct(kBare);
    bareCloneImplCalls = 0;
    const std::int64_t before = qxLiveArrayCount();
    const resource_core::BaseMsgID msg = raisedMessage([&] { cloneOf(source.get()); });
    EXPECT_EQ(msg.id(), "QUARN:system:methodNotFound");
    EXPECT_EQ(msg.arguments,
              (std::vector<resource_core::MessageArgument>{str("sysObjNodeCloneHelper")}));
    EXPECT_EQ(bareCloneImplCalls, 1);
    EXPECT_EQ(qxLiveArrayCount(), before) << "the unfinished copy is destroyed";
}

TEST_F(CloneMethods, CloneHelperIsProtected) {
    const matrix::unique_array source = systeminterface_test::construct(kCopyable);
    qxArray* in[1] = {source.get()};
    qxArray* out[1] = {nullptr};
    EXPECT_EQ(raisedMessage([&] { host::callMethod("cloneHelper", 1, out, 1, in); }).id(),
              "quarnhost:cos:methodAccessDenied");
    host::callMethod("cloneHelper", 1, out, 1, in,
                     qcos::COSClass::getClassInterface(kCopyable)->getDefinitionContext());
    const matrix::unique_array copy(out[0]);
    EXPECT_EQ(qxGetClassName(copy.get()), kCopyable);
}

} // namespace
