// Author classes with the framework's mixins, of the kinds people publish, each driven through its
// ordinary life as its user and as the block diagram drive it: a unit delay (Nondirect), a
// controller whose sizes and types propagate (Propagates), and a co-simulation source with a
// discrete sample time (SampleTime).
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qcos/COSClass.hpp>
#include <soqcos/BlockCalls.hpp>
#include <soqcos/Propagates.hpp>
#include <soqcos/SampleTime.hpp>

#include "MixinTestSupport.hpp"

namespace soqcos::mixin_test {
namespace {

constexpr const char* kDelay = "t.mixlives.UnitDelay";
constexpr const char* kController = "t.mixlives.PController";
constexpr const char* kSource = "t.mixlives.CoSimSource";

// The log that the class bodies write to and the tests read. The classes outlive a single test, so
// it is shared state, and SetUp empties it to keep one test's calls out of the next one's
// expectations.
std::vector<std::string>& calls() {
    static std::vector<std::string> log;
    return log;
}

// For use inside a method body: the definition context makes the access count as the class's own,
// which lets it reach properties an outside caller might not.
double own(Call& c, const char* name) {
    const matrix::unique_array v(c.self()->getPropertyArray(name, c.definitionContext()));
    return qxGetScalar(v.get());
}

void storeOwn(Call& c, const char* name, double value) {
    const matrix::unique_array v(qxCreateDoubleScalar(value));
    c.self()->setPropertyArray(name, v.get(), c.definitionContext());
}

// Goes through the array interface without a class context, as a user's code does. Its counterpart
// below therefore runs a property's set method and meets the lock check on Nontunable properties.
double read(const MixinObject& o, const char* name) {
    const matrix::unique_array v(qxGetPropertyShared(o.array.get(), 0, name));
    return qxGetScalar(v.get());
}

void write(const MixinObject& o, const char* name, double value) {
    const matrix::unique_array v(qxCreateDoubleScalar(value));
    qxSetPropertyShared(o.array.get(), 0, name, v.get());
}

// A public method of the object with `inputs` after it, called by `client`; its outputs.
Outputs callOn(const MixinObject& o, const char* name, int nOut,
               const std::vector<const qxArray*>& inputs = {},
               const qcos::COSClient* client = qcos::COSGetPublicClient()) {
    // The object comes first, because a method receives it as input 0.
    std::vector<qxArray*> in{o.array.get()};
    for (const qxArray* a : inputs) {
        // callMethod takes pointers to non-const arrays, so the const of the callers' inputs is
        // cast away for the call.
        in.push_back(const_cast<qxArray*>(a));
    }
    Outputs out;
    out.n = nOut;
    // Eight slots whatever nOut is, with the unused ones left null. All eight are copied to the
    // result below, so Outputs must have room for at least that many values.
    std::vector<qxArray*> room(8, nullptr);
    host::callMethod(name, nOut, room.data(), static_cast<int>(in.size()), in.data(), client);
    for (std::size_t i = 0; i < room.size(); ++i) {
        out.values[i] = qcos::COSValue(room[i]);
    }
    return out;
}

double scalarCall(const MixinObject& o, const char* name, double u) {
    const matrix::unique_array in(qxCreateDoubleScalar(u));
    const Outputs out = callOn(o, name, 1, {in.get()});
    // A missing output becomes NaN, which equals no number, so an equality check fails in place of
    // a null being read.
    return out[0] != nullptr ? qxGetScalar(out[0]) : NAN;
}

void update(const MixinObject& o, double u) {
    const matrix::unique_array in(qxCreateDoubleScalar(u));
    callOn(o, "update", 0, {in.get()});
}

// Puts a question to the object as a block does: it calls the exported entry point directly with
// the object's handle, where callOn goes by method name and client. The object still leads the
// inputs, followed by any extra arguments.
Outputs ask(Export call, const MixinObject& o, int nOut,
            const std::vector<const qxArray*>& extra = {}) {
    Outputs out;
    out.n = nOut;
    std::vector<qcos::COSValue> in{o.value()};
    for (const qxArray* a : extra) {
        in.emplace_back(const_cast<qxArray*>(a));
    }
    call(o.handle(), out.n, out.values.data(), static_cast<int>(in.size()), in.data());
    return out;
}

// The client to pass to callOn for the methods the tests call as the class itself, such as the
// save and load ones; without it callOn uses the public client.
const qcos::COSClient* inside(const char* className) {
    return qcos::COSClass::getClassInterface(className)->getDefinitionContext();
}

// Makes the method protected and wraps its body so that a run leaves its name in the log. With no
// body given, the method does nothing but log.
Method logged(Method m, const std::function<void(Call&)>& body = {}) {
    // Copied out because the wrapper runs long after this function has returned and its parameter
    // is gone; the lambda holds its own copies of name and body.
    const std::string name = m.name_;
    return m.access(qcos::kAccessProtected).body([name, body](Call& c) {
        // Logged before the body runs, so the log has the order in which methods were entered, and
        // a body that raises still shows.
        calls().push_back(name);
        if (body) {
            body(c);
        }
    });
}

class AuthorMixinClassLives : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The delay's state Z is the whole of its behaviour: resetImpl fills it from
        // InitialCondition, outputImpl returns it without looking at u, and updateImpl replaces it
        // with u. Answering false for direct feedthrough is consistent with that, since the output
        // does not depend on the current input.
        ClassDef(kDelay)
            .inherits("quarn.System")
            .inherits("quarn.system.mixin.Nondirect")
            .property(
                Prop("InitialCondition").defaultValue(qxCreateDoubleScalar(5)).attr("Nontunable"))
            .property(Prop("Z").attr("DiscreteState"))
            .method(logged(Method("resetImpl").in("obj"),
                           [](Call& c) { storeOwn(c, "Z", own(c, "InitialCondition")); }))
            .method(logged(Method("outputImpl").in("obj").in("u").out("y"),
                           [](Call& c) { c.setOut(0, qxCreateDoubleScalar(own(c, "Z"))); }))
            .method(logged(Method("updateImpl").in("obj").in("u"),
                           [](Call& c) { storeOwn(c, "Z", qxGetScalar(c.in(1))); }))
            .method(logged(Method("isInputDirectFeedthroughImpl").in("obj").in("u").out("flag"),
                           [](Call& c) { c.setOut(0, qxCreateLogicalScalar(false)); }))
            .define();

