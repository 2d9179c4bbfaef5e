// Tests of what a direct call of setup checks and records about its inputs: empty inputs,
// property sets from inside the data-type question, and the input formats cached when the
// object has a parameter input.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LoggedCallTest.hpp"
#include "MessageAssertions.hpp"

namespace step_test {
namespace {

class SetupInputChecks : public LoggedCallTest {};

// An empty input to setup is refused unless the object allows empty inputs; the refusal comes
// before the author's setupImpl and leaves the object unlocked.
TEST_F(SetupInputChecks, SetupRefusesAnEmptyInputUnlessEmptyInputsAreAllowed) {
    loggingClass("t.setupinputs.Empty").define();
    struct Case {
        std::uint8_t allowed;
        bool refused;
    };
    for (const Case& c : {Case{0, true}, Case{1, false}}) {
        SCOPED_TRACE(static_cast<int>(c.allowed));
        callLog().clear();
        Object obj("t.setupinputs.Empty");
        obj.sysObj().emptyAllowedStatus = c.allowed;
        Arrays a;
        if (c.refused) {
            const resource_core::BaseMsgID msg =
                raisedMessage([&] { obj.call("setup", 0, {a.matrix(0, 0)}); });
            EXPECT_EQ(msg.id(), "quarnhost:sysobj:emptyInputNotAllowed");
            EXPECT_EQ(msg.arguments, (Args{num(1)}));
            EXPECT_FALSE(obj.sysObj().isLocked());
            EXPECT_EQ(callLog(), (Log{"validatePropertiesImpl"}));
        } else {
            obj.call("setup", 0, {a.matrix(0, 0)});
            EXPECT_TRUE(obj.sysObj().isLocked());
            EXPECT_EQ(callLog(),
                      (Log{"validatePropertiesImpl", "validateInputsImpl", "setupImpl"}));
        }
    }
}

// The data-type question is a query: a property set from inside it is refused, on a direct
// setup and on the first step alike, and the property keeps its value.
TEST_F(SetupInputChecks, PropertySetInsideTheDataTypeQuestionIsRefused) {
    loggingClass("t.setupinputs.SetsInQuery")
        .method(Method("isInputDataTypeMutableImpl")
                    .in("obj")
                    .in("index")
                    .out("flag")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) {
                        const matrix::unique_array two(qxCreateDoubleScalar(2));
                        c.self()->setPropertyArray("Gain", two.get(), c.definitionContext());
                        c.setOut(0, qxCreateLogicalScalar(true));
                    }))
        .define();
    for (const char* method : {"setup", "step"}) {
        SCOPED_TRACE(method);
        Object obj("t.setupinputs.SetsInQuery");
        Arrays a;
        const FlagSnapshot before(obj.sysObj());
        const resource_core::BaseMsgID msg = raisedMessage([&] {
            std::vector<qxArray*> out = obj.call(method, 0, {a.scalar(1)});
            qxDestroyArray(out[0]);
        });
        EXPECT_EQ(msg.id(), "QUARN:system:invalidSetConstMethod");
        EXPECT_TRUE(msg.arguments.empty());
        EXPECT_FALSE(obj.sysObj().isLocked());
        EXPECT_TRUE(before == FlagSnapshot(obj.sysObj()));
        const matrix::unique_array gain(
            qxGetObjectElement(obj.array(), 0)
                ->getPropertyArray("Gain",
                                   qcos::COSClass::getClassInterface("t.setupinputs.SetsInQuery")
                                       ->getDefinitionContext()));
        ASSERT_NE(gain, nullptr);
        EXPECT_EQ(qxGetScalar(gain.get()), 1.0);
    }
}

// A step method with one fixed input and one parameter input: setup caches the formats of
// both inputs, so the next step with the same inputs needs no new set-up.
TEST_F(SetupInputChecks, SetupCachesTheParameterInputFormatBesideTheFixedInput) {
    loggingClass("t.setupinputs.OneParam").define();
    Object obj("t.setupinputs.OneParam");
    obj.sysObj().cacheNumParamInputs(1);
    Arrays a;
    qxArray* u = a.scalar(1);
    qxArray* p = a.matrix(1, 3);
    obj.call("setup", 0, {u, p});
    ASSERT_TRUE(obj.sysObj().isLocked());
    EXPECT_EQ(obj.sysObj().numFixedInputs, 1);
    EXPECT_EQ(obj.sysObj().getNumCachedInputSpecs(), 2);
    callLog().clear();
    EXPECT_EQ(obj.step({u, p}), 1);
    EXPECT_EQ(callLog(), (Log{"stepImpl"})) << "no new set-up";
    const sysobj::SysObj::PortSpec* parameter = obj.sysObj().getCachedInputSpec(1);
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->dims, (std::vector<std::size_t>{1, 3}));
}

} // namespace
} // namespace step_test
