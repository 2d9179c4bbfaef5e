// The class-object system's member lists, class names, packages and per-object hooks.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/COSMethod.hpp>
#include <qcos/COSPackage.hpp>
#include <qx/qxArray.hpp>

#include "MessageAssertions.hpp"

using namespace host::authoring;

namespace {

// Builds small class hierarchies and packages, then checks what the class-object system reports
// about them. Host-language classes come from ClassDef and serve the tests of member order, hiding
// and names. Classes written as COSClassInfo come in through package infos and write each package
// initialisation and each object hook to a shared event log. That log is cleared before each step
// under test and then compared as a whole, so both order and number of events count.
Method named(const char* name) {
    return Method(name).in("obj").body([](Call&) {});
}

std::string definerOf(qcos::COSInterface* member) {
    return qcos::cosiClassOfMember(member)->getFullName();
}

std::vector<std::string> methodList(const qcos::COSClass* cls) {
    std::vector<std::string> names;
    // The iterator gives the methods in the class's own search order, which the test compares
    // entry by entry.
    qcos::COSIterator it = cls->getMethods();
    while (it.hasMoreElements()) {
        // Holds the member while its name and its defining class are read from it.
        qcos::COSInterfacePtr m = it.nextElement();
        names.push_back(std::string(qcos::cosiToMethod(m.get())->getName()) + "@" +
                        definerOf(m.get()));
    }
    return names;
}

class ClassSystem : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host::initialize();
        // Diamond-free hierarchy: Leaf(Left, Right), Left(Base).
        ClassDef("qcostest.Base")
            .inherits("handle")
            .method(named("shared"))
            .method(named("deep"))
            .define();
        ClassDef("qcostest.Left").inherits("qcostest.Base").method(named("left")).define();
        // Its "deep" is unrelated to the one in Base, so a class joining both branches has two
        // candidates for that name.
        ClassDef("qcostest.Right")
            .inherits("handle")
            .method(named("deep"))
            .method(named("right"))
            .define();
        // The order of the inherits calls is the search order, so Left and its bases come before
        // Right.
        ClassDef("qcostest.Leaf")
            .inherits("qcostest.Left")
            .inherits("qcostest.Right")
            .method(named("shared"))
            .method(named("own"))
            .define();
    }
};

TEST_F(ClassSystem, MemberListsAreOwnFirstThenSuperclassesDepthFirst) {
    qcos::COSClass* leaf = qcos::COSClass::getClassInterface("qcostest.Leaf");
    ASSERT_NE(leaf, nullptr);
    // One entry per name, the first one found: own members in order of addition, then Left
    // (and its Base) before Right.
    const std::vector<std::string> expected = {"shared@qcostest.Leaf", "own@qcostest.Leaf",
                                               "left@qcostest.Left", "deep@qcostest.Base",
                                               "right@qcostest.Right"};
    std::vector<std::string> listed = methodList(leaf);
    // If the list were shorter than expected, this would pad it with empty strings and the
    // comparison would still fail.
    listed.resize(expected.size()); // handle's own methods follow
    EXPECT_EQ(listed, expected);

    for (const char* name : {"shared", "deep"}) {
        const std::vector<qcos::COSInterface*> calling = leaf->getMethodsNamed(name);
        const std::vector<qcos::COSInterface*> definitions = leaf->getMethodDefinitionsNamed(name);
        // Hidden methods are included here, unlike in the list above: "shared" is defined in Leaf
        // and Base, "deep" in Base and Right.
        ASSERT_EQ(calling.size(), 2u) << name;
        EXPECT_EQ(calling, definitions) << name;
    }
    EXPECT_EQ(definerOf(leaf->getMethodsNamed("shared").front()), "qcostest.Leaf");
    EXPECT_EQ(definerOf(leaf->getMethodsNamed("deep").front()), "qcostest.Base")
        << "the first superclass's branch is searched to its root before the second";
    EXPECT_TRUE(leaf->getMethodsNamed("absent").empty());
}