        ClassDef(kController)
            .inherits("quarn.System")
            .inherits("quarn.system.mixin.Propagates")
            // Setting the bandwidth derives the gain.
            .property(
                Prop("Bandwidth").defaultValue(qxCreateDoubleScalar(1)).setMethod([](Call& c) {
                    calls().push_back("set.Bandwidth");
                    const double b = qxGetScalar(c.in(1));
                    // Storing the property inside its own set method with the definition context
                    // does not start the set method again; the test sees a single log entry for
                    // one write.
                    c.self()->setPropertyArray("Bandwidth", c.in(1), c.definitionContext());
                    // Gain is kept at twice the bandwidth from here on: a bandwidth of 3 gives 6.
                    // The default values, 1 and 2, agree with this rule without the set method
                    // having run.
                    storeOwn(c, "Gain", 2 * b);
                }))
            .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(2)))
            .property(Prop("Integral").attr("DiscreteState"))
            .method(
                logged(Method("resetImpl").in("obj"), [](Call& c) { storeOwn(c, "Integral", 0); }))
            .method(logged(Method("processTunedPropertiesImpl").in("obj")))
            .method(Method("stepImpl")
                        .in("obj")
                        .in("e")
                        .out("u")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            // The state is updated before the output is formed, so the output
                            // already includes the current e. This body is not logged, which is
                            // why no list of expected calls names stepImpl.
                            const double e = qxGetScalar(c.in(1));
                            const double integral = own(c, "Integral") + e;
                            storeOwn(c, "Integral", integral);
                            c.setOut(0, qxCreateDoubleScalar(own(c, "Gain") * e + integral));
                        }))
            .method(logged(Method("getOutputSizeImpl").in("obj").out("sz"),
                           [](Call& c) {
                               c.setOut(0, row({1, 1}));
                           }))
            .method(logged(Method("getOutputDataTypeImpl").in("obj").out("dt"),
                           [](Call& c) { c.setOut(0, qxCreateString("double")); }))
            .method(logged(Method("isOutputComplexImpl").in("obj").out("cp"),
                           [](Call& c) { c.setOut(0, qxCreateLogicalScalar(false)); }))
            .method(logged(Method("isOutputFixedSizeImpl").in("obj").out("fs"),
                           [](Call& c) { c.setOut(0, qxCreateLogicalScalar(true)); }))
            .method(logged(Method("getDiscreteStateSpecificationImpl")
                               .in("obj")
                               .in("name")
                               .out("sz")
                               .out("dt")
                               .out("cp"),
                           [](Call& c) {
                               // Size, data type and complexity, in the order the outputs are
                               // declared and the test reads them.
                               c.setOut(0, row({1, 1}));
                               c.setOut(1, qxCreateString("double"));
                               c.setOut(2, qxCreateLogicalScalar(false));
                           }))
            .define();

        ClassDef(kSource)
            .inherits("quarn.System")
            .inherits("quarn.system.mixin.SampleTime")
            .method(logged(
                Method("getSampleTimeImpl").in("obj").out("sts"),
                [](Call& c) {
                    // Name and value pairs for the constructor. This body owns the six arrays and
                    // frees them once the object has been constructed.
                    qxArray* in[6] = {qxCreateString("Type"),       qxCreateString("Discrete"),
                                      qxCreateString("SampleTime"), qxCreateDoubleScalar(0.1),
                                      qxCreateString("OffsetTime"), qxCreateDoubleScalar(0)};
                    c.setOut(0, host::construct("quarn.system.SampleTimeSpecification", 6, in));
                    for (qxArray* a : in) {
                        qxDestroyArray(a);
                    }
                }))
            // y = 10 * the current time.
            .method(Method("stepImpl")
                        .in("obj")
                        .out("y")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            qxArray* in[1] = {c.in(0)};
                            qxArray* out[1] = {nullptr};
                            // The time is asked of the object itself, under the class's own
                            // context. The input is borrowed from the call, and just the returned
                            // array is owned here.
                            host::callMethod("getCurrentTime", 1, out, 1, in,
                                             c.definitionContext());
                            const matrix::unique_array t(out[0]);
                            // An empty time means that none is known. The -1 marks that case and
                            // cannot be mistaken for a real result, as the times used in the test
                            // are not negative.
                            c.setOut(0, qxCreateDoubleScalar(
                                            qxIsEmpty(t.get()) ? -1 : 10 * qxGetScalar(t.get())));
                        }))
            .define();
    }
    void SetUp() override { calls().clear(); }
};

