// Dynamic enumerations whose rules depend on each other: an enumeration that follows itself and
// two that follow each other are stopped at the second reset of one enumeration within one set
// and leave the object usable; a pair whose rules reach a fixed point settles. Also what
// "activeMembers" is given while the class is defined: the defaults of the affecting properties.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

#include "CustomPropertySetTestSupport.hpp"
#include "MessageAssertions.hpp"
#include "attributes/DynamicEnumerations.hpp"
#include "core/MetaRecords.hpp"

namespace {

using namespace propertyset_test::names;
using Args = std::vector<resource_core::MessageArgument>;

constexpr const char* kStep = "t.dynchain.Step";       // follows its own property
constexpr const char* kLead = "t.dynchain.Lead";       // equal to the other one's member
constexpr const char* kTrail = "t.dynchain.Trail";     // the successor of the other one's
constexpr const char* kFollow = "t.dynchain.Follow";   // equal to the other one's member
constexpr const char* kLenient = "t.dynchain.Lenient"; // every member, the other one's first
constexpr const char* kSelfFollower = "t.dynchain.SelfFollower";
constexpr const char* kMutual = "t.dynchain.Mutual";
constexpr const char* kSettling = "t.dynchain.Settling";
constexpr const char* kRingFirst = "t.dynchain.RingFirst";   // equal to the third one's member
constexpr const char* kRingSecond = "t.dynchain.RingSecond"; // the successor of the first one's
constexpr const char* kRingThird = "t.dynchain.RingThird";   // equal to the second one's member
constexpr const char* kRing = "t.dynchain.Ring";

const std::vector<std::string> kMembers = {"A", "B", "C"};

// A 1-by-n object array of members of `className`, owned by the caller.
qxArray* members(const char* className, const std::vector<std::string>& names) {
    std::vector<qcos::COSInterface*> objects;
    for (const std::string& name : names) {
        const matrix::unique_array one(omGetEnumerationMember(className, name.c_str()));
        objects.push_back(qxGetObjectElement(one.get(), 0));
    }
    return qxCreateObjectArray(className, objects);
}

std::string memberOf(const qxArray* value) {
    const char* name = value != nullptr ? omGetEnumerationMemberName(value, 0) : nullptr;
    return name != nullptr ? name : "<none>";
}

// The member name of property `name` of the object "activeMembers" was given.
std::string objectMember(const qxArray* object, const char* name) {
    const matrix::unique_array value(qxGetPropertyShared(object, 0, name));
    return memberOf(value.get());
}

std::string successor(const std::string& m) {
    const auto at = std::find(kMembers.begin(), kMembers.end(), m);
    return at == kMembers.end() ? "A" : kMembers[(at - kMembers.begin() + 1) % kMembers.size()];
}

// Members A, B, C. The class defaults activate all three; for an object, `forObject` answers
// from the property `affecting` of the object.
void defineEnum(const char* name, const char* affecting,
                const std::function<std::vector<std::string>(const std::string&)>& forObject) {
    ClassDef(name)
        .enumMember("A", 1)
        .enumMember("B", 2)
        .enumMember("C", 3)
        .method(Method("propertiesAffectingVisibility")
                    .isStatic()
                    .out("result")
                    .body([affecting](Call& c) { c.setOut(0, qxCreateString(affecting)); }))
        .method(Method("activeMembers")
                    .isStatic()
                    .in("input")
                    .out("members")
                    .body([name, affecting, forObject](Call& c) {
                        c.setOut(0,
                                 qxIsStruct(c.in(0))
                                     ? members(name, kMembers)
                                     : members(name, forObject(objectMember(c.in(0), affecting))));
                    }))
        .define();
}

Prop enumProperty(const char* name, const char* enumClass) {
    return Prop(name)
        .type(std::string(enumClass) + " scalar")
        .defaultValue(omGetEnumerationMember(enumClass, "A"))
        .attr("Nontunable");
}

std::string storedMember(const Object& obj, const char* name) {
    return memberOf(obj.stored(name).get());
}

void setMember(const Object& obj, const char* name, const char* enumClass, const char* m) {
    const matrix::unique_array value(omGetEnumerationMember(enumClass, m));
    obj.set(name, value.get());
}

// getActiveEnumerationMemberIndices(obj, name) as a vector.
std::vector<double> activeIndices(const Object& obj, const char* name) {
    matrix::unique_array text(qxCreateString(name));
    qxArray* in[] = {const_cast<qxArray*>(obj.array()), text.get()};
    qxArray* out[] = {nullptr};
    host::callMethod("getActiveEnumerationMemberIndices", 1, out, 2, in);
    const matrix::unique_array result(out[0]);
    const double* pr = qxGetPr(result.get());
    return std::vector<double>(pr, pr + qxGetNumberOfElements(result.get()));
}

// The flags a set and its resets change, which the failed set must put back.
void expectFlagsAtRest(const Object& obj) {
    const sysobj::SysObj& s = obj.sysObj();
    EXPECT_EQ(s.propertySetOrigin, 0);
    EXPECT_EQ(s.internalUpdate, 0);
    EXPECT_EQ(s.inImplCall, 0);
    EXPECT_EQ(s.inQueryCall, 0);
    EXPECT_EQ(s.setupOrReleaseRunning, 0);
    const auto* manager = obj.impl().pluginData().find<soqcos::DynamicEnumManager>(
        soqcos::kObjectDynamicEnumerationsKey);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->updateDepth, 0);
    EXPECT_TRUE(manager->resetInThisUpdate.empty());
}

