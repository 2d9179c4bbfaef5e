// Class redefinition and per-object data: a live object that gains an ancestor with a class info
// gets that class info's data, as an object created with the new hierarchy has it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/COSPackage.hpp>
#include <qx/qxArray.hpp>

#include "MessageAssertions.hpp"

using namespace host::authoring;

namespace {

struct HookCounts {
    int created = 0;
    int destroyed = 0;
    int updated = 0;
    bool failNextCreate = false;
    std::vector<std::string> order; // class infos whose create hook ran, in order
};

HookCounts& counts() {
    static HookCounts c;
    return c;
}

// A class info whose per-object data is a marker that its destroy hook checks.
class CountingCI final : public qcos::COSClassInfo {
public:
    CountingCI(const char* name, const char* super) : name_(name), super_(super) {}
    const char* getName() const override { return name_; }
    void defineClass(qcos::COSClass* builder, const qcos::COSClient*) override {
        builder->addSuperclass(qcos::COSNameID(super_), true, 0, true);
    }
    void* createInstanceData(qcos::COSInterface*) override {
        if (counts().failNextCreate) {
            counts().failNextCreate = false;
            foundation::core::except::throwHostError(
                resource_core::BaseMsgID("quarnhost:qx", "invalidIndex", {}));
        }
        ++counts().created;
        counts().order.emplace_back(name_);
        return new std::string(name_);
    }
    void destroyInstanceData(qcos::COSInterface*, void* data) override {
        auto* marker = static_cast<std::string*>(data);
        EXPECT_EQ(*marker, name_) << "each class info gets back its own data";
        delete marker;
        ++counts().destroyed;
    }
    void updateInstance(void*) override { ++counts().updated; }

private:
    const char* name_;
    const char* super_;
};

class RedefinitionPackageInfo final : public qcos::COSPackageInfo {
public:
    const char* getName() const override { return "redeftest"; }
    void initialize(qcos::COSPackage* package) override {
        package->addClassInfo(new CountingCI("Counted", "handle"));
        package->addClassInfo(new CountingCI("CountedMore", "redeftest.Counted"));
    }
};

class RedefinitionCreateHooks : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host::initialize();
        qcos::COSPackage::addPackage(new RedefinitionPackageInfo());
    }
    void SetUp() override { counts() = HookCounts(); }
};

TEST_F(RedefinitionCreateHooks, ALiveObjectGainingAClassInfoAncestorGetsItsCreateHookOnce) {
    const std::int64_t live = qxLiveArrayCount();
    {
        ClassDef("redeftest.Gains").inherits("handle").define();
        ClassDef("redeftest.GainsSub").inherits("redeftest.Gains").define();
        matrix::unique_array object(host::construct("redeftest.Gains"));
        matrix::unique_array sub(host::construct("redeftest.GainsSub"));
        ASSERT_NE(object, nullptr);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(counts().created, 0);

        // Two new ancestors at once: their hooks run base first, for the subclass's object too.
        ClassDef("redeftest.Gains").inherits("redeftest.CountedMore").define();
        EXPECT_EQ(counts().created, 4);
        EXPECT_EQ(counts().order,
                  (std::vector<std::string>{"Counted", "CountedMore", "Counted", "CountedMore"}));
        EXPECT_EQ(counts().updated, 0) << "new data is created, not updated";
        EXPECT_TRUE(qxIsA(object.get(), "redeftest.Counted"));

        // Redefined again with the same ancestors: the data is there, so it is updated only.
        ClassDef("redeftest.Gains").inherits("redeftest.CountedMore").define();
        EXPECT_EQ(counts().created, 4);
        EXPECT_EQ(counts().updated, 4);
    }
    EXPECT_EQ(counts().destroyed, 4) << "the data made at redefinition goes with its objects";
    EXPECT_EQ(qxLiveArrayCount(), live);
}

TEST_F(RedefinitionCreateHooks, AFailingCreateHookIsRaisedAfterEveryObjectHasMoved) {
    const std::int64_t live = qxLiveArrayCount();
    {
        ClassDef("redeftest.Fails").inherits("handle").define();
        matrix::unique_array first(host::construct("redeftest.Fails"));
        matrix::unique_array second(host::construct("redeftest.Fails"));
        counts().failNextCreate = true;
        const resource_core::BaseMsgID msg = testing_support::raisedMessage(
            [] { ClassDef("redeftest.Fails").inherits("redeftest.Counted").define(); });
        EXPECT_EQ(msg.id(), "quarnhost:qx:invalidIndex");
        EXPECT_EQ(counts().created, 1) << "the other object still got its data";
        EXPECT_TRUE(qxIsA(first.get(), "redeftest.Counted"));
        EXPECT_TRUE(qxIsA(second.get(), "redeftest.Counted"));
    }
    EXPECT_EQ(counts().destroyed, 1);
    EXPECT_EQ(qxLiveArrayCount(), live);
}

} // namespace
