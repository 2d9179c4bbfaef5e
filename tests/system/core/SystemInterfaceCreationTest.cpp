// Creation, update and name lists of a System object's Instance.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>

#include "SystemInterfaceTestSupport.hpp"
#include "core/MethodCache.hpp"
#include "core/StateProperties.hpp"
#include "core/SystemInterfaceClass.hpp"

namespace {

using host::authoring::ClassDef;
using host::authoring::Method;
using host::authoring::Prop;

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Keeps the order of the properties, which the state name test relies on when it compares lists.
std::vector<std::string> namesOf(const std::vector<qcos::COSPropInfo*>& properties) {
    std::vector<std::string> names;
    for (const qcos::COSPropInfo* p : properties) {
        names.emplace_back(p->getName());
    }
    return names;
}

class SystemInterfaceCreation : public ::testing::Test {
protected:
    // Runs once for the whole suite. Defining a class again under the same name is an update of
    // that class, as the redefinition test below shows, so this does not belong in a per-test
    // set-up.
    static void SetUpTestSuite() {
        ClassDef("t.interfacecreation.Names")
            .inherits("quarn.System")
            .property(Prop("Pub"))
            .property(Prop("Prot").setAccess(qcos::kAccessProtected))
            .property(Prop("Abs").abstract())
            .property(Prop("Fixed").attr("Nontunable"))
            .property(Prop("DsA").attr("DiscreteState"))
            .property(Prop("DsB").attr("DiscreteState"))
            .property(Prop("Cs").attr("ContinuousState"))
            .define();
        // Repeats the state and Nontunable attributes given above as name lists for the class
        // record. The two must be kept in step when a property is added.
        systeminterface_test::configureRecords("t.interfacecreation.Names", {"DsA", "DsB"}, {"Cs"},
                                               {"Fixed"});
        ClassDef("t.interfacecreation.NoStates")
            .inherits("quarn.System")
            .property(Prop("Gain"))
            .define();
        systeminterface_test::configureRecords("t.interfacecreation.NoStates", {});
    }
};

TEST_F(SystemInterfaceCreation, WritesTheClassNameAndTheStateNames) {
    matrix::unique_array object = systeminterface_test::construct("t.interfacecreation.Names");
    soqcos::impl::Instance& impl = systeminterface_test::implOf(object.get());
    sysobj::SysObj& sysObj = *impl.getSysObj();
    EXPECT_EQ(sysObj.getClassName(), "t.interfacecreation.Names");
    // The order of the class record's state list.
    EXPECT_EQ(sysObj.getDiscreteStateNames(), namesOf(soqcos::getDiscreteStateProperties(impl)));
    // A copy, so that sorting does not touch the list held by the SysObj.
    std::vector<std::string> discrete = sysObj.getDiscreteStateNames();
    std::sort(discrete.begin(), discrete.end());
    EXPECT_EQ(discrete, (std::vector<std::string>{"DsA", "DsB"}));
    EXPECT_EQ(sysObj.continuousStates().getStateNames(), std::vector<std::string>{"Cs"});
}

TEST_F(SystemInterfaceCreation, TunableNamesLeaveOutProtectedAbstractAndNontunable) {
    matrix::unique_array object = systeminterface_test::construct("t.interfacecreation.Names");
    const std::vector<std::string>& tunable =
        systeminterface_test::sysObjOf(object.get()).getPublicTunableNames();
    // State properties count as tunable names as long as they are public and concrete and not
    // marked Nontunable.
    for (const char* name : {"Pub", "DsA", "DsB", "Cs"}) {
        EXPECT_TRUE(contains(tunable, name)) << name;
    }
    // Each is left out for its own reason: protected set access, abstract, Nontunable, and for the
    // last one the protected access it has in the superclass.
    for (const char* name : {"Prot", "Abs", "Fixed", "isInQUARNSystemBlock"}) {
        EXPECT_FALSE(contains(tunable, name)) << name;
    }
}

TEST_F(SystemInterfaceCreation, ClassWithoutStatesGivesEmptyStateLists) {
    matrix::unique_array object = systeminterface_test::construct("t.interfacecreation.NoStates");
    sysobj::SysObj& sysObj = systeminterface_test::sysObjOf(object.get());
    EXPECT_TRUE(sysObj.getDiscreteStateNames().empty());
    EXPECT_TRUE(sysObj.continuousStates().getStateNames().empty());
    // Shows that the name lists were filled in at all, so the empty state lists are a real result.
    EXPECT_TRUE(contains(sysObj.getPublicTunableNames(), "Gain"));
}

TEST(SystemInterfaceCollector, AcceptsOnlyPublicConcreteTunableProperties) {
    ClassDef("t.interfacecreation.Collect")
        .inherits("quarn.System")
        .property(Prop("A"))
        .property(Prop("B").setAccess(qcos::kAccessPrivate))
        .property(Prop("C").attr("Nontunable"))
        .define();
    systeminterface_test::configureRecords("t.interfacecreation.Collect", {}, {}, {"C"});
    qcos::COSClass* cls = qcos::COSClass::getClassInterface("t.interfacecreation.Collect");
    // The collector is fed by hand with the class's own properties, so inherited names cannot
    // enter the result and exactly one is expected.
    soqcos::TunablePropertyNameCollector collector;
    for (qcos::COSInterface* member : cls->getOwnProperties()) {
        // True is expected for the rejected B and C as well: the result tells the traversal to
        // continue, not whether the name was taken.
        EXPECT_TRUE(collector.visit(member)) << "the visit goes on";
    }
    ASSERT_EQ(collector.names().size(), 1u);
    EXPECT_STREQ(collector.names()[0], "A");
}

TEST(SystemInterfaceUpdate, RedefinitionRenewsTheCacheAndKeepsTheLock) {
    ClassDef("t.interfacecreation.Redefined")
        .inherits("quarn.System")
        .property(Prop("Old"))
        .define();
    // The object has to exist before the second definition, since the test is about how a living
    // Instance is updated.
    matrix::unique_array object = systeminterface_test::construct("t.interfacecreation.Redefined");
    soqcos::impl::Instance& impl = systeminterface_test::implOf(object.get());
    sysobj::SysObj* sysObj = impl.getSysObj();
    sysObj->setLocked(true);
    // Any method info that is not null will do as a marker. It is isLocked's, put in the slot for
    // release, and is never called.
    const qcos::COSMethodInfo* cached =
        qcos::cosiToMethod(qcos::COSClass::getClassInterface("t.interfacecreation.Redefined")
                               ->findMethodMember("isLocked"));
    ASSERT_NE(cached, nullptr);
    // The slot is returned by reference, so this assignment fills the cache of the Instance
    // itself.
    soqcos::methodCacheSlot(impl, soqcos::MethodSlot::release) = cached;

    // The same name with one more property and a releaseImpl. Nothing else runs before the checks,
    // so the update has to happen within define().
    ClassDef("t.interfacecreation.Redefined")
        .inherits("quarn.System")
        .property(Prop("Old"))
        .property(Prop("Added"))
        .method(Method("releaseImpl")
                    .in("obj")
                    .access(qcos::kAccessProtected)
                    .body([](host::authoring::Call&) {}))
        .define();

    EXPECT_EQ(impl.getSysObj(), sysObj) << "the SysObj stays";
    EXPECT_TRUE(sysObj->isLocked()) << "the lock stays";
    EXPECT_EQ(soqcos::methodCacheSlot(impl, soqcos::MethodSlot::release), nullptr)
        << "every slot is resolved again";
    // The Instance must follow the new definition: its class handle and its class record have to
    // be the ones a fresh lookup gives.
    EXPECT_EQ(qcos::COSClassPtrHelper::getObject(impl.getClassInterface()),
              qcos::COSClass::getClassInterface("t.interfacecreation.Redefined"));
    EXPECT_EQ(impl.getMetaClass(),
              &systeminterface_test::recordOf("t.interfacecreation.Redefined"));
    // Added exists only in the second definition, so finding it shows that the name list was built
    // anew while the SysObj stayed the same.
    EXPECT_TRUE(contains(sysObj->getPublicTunableNames(), "Added"));
    EXPECT_EQ(sysObj->getClassName(), "t.interfacecreation.Redefined");
}

} // namespace
