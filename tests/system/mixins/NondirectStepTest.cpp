// "step" on an object with the Nondirect mixin: the mixin's sealed stepImpl runs outputImpl,
// then updateImpl with the same inputs, whatever the order of the class's superclasses.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NondirectTestSupport.hpp"
#include "core/ImplCalls.hpp"
#include "core/MethodCache.hpp"

namespace soqcos::nondirect_test {
namespace {

class NondirectStepOrder : public NondirectTest,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(NondirectStepOrder, StepRunsOutputThenUpdateWithTheFlagRaised) {
    const Object o(GetParam());
    EXPECT_EQ(o.step(5), 0.0) << "the first output is the initial state";
    EXPECT_EQ(o.step(7), 5.0);
    EXPECT_EQ(o.step(9), 7.0);
    const std::vector<std::string> expected = {"validatePropertiesImpl",
                                               "validateInputsImpl",
                                               "isInputDirectFeedthroughImpl",
                                               "setupImpl",
                                               "resetImpl",
                                               "outputImpl*",
                                               "updateImpl*",
                                               "outputImpl*",
                                               "updateImpl*",
                                               "outputImpl*",
                                               "updateImpl*"};
    EXPECT_EQ(callLog(), expected);
    EXPECT_EQ(o.sysObj().inNondirectStep, 0) << "restored after the step";
}

TEST_P(NondirectStepOrder, TheStepImplSlotHoldsTheSealedMixinMethod) {
    const Object o(GetParam());
    const qcos::COSMethodInfo* step =
        impl::detail::resolveImplMethod(o.impl(), MethodSlot::stepImpl);
    EXPECT_EQ(step, mixinMethod("stepImpl"));
    EXPECT_TRUE(step->isSealed());
}

TEST_P(NondirectStepOrder, FlagIsRestoredWhenEitherHalfRaises) {
    for (const char* failing : {"outputImpl", "updateImpl"}) {
        SCOPED_TRACE(failing);
        const Object o(GetParam());
        o.step(1);
        script()[failing] = [](Call&) {
            throw foundation::core::except::InternalError("the author's half failed");
        };
        const matrix::unique_array u(qxCreateDoubleScalar(2));
        const std::int64_t before = qxLiveArrayCount();
        EXPECT_THROW(o.call("step", 1, {u.get()}), foundation::core::except::InternalError);
        EXPECT_EQ(qxLiveArrayCount(), before);
        EXPECT_EQ(o.sysObj().inNondirectStep, 0);
        EXPECT_EQ(o.sysObj().inImplCall, 0);
        script().clear();
        EXPECT_EQ(o.step(3), 1.0) << "a failed update leaves the state it had";
    }
}

INSTANTIATE_TEST_SUITE_P(BothSuperclassOrders, NondirectStepOrder,
                         ::testing::Values(kDelay, kDelayMixinFirst));

TEST_F(NondirectTest, StepAnswersWithArraysWhenOutputImplDeclaresARawScalar) {
    ClassDef("t.nd.RawScalar")
        .inherits("quarn.System")
        .inherits("quarn.system.mixin.Nondirect")
        .method(logged(Method("outputImpl").in("obj").in("u").out("y", "double scalar"),
                       [](Call& c) { c.setOut(0, qxCreateDoubleScalar(4)); }))
        .define();
    const Object o("t.nd.RawScalar");
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    for (const char* method : {"step", "output"}) {
        SCOPED_TRACE(method);
        const std::vector<matrix::unique_array> y = o.call(method, 1, {u.get()});
        ASSERT_NE(y[0], nullptr);
        EXPECT_EQ(scalarOf(y[0].get()), 4.0);
    }
}

TEST_F(NondirectTest, UpdateImplGetsTheInputsItDeclaresAndItsOutputIsDropped) {
    int inputsSeen = -1;
    ClassDef("t.nd.FittedUpdate")
        .inherits("quarn.System")
        .inherits("quarn.system.mixin.Nondirect")
        .method(logged(Method("outputImpl").in("obj").varargin().out("y"),
                       [](Call& c) { c.setOut(0, qxCreateDoubleScalar(c.nargin())); }))
        .method(logged(Method("updateImpl").in("obj").in("u").out("ignored"),
                       [&inputsSeen](Call& c) {
                           inputsSeen = c.nargin();
                           c.setOut(0, qxCreateDoubleScalar(1));
                       }))
        .define();
    const Object o("t.nd.FittedUpdate");
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    const std::int64_t before = qxLiveArrayCount();
    {
        const std::vector<matrix::unique_array> y = o.call("step", 1, {u.get(), u.get(), u.get()});
        EXPECT_EQ(scalarOf(y[0].get()), 4.0) << "outputImpl takes every input";
    }
    EXPECT_EQ(inputsSeen, 2) << "the object and one input";
    EXPECT_EQ(qxLiveArrayCount(), before) << "the answer of updateImpl is destroyed";
}

TEST_F(NondirectTest, DefaultOutputImplRefusesAnObjectWithOutputs) {
    const Object o(kDefaults);
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    const resource_core::BaseMsgID msg = raisedWithoutLeak([&] { o.call("step", 1, {u.get()}); });
    EXPECT_EQ(msg.id(), "QUARN:system:outputImplUndefined");
    EXPECT_TRUE(msg.arguments.empty());
    EXPECT_EQ(o.sysObj().inNondirectStep, 0);
}

TEST_F(NondirectTest, DefaultOutputImplDoesNothingWithoutOutputs) {
    ClassDef("t.nd.NoOutputsDefaults")
        .inherits("quarn.System")
        .inherits("quarn.system.mixin.Nondirect")
        .method(logged(Method("getNumOutputsImpl").in("obj").out("n"),
                       [](Call& c) { c.setOut(0, qxCreateDoubleScalar(0)); }))
        .define();
    const Object o("t.nd.NoOutputsDefaults");
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    EXPECT_NO_THROW(o.call("step", 0, {u.get()}));
    EXPECT_TRUE(o.sysObj().isLocked());
}

} // namespace
} // namespace soqcos::nondirect_test
