// Author classes of the kinds people publish, each driven through its whole ordinary life as its
// user drives it: an estimator with discrete states, a source with several outputs and an object
// that makes and owns a child System object.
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
using systeminterface_test::construct;
using systeminterface_test::objectOf;
using systeminterface_test::stepValue;
using systeminterface_test::sysObjOf;
using testing_support::raisedMessage;

constexpr const char* kMean = "t.lives.RunningMean";  // y = Scale * Total / Samples
constexpr const char* kCounter = "t.lives.Counter";   // three outputs: n, 2n, 3n
constexpr const char* kHolder = "t.lives.MeanHolder"; // makes its own RunningMean in setupImpl

// The one log that the class bodies write to and the tests read. The bodies are registered once
// for the suite and cannot reach a fixture member, so the log is a function-local static that
// SetUp clears.
std::vector<std::string>& calls() {
    static std::vector<std::string> log;
    return log;
}

// Copies the number out, so a caller may pass a temporary: its array is destroyed at the end of
// the caller's expression, after the value has been read.
double scalarOf(const matrix::unique_array& a) { return qxGetScalar(a.get()); }

// Reads a property from outside the class, as a user does. The array it gets is owned here and
// destroyed once the number is out.
double read(const qxArray* object, const char* name) {
    return scalarOf(matrix::unique_array(qxGetPropertyShared(object, 0, name)));
}

// Sets a property from outside the class, so a set method, if there is one, runs. The value array
// stays owned here and is destroyed on return or on an error.
void write(const qxArray* object, const char* name, double value) {
    const matrix::unique_array v(qxCreateDoubleScalar(value));
    qxSetPropertyShared(object, 0, name, v.get());
}

// Reads a property from inside a running method, by passing that method's definition context. The
// class bodies use this and storeOwn where the tests use read and write.
double own(Call& c, const char* name) {
    return scalarOf(matrix::unique_array(c.self()->getPropertyArray(name, c.definitionContext())));
}

void storeOwn(Call& c, const char* name, double value) {
    const matrix::unique_array v(qxCreateDoubleScalar(value));
    c.self()->setPropertyArray(name, v.get(), c.definitionContext());
}

// The name is logged before the body runs, so a body that throws still leaves its entry. The
// pointer itself is captured, so the name must outlive the class, as a string literal does. The
// method takes the object alone; a method that also takes an input is written out in full.
Method logged(const char* name, const std::function<void(Call&)>& body = {}) {
    return Method(name).in("obj").access(qcos::kAccessProtected).body([name, body](Call& c) {
        calls().push_back(name);
        if (body) {
            body(c);
        }
    });
}

bool isLocked(const qxArray* object) {
    return qxIsLogicalScalarTrue(call("isLocked", {object}).get());
}