Args invalidActiveMembers(const char* enumClass, const char* property, const char* sysClass) {
    return {str(enumClass), str(property), str(sysClass), str(enumClass)};
}

class DynamicEnumerationChains : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Active: the members after the property's own, in turn (A gives B, C).
        defineEnum(kStep, "P", [](const std::string& own) {
            return std::vector<std::string>{successor(own), successor(successor(own))};
        });
        ClassDef(kSelfFollower)
            .inherits("quarn.System")
            .property(enumProperty("P", kStep))
            .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(1)).attr("Nontunable"))
            .method(propertyset_test::copyingStep())
            .define();

        // P1 may only equal P2; P2 may only follow P1: each reset of one moves the other on.
        defineEnum(kLead, "P2", [](const std::string& p2) { return std::vector<std::string>{p2}; });
        defineEnum(kTrail, "P1",
                   [](const std::string& p1) { return std::vector<std::string>{successor(p1)}; });
        ClassDef(kMutual)
            .inherits("quarn.System")
            .property(enumProperty("P1", kLead))
            .property(enumProperty("P2", kTrail))
            .method(propertyset_test::copyingStep())
            .define();

        // Q2 may only equal Q1; Q1 keeps every member, Q2's first: one reset settles the pair.
        defineEnum(kFollow, "Q1",
                   [](const std::string& q1) { return std::vector<std::string>{q1}; });
        defineEnum(kLenient, "Q2", [](const std::string& q2) {
            std::vector<std::string> all{q2};
            for (const std::string& m : kMembers) {
                if (m != q2) {
                    all.push_back(m);
                }
            }
            return all;
        });
        // R1 may only equal R3, R2 only follow R1, R3 only equal R2: the resets go round.
        defineEnum(kRingFirst, "R3",
                   [](const std::string& r3) { return std::vector<std::string>{r3}; });
        defineEnum(kRingSecond, "R1",
                   [](const std::string& r1) { return std::vector<std::string>{successor(r1)}; });
        defineEnum(kRingThird, "R2",
                   [](const std::string& r2) { return std::vector<std::string>{r2}; });
        ClassDef(kRing)
            .inherits("quarn.System")
            .property(enumProperty("R1", kRingFirst))
            .property(enumProperty("R2", kRingSecond))
            .property(enumProperty("R3", kRingThird))
            .method(propertyset_test::copyingStep())
            .define();

        ClassDef(kSettling)
            .inherits("quarn.System")
            .property(enumProperty("Q1", kLenient))
            .property(enumProperty("Q2", kFollow))
            .define();
    }
};

