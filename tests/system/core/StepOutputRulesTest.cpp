// Tests of the outputs that step hands back: the first output of a step method with a variable
// list of outputs when none is asked for, the default output count of strict objects, the
// output-check mode of strict objects, and the count check after the port counts were forgotten.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/HostFunctions.hpp>

#include "LoggedCallTest.hpp"
#include "MessageAssertions.hpp"

namespace step_test {
namespace {

class StepOutputRules : public LoggedCallTest {};

// stepImpl(obj, u) -> varargout: gives one output (u + 1) for every output asked for, and one
// when none is asked for; records how many were asked for.
Method variableOutputStep(std::vector<int>& asked) {
    return Method("stepImpl")
        .in("obj")
        .in("u")
        .varargout()
        .access(qcos::kAccessProtected)
        .body([&asked](Call& c) {
            asked.push_back(c.nargout());
            const int given = c.nargout() > 1 ? c.nargout() : 1;
            for (int i = 0; i < given; ++i) {
                c.setOut(i, qxCreateDoubleScalar(qxGetScalar(c.in(1)) + 1 + i));
            }
        });
}

// With no output asked for, step still hands back the one output the step method gave, on the
// first call (set-up) and on later calls; one asked for gives one as well.
TEST_F(StepOutputRules, VariableOutputStepWithNoOutputAskedStillGivesOne) {
    static std::vector<int> asked;
    asked.clear();
    loggingClass("t.stepoutputs.VarOut", variableOutputStep(asked)).define();
    Object obj("t.stepoutputs.VarOut");
    Arrays a;
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        std::vector<qxArray*> out = obj.call("step", 0, {a.scalar(4)});
        a.keep(out[0]);
        ASSERT_NE(out[0], nullptr) << "the first output is handed back";
        EXPECT_EQ(qxGetScalar(out[0]), 5.0);
    }
    EXPECT_TRUE(obj.sysObj().isLocked());
    EXPECT_EQ(asked, (std::vector<int>{0, 0})) << "the step method is asked for none";
    const std::int64_t live = qxLiveArrayCount();
    std::vector<qxArray*> two = obj.call("step", 2, {a.scalar(1)});
    a.keep(two[0]);
    a.keep(two[1]);
    ASSERT_NE(two[1], nullptr);
    EXPECT_EQ(qxGetScalar(two[0]), 2.0);
    EXPECT_EQ(qxGetScalar(two[1]), 3.0);
    EXPECT_EQ(qxLiveArrayCount(), live + 3) << "the input and the two outputs";
}

// A strict object whose number of outputs is not fixed (here forgotten with
// setNontunablesChanged) asks its step method for one output when the caller asks for none,
// and hands it back; the same holds for a step method with a variable list of outputs.
TEST_F(StepOutputRules, StrictObjectWithoutAFixedNumberOfOutputsDefaultsToOne) {
    static std::vector<int> asked;
    struct Case {
        const char* name;
        bool variableOutputs;
    };
    for (const Case& c :
         {Case{"t.stepoutputs.StrictFixedOut", false}, Case{"t.stepoutputs.StrictVarOut", true}}) {
        SCOPED_TRACE(c.name);
        asked.clear();
        Method step =
            c.variableOutputs
                ? variableOutputStep(asked)
                : Method("stepImpl")
                      .in("obj")
                      .in("u")
                      .out("y")
                      .access(qcos::kAccessProtected)
                      .body([](Call& call) {
                          asked.push_back(call.nargout());
                          call.setOut(0, qxCreateDoubleScalar(qxGetScalar(call.in(1)) + 1));
                      });
        loggingClass(c.name, std::move(step)).attr("StrictDefaults").define();
        Object obj(c.name);
        Arrays a;
        obj.step({a.scalar(1)});
        obj.call("setNontunablesChanged", 0);
        ASSERT_EQ(obj.sysObj().numOutputs, sysobj::SysObj::kNotFixed);
        asked.clear();
        std::vector<qxArray*> out = obj.call("step", 0, {a.scalar(2)});
        a.keep(out[0]);
        ASSERT_NE(out[0], nullptr) << "one output although none was asked for";
        EXPECT_EQ(qxGetScalar(out[0]), 3.0);
        EXPECT_EQ(asked, (std::vector<int>{1}));
        EXPECT_EQ(obj.sysObj().strictDefaults, 1);
        EXPECT_TRUE(obj.sysObj().isLocked());
    }
}

// The output-check mode of a strict object: with bit 3 masked out, the value 1 lets an output
// change after set-up; any other value refuses the change. Bit 3 itself decides nothing.
TEST_F(StepOutputRules, OutputCheckModeIgnoresBitThreeOnStrictObjects) {
    struct Case {
        std::uint8_t mode;
        bool refused;
    };
    const Case cases[] = {{0, true}, {1, false}, {1 | 8, false}, {8, true}, {2 | 8, true}};
    static bool complexOut = false;
    loggingClass("t.stepoutputs.CheckMode",
                 Method("stepImpl")
                     .in("obj")
                     .in("u")
                     .out("y")
                     .access(qcos::kAccessProtected)
                     .body([](Call& c) {
                         c.setOut(0, qxCreateDoubleMatrix(1, 1, complexOut ? qxCOMPLEX : qxREAL));
                     }))
        .attr("StrictDefaults")
        .define();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Object obj("t.stepoutputs.CheckMode");
        Arrays a;
        complexOut = false;
        obj.step({a.scalar(1)});
        obj.step({a.scalar(1)});
        obj.sysObj().outputCheckMode = c.mode;
        complexOut = true;
        if (c.refused) {
            const resource_core::BaseMsgID msg = raisedMessage([&] { obj.step({a.scalar(1)}); });
            EXPECT_EQ(msg.id(), "quarnhost:sysobj:outputComplexityChanged");
            EXPECT_EQ(msg.arguments, (Args{str("t.stepoutputs.CheckMode"), num(1)}));
        } else {
            std::vector<qxArray*> out;
            EXPECT_NO_THROW(out = obj.call("step", 1, {a.scalar(1)}));
            ASSERT_EQ(out.size(), 1u);
            a.keep(out[0]);
            ASSERT_NE(out[0], nullptr);
            EXPECT_TRUE(qxIsComplex(out[0])) << "the changed output is handed back";
        }
        complexOut = false;
        EXPECT_TRUE(obj.sysObj().isLocked());
        EXPECT_EQ(obj.sysObj().outputCheckMode, c.mode) << "step does not change the mode";
    }
}