class AuthorClassLives : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ClassDef(kMean)
            .inherits("quarn.System")
            // A negative scale is refused by the author's own set method.
            .property(Prop("Scale").defaultValue(qxCreateDoubleScalar(1)).setMethod([](Call& c) {
                // Logged before the check, so a refused value leaves an entry too.
                calls().push_back("set.Scale");
                if (qxGetScalar(c.in(1)) < 0) {
                    // Raises before the store below is reached, which is what leaves the old value
                    // in place.
                    sysObjHandleError(resource_core::BaseMsgID("t:lives", "negativeScale"), true);
                }
                // Stores from inside the set method with the class's own context. The tests expect
                // one set.Scale entry for each write, so this store must not enter the set method
                // again.
                c.self()->setPropertyArray("Scale", c.in(1), c.definitionContext());
            }))
            .property(Prop("Total").attr("DiscreteState"))
            .property(Prop("Samples").attr("DiscreteState"))
            .method(Method("setupImpl")
                        .in("obj")
                        .in("u")
                        .access(qcos::kAccessProtected)
                        .body([](Call&) { calls().push_back("setupImpl"); }))
            .method(logged("resetImpl",
                           [](Call& c) {
                               // Zero samples is a fit starting state because stepImpl adds one
                               // before it divides, so the divisor is at least 1.
                               storeOwn(c, "Total", 0);
                               storeOwn(c, "Samples", 0);
                           }))
            .method(logged("releaseImpl"))
            .method(logged("processTunedPropertiesImpl"))
            .method(Method("stepImpl")
                        .in("obj")
                        .in("u")
                        .out("y")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            // Input 0 is the object and input 1 is u. With Scale 2 and inputs 2
                            // and 4, the first step makes Total 2 and Samples 1 and gives 2 * 2 /
                            // 1 = 4; the second makes them 6 and 2 and gives 2 * 6 / 2 = 6.
                            const double total = own(c, "Total") + qxGetScalar(c.in(1));
                            const double samples = own(c, "Samples") + 1;
                            storeOwn(c, "Total", total);
                            storeOwn(c, "Samples", samples);
                            // The states hold the unscaled sum and Scale is applied to the output
                            // alone, so a new Scale acts on the whole past sum. The step itself is
                            // not logged, so the call lists in the tests show the calls around it.
                            c.setOut(0, qxCreateDoubleScalar(own(c, "Scale") * total / samples));
                        }))
            .define();
        ClassDef(kCounter)
            .inherits("quarn.System")
            .property(Prop("Ticks").attr("DiscreteState"))
            .method(Method("getNumOutputsImpl")
                        .in("obj")
                        .out("n")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) { c.setOut(0, qxCreateDoubleScalar(3)); }))
            .method(logged("resetImpl", [](Call& c) { storeOwn(c, "Ticks", 0); }))
            .method(Method("stepImpl")
                        .in("obj")
                        .out("n")
                        .out("twice")
                        .out("thrice")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            // Ticks is raised before it is used, so the first step after a reset
                            // gives 1.
                            const double n = own(c, "Ticks") + 1;
                            storeOwn(c, "Ticks", n);
                            // Output i is n * (i + 1), so the second step gives 2, 4 and 6. The
                            // loop sets all three outputs even when the caller asks for one.
                            for (int i = 0; i < 3; ++i) {
                                c.setOut(i, qxCreateDoubleScalar(n * (i + 1)));
                            }
                        }))
            .define();
        ClassDef(kHolder)
            .inherits("quarn.System")
            .property(Prop("Estimator"))
            .property(Prop("Offset").defaultValue(qxCreateDoubleScalar(100)))
            .method(Method("setupImpl")
                        .in("obj")
                        .in("u")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            // The array obtained here is owned by this body, but it refers to the
                            // same child object that the property holds. Stepping or resetting
                            // through it therefore changes the held child.
                            const matrix::unique_array held(
                                c.self()->getPropertyArray("Estimator", c.definitionContext()));
                            // The check also matters after a release: set-up then runs again and
                            // finds the earlier child, so arrays that a user already holds still
                            // refer to the child in use.
                            if (!qxIsEmpty(held.get())) {
                                return; // given by the user, or copied by clone
                            }
                            // The local array is destroyed on return; the child lives on through
                            // the property set below.
                            const matrix::unique_array child(host::construct(kMean));
                            c.self()->setPropertyArray("Estimator", child.get(),
                                                       c.definitionContext());
                        }))
            .method(Method("stepImpl")
                        .in("obj")
                        .in("u")
                        .out("y")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            const matrix::unique_array child(
                                c.self()->getPropertyArray("Estimator", c.definitionContext()));
                            // The child does its own set-up at its first step, inside the holder's
                            // step. Inputs 2 and 4 give means 2 and 3, so with Offset 100 the
                            // holder answers 102 and 103.
                            const double mean = stepValue(child.get(), qxGetScalar(c.in(1)));
                            c.setOut(0, qxCreateDoubleScalar(own(c, "Offset") + mean));
                        }))
            .method(logged("resetImpl",
                           [](Call& c) {
                               // The first step runs set-up before reset, so the child made in
                               // setupImpl is already there. It has not been stepped at that
                               // point, and the reset must be accepted even so.
                               const matrix::unique_array child(
                                   c.self()->getPropertyArray("Estimator", c.definitionContext()));
                               call("reset", {child.get()}, qcos::COSGetPublicClient(), 0);
                           }))
            .method(logged("releaseImpl",
                           [](Call& c) {
                               // Passing the release on unlocks the child, so its next step sets
                               // it up and resets it. Without this the holder would be released
                               // while its child kept its lock and its running sum.
                               const matrix::unique_array child(
                                   c.self()->getPropertyArray("Estimator", c.definitionContext()));
                               call("release", {child.get()}, qcos::COSGetPublicClient(), 0);
                           }))
            .define();
    }
    void SetUp() override { calls().clear(); }

    // What the host-language save and load do: the object's own struct and the system data,
    // loaded into a fresh object of the same class.
    static matrix::unique_array savedAndLoaded(const qxArray* source, const char* className) {
        // The save and load methods are called with the class's own client, while the lock is
        // restored with the public one.
        const qcos::COSClient* inside = systeminterface_test::ownClient(className);
        const matrix::unique_array objectData = call("saveObjectImpl", {source}, inside);
        const matrix::unique_array systemData = call("saveSystemObjectData", {source}, inside);
        matrix::unique_array fresh = construct(className);
        const matrix::unique_array wasLocked(qxCreateLogicalScalar(true));
        call("loadObjectImpl", {fresh.get(), objectData.get(), wasLocked.get()}, inside, 0);
        call("loadSystemObjectData", {fresh.get(), systemData.get()}, inside, 0);
        // The lock state is read from the saved struct and not asked of the source, as a load has
        // no source at hand. The field belongs to objectData, so it is not wrapped for destruction
        // here.
        const bool locked =
            qxIsLogicalScalarTrue(qxGetField(objectData.get(), 0, "SaveLockedData"));
        const matrix::unique_array flag(qxCreateLogicalScalar(locked));
        // The lock is restored last, when both loads have filled the fresh object.
        call("restoreLockStatus", {fresh.get(), flag.get()}, qcos::COSGetPublicClient(), 0);
        return fresh;
    }
};

