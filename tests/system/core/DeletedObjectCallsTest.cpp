// A deleted System object takes no further call: it is never set up again, so no life of it
// ends locked without its releaseImpl; a delete from the question a set asks is refused.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <host/Warnings.hpp>

#include "MessageAssertions.hpp"
#include "SystemInterfaceTestSupport.hpp"

namespace {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;
using host::authoring::Prop;
using testing_support::raisedMessage;
using testing_support::str;

// Follows single objects through set-up, delete and later calls, and counts setupImpl and
// releaseImpl to show that the two stay paired. All method bodies work on one global set of
// counts, which must be reset before each new object. The class can also delete its own object
// from inside isInactiveProperty, which a property assignment calls, so a delete can be tried in
// the middle of a set. Refusals are caught as messages and compared by identifier and, for calls
// on deleted objects, by arguments.
constexpr const char* kClass = "t.deletedcalls.Counted";

struct Counts {
    int setups = 0;
    int releases = 0;
    // While true, isInactiveProperty tries to delete the object it is asked about.
    bool deleteWhenAsked = false;
};
Counts counts;

// The body captures which member to count and not the address of a counter, and reads the global
// counts at each call, so one class definition serves all tests.
Method counting(const char* name, int Counts::*count) {
    return Method(name).in("obj").access(qcos::kAccessProtected).body([count](Call&) {
        ++(counts.*count);
    });
}

void step(const qxArray* object) {
    qxArray* in[1] = {const_cast<qxArray*>(object)};
    host::callMethod("step", 0, nullptr, 1, in);
}

// A user's assignment of the tunable property P.
void setP(const qxArray* object, double value) {
    const matrix::unique_array v(qxCreateDoubleScalar(value));
    systeminterface_test::objectOf(object)->setPropertyArray("P", v.get());
}

class DeletedObjectCalls : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ClassDef(kClass)
            .inherits("quarn.System")
            .property(Prop("P").defaultValue(qxCreateDoubleScalar(1)))
            .method(Method("stepImpl").in("obj").access(qcos::kAccessProtected).body([](Call&) {}))
            .method(counting("setupImpl", &Counts::setups))
            .method(counting("releaseImpl", &Counts::releases))
            // Deletes its own object when asked to, then answers "active".
            .method(Method("isInactiveProperty")
                        .in("obj")
                        .in("name")
                        .out("flag")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            if (counts.deleteWhenAsked) {
                                // The first input is the object itself, so the delete arrives
                                // while the host is still busy with the assignment to that object.
                                qxArray* in[1] = {c.in(0)};
                                host::callFunction("delete", 0, nullptr, 1, in);
                            }
                            // False means the property is active. When the delete above raises,
                            // this line is not reached and the error goes on to the caller of the
                            // set.
                            c.setOut(0, qxCreateLogicalScalar(false));
                        }))
            .define();
    }
    void SetUp() override {
        counts = Counts{};
        host::warnings().clear();
    }
};

void expectStepRefused(const qxArray* object) {
    const resource_core::BaseMsgID raised = raisedMessage([&] { step(object); });
    EXPECT_EQ(raised.id(), "quarnhost:cos:deletedObject");
    // The message names the refused method first and the class of the object second.
    EXPECT_EQ(raised.arguments,
              (std::vector<resource_core::MessageArgument>{str("step"), str(kClass)}));
}

TEST_F(DeletedObjectCalls, StepAfterDeleteIsRefusedAndSetsNothingUp) {
    matrix::unique_array object = systeminterface_test::construct(kClass);
    qxArray* in[1] = {object.get()};
    // The object was never stepped, so this delete finds it unlocked and owes no release.
    host::callFunction("delete", 0, nullptr, 1, in);
    expectStepRefused(object.get());
    EXPECT_EQ(counts.setups, 0);
    EXPECT_FALSE(systeminterface_test::sysObjOf(object.get()).isLocked());
    host::callMethod("delete", 0, nullptr, 1, in); // a second delete does nothing
    object.reset();
    EXPECT_EQ(counts.releases, 0) << "an object never set up is not released";
    EXPECT_TRUE(host::warnings().recorded().empty());
}

