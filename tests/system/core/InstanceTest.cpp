// The Instance of a System object, its implementation and the plug-in data store.
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>
#include <soqcos/Instance.hpp>

#include "core/Instance.hpp"
#include "core/MetaRecords.hpp"

namespace {

using host::authoring::ClassDef;

// Counts destructions of the SysObjs and plug-in data it makes.
struct Counters {
    int sysObjs = 0;
    int data = 0;
};

// The counters are held by reference, so a Counters must outlive each object that counts into it.
// The tests declare it ahead of the Instances that own these objects.
struct CountingSysObj : sysobj::SysObj {
    explicit CountingSysObj(Counters& c) : counters(c) {}
    // An Instance receives this object as a std::unique_ptr to sysobj::SysObj, so the count works
    // only because the base destructor is virtual. With `override` the compiler checks that.
    ~CountingSysObj() override { ++counters.sysObjs; }
    Counters& counters;
};

// Deleting the copy constructor also suppresses the implicit move, so one stored object means
// exactly one counted destruction.
struct CountedData {
    explicit CountedData(Counters& c, int v = 0) : counters(&c), value(v) {}
    CountedData(const CountedData&) = delete;
    ~CountedData() { ++counters->data; }
    Counters* counters;
    int value;
};

// A second, uncounted type, used to tell entries of different types apart in one store.
struct OtherData {
    int x = 0;
};

// A System object of a class that derives from quarn.System; the array owns the object.
class SystemObjectTest : public ::testing::Test {
protected:
    // The class is defined once for the suite, while SetUp constructs a new object for each test.
    static void SetUpTestSuite() {
        ClassDef("coretest.instance.Plain").inherits("quarn.System").define();
    }
    void SetUp() override {
        array_.reset(host::construct("coretest.instance.Plain"));
        // This pointer is borrowed from array_ and must not be used after array_ is reset or
        // destroyed.
        object_ = omGetLiveArrayElement(array_.get(), 0);
        ASSERT_NE(object_, nullptr);
    }
    matrix::unique_array array_;
    qcos::COSInterface* object_ = nullptr;
};

TEST_F(SystemObjectTest, CreateHookGivesEveryObjectAnInstance) {
    soqcos::Instance* instance = soqcos::getInstance(object_);
    ASSERT_NE(instance, nullptr);
    // Both overloads, raw pointer and COSInterfacePtr, must lead to the same Instance. Reference
    // type 2 is the non-owning kind that ImplementationReferencesDoNotOwn checks.
    EXPECT_EQ(soqcos::getInstance(qcos::COSInterfacePtr(object_, 2)), instance);
    ASSERT_NE(instance->getImpl(), nullptr);
    EXPECT_EQ(soqcos::getImplInstance(qcos::COSInterfacePtr(object_, 2)), instance->getImpl());
    EXPECT_EQ(soqcos::getClassName(instance), "coretest.instance.Plain");
    EXPECT_EQ(soqcos::getImplClassName(instance->getImpl()), "coretest.instance.Plain");
    ASSERT_NE(instance->getSysObj(), nullptr);
    EXPECT_EQ(instance->getSysObj()->getClassName(), "coretest.instance.Plain");
    EXPECT_EQ(instance->getCOSClassID(), qcos::COSNameID("coretest.instance.Plain"));
    EXPECT_EQ(instance->getCOSClass(), object_->getClass());
    EXPECT_EQ(instance->getCOSInstance().get(), object_);
    EXPECT_TRUE(instance->getMetaClass().isValid());
}

TEST_F(SystemObjectTest, ImplementationReferencesDoNotOwn) {
    soqcos::impl::Instance* i = soqcos::getInstance(object_)->getImpl();
    EXPECT_EQ(i->getObjectInterface().getReferenceType(), 2);
    EXPECT_EQ(i->getClassInterface().getReferenceType(), 2);
    EXPECT_EQ(i->getClassInterface().get(), object_->getClass());
    EXPECT_EQ(i->getMetaClass(), soqcos::getCustomMetaClass(i->getClassInterface()));
    // An owning reference inside the implementation would raise this count above 1, and the object
    // would then be kept alive by a part of itself.
    EXPECT_EQ(object_->referenceCount(), 1) << "only the array owns the object";
}

TEST_F(SystemObjectTest, MethodCacheStartsEmptyAndResetsEmpty) {
    soqcos::impl::Instance* i = soqcos::getInstance(object_)->getImpl();
    const qcos::COSMethodInfo** cache = i->getMethodCache();
    for (int s = 0; s < soqcos::kMethodCacheSlots; ++s) {
        EXPECT_EQ(cache[s], nullptr) << "slot " << s;
    }
    const qcos::COSMethodInfo* releaseImpl =
        qcos::cosiToMethod(object_->getClass()->findMethodMember("releaseImpl"));
    ASSERT_NE(releaseImpl, nullptr);
    // Slot 5 gets a real method so that the reset has something to clear. Without this write the
    // second loop would pass even if resetMethodCache did nothing.
    cache[5] = releaseImpl;
    i->resetMethodCache();
    for (int s = 0; s < soqcos::kMethodCacheSlots; ++s) {
        EXPECT_EQ(i->getMethodCache()[s], nullptr) << "slot " << s;
    }
}

// The flag is set through the Instance but lives in the SysObj, where it is kept as 1 or 0. Both
// directions are checked because a setter that only raises the flag would pass the first half.
TEST_F(SystemObjectTest, SystemBlockFlagGoesToTheSysObj) {
    soqcos::Instance* instance = soqcos::getInstance(object_);
    instance->setIsInQUARNSystemBlock(true);
    EXPECT_EQ(instance->getSysObj()->inSystemBlock, 1);
    instance->setIsInQUARNSystemBlock(false);
    EXPECT_EQ(instance->getSysObj()->inSystemBlock, 0);
}

TEST(GetInstance, NullForNullAndForOtherObjects) {
    // The cast selects the raw-pointer overload; the next line takes the smart-pointer one.
    EXPECT_EQ(soqcos::getInstance(static_cast<qcos::COSInterface*>(nullptr)), nullptr);
    EXPECT_EQ(soqcos::getInstance(qcos::COSInterfacePtr()), nullptr);
    EXPECT_EQ(soqcos::getImplInstance(qcos::COSInterfacePtr()), nullptr);
    EXPECT_EQ(soqcos::getClassName(nullptr), "");
    matrix::unique_array other(host::construct("quarn.system.SourceSet"));
    // A live object that is not a System object gives null rather than an error, so callers can
    // use getInstance as a test of the kind of object.
    EXPECT_EQ(soqcos::getInstance(omGetLiveArrayElement(other.get(), 0)), nullptr);
    // A class object is not a System object either.
    EXPECT_EQ(soqcos::getInstance(qcos::COSClass::getClassInterface("quarn.System")), nullptr);
}

// These tests check what a move leaves in the moved-from Instance.
// NOLINTBEGIN(bugprone-use-after-move)
TEST_F(SystemObjectTest, MoveAssignmentDestroysTheSysObjHeldBefore) {
    Counters counters;
    soqcos::Instance a(std::make_unique<CountingSysObj>(counters), object_);
    soqcos::Instance b(std::make_unique<CountingSysObj>(counters), object_);
    sysobj::SysObj* bSysObj = b.getSysObj();
    a = std::move(b);
    // The one destruction is that of the SysObj a held at first. The SysObj of b lives on in a at
    // the same address, and b is left without an implementation.
    EXPECT_EQ(counters.sysObjs, 1);
    EXPECT_EQ(a.getSysObj(), bSysObj);
    EXPECT_EQ(b.getImpl(), nullptr);
    EXPECT_EQ(b.getSysObj(), nullptr);
    // Going through a reference gives a self-move without naming `a` on both sides, which
    // compilers warn about. An assignment that dropped its old implementation first would lose the
    // SysObj here and raise the count to 2.
    soqcos::Instance& alias = a;
    a = std::move(alias); // self-assignment keeps everything
    EXPECT_EQ(a.getSysObj(), bSysObj);
    EXPECT_EQ(counters.sysObjs, 1);
}

// A move hands over the implementation but copies the local information, so both Instances hold a
// value afterwards.
TEST_F(SystemObjectTest, MovesCopyTheLocalInfo) {
    Counters counters;
    soqcos::Instance a(std::make_unique<CountingSysObj>(counters), object_);
    EXPECT_TRUE(a.getLocalInfo().empty());
    a.setLocalInfo(vqboost::any(std::string("block A")));
    soqcos::Instance b(std::move(a));
    EXPECT_EQ(vqboost::any_cast<std::string>(a.getLocalInfo()), "block A");
    EXPECT_EQ(vqboost::any_cast<std::string>(b.getLocalInfo()), "block A");
    // The two values are separate copies: setting 7 in b leaves "block A" in a.
    b.setLocalInfo(vqboost::any(7));
    EXPECT_EQ(vqboost::any_cast<std::string>(a.getLocalInfo()), "block A");

    soqcos::Instance c(std::make_unique<CountingSysObj>(counters), object_);
    c = std::move(b);
    EXPECT_EQ(vqboost::any_cast<int>(c.getLocalInfo()), 7);
    EXPECT_EQ(vqboost::any_cast<int>(b.getLocalInfo()), 7);
}

// Local information whose copy fails while `failing` is set.
struct CopyMayFail {
    // The flag is static because the copies are made inside the any and the Instance, where a test
    // has no object of its own to set it on.
    static inline bool failing = false;
    CopyMayFail() = default;
    CopyMayFail(const CopyMayFail&) {
        if (failing) {
            throw std::runtime_error("the local information cannot be copied");
        }
    }
    CopyMayFail& operator=(const CopyMayFail&) = default;
};

// Sets CopyMayFail::failing for one scope.
struct CopiesFail {
    // Clearing the flag in the destructor restores normal copying however the scope is left, so
    // later tests are not affected.
    CopiesFail() { CopyMayFail::failing = true; }
    ~CopiesFail() { CopyMayFail::failing = false; }
};

TEST_F(SystemObjectTest, AMoveWhoseLocalInfoCopyFailsLeavesBothInstancesAsTheyWere) {
    Counters counters;
    soqcos::Instance a(std::make_unique<CountingSysObj>(counters), object_);
    // This must come before CopiesFail is in force. CopyMayFail has no move constructor, so
    // putting it into the any already copies it.
    a.setLocalInfo(vqboost::any(CopyMayFail()));
    sysobj::SysObj* aSysObj = a.getSysObj();
    soqcos::Instance c(std::make_unique<CountingSysObj>(counters), object_);
    sysobj::SysObj* cSysObj = c.getSysObj();
    {
        const CopiesFail failing;
        // Both kinds of move have to copy the local information before they take the
        // implementation. If the implementation went first, the throw would leave a empty, and in
        // the assignment c would already have lost its own SysObj.
        EXPECT_THROW(soqcos::Instance b(std::move(a)), std::runtime_error);
        EXPECT_THROW(c = std::move(a), std::runtime_error);
    }
    EXPECT_EQ(counters.sysObjs, 0) << "no implementation was destroyed";
    ASSERT_NE(a.getImpl(), nullptr) << "the moved-from Instance keeps its implementation";
    EXPECT_EQ(a.getSysObj(), aSysObj);
    EXPECT_EQ(c.getSysObj(), cSysObj);
    // This any_cast returns by value and so copies again, which is why it stands outside the
    // failing scope.
    EXPECT_NO_THROW(vqboost::any_cast<CopyMayFail>(a.getLocalInfo()));

    soqcos::Instance b(std::move(a)); // copies succeed again
    EXPECT_EQ(b.getSysObj(), aSysObj);
    EXPECT_EQ(a.getImpl(), nullptr);
}
// NOLINTEND(bugprone-use-after-move)

TEST_F(SystemObjectTest, DestroyingTheImplementationDestroysSysObjAndPluginData) {
    Counters counters;
    {
        soqcos::Instance a(std::make_unique<CountingSysObj>(counters), object_);
        // The arguments after the key go to the constructor of CountedData, here with value 1. The
        // store owns the result, and the end of the scope destroys both entries along with the
        // SysObj.
        a.getImpl()->pluginData().getOrCreate<CountedData>(3, counters, 1);
        a.getImpl()->pluginData().getOrCreate<CountedData>(4, counters, 2);
    }
    EXPECT_EQ(counters.sysObjs, 1);
    EXPECT_EQ(counters.data, 2);
}

TEST(PluginDataStore, FindGetOrCreateAndEmplace) {
    Counters counters;
    {
        soqcos::PluginDataStore store;
        EXPECT_EQ(store.find<CountedData>(0), nullptr);
        CountedData* first = store.getOrCreate<CountedData>(0, counters, 5);
        // Key 0 is taken, so the 9 is ignored and the entry made with 5 comes back.
        CountedData* second = store.getOrCreate<CountedData>(0, counters, 9);
        EXPECT_EQ(first, second);
        EXPECT_EQ(first->value, 5) << "the second call finds, it does not make";
        EXPECT_EQ(store.size(), 1u);
        EXPECT_EQ(counters.data, 0);
        EXPECT_EQ(store.find<CountedData>(0), first);
        OtherData* other = store.emplace<OtherData>(1);
        EXPECT_EQ(store.find<OtherData>(1), other);
        // A negative key is simply not found; it must not be used as an index.
        EXPECT_EQ(store.find<OtherData>(-7), nullptr);
    }
    // Only the CountedData at key 0 counts here. OtherData has no counter, and the ignored 9 never
    // became an object.
    EXPECT_EQ(counters.data, 1);
}

TEST(PluginDataStore, WrongTypeThrowsAndLeavesTheStore) {
    soqcos::PluginDataStore store;
    store.getOrCreate<OtherData>(0)->x = 3;
    EXPECT_THROW(store.find<int>(0), soqcos::detail::BadPluginDataCast);
    // The key is taken by an OtherData, so getOrCreate throws too. It neither replaces the entry
    // nor adds one: the size stays 1 and x stays 3.
    EXPECT_THROW(store.getOrCreate<int>(0), soqcos::detail::BadPluginDataCast);
    EXPECT_EQ(store.size(), 1u);
    EXPECT_EQ(store.find<OtherData>(0)->x, 3);
}

TEST(PluginDataStore, AccessorKeepsTheFoundPointer) {
    soqcos::PluginDataStore store;
    soqcos::PluginDataAccessor<OtherData> access(store, 0);
    // The store is empty at this point, so the first get() makes the entry. The later find shows
    // that the accessor points to the stored object and not to one of its own.
    OtherData* first = access.get();
    EXPECT_EQ(access.get(), first);
    EXPECT_EQ(store.find<OtherData>(0), first);
}

TEST(BadPluginDataCast, IsAnInternalErrorThatClonesAndRethrows) {
    namespace except = foundation::core::except;
    soqcos::detail::BadPluginDataCast error;
    // This binding is a check at compile time that the error derives from IInternalException, as
    // the std::exception reference below is for that base.
    except::IInternalException& asInternal = error;
    std::unique_ptr<except::IException> copy(asInternal.clone());
    // clone() returns a pointer to the base, so the cast shows that the full type was copied.
    // rethrow() must likewise throw the derived type, or handlers for it would miss the error.
    EXPECT_NE(dynamic_cast<soqcos::detail::BadPluginDataCast*>(copy.get()), nullptr);
    EXPECT_THROW(copy->rethrow(), soqcos::detail::BadPluginDataCast);
    const std::exception& asStd = error;
    EXPECT_NE(asStd.what(), nullptr);
}

} // namespace