TEST_F(AuthorMixinClassLives, AUnitDelayGivesItsStateAndStoresItsInput) {
    const MixinObject delay(kDelay);
    // The first call sets the object up and locks it, which is when Z receives the initial
    // condition 5. The input 1 has no effect on the output.
    EXPECT_EQ(scalarCall(delay, "output", 1), 5) << "the initial condition";
    // resetImpl has to come before outputImpl, or the output would read a state not yet filled.
    // The feedthrough question is asked ahead of both.
    EXPECT_EQ(calls(), (std::vector<std::string>{"isInputDirectFeedthroughImpl", "resetImpl",
                                                 "outputImpl"}));
    // Stores 1, which the next output returns while ignoring its own input 7.
    update(delay, 1);
    EXPECT_EQ(scalarCall(delay, "output", 7), 1);
    EXPECT_EQ(scalarCall(delay, "step", 2), 1) << "step gives the state, then stores 2";
    // The step before this one left 2 in the state. Calling output alone does not store its input,
    // so the state still reads 2 on the next line.
    EXPECT_EQ(scalarCall(delay, "output", 0), 2);
    EXPECT_EQ(read(delay, "Z"), 2);

    // The Nontunable initial condition is refused while locked, taken after release.
    EXPECT_EQ(raisedMessage([&] { write(delay, "InitialCondition", 9); }).id(),
              "quarnhost:sysobj:nontunablePropertyLocked");
    // Release ends the lock, and the next output call sets the object up afresh, so Z is filled
    // from the new initial condition 9.
    callOn(delay, "release", 0);
    write(delay, "InitialCondition", 9);
    EXPECT_EQ(scalarCall(delay, "output", 0), 9);
    // A reset of the locked object fills Z with 9 again. The steps then return 9 and 3, and the
    // last one leaves 4 in the state to be saved below.
    callOn(delay, "reset", 0);
    EXPECT_EQ(scalarCall(delay, "step", 3), 9);
    EXPECT_EQ(scalarCall(delay, "step", 4), 3);

    // Saved and loaded, its state comes back and it steps on from it.
    {
        // An object's data come in two parts, its properties and its system data. Both are taken
        // and loaded under the class's context.
        const Outputs objectData = callOn(delay, "saveObjectImpl", 1, {}, inside(kDelay));
        const Outputs systemData = callOn(delay, "saveSystemObjectData", 1, {}, inside(kDelay));
        const MixinObject loaded(kDelay);
        const matrix::unique_array wasLocked(qxCreateLogicalScalar(true));
        callOn(loaded, "loadObjectImpl", 0, {objectData[0], wasLocked.get()}, inside(kDelay));
        callOn(loaded, "loadSystemObjectData", 0, {systemData[0]}, inside(kDelay));
        // The lock status goes last, after both loads. It makes the object locked without another
        // set-up, which would have reset Z to the initial condition.
        callOn(loaded, "restoreLockStatus", 0, {wasLocked.get()});
        EXPECT_TRUE(loaded.sysObj().isLocked());
        // The saved state was 4, so the loaded object returns 4 and stores 6. The original still
        // holds 4, which shows that the two objects do not share their state.
        EXPECT_EQ(scalarCall(loaded, "step", 6), 4);
        EXPECT_EQ(scalarCall(loaded, "output", 0), 6);
        EXPECT_EQ(scalarCall(delay, "output", 0), 4) << "the saved one is unchanged";
    }

    // As the block diagram drives it: no direct feedthrough, output then update each tick.
    const MixinObject block(kDelay);
    // Set by hand, as there is no real block here, and cleared again at the end of the test.
    block.sysObj().inSystemBlock = 1;
    {
        const Outputs direct = ask(callIsInputDirectFeedthrough, block, 1);
        ASSERT_NE(direct[0], nullptr);
        EXPECT_TRUE(qxIsLogicalScalar(direct[0]));
        EXPECT_FALSE(qxIsLogicalScalarTrue(direct[0]));
    }
    std::vector<double> outputs;
    // The output is read before the update in each tick, so an input appears one tick later: 5,
    // then 1, then 2. The input 3 is stored but not yet seen.
    for (double u : {1.0, 2.0, 3.0}) {
        outputs.push_back(scalarCall(block, "output", u));
        update(block, u);
    }
    EXPECT_EQ(outputs, (std::vector<double>{5, 1, 2}));
    EXPECT_TRUE(block.sysObj().isLocked());
    block.sysObj().inSystemBlock = 0;
}