TEST_F(DynamicEnumerationChains, EnumerationFollowingItselfStopsAtItsSecondReset) {
    Object obj(kSelfFollower);
    const resource_core::BaseMsgID raised = raisedMessage([&] { setMember(obj, "P", kStep, "B"); });
    EXPECT_EQ(raised.id(), "QUARN:system:enumeration:InvalidActiveMembers");
    EXPECT_EQ(raised.arguments, invalidActiveMembers(kStep, "P", kSelfFollower));
    // B was stored, then reset once to C (active after B); C left the active members again.
    EXPECT_EQ(storedMember(obj, "P"), "C");
    EXPECT_EQ(activeIndices(obj, "P"), (std::vector<double>{1, 2})) << "A, B: after C";
    expectFlagsAtRest(obj);

    // Usable: other properties set, the object steps, and the next set of P gets its own reset.
    obj.set("Gain", 4);
    EXPECT_EQ(obj.storedScalar("Gain"), 4.0);
    EXPECT_EQ(raisedID([&] { setMember(obj, "P", kStep, "A"); }),
              "QUARN:system:enumeration:InvalidActiveMembers");
    EXPECT_EQ(storedMember(obj, "P"), "B") << "A, then its one reset to B";
    expectFlagsAtRest(obj);
    const matrix::unique_array u(qxCreateDoubleScalar(2));
    const matrix::unique_array y = propertyset_test::call(obj, "step", 1, {u.get()});
    EXPECT_EQ(qxGetScalar(y.get()), 2.0);
}

TEST_F(DynamicEnumerationChains, EnumerationsFollowingEachOtherStopAtTheSecondResetOfOne) {
    Object obj(kMutual);
    const resource_core::BaseMsgID raised =
        raisedMessage([&] { setMember(obj, "P1", kLead, "B"); });
    EXPECT_EQ(raised.id(), "QUARN:system:enumeration:InvalidActiveMembers");
    EXPECT_EQ(raised.arguments, invalidActiveMembers(kTrail, "P2", kMutual));
    // P1 = B moved P2 to C, which moved P1 to C; then P2 had to move again.
    EXPECT_EQ(storedMember(obj, "P1"), "C");
    EXPECT_EQ(storedMember(obj, "P2"), "C");
    EXPECT_EQ(activeIndices(obj, "P1"), std::vector<double>{3}) << "C was active when stored";
    EXPECT_EQ(activeIndices(obj, "P2"), std::vector<double>{1});
    expectFlagsAtRest(obj);
    const matrix::unique_array u(qxCreateDoubleScalar(5));
    const matrix::unique_array y = propertyset_test::call(obj, "step", 1, {u.get()});
    EXPECT_EQ(qxGetScalar(y.get()), 5.0) << "the object still steps";
}

TEST_F(DynamicEnumerationChains, ThreeEnumerationsInACycleStopAtTheSecondResetOfOne) {
    Object obj(kRing);
    const resource_core::BaseMsgID raised =
        raisedMessage([&] { setMember(obj, "R1", kRingFirst, "B"); });
    EXPECT_EQ(raised.id(), "QUARN:system:enumeration:InvalidActiveMembers");
    EXPECT_EQ(raised.arguments, invalidActiveMembers(kRingSecond, "R2", kRing));
    // R1 = B moved R2 to C, R3 to C and R1 to C; then R2 had to move again.
    EXPECT_EQ(storedMember(obj, "R1"), "C");
    EXPECT_EQ(storedMember(obj, "R2"), "C");
    EXPECT_EQ(storedMember(obj, "R3"), "C");
    EXPECT_EQ(activeIndices(obj, "R1"), std::vector<double>{3}) << "C was active when stored";
    EXPECT_EQ(activeIndices(obj, "R3"), std::vector<double>{3});
    expectFlagsAtRest(obj);
    const matrix::unique_array u(qxCreateDoubleScalar(6));
    const matrix::unique_array y = propertyset_test::call(obj, "step", 1, {u.get()});
    EXPECT_EQ(qxGetScalar(y.get()), 6.0) << "the object still steps";
}