// After setNontunablesChanged the object has forgotten its port counts, so the count check of
// step lets any number of outputs through; a step that then asks a one-output class for two is
// refused when its step method is called for two outputs, and no output is handed back (the
// class states its one output by its step method, or by getNumOutputsImpl as well).
TEST_F(StepOutputRules, TwoOutputsOfAOneOutputClassAfterTheNontunablesChangedAreRefused) {
    struct Case {
        const char* name;
        bool answersItsOutputs;
    };
    for (const Case& c :
         {Case{"t.stepoutputs.Forgot", false}, Case{"t.stepoutputs.ForgotCounted", true}}) {
        SCOPED_TRACE(c.name);
        ClassDef def = loggingClass(c.name);
        if (c.answersItsOutputs) {
            def.method(Method("getNumOutputsImpl")
                           .in("obj")
                           .out("n")
                           .access(qcos::kAccessProtected)
                           .body([](Call& call) { call.setOut(0, qxCreateDoubleScalar(1)); }));
        }
        def.define();
        Object obj(c.name);
        Arrays a;
        obj.step({a.scalar(1)});
        obj.call("setNontunablesChanged", 0);
        ASSERT_EQ(obj.sysObj().numOutputs, sysobj::SysObj::kNotFixed);
        const std::int64_t live = qxLiveArrayCount();
        std::vector<qxArray*> out(2, nullptr);
        const resource_core::BaseMsgID msg = raisedMessage([&] {
            std::vector<qxArray*> in{obj.array(), a.scalar(1)};
            host::callMethod("step", 2, out.data(), static_cast<int>(in.size()), in.data());
        });
        EXPECT_EQ(msg.id(), "quarnhost:cos:tooManyOutputs");
        EXPECT_EQ(msg.arguments, (Args{str("stepImpl"), num(1)}));
        EXPECT_EQ(out, (std::vector<qxArray*>{nullptr, nullptr})) << "no output is handed back";
        EXPECT_EQ(qxLiveArrayCount(), live + 1) << "only the new input is alive";
        EXPECT_TRUE(obj.sysObj().isLocked());
        EXPECT_EQ(obj.sysObj().inImplCall, 0);
        EXPECT_EQ(obj.step({a.scalar(1)}), 1);
    }
}

} // namespace
} // namespace step_test