TEST_F(AuthorMixinClassLives, AControllerDerivesItsGainAndPropagatesItsOutput) {
    const MixinObject controller(kController);
    // One write from outside has to change both properties: Bandwidth becomes 3 and Gain 2 * 3.
    write(controller, "Bandwidth", 3);
    EXPECT_EQ(calls(), (std::vector<std::string>{"set.Bandwidth"}));
    EXPECT_EQ(read(controller, "Gain"), 6) << "derived by the set method";
    EXPECT_EQ(read(controller, "Bandwidth"), 3);

    // The block's propagation questions.
    {
        // Asked before the first step, since a block needs sizes and types before it runs
        // anything. The answer is a size vector of two elements, 1 and 1.
        const Outputs size = ask(propCallGetOutputSize, controller, 1);
        ASSERT_NE(size[0], nullptr);
        EXPECT_EQ(qxGetNumberOfElements(size[0]), 2u);
        EXPECT_EQ(qxGetElementAsDouble(size[0], 0), 1);
        EXPECT_EQ(qxGetElementAsDouble(size[0], 1), 1);
        const Outputs fixed = ask(propCallIsOutputFixedSize, controller, 1);
        EXPECT_TRUE(qxIsLogicalScalarTrue(fixed[0]));
        const Outputs complex = ask(propCallIsOutputComplex, controller, 1);
        EXPECT_TRUE(qxIsLogicalScalar(complex[0]));
        EXPECT_FALSE(qxIsLogicalScalarTrue(complex[0]));
        const Outputs type = ask(propCallGetOutputDataTypeImpl, controller, 1);
        ASSERT_NE(type[0], nullptr);
        EXPECT_EQ(qxArrayToUTF8(type[0]), "double");
        // The state's specification is asked for by name, so the name travels as an extra argument
        // after the object.
        const matrix::unique_array name(qxCreateString("Integral"));
        const Outputs state =
            ask(propCallGetDiscreteStateSpecification, controller, 3, {name.get()});
        ASSERT_EQ(state.n, 3);
        EXPECT_EQ(qxGetNumberOfElements(state[0]), 2u);
        EXPECT_EQ(qxArrayToUTF8(state[1]), "double");
        EXPECT_FALSE(qxIsLogicalScalarTrue(state[2]));
    }

    // Elaboration describes one double scalar output and leaves the object unlocked.
    {
        // An example input for elaborate, which returns a description of the inputs and one of the
        // outputs.
        const matrix::unique_array e(qxCreateDoubleScalar(1));
        qxArray* in[2] = {controller.array.get(), e.get()};
        qxArray* out[2] = {nullptr, nullptr};
        host::callMethod("elaborate", 2, out, 2, in, inside(kController));
        // Both results get an owner before the first assertion, as a failed ASSERT leaves the test
        // at once.
        const matrix::unique_array inputInfo(out[0]);
        const matrix::unique_array outputInfo(out[1]);
        ASSERT_NE(outputInfo, nullptr);
        ASSERT_EQ(qxGetNumberOfElements(outputInfo.get()), 1u);
        const qxArray* value = qxGetField(outputInfo.get(), 0, "Value");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(qxGetClassID(value), qxDOUBLE_CLASS);
        EXPECT_TRUE(qxIsScalar(value));
        EXPECT_FALSE(qxIsComplex(value));
        ASSERT_NE(inputInfo, nullptr);
        EXPECT_EQ(qxGetNumberOfElements(inputInfo.get()), 1u);
    }
    // Neither the questions nor the elaboration may leave the object set up; Bandwidth could be
    // tuned either way, but a Nontunable property would be refused once locked.
    EXPECT_FALSE(controller.sysObj().isLocked());
    EXPECT_EQ(controller.sysObj().setupStage, 0);

    // Then it steps as any System object: u = Gain * e + the sum of e.
    EXPECT_EQ(scalarCall(controller, "step", 1), 7);
    EXPECT_EQ(scalarCall(controller, "step", 2), 15);
    // Drops the calls made so far, so that the list below shows what the tuning alone sets off.
    calls().clear();
    // Bandwidth is not Nontunable, so it can be written on the stepped object. The set method runs
    // at once, while processTunedPropertiesImpl waits for the next step.
    write(controller, "Bandwidth", 1);
    EXPECT_EQ(read(controller, "Gain"), 2);
    // The integral goes on from 3 to 4 across the tuning, so a changed gain does not reset the
    // state.
    EXPECT_EQ(scalarCall(controller, "step", 1), 6) << "2 * 1 + 4: the tuned gain";
    EXPECT_EQ(calls(), (std::vector<std::string>{"set.Bandwidth", "processTunedPropertiesImpl"}));
}

