// What a copy made by clone takes of its source: the System objects the source owns are cloned
// each through its own clone (a cycle back to an object being copied takes that copy), other
// handles are shared, a property not public to read is left at its default, and the copy's
// class finishes it with (copy, source).
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>
#include <sysobj/ErrorHandling.hpp>

#include "MessageAssertions.hpp"
#include "SystemInterfaceTestSupport.hpp"

namespace {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;
using host::authoring::Prop;
using systeminterface_test::call;
using systeminterface_test::objectOf;
using systeminterface_test::stepValue;
using testing_support::raisedMessage;

constexpr const char* kAcc = "t.cloneown.Acc";           // Count += u; y = Gain * Count
constexpr const char* kHolder = "t.cloneown.Holder";     // steps and releases its Child
constexpr const char* kBank = "t.cloneown.Bank";         // a 1-by-n array of children
constexpr const char* kNote = "t.cloneown.Note";         // a handle class outside the framework
constexpr const char* kFinished = "t.cloneown.Finished"; // its own finishing step

// What the finishing step saw, and whether it refuses.
const qcos::COSInterface* finishedCopy = nullptr;
const qcos::COSInterface* finishedSource = nullptr;
bool refuseFinish = false;

matrix::unique_array read(const qxArray* object, const char* name) {
    return matrix::unique_array(qxGetPropertyShared(object, 0, name));
}

void write(const qxArray* object, const char* name, const qxArray* value) {
    qxSetPropertyShared(object, 0, name, value);
}

// The holder's Child (a 1-by-1 array), read from inside the class.
matrix::unique_array childOf(Call& c) {
    return matrix::unique_array(c.self()->getPropertyArray("Child", c.definitionContext()));
}

class CloneOwnedObjects : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ClassDef(kAcc)
            .inherits("quarn.System")
            .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(1)))
            .property(Prop("Owner"))
            .property(Prop("Count").attr("DiscreteState"))
            .method(systeminterface_test::summingStep())
            .define();
        ClassDef(kHolder)
            .inherits("quarn.System")
            .property(Prop("Child"))
            .property(Prop("Tag"))
            .property(Prop("Secret")
                          .getAccess(qcos::kAccessProtected)
                          .defaultValue(qxCreateDoubleScalar(0)))
            .method(Method("stepImpl")
                        .in("obj")
                        .in("u")
                        .out("y")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            const matrix::unique_array child = childOf(c);
                            c.setOut(0, call("step", {child.get(), c.in(1)}).release());
                        }))
            .method(
                Method("releaseImpl").in("obj").access(qcos::kAccessProtected).body([](Call& c) {
                    const matrix::unique_array child = childOf(c);
                    call("release", {child.get()}, qcos::COSGetPublicClient(), 0);
                }))
            .define();
        ClassDef(kBank).inherits("quarn.System").property(Prop("Children")).define();
        ClassDef(kNote).define();
        ClassDef(kFinished)
            .inherits("quarn.System")
            .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(1)))
            .method(Method("sysObjNodeCloneHelper")
                        .in("obj")
                        .in("source")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            finishedCopy = omGetArrayElement(c.in(0), 0);
                            finishedSource = omGetArrayElement(c.in(1), 0);
                            if (refuseFinish) {
                                sysObjHandleError(
                                    resource_core::BaseMsgID("t:cloneown", "finishRefused"), true);
                            }
                        }))
            .define();
    }
    void SetUp() override {
        finishedCopy = nullptr;
        finishedSource = nullptr;
        refuseFinish = false;
    }
};