TEST_F(AuthorClassLives, AnEstimatorWithDiscreteStatesLivesItsWholeLife) {
    // One object goes through the whole test, so each expected number rests on the Total and
    // Samples that the blocks before it left behind. Adding or removing a step changes the later
    // values.
    const matrix::unique_array mean = construct(kMean);

    // Set before the first step: the author's set method runs and refuses a bad value.
    write(mean.get(), "Scale", 2);
    EXPECT_EQ(calls(), (std::vector<std::string>{"set.Scale"}));
    EXPECT_EQ(raisedMessage([&] { write(mean.get(), "Scale", -1); }).id(), "t:lives:negativeScale");
    EXPECT_EQ(read(mean.get(), "Scale"), 2) << "the refused value is not stored";

    // Drops the two set.Scale entries, the accepted one and the refused one, so that the next list
    // shows the first step alone.
    calls().clear();
    EXPECT_EQ(stepValue(mean.get(), 2), 4);
    // Set-up comes before reset. Scale was set before the object was set up, so
    // processTunedPropertiesImpl does not run for it.
    EXPECT_EQ(calls(), (std::vector<std::string>{"setupImpl", "resetImpl"}));
    EXPECT_EQ(stepValue(mean.get(), 4), 6) << "2 * (2 + 4) / 2";
    EXPECT_TRUE(isLocked(mean.get()));

    // The discrete states, as the user reads them.
    const matrix::unique_array states = call("getDiscreteState", {mean.get()});
    ASSERT_TRUE(qxIsStruct(states.get()));
    // The state is the plain sum 2 + 4; the scale of 2 is not in it.
    EXPECT_EQ(qxGetScalar(qxGetField(states.get(), 0, "Total")), 6);
    EXPECT_EQ(qxGetScalar(qxGetField(states.get(), 0, "Samples")), 2);

    // A tunable set between steps runs the set method and is processed before the next step.
    calls().clear();
    write(mean.get(), "Scale", 3);
    // An input of 0 still counts as a sample: Total stays 6 while Samples goes from 2 to 3, and
    // the new Scale of 3 already applies.
    EXPECT_EQ(stepValue(mean.get(), 0), 6) << "3 * 6 / 3";
    EXPECT_EQ(calls(), (std::vector<std::string>{"set.Scale", "processTunedPropertiesImpl"}));

    // A clone copies the settings, not the states: it starts unlocked from its class's defaults
    // and sets itself up at its first step, while its source steps on where it was.
    const matrix::unique_array copy = call("clone", {mean.get()});
    // The source is locked at this moment, so the clone's unlocked state is its own and not a
    // copy.
    EXPECT_FALSE(isLocked(copy.get()));
    EXPECT_EQ(read(copy.get(), "Scale"), 3);
    EXPECT_EQ(stepValue(copy.get(), 6), 18) << "3 * 6 / 1";
    EXPECT_EQ(stepValue(copy.get(), 3), 13.5) << "3 * 9 / 2";
    // The two steps of the clone between these calls have not touched the source, whose Total goes
    // from 6 to 12 and whose Samples go from 3 to 4.
    EXPECT_EQ(stepValue(mean.get(), 6), 9) << "the source is where it was: 3 * 12 / 4";
    EXPECT_EQ(stepValue(mean.get(), 3), 9) << "3 * 15 / 5";

    // Saved and loaded, it steps on from the saved states.
    const matrix::unique_array loaded = savedAndLoaded(mean.get(), kMean);
    EXPECT_TRUE(isLocked(loaded.get()));
    EXPECT_EQ(read(loaded.get(), "Scale"), 3);
    EXPECT_EQ(stepValue(loaded.get(), 3), 9) << "3 * 15 / 5";

    // Reset starts the estimate anew and keeps the object set up.
    calls().clear();
    call("reset", {mean.get()}, qcos::COSGetPublicClient(), 0);
    // No releaseImpl or setupImpl in the list shows that a reset does not pass through release and
    // set-up.
    EXPECT_EQ(calls(), (std::vector<std::string>{"resetImpl"}));
    // Scale is a setting and not a state, so it keeps its 3 through the reset: 3 * 5 / 1.
    EXPECT_EQ(stepValue(mean.get(), 5), 15);

    // Release, then a new set-up at the next step.
    calls().clear();
    call("release", {mean.get()}, qcos::COSGetPublicClient(), 0);
    EXPECT_FALSE(isLocked(mean.get()));
    EXPECT_EQ(stepValue(mean.get(), 1), 3);
    // The list covers both calls: the release, then the set-up and reset that the next step brings
    // with it.
    EXPECT_EQ(calls(), (std::vector<std::string>{"releaseImpl", "setupImpl", "resetImpl"}));

    // Deleted, it takes no more calls, and its release ran once.
    calls().clear();
    call("delete", {mean.get()}, qcos::COSGetPublicClient(), 0);
    // The step above locked the object again, so deleting it has a release to run.
    EXPECT_EQ(calls(), (std::vector<std::string>{"releaseImpl"}));
    EXPECT_EQ(raisedMessage([&] { stepValue(mean.get(), 1); }).id(), "quarnhost:cos:deletedObject");
    // The refused step adds no entry, so no author method ran on the deleted object.
    EXPECT_EQ(calls(), (std::vector<std::string>{"releaseImpl"}));
}

