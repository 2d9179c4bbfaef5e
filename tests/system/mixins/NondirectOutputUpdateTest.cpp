// "output" and "update": the life cycle of a step around each half, their errors, and the
// direct-feedthrough mask "output" uses on a locked object.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NondirectTestSupport.hpp"

namespace soqcos::nondirect_test {
namespace {

// The method info `name` as the object's class lists it (for calls that the host's user-call
// entry would refuse before the body).
const qcos::COSMethodInfo* methodOf(const Object& o, const char* name) {
    return qcos::cosiToMethod(o.impl().getObjectInterface()->getClass()->getMethodsNamed(name)[0]);
}

std::vector<std::string> logSince(std::size_t start) {
    return {callLog().begin() + static_cast<std::ptrdiff_t>(start), callLog().end()};
}

TEST_F(NondirectTest, OutputAndUpdateDriveTheUnitDelay) {
    const Object o(kDelay);
    EXPECT_EQ(o.output(4), 0.0);
    EXPECT_TRUE(o.sysObj().isLocked()) << "the first output sets the object up";
    o.update(4);
    EXPECT_EQ(o.output(6), 4.0);
    EXPECT_EQ(o.output(6), 4.0) << "output alone does not move the state";
    o.update(6);
    EXPECT_EQ(o.output(0), 6.0);
    const std::vector<std::string> expected = {"validatePropertiesImpl",
                                               "validateInputsImpl",
                                               "isInputDirectFeedthroughImpl",
                                               "setupImpl",
                                               "resetImpl",
                                               "outputImpl",
                                               "updateImpl",
                                               "outputImpl",
                                               "outputImpl",
                                               "updateImpl",
                                               "outputImpl"};
    EXPECT_EQ(callLog(), expected) << "no half runs with the in-Nondirect-step flag";
    EXPECT_EQ(o.sysObj().inImplCall, 0);
}

TEST_F(NondirectTest, OutputGivesTheFirstOutputsAskedForAndDestroysTheRest) {
    const Object o(kThreeOutputs);
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    o.call("output", 1, {u.get()});
    const std::int64_t before = qxLiveArrayCount();
    for (const int asked : {0, 1, 2, 3}) {
        SCOPED_TRACE(asked);
        std::vector<matrix::unique_array> y = o.call("output", asked, {u.get()});
        const int given = asked == 0 ? 1 : asked;
        for (int i = 0; i < given; ++i) {
            EXPECT_EQ(scalarOf(y[static_cast<std::size_t>(i)].get()), 10.0 * (i + 1));
        }
        EXPECT_EQ(qxLiveArrayCount(), before + given) << "the others are destroyed";
    }
}

TEST_F(NondirectTest, UpdateAskingForAnOutputIsRefusedAfterTheLockedInputCount) {
    const Object o(kDelay);
    o.output(1);
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    const qcos::COSMethodInfo* update = methodOf(o, "update");
    const auto invokeUpdate = [&](int nInArgs) {
        qcos::COSValue out[1];
        int nOut = 1;
        const qcos::COSValue in[3] = {o.value(), qcos::COSValue(u.get()), qcos::COSValue(u.get())};
        update->invoke(qcos::COSGetPublicClient(), nOut, out, nInArgs, in);
    };
    EXPECT_EQ(raisedWithoutLeak([&] { invokeUpdate(3); }).id(), "quarnhost:sysobj:wrongNumInputs");
    const resource_core::BaseMsgID msg = raisedWithoutLeak([&] { invokeUpdate(2); });
    EXPECT_EQ(msg.id(), "QUARN:system:nonZeroOutputsUpdate");
    EXPECT_TRUE(msg.arguments.empty());
    EXPECT_EQ(raisedWithoutLeak([&] { o.call("update", 1, {u.get()}); }).id(),
              "quarnhost:cos:tooManyOutputs")
        << "the user-call entry refuses first: update declares no outputs";
    EXPECT_EQ(o.sysObj().inImplCall, 0);
}

TEST_F(NondirectTest, FirstUpdateSetsUpOnlyAnObjectWithoutOutputs) {
    const Object sink(kSink);
    sink.update(3);
    EXPECT_TRUE(sink.sysObj().isLocked());
    EXPECT_EQ(callLog(), (std::vector<std::string>{"validatePropertiesImpl", "validateInputsImpl",
                                                   "setupImpl", "resetImpl", "updateImpl"}));

    const Object delay(kDelay);
    const std::size_t start = callLog().size();
    const matrix::unique_array u(qxCreateDoubleScalar(3));
    const resource_core::BaseMsgID msg =
        raisedWithoutLeak([&] { delay.call("update", 0, {u.get()}); });
    EXPECT_EQ(msg.id(), "QUARN:system:updateCalledBeforeSetup");
    EXPECT_TRUE(msg.arguments.empty());
    EXPECT_FALSE(delay.sysObj().isLocked());
    EXPECT_TRUE(logSince(start).empty()) << "no author method ran";
    EXPECT_EQ(delay.sysObj().inImplCall, 0);
}

// An input whose size may not change after set-up (isInputSizeMutableImpl answers false).
void defineFixedSize(const char* name, bool directFeedthrough) {
    ClassDef def(name);
    def.inherits("quarn.System").inherits("quarn.system.mixin.Nondirect");
    withLifeCycle(def)
        .method(logged(Method("outputImpl").in("obj").in("u").out("y"),
                       [](Call& c) { c.setOut(0, qxCreateDoubleScalar(scalarOf(c.in(1)))); }))
        .method(delayUpdate())
        .method(feedthroughAnswer(directFeedthrough))
        .method(logged(Method("isInputSizeMutableImpl").in("obj").in("index").out("flag"),
                       [](Call& c) { c.setOut(0, qxCreateLogicalScalar(false)); }))
        .define();
}

TEST_F(NondirectTest, UpdateOnALockedObjectWhoseInputChangedIsRefused) {
    defineFixedSize("t.nd.FixedSizeDelay", false);
    const Object o("t.nd.FixedSizeDelay");
    o.output(1);
    const matrix::unique_array pair(qxCreateDoubleMatrix(1, 2));
    const std::size_t start = callLog().size();
    {
        const std::vector<matrix::unique_array> y = o.call("output", 1, {pair.get()});
        EXPECT_EQ(logSince(start), (std::vector<std::string>{"outputImpl"}))
            << "an input that does not feed the output is not compared by output";
    }
    const resource_core::BaseMsgID msg =
        raisedWithoutLeak([&] { o.call("update", 0, {pair.get()}); });
    EXPECT_EQ(msg.id(), "QUARN:system:updateCalledAfterSpecsChanged");
    EXPECT_TRUE(msg.arguments.empty());
    EXPECT_TRUE(o.sysObj().isLocked());
    EXPECT_EQ(o.sysObj().inImplCall, 0);
}

TEST_F(NondirectTest, OutputSetsUpAgainWhenADirectInputChangedBeyondItsRecord) {
    defineFixedSize("t.nd.FixedSizePass", true);
    const Object o("t.nd.FixedSizePass");
    o.output(1);
    const matrix::unique_array pair(qxCreateDoubleMatrix(1, 2));
    const std::size_t start = callLog().size();
    o.call("output", 1, {pair.get()});
    const std::vector<std::string> expected = {"releaseImpl",
                                               "validatePropertiesImpl",
                                               "isInputSizeMutableImpl",
                                               "validateInputsImpl",
                                               "isInputDirectFeedthroughImpl",
                                               "setupImpl",
                                               "resetImpl",
                                               "outputImpl"};
    EXPECT_EQ(logSince(start), expected);
    EXPECT_TRUE(o.sysObj().isLocked());
}

// Several locked calls keep the flags the set-up recorded: isInputDirectFeedthrough answers
// them, and output keeps comparing the direct input, so an allowed size change is processed.
TEST_F(NondirectTest, LockedOutputsKeepTheFeedthroughRecordedAtSetup) {
    const Object o(kPassThrough);
    o.output(1);
    o.output(2);
    o.output(3);
    EXPECT_EQ(o.sysObj().directFeedthrough, (std::vector<std::uint8_t>{1}));
    {
        const std::vector<matrix::unique_array> flags = o.call("isInputDirectFeedthrough", 1);
        EXPECT_TRUE(qxIsLogicalScalarTrue(flags[0].get()));
    }
    const matrix::unique_array pair(qxCreateDoubleMatrix(1, 2));
    const std::size_t start = callLog().size();
    o.call("output", 1, {pair.get()});
    EXPECT_EQ(logSince(start),
              (std::vector<std::string>{"validateInputsImpl", "processInputSpecificationChangeImpl",
                                        "outputImpl"}));
    EXPECT_EQ(o.sysObj().inputSizeChanged, 0);
}

// An outputImpl that asks another object for its output while the outer call's own answers are
// still to come: each call has its own room.
TEST_F(NondirectTest, NestedOutputKeepsTheOuterAnswers) {
    static const Object* inner = nullptr;
    ClassDef def("t.nd.Outer");
    def.inherits("quarn.System").inherits("quarn.system.mixin.Nondirect");
    withLifeCycle(def)
        .method(logged(Method("getNumOutputsImpl").in("obj").out("n"),
                       [](Call& c) { c.setOut(0, qxCreateDoubleScalar(2)); }))
        .method(logged(Method("outputImpl").in("obj").in("u").varargout(),
                       [](Call& c) {
                           const matrix::unique_array u(qxCreateDoubleScalar(1));
                           std::vector<matrix::unique_array> nested =
                               inner->call("output", 1, {u.get()});
                           c.setOut(0, qxCreateDoubleScalar(100 + scalarOf(nested[0].get())));
                           if (c.nargout() > 1) {
                               c.setOut(1, qxCreateDoubleScalar(200));
                           }
                       }))
        .define();
    const Object three(kThreeOutputs);
    inner = &three;
    const Object outer("t.nd.Outer");
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    const std::int64_t before = qxLiveArrayCount();
    for (int round = 0; round < 2; ++round) {
        const std::vector<matrix::unique_array> y = outer.call("output", 1, {u.get()});
        EXPECT_EQ(scalarOf(y[0].get()), 110.0);
    }
    EXPECT_EQ(qxLiveArrayCount(), before);
    inner = nullptr;
}

TEST_F(NondirectTest, AcceleratedObjectsRunTheGeneratedHalves) {
    std::vector<std::string> calls;
    const auto record = [&calls](const char* name, int outputs) {
        host::registerFunction(
            name, [&calls, name, outputs](int nOut, qxArray** out, int nIn, qxArray* const* in) {
                calls.push_back(std::string(name) + " " + std::to_string(nIn) + " " +
                                std::to_string(scalarOf(in[0])));
                for (int i = 0; i < std::min(nOut, outputs); ++i) {
                    out[i] = qxCreateDoubleScalar(7);
                }
            });
    };
    for (const char* name : {"setupQex", "resetQex", "outputQex", "updateQex"}) {
        record(name, std::string(name) == "outputQex" ? 1 : 0);
    }
    const Object updated(kDelay);
    updated.sysObj().generatedCodeHandle = qxCreateDoubleScalar(42); // owned by the SysObj
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    updated.call("update", 0, {u.get()});
    EXPECT_EQ(calls, (std::vector<std::string>{"updateQex 2 42.000000"})) << "no set-up";
    EXPECT_FALSE(updated.sysObj().isLocked());

    calls.clear();
    const Object output(kDelay);
    output.sysObj().generatedCodeHandle = qxCreateDoubleScalar(42);
    const std::vector<matrix::unique_array> y = output.call("output", 0, {u.get()});
    EXPECT_EQ(calls.back(), "outputQex 2 42.000000");
    EXPECT_EQ(calls.front().rfind("setupQex", 0), 0u) << "an unlocked object is set up first";
    EXPECT_EQ(scalarOf(y[0].get()), 7.0);
    for (const std::string& call : callLog()) {
        EXPECT_NE(call, "outputImpl");
        EXPECT_NE(call, "updateImpl");
    }
    for (const char* name : {"setupQex", "resetQex", "outputQex", "updateQex"}) {
        host::unregisterFunction(name);
    }
}

} // namespace
} // namespace soqcos::nondirect_test