TEST_F(AuthorMixinClassLives, ACoSimulationSourceRunsOnItsDiscreteSampleTime) {
    const MixinObject source(kSource);
    {
        const Outputs sts = callOn(source, "getSampleTime", 1);
        ASSERT_NE(sts[0], nullptr);
        ASSERT_EQ(qxGetClassName(sts[0]), "quarn.system.SampleTimeSpecification");
        const matrix::unique_array type(qxGetPropertyShared(sts[0], 0, "Type"));
        EXPECT_EQ(qxArrayToUTF8(type.get()), "Discrete");
        const matrix::unique_array period(qxGetPropertyShared(sts[0], 0, "SampleTime"));
        // An exact comparison is enough here, because the period is the same literal handed back
        // without arithmetic.
        EXPECT_EQ(qxGetScalar(period.get()), 0.1);
        const matrix::unique_array offset(qxGetPropertyShared(sts[0], 0, "OffsetTime"));
        EXPECT_EQ(qxGetScalar(offset.get()), 0);
    }
    // Outside a block the time is not known.
    {
        // No time has been set on this object, so getCurrentTime returns empty and the step gives
        // its marker value.
        const Outputs y = callOn(source, "step", 1);
        ASSERT_NE(y[0], nullptr);
        EXPECT_EQ(qxGetScalar(y[0]), -1);
    }

    // The block asks for its sample time, then sets the time of each hit before the step.
    const MixinObject block(kSource);
    block.sysObj().inSystemBlock = 1;
    {
        const Outputs sts = ask(sampleTimeCallGetSampleTime, block, 1);
        ASSERT_NE(sts[0], nullptr);
        const matrix::unique_array period(qxGetPropertyShared(sts[0], 0, "SampleTime"));
        EXPECT_EQ(qxGetScalar(period.get()), 0.1);
    }
    std::vector<double> outputs;
    for (int k = 0; k < 3; ++k) {
        const matrix::unique_array t(qxCreateDoubleScalar(0.1 * k));
        // The time has to be set before the step that reads it, and under the class's context. The
        // step takes no input, so its output depends on this time alone.
        callOn(block, "setCurrentTime", 0, {t.get()}, inside(kSource));
        const Outputs y = callOn(block, "step", 1);
        ASSERT_NE(y[0], nullptr);
        outputs.push_back(qxGetScalar(y[0]));
    }
    ASSERT_EQ(outputs.size(), 3u);
    // Ten times the hit times 0, 0.1 and 0.2. Products with 0.1 may be rounded, so the comparison
    // allows for a few units in the last place.
    EXPECT_DOUBLE_EQ(outputs[0], 0);
    EXPECT_DOUBLE_EQ(outputs[1], 1);
    EXPECT_DOUBLE_EQ(outputs[2], 2);
    block.sysObj().inSystemBlock = 0;

    // A Discrete sample time whose offset equals its period is refused when the time is made.
    qxArray* bad[6] = {qxCreateString("Type"),       qxCreateString("Discrete"),
                       qxCreateString("SampleTime"), qxCreateDoubleScalar(0.1),
                       qxCreateString("OffsetTime"), qxCreateDoubleScalar(0.1)};
    // An owner for the result, so that an object made against expectation would still be freed.
    EXPECT_EQ(raisedMessage([&] {
                  matrix::unique_array s(
                      host::construct("quarn.system.SampleTimeSpecification", 6, bad));
              }).id(),
              "quarnhost:cos:invalidValueForType");
    // The refused constructor call leaves its arguments with the caller, so the test frees them
    // itself.
    for (qxArray* a : bad) {
        qxDestroyArray(a);
    }
}

} // namespace
} // namespace soqcos::mixin_test