TEST_F(CloneOwnedObjects, ACopyStepsAndReleasesAChildOfItsOwn) {
    const matrix::unique_array child = systeminterface_test::construct(kAcc);
    const matrix::unique_array three(qxCreateDoubleScalar(3));
    write(child.get(), "Gain", three.get());
    const matrix::unique_array source = systeminterface_test::construct(kHolder);
    write(source.get(), "Child", child.get());
    EXPECT_EQ(stepValue(source.get(), 1), 3);
    EXPECT_EQ(stepValue(source.get(), 1), 6);

    const std::int64_t before = qxLiveArrayCount();
    {
        const matrix::unique_array copy = call("clone", {source.get()});
        const matrix::unique_array copiedChild = read(copy.get(), "Child");
        ASSERT_EQ(qxGetClassName(copiedChild.get()), kAcc);
        EXPECT_NE(objectOf(copiedChild.get()), objectOf(child.get())) << "a child of its own";
        EXPECT_EQ(qxGetScalar(read(copiedChild.get(), "Gain").get()), 3) << "cloned, not made anew";
        EXPECT_FALSE(systeminterface_test::sysObjOf(copiedChild.get()).isLocked());

        // Each steps its own child from that child's own state.
        EXPECT_EQ(stepValue(copy.get(), 1), 3);
        EXPECT_EQ(stepValue(source.get(), 1), 9);
        EXPECT_EQ(stepValue(copy.get(), 1), 6);

        // Releasing the copy releases its child only.
        call("release", {copy.get()}, qcos::COSGetPublicClient(), 0);
        EXPECT_FALSE(systeminterface_test::sysObjOf(copiedChild.get()).isLocked());
        EXPECT_TRUE(systeminterface_test::sysObjOf(child.get()).isLocked());
        EXPECT_EQ(stepValue(source.get(), 1), 12);
    }
    EXPECT_EQ(qxLiveArrayCount(), before) << "the copy and its child are gone";
}

// A composite of composites: the child's own clone clones the grandchild in turn.
TEST_F(CloneOwnedObjects, ANestedCompositeIsClonedAtEveryLevel) {
    const matrix::unique_array grandchild = systeminterface_test::construct(kAcc);
    const matrix::unique_array child = systeminterface_test::construct(kHolder);
    write(child.get(), "Child", grandchild.get());
    const matrix::unique_array source = systeminterface_test::construct(kHolder);
    write(source.get(), "Child", child.get());
    EXPECT_EQ(stepValue(source.get(), 2), 2);

    const std::int64_t before = qxLiveArrayCount();
    {
        const matrix::unique_array copy = call("clone", {source.get()});
        const matrix::unique_array copiedChild = read(copy.get(), "Child");
        const matrix::unique_array copiedGrandchild = read(copiedChild.get(), "Child");
        EXPECT_NE(objectOf(copiedChild.get()), objectOf(child.get()));
        EXPECT_NE(objectOf(copiedGrandchild.get()), objectOf(grandchild.get()));
        EXPECT_EQ(stepValue(copy.get(), 1), 1) << "the copy's grandchild starts afresh";
        EXPECT_EQ(stepValue(source.get(), 1), 3) << "the source's grandchild goes on";
    }
    EXPECT_EQ(qxLiveArrayCount(), before) << "the copy and what it owns are gone";
}

// A cell or a struct holding a System object is no object array: the object is shared.
TEST_F(CloneOwnedObjects, ASystemObjectInsideACellOrStructIsShared) {
    const matrix::unique_array child = systeminterface_test::construct(kAcc);
    const matrix::unique_array cell(qxCreateCellMatrix(1, 1));
    qxSetCell(cell.get(), 0, qxDuplicateArray(child.get()));
    const matrix::unique_array record(qxCreateStructMatrix(1, 1, {"Part"}));
    qxSetField(record.get(), 0, "Part", qxDuplicateArray(child.get()));
    for (const qxArray* value : {cell.get(), record.get()}) {
        const matrix::unique_array holder = systeminterface_test::construct(kHolder);
        write(holder.get(), "Tag", value);
        const matrix::unique_array copy = call("clone", {holder.get()});
        const matrix::unique_array tag = read(copy.get(), "Tag");
        const qxArray* inside =
            qxIsCell(tag.get()) ? qxGetCell(tag.get(), 0) : qxGetField(tag.get(), 0, "Part");
        ASSERT_NE(inside, nullptr);
        EXPECT_EQ(objectOf(inside), objectOf(child.get()));
    }
}