TEST_F(AuthorClassLives, ASourceWithThreeOutputsGivesEachOfThem) {
    const matrix::unique_array counter = construct(kCounter);
    // Asked before the first step, when the object is not yet locked; the same question comes
    // again later, when it is.
    EXPECT_EQ(scalarOf(call("getNumOutputs", {counter.get()})), 3);
    EXPECT_EQ(scalarOf(call("getNumInputs", {counter.get()})), 0);

    // Steps with all three outputs asked for. Each output is read before it is destroyed, and a
    // missing one becomes -1, which cannot be mistaken for a count because these start at 1.
    auto stepAll = [&] {
        qxArray* in[1] = {counter.get()};
        qxArray* out[3] = {nullptr, nullptr, nullptr};
        host::callMethod("step", 3, out, 1, in);
        std::vector<double> values;
        for (qxArray* a : out) {
            values.push_back(a != nullptr ? qxGetScalar(a) : -1);
            qxDestroyArray(a);
        }
        return values;
    };
    EXPECT_EQ(stepAll(), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(stepAll(), (std::vector<double>{2, 4, 6}));
    // Asking for one output is still a full step: it raises Ticks to 3, which the later
    // expectation of 4 counts on.
    EXPECT_EQ(scalarOf(call("step", {counter.get()})), 3) << "the first output alone";
    EXPECT_EQ(scalarOf(call("getNumOutputs", {counter.get()})), 3) << "locked, the same";

    // An input it does not take, and more outputs than it has, are refused.
    const matrix::unique_array one(qxCreateDoubleScalar(1));
    const auto tooMany = raisedMessage([&] { call("step", {counter.get(), one.get()}); });
    EXPECT_EQ(tooMany.id(), "quarnhost:sysobj:wrongNumInputs");
    qxArray* in[1] = {counter.get()};
    qxArray* out[4] = {nullptr, nullptr, nullptr, nullptr};
    const auto fourOut = raisedMessage([&] { host::callMethod("step", 4, out, 1, in); });
    EXPECT_EQ(fourOut.id(), "quarnhost:sysobj:tooManyOutputs");
    // The caller's output places must still be null after the refusal, or the arrays in them would
    // be left to nobody.
    for (qxArray* a : out) {
        EXPECT_EQ(a, nullptr);
    }
    // Two full steps and the single-output step made Ticks 3. The two refused calls did not run
    // stepImpl, so this step gives n = 4.
    EXPECT_EQ(stepAll(), (std::vector<double>{4, 8, 12})) << "the refusals changed nothing";

    call("reset", {counter.get()}, qcos::COSGetPublicClient(), 0);
    EXPECT_EQ(stepAll(), (std::vector<double>{1, 2, 3}));
}

TEST_F(AuthorClassLives, AnObjectThatMakesItsOwnChildClonesAndStepsIt) {
    // The inner block ends the life of the arrays and objects made in it before the count is
    // compared at the end.
    const std::int64_t before = qxLiveArrayCount();
    {
        const matrix::unique_array holder = construct(kHolder);
        EXPECT_EQ(stepValue(holder.get(), 2), 102);
        EXPECT_EQ(stepValue(holder.get(), 4), 103);
        // Held until the end of the block. It refers to the holder's own child, so it shows what
        // the holder's later steps, release and new set-up do to that child.
        const matrix::unique_array child(qxGetPropertyShared(holder.get(), 0, "Estimator"));
        ASSERT_EQ(qxGetClassName(child.get()), kMean);
        EXPECT_TRUE(isLocked(child.get()));

        const matrix::unique_array copy = call("clone", {holder.get()});
        const matrix::unique_array copiedChild(qxGetPropertyShared(copy.get(), 0, "Estimator"));
        // Compares the objects behind the arrays, as two arrays may refer to one object. A shared
        // child would mix the two running means.
        EXPECT_NE(objectOf(copiedChild.get()), objectOf(child.get()));
        EXPECT_FALSE(isLocked(copiedChild.get())) << "a clone starts unlocked";
        // The copied child begins without the source's 2 and 4, so its mean is 9 and the holder
        // adds its Offset of 100. With the old states it would be (2 + 4 + 9) / 3 = 5, and the
        // answer 105.
        EXPECT_EQ(stepValue(copy.get(), 9), 109) << "its own child from its defaults: 9 / 1";
        EXPECT_EQ(stepValue(holder.get(), 0), 102) << "(2 + 4 + 0) / 3";
        EXPECT_EQ(read(child.get(), "Samples"), 3);
        EXPECT_EQ(read(copiedChild.get(), "Samples"), 1);
        // Reads the property again after the copy's first step, since setupImpl has run by then
        // and could have put a new child in place.
        const matrix::unique_array stepped(qxGetPropertyShared(copy.get(), 0, "Estimator"));
        EXPECT_EQ(objectOf(stepped.get()), objectOf(copiedChild.get())) << "kept at set-up";

        // Reset and release reach the own child only.
        call("reset", {copy.get()}, qcos::COSGetPublicClient(), 0);
        EXPECT_EQ(read(copiedChild.get(), "Samples"), 0);
        EXPECT_EQ(read(child.get(), "Samples"), 3);
        call("release", {holder.get()}, qcos::COSGetPublicClient(), 0);
        EXPECT_FALSE(isLocked(child.get()));
        EXPECT_TRUE(isLocked(copiedChild.get()));
        // The copied child was reset to zero samples above, so 8 / 1 is its mean and the release
        // of the other holder has not disturbed it.
        EXPECT_EQ(stepValue(copy.get(), 8), 108);

        // After its release the holder steps its child anew from a fresh set-up.
        EXPECT_EQ(stepValue(holder.get(), 7), 107);
        // Read through the array taken at the start, so the holder went on using the same child.
        // Its Samples went from 3 back to 0 at the new set-up and then to 1.
        EXPECT_EQ(read(child.get(), "Samples"), 1);
    }
    EXPECT_EQ(qxLiveArrayCount(), before) << "every array destroyed with its objects";
}

} // namespace
