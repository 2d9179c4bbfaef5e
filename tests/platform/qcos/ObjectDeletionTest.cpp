// Deleting handle objects: the deletion status queries, an explicit delete, and the delete
// method that runs when the last owning reference goes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <host/Authoring.hpp>
#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <host/Warnings.hpp>
#include <qcos/COSClass.hpp>
#include <qx/qxArray.hpp>

#include "MessageAssertions.hpp"

using namespace host::authoring;
using testing_support::str;

namespace {

// What the delete methods saw.
struct DeleteSeen {
    int deletes = 0;
    bool deletedDuringDelete = true;
    bool failDelete = false;
};
DeleteSeen seen;

constexpr const char* kHandle = "deletion.Handle";
constexpr const char* kValue = "deletion.Value";

class ObjectDeletion : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host::initialize();
        auto deleteBody = [](Call& c) {
            ++seen.deletes;
            seen.deletedDuringDelete = c.self()->isDeleted();
            c.self()->requestDeletion(qcos::COSGetPublicClient());
            if (seen.failDelete) {
                throw foundation::core::except::MsgIDException(
                    resource_core::BaseMsgID("test:deletion", "deleteFailed"));
            }
        };
        ClassDef(kHandle)
            .inherits("handle")
            .method(Method("delete").in("obj").body(deleteBody))
            .define();
        // Not a handle class: the host destroys it without a delete.
        ClassDef(kValue).method(Method("delete").in("obj").body(deleteBody)).define();
    }
    void SetUp() override {
        seen = DeleteSeen();
        host::warnings().clear();
    }
    void TearDown() override { host::warnings().clear(); }
};

TEST_F(ObjectDeletion, ARequestMarksTheDeletionUnderWayButNotDone) {
    matrix::unique_array object(host::construct(kHandle));
    qcos::COSInterface* self = qxGetObjectElement(object.get(), 0);
    EXPECT_FALSE(self->isDeletionUnderWay());
    self->requestDeletion(qcos::COSGetPublicClient());
    EXPECT_TRUE(self->isDeletionUnderWay());
    EXPECT_FALSE(self->isDeleted()) << "deleted means deleted before, not being deleted";
}

TEST_F(ObjectDeletion, TheLastReferenceGoingRunsTheDeleteMethodOnce) {
    const std::int64_t live = qxLiveArrayCount();
    {
        matrix::unique_array object(host::construct(kHandle));
        matrix::unique_array copy(qxCreateSharedCopy(object.get()));
        object.reset();
        EXPECT_EQ(seen.deletes, 0) << "a reference remains";
    }
    EXPECT_EQ(seen.deletes, 1);
    EXPECT_FALSE(seen.deletedDuringDelete);
    EXPECT_EQ(qxLiveArrayCount(), live);
}

TEST_F(ObjectDeletion, AnExplicitDeleteMarksTheObjectDeletedAndIsNotRepeated) {
    matrix::unique_array object(host::construct(kHandle));
    qcos::COSInterface* self = qxGetObjectElement(object.get(), 0);
    qxArray* in[1] = {object.get()};
    host::callMethod("delete", 0, nullptr, 1, in);
    EXPECT_EQ(seen.deletes, 1);
    EXPECT_FALSE(seen.deletedDuringDelete);
    EXPECT_TRUE(self->isDeleted());
    object.reset();
    EXPECT_EQ(seen.deletes, 1) << "the destruction does not delete a deleted object again";
}

TEST_F(ObjectDeletion, AFailingDeleteBecomesAWarningAndTheObjectStillGoes) {
    seen.failDelete = true;
    const std::int64_t live = qxLiveArrayCount();
    matrix::unique_array object(host::construct(kHandle));
    EXPECT_NO_THROW(object.reset());
    EXPECT_EQ(seen.deletes, 1);
    EXPECT_EQ(qxLiveArrayCount(), live);
    ASSERT_EQ(host::warnings().recorded().size(), 1u);
    EXPECT_EQ(host::warnings().recorded()[0].id(), "quarnhost:cos:deleteFailed");
    EXPECT_EQ(host::warnings().recorded()[0].arguments,
              (std::vector<resource_core::MessageArgument>{str(kHandle),
                                                           str("test:deletion:deleteFailed")}));
}

TEST_F(ObjectDeletion, ObjectsOfValueClassesAreDestroyedWithoutADelete) {
    matrix::unique_array object(host::construct(kValue));
    object.reset();
    EXPECT_EQ(seen.deletes, 0);
}

} // namespace