TEST_F(CloneOwnedObjects, EveryChildOfAnArrayIsClonedAndOtherHandlesAreShared) {
    const matrix::unique_array first = systeminterface_test::construct(kAcc);
    const matrix::unique_array second = systeminterface_test::construct(kAcc);
    const matrix::unique_array children(
        qxCreateObjectArray(kAcc, {objectOf(first.get()), objectOf(second.get())}));
    const matrix::unique_array bank = systeminterface_test::construct(kBank);
    write(bank.get(), "Children", children.get());
    const matrix::unique_array note(host::construct(kNote));
    const matrix::unique_array holder = systeminterface_test::construct(kHolder);
    write(holder.get(), "Tag", note.get());

    const matrix::unique_array bankCopy = call("clone", {bank.get()});
    const matrix::unique_array copied = read(bankCopy.get(), "Children");
    ASSERT_EQ(qxGetNumberOfElements(copied.get()), 2U);
    EXPECT_EQ(qxGetClassName(copied.get()), kAcc);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NE(qxGetObjectElement(copied.get(), i), qxGetObjectElement(children.get(), i))
            << "element " << i;
    }
    EXPECT_NE(qxGetObjectElement(copied.get(), 0), qxGetObjectElement(copied.get(), 1));

    const matrix::unique_array holderCopy = call("clone", {holder.get()});
    EXPECT_EQ(objectOf(read(holderCopy.get(), "Tag").get()), objectOf(note.get()))
        << "a handle that is no System object is shared";
    EXPECT_TRUE(qxIsEmpty(read(holderCopy.get(), "Child").get()));
}

TEST_F(CloneOwnedObjects, AChildThatRefersBackToItsOwnerRefersToTheOwnersCopy) {
    const matrix::unique_array child = systeminterface_test::construct(kAcc);
    const matrix::unique_array source = systeminterface_test::construct(kHolder);
    write(source.get(), "Child", child.get());
    write(child.get(), "Owner", source.get());

    const matrix::unique_array copy = call("clone", {source.get()});
    const matrix::unique_array copiedChild = read(copy.get(), "Child");
    EXPECT_NE(objectOf(copiedChild.get()), objectOf(child.get()));
    EXPECT_EQ(objectOf(read(copiedChild.get(), "Owner").get()), objectOf(copy.get()))
        << "the cycle ends at the copy being made";

    // Break both cycles so that every object goes.
    const matrix::unique_array none(qxCreateDoubleMatrix(0, 0));
    write(child.get(), "Owner", none.get());
    write(copiedChild.get(), "Owner", none.get());
}

TEST_F(CloneOwnedObjects, APropertyNotPublicToReadKeepsItsDefault) {
    const matrix::unique_array source = systeminterface_test::construct(kHolder);
    const matrix::unique_array five(qxCreateDoubleScalar(5));
    objectOf(source.get())
        ->setPropertyArray("Secret", five.get(), systeminterface_test::ownClient(kHolder));
    const matrix::unique_array copy = call("clone", {source.get()});
    const matrix::unique_array secret(
        objectOf(copy.get())->getPropertyArray("Secret", systeminterface_test::ownClient(kHolder)));
    EXPECT_EQ(qxGetScalar(secret.get()), 0);
}

TEST_F(CloneOwnedObjects, TheCopysClassFinishesItWithTheCopyAndTheSource) {
    const matrix::unique_array source = systeminterface_test::construct(kFinished);
    const matrix::unique_array copy = call("clone", {source.get()});
    EXPECT_EQ(finishedCopy, objectOf(copy.get()));
    EXPECT_EQ(finishedSource, objectOf(source.get()));

    refuseFinish = true;
    const std::int64_t before = qxLiveArrayCount();
    const resource_core::BaseMsgID msg = raisedMessage([&] { call("clone", {source.get()}); });
    EXPECT_EQ(msg.id(), "QUARN:system:cloneFailed") << "the finishing step's error is hidden";
    EXPECT_TRUE(msg.arguments.empty());
    EXPECT_EQ(qxLiveArrayCount(), before) << "the unfinished copy is destroyed";
}

} // namespace