TEST_F(DeletedObjectCalls, ADeleteFromTheSetsQuestionIsRefusedAndTheLifeEndsWithOneRelease) {
    // Both states matter: a locked object owes one release in the end, an unlocked one owes none,
    // and the refused delete must change neither.
    for (const bool lockedFirst : {true, false}) {
        SCOPED_TRACE(lockedFirst ? "locked when set" : "unlocked when set");
        counts = Counts{};
        matrix::unique_array object = systeminterface_test::construct(kClass);
        if (lockedFirst) {
            step(object.get());
        }
        // The flag is on only around the assignment, so the real delete further down is not mixed
        // up with a nested one.
        counts.deleteWhenAsked = true;
        const resource_core::BaseMsgID raised = raisedMessage([&] { setP(object.get(), 5); });
        counts.deleteWhenAsked = false;
        EXPECT_EQ(raised.id(), "QUARN:system:invalidCallToRelease");
        EXPECT_FALSE(systeminterface_test::objectOf(object.get())->isDeleted());
        EXPECT_EQ(counts.releases, 0) << "the refused delete released nothing";
        // The refusal leaves the lock as it was: still locked after a step, still unlocked without
        // one.
        EXPECT_EQ(systeminterface_test::sysObjOf(object.get()).isLocked(), lockedFirst);

        qxArray* in[1] = {object.get()};
        // The same delete succeeds once no set is running. For the locked object the releases go
        // from 0 to 1 here, and dropping the last reference later adds none.
        host::callFunction("delete", 0, nullptr, 1, in);
        EXPECT_EQ(counts.releases, lockedFirst ? 1 : 0) << "the delete released a locked object";
        expectStepRefused(object.get());
        EXPECT_EQ(counts.setups, lockedFirst ? 1 : 0) << "no set-up after the delete";
        EXPECT_FALSE(systeminterface_test::sysObjOf(object.get()).isLocked());
        object.reset();
        EXPECT_EQ(counts.releases, lockedFirst ? 1 : 0) << "releaseImpl ran once in the life";
    }
}

// Not step alone: every public method of a deleted object is refused before it runs, whether
// the object was locked when it was deleted or not, and none of them sets it up again.
TEST_F(DeletedObjectCalls, EveryMethodOfADeletedObjectIsRefused) {
    for (const bool lockedFirst : {true, false}) {
        for (const char* method :
             {"setup", "reset", "release", "isLocked", "clone", "cloneHelper", "getNumInputs",
              "getNumOutputs", "info", "parenReference", "feval", "isChangedProperty",
              "getDiscreteState", "elaborate", "saveSystemObjectData"}) {
            SCOPED_TRACE(std::string(method) + (lockedFirst ? ", locked first" : ""));
            counts = Counts{};
            matrix::unique_array object = systeminterface_test::construct(kClass);
            if (lockedFirst) {
                step(object.get());
            }
            // The delete uses only the first entry; the second is filled in afterwards for the
            // method call.
            qxArray* in[2] = {object.get(), nullptr};
            host::callFunction("delete", 0, nullptr, 1, in);
            // This is 1 after a step and 0 without one; the refused call must leave it unchanged.
            const int setupsBefore = counts.setups;
            const matrix::unique_array p(qxCreateString("P"));
            in[1] = p.get();
            qxArray* out[1] = {nullptr};
            // Every method gets the same two inputs and one requested output, whatever it would
            // take itself, because the refusal has to come before the method runs.
            const resource_core::BaseMsgID raised =
                raisedMessage([&] { host::callMethod(method, 1, out, 2, in); });
            // Takes over any output, so that it is destroyed even if a method does return one; a
            // refused call must leave it null.
            const matrix::unique_array answer(out[0]);
            EXPECT_EQ(raised.id(), "quarnhost:cos:deletedObject");
            EXPECT_EQ(raised.arguments,
                      (std::vector<resource_core::MessageArgument>{str(method), str(kClass)}));
            EXPECT_EQ(answer, nullptr);
            EXPECT_EQ(counts.setups, setupsBefore);
            EXPECT_FALSE(systeminterface_test::sysObjOf(object.get()).isLocked());
            // Dropping the last reference must not release again: the locked object had its
            // release in the delete, and the unlocked one never owed any.
            object.reset();
            EXPECT_EQ(counts.releases, lockedFirst ? 1 : 0) << "one release in the life";
        }
    }
}

} // namespace