TEST_F(ClassSystem, NameIDIsTheFullNameAndGetNameTheShortOne) {
    qcos::COSClass* leaf = qcos::COSClass::getClassInterface("qcostest.Leaf");
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->getNameID(), qcos::COSNameID("qcostest.Leaf"));
    EXPECT_EQ(leaf->getFullName(), "qcostest.Leaf");
    EXPECT_STREQ(leaf->getName(), "Leaf");
    EXPECT_TRUE(leaf->isA(qcos::COSNameID("qcostest.Base")));
    EXPECT_TRUE(leaf->isA(qcos::COSNameID("qcostest.Leaf")));
    // Right derives from handle alone; sharing the subclass Leaf with Base's branch does not
    // relate the two.
    EXPECT_FALSE(
        qcos::COSClass::getClassInterface("qcostest.Right")->isA(qcos::COSNameID("qcostest.Base")));
}

// ---- packages and per-object hooks ----

std::vector<std::string>& events() {
    // Created on first use and kept from then on, so entries pile up until a test clears them.
    static std::vector<std::string> log;
    return log;
}

class HookedCI : public qcos::COSClassInfo {
public:
    // Both pointers are stored without copying, so callers must pass text that outlives the
    // object, such as literals.
    HookedCI(const char* name, const char* super) : name_(name), super_(super) {}
    const char* getName() const override { return name_; }
    void defineClass(qcos::COSClass* builder, const qcos::COSClient*) override {
        // A null super makes a class without superclass, as Root is below.
        if (super_ != nullptr) {
            builder->addSuperclass(qcos::COSNameID(super_), true, 0, true);
        }
    }
    // Stores no data and is here for its log entry, which records when the hook runs for this
    // class.
    void* createInstanceData(qcos::COSInterface*) override {
        events().push_back(std::string("create ") + name_);
        return nullptr;
    }
    void destroyInstanceData(qcos::COSInterface*, void*) override {
        events().push_back(std::string("destroy ") + name_);
    }

private:
    const char* name_;
    const char* super_;
};

class SubPackageInfo final : public qcos::COSPackageInfo {
public:
    // The name relative to the enclosing package. The package itself reports "qcospkg.sub", as the
    // logged event shows.
    const char* getName() const override { return "sub"; }
    void initialize(qcos::COSPackage* package) override {
        events().push_back("initialise " + package->getName());
        package->addClassInfo(new HookedCI("Derived", "qcospkg.Root"));
    }
};

class TopPackageInfo final : public qcos::COSPackageInfo {
public:
    const char* getName() const override { return "qcospkg"; }
    void initialize(qcos::COSPackage* package) override {
        // Logged before the subpackage is added. Since adding it initialises it at once, the outer
        // package's entry comes first.
        events().push_back("initialise " + package->getName());
        package->addClassInfo(new HookedCI("Root", nullptr));
        package->addSubPackageInfo(new SubPackageInfo());
    }
};

TEST_F(ClassSystem, PackageInfosAreInitialisedAtOnceAndHooksRunBaseFirst) {
    // "qcospkg" exists already (a host-language class made it): the package is reused.
    ClassDef("qcospkg.Existing").inherits("handle").define();
    qcos::COSPackage* before = qcos::COSPackage::getPackage(qcos::COSNameID("qcospkg"));
    ASSERT_NE(before, nullptr);
    // Drops entries from anything that ran earlier, so the list below holds just what addPackage
    // caused.
    events().clear();
    qcos::COSPackage::addPackage(new TopPackageInfo());
    // The same pointer as before: the infos were added to the existing package and did not replace
    // it.
    EXPECT_EQ(qcos::COSPackage::getPackage(qcos::COSNameID("qcospkg")), before);
    // Nothing has been looked up in the new packages yet, so these entries show that
    // initialisation does not wait for first use.
    EXPECT_EQ(events(), (std::vector<std::string>{"initialise qcospkg", "initialise qcospkg.sub"}));
    ASSERT_NE(qcos::COSPackage::getPackage(qcos::COSNameID("qcospkg.sub")), nullptr);

    events().clear();
    {
        matrix::unique_array object(host::construct("qcospkg.sub.Derived"));
        ASSERT_NE(object, nullptr);
        // Derived's superclass is prepared first, so its own hook can count on Root's having run.
        EXPECT_EQ(events(), (std::vector<std::string>{"create Root", "create Derived"}));
        // Cleared while the object still exists, so that only the entries from its destruction at
        // the end of this block remain.
        events().clear();
    }
    // The reverse of creation: the subclass goes first, while its base is still in place.
    EXPECT_EQ(events(), (std::vector<std::string>{"destroy Derived", "destroy Root"}));
}

} // namespace