TEST_F(DynamicEnumerationChains, PairWithAFixedPointSettles) {
    Object obj(kSettling);
    setMember(obj, "Q1", kLenient, "B");
    EXPECT_EQ(storedMember(obj, "Q1"), "B") << "active under every Q2";
    EXPECT_EQ(storedMember(obj, "Q2"), "B") << "reset once to follow Q1";
    EXPECT_EQ(activeIndices(obj, "Q2"), std::vector<double>{2});
    EXPECT_EQ(activeIndices(obj, "Q1"), (std::vector<double>{2, 1, 3})) << "Q2's B first";
    expectFlagsAtRest(obj);
    setMember(obj, "Q1", kLenient, "C");
    EXPECT_EQ(storedMember(obj, "Q2"), "C") << "each set gets its own reset";
    expectFlagsAtRest(obj);
}

// ---- the class defaults given to "activeMembers" ----

// What "activeMembers" of kDefaultsSeen was given while its user class was defined.
std::set<std::string> fieldsSeen;
bool wideSeen = false;
std::string modeSeen;

TEST(EnumerationClassDefaults, ActiveMembersIsGivenTheAffectingDefaults) {
    const char* mode = "t.dynchain.Mode";
    const char* seen = "t.dynchain.DefaultsSeen";
    const char* user = "t.dynchain.DefaultsUser";
    ClassDef(mode).enumMember("X", 1).enumMember("Y", 2).define();
    // Under the defaults: "Wide" true and "Mode" Y give C then A; anything else B alone.
    ClassDef(seen)
        .enumMember("A", 1)
        .enumMember("B", 2)
        .enumMember("C", 3)
        .method(Method("propertiesAffectingVisibility").isStatic().out("result").body([](Call& c) {
            qxArray* names = qxCreateCellMatrix(1, 2);
            qxSetCell(names, 0, qxCreateString("Wide"));
            qxSetCell(names, 1, qxCreateString("Mode"));
            c.setOut(0, names);
        }))
        .method(Method("activeMembers").isStatic().in("input").out("members").body([seen](Call& c) {
            const qxArray* in = c.in(0);
            fieldsSeen.clear();
            for (int f = 0; qxIsStruct(in) && f < qxGetNumberOfFields(in); ++f) {
                fieldsSeen.insert(qxGetFieldNameByNumber(in, f));
            }
            wideSeen = qxIsLogicalScalarTrue(qxGetField(in, 0, "Wide"));
            modeSeen = memberOf(qxGetField(in, 0, "Mode"));
            c.setOut(0, wideSeen && modeSeen == "Y" ? members(seen, {"C", "A"})
                                                    : members(seen, {"B"}));
        }))
        .define();
    ClassDef(user)
        .inherits("quarn.System")
        .property(Prop("Wide")
                      .defaultValue(qxCreateLogicalScalar(true))
                      .attr("Nontunable")
                      .attr("Logical"))
        .property(Prop("Mode").defaultValue(omGetEnumerationMember(mode, "Y")).attr("Nontunable"))
        .property(Prop("P").defaultValue(omGetEnumerationMember(seen, "A")).attr("Nontunable"))
        .define();
    qcos::COSClass* cls = qcos::COSClass::getClassInterface(user);
    ASSERT_NE(cls, nullptr) << "A is active under the defaults";
    EXPECT_EQ(fieldsSeen, (std::set<std::string>{"Mode", "Wide"}));
    EXPECT_TRUE(wideSeen);
    EXPECT_EQ(modeSeen, "Y");
    const soqcos::impl::MetaProperty* record =
        soqcos::getCustomMetaPropertyState(cls->findPropertyMember("P"));
    ASSERT_NE(record, nullptr);
    const soqcos::EnumPropertyData* data = soqcos::findEnumPropertyData(*record);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->spec, nullptr);
    EXPECT_EQ(data->spec->activeMembers,
              (std::vector<qcos::COSNameID>{qcos::COSNameID("C"), qcos::COSNameID("A")}));
    EXPECT_EQ(data->spec->activePositions, (std::vector<std::uint64_t>{2, 0}));
}

} // namespace
