// Tests of step on the less common roads: accelerated objects, the sample hits of multirate
// objects, a re-set-up on the same call as other changes, the tunable-write guard inside the
// System block, and the exported stepImpl call when the author's method fails.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <host/HostFunctions.hpp>
#include <soqcos/StepCall.hpp>

#include "MessageAssertions.hpp"
#include "StepTestSupport.hpp"

namespace step_test {
namespace {

using Log = std::vector<std::string>;

class StepEdgeCases : public ::testing::Test {
protected:
    void SetUp() override { callLog().clear(); }
};

sysobj::SysObj& sysObjOf(const Call& c) { return *soqcos::getImplInstance(c.self())->getSysObj(); }

TEST_F(StepEdgeCases, AcceleratedObjectIsSteppedThroughStepQexOnly) {
    loggingClass("t.stepedge.AccelStep").define();
    static std::vector<std::vector<const qxArray*>> stepCalls;
    static std::vector<int> stepOuts;
    host::registerFunction(
        "setupQex", [](int, qxArray**, int, qxArray* const*) { callLog().push_back("setupQex"); });
    host::registerFunction(
        "resetQex", [](int, qxArray**, int, qxArray* const*) { callLog().push_back("resetQex"); });
    host::registerFunction("stepQex", [](int nOut, qxArray** out, int nIn, qxArray* const* in) {
        callLog().push_back("stepQex");
        stepCalls.emplace_back(in, in + nIn);
        stepOuts.push_back(nOut);
        for (int i = 0; i < nOut; ++i) {
            out[i] = qxCreateDoubleScalar(10 + i);
        }
    });
    stepCalls.clear();
    stepOuts.clear();
    Object obj("t.stepedge.AccelStep");
    qxArray* handle = qxCreateDoubleScalar(42);
    obj.sysObj().generatedCodeHandle = handle; // owned by the SysObj
    Arrays a;
    qxArray* u = a.scalar(1);

    std::vector<qxArray*> out = obj.call("step", 0, {u});
    a.keep(out[0]);
    ASSERT_NE(out[0], nullptr) << "one output although none was asked for";
    EXPECT_EQ(qxGetScalar(out[0]), 10.0);
    EXPECT_EQ(callLog(), (Log{"setupQex", "setupImpl", "resetQex", "stepQex"}));
    EXPECT_TRUE(obj.sysObj().isLocked());

    // Locked: no count check (two inputs to a one-input step method), no set-up, no stepImpl.
    callLog().clear();
    EXPECT_EQ(obj.step({u, a.scalar(2)}), 1);
    EXPECT_EQ(callLog(), (Log{"stepQex"}));
    host::unregisterFunction("setupQex");
    host::unregisterFunction("resetQex");
    host::unregisterFunction("stepQex");

    ASSERT_EQ(stepCalls.size(), 2u);
    EXPECT_EQ(stepCalls[0], (std::vector<const qxArray*>{handle, u}))
        << "the handle, not the object";
    ASSERT_EQ(stepCalls[1].size(), 3u);
    EXPECT_EQ(stepCalls[1][0], handle);
    EXPECT_EQ(stepOuts, (std::vector<int>{1, 1}));
    EXPECT_EQ(obj.sysObj().inImplCall, 0);
}

// A locked multirate object: the sample-hit input is the argument at the position after the
// fixed and parameter inputs before it (here the second of two inputs). An input without a hit
// is not compared; a double and a logical hit input are read alike, by the set-up decision and
// by the hit counters.
TEST_F(StepEdgeCases, SampleHitsDecideWhichInputsAreCompared) {
    struct Case {
        const char* name;
        qxArray* (*hits)(); // of the second step; the first has a hit on every input
        bool resetup;
    };
    const Case cases[] = {
        {"t.stepedge.RateNoHit",
         [] {
             qxArray* h = qxCreateDoubleMatrix(1, 2);
             qxGetPr(h)[1] = 1;
             return h;
         },
         false},
        {"t.stepedge.RateLogical",
         [] {
             qxArray* h = qxCreateLogicalMatrix(1, 2);
             qxGetLogicals(h)[1] = true;
             return h;
         },
         false},
        {"t.stepedge.RateHitOnChanged",
         [] {
             qxArray* h = qxCreateLogicalMatrix(1, 2);
             qxGetLogicals(h)[0] = true;
             return h;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        callLog().clear();
        loggingClass(c.name, Method("stepImpl")
                                 .in("obj")
                                 .in("u")
                                 .in("hits")
                                 .access(qcos::kAccessProtected)
                                 .body([](Call&) { callLog().push_back("stepImpl"); }))
            .method(Method("isInputSizeMutableImpl")
                        .in("obj")
                        .in("index")
                        .out("flag")
                        .access(qcos::kAccessProtected)
                        .body([](Call& call) { call.setOut(0, qxCreateLogicalScalar(false)); }))
            .define();
        Object obj(c.name);
        Arrays a;
        // All hit, of the class of the second step's hits (the hit input is an input too).
        qxArray* hits = a.keep(c.hits());
        for (std::size_t i = 0; i < 2; ++i) {
            if (qxIsLogical(hits)) {
                qxGetLogicals(hits)[i] = true;
            } else {
                qxGetPr(hits)[i] = 1;
            }
        }
        obj.step({a.scalar(1), hits}, 0);
        ASSERT_EQ(obj.sysObj().numFixedInputs, 2);
        obj.sysObj().multirate = 1;
        callLog().clear();
        obj.step({a.matrix(2, 2), a.keep(c.hits())}, 0);
        if (c.resetup) {
            EXPECT_EQ(callLog(), (Log{"releaseImpl", "validatePropertiesImpl", "validateInputsImpl",
                                      "setupImpl", "resetImpl", "stepImpl"}));
        } else {
            EXPECT_EQ(callLog(), (Log{"stepImpl"}));
            EXPECT_EQ(obj.sysObj().getInputHitCount(0), 0u);
            EXPECT_EQ(obj.sysObj().getInputHitCount(1), 1u);
        }
    }
}

TEST_F(StepEdgeCases, ReSetupOnACallWithOtherChangesProcessesNoneOfThemSeparately) {
    loggingClass("t.stepedge.ReSetup")
        .method(Method("isInputDataTypeMutableImpl")
                    .in("obj")
                    .in("index")
                    .out("flag")
                    .access(qcos::kAccessProtected)
                    .body([](Call& call) { call.setOut(0, qxCreateLogicalScalar(false)); }))
        .method(loggedVar("processInputSpecificationChangeImpl"))
        .define();
    Object obj("t.stepedge.ReSetup");
    Arrays a;
    obj.step({a.scalar(1)});
    callLog().clear();
    obj.sysObj().setTunableParamHasChanged("Gain");
    obj.sysObj().inputSizeChanged = 1;
    obj.step({a.keep(qxCreateNumericMatrix(1, 1, qxSINGLE_CLASS, qxREAL))});
    EXPECT_EQ(callLog(), (Log{"releaseImpl", "validatePropertiesImpl", "validateInputsImpl",
                              "setupImpl", "resetImpl", "stepImpl"}));
    EXPECT_EQ(obj.sysObj().tunablesChanged, 0);
    EXPECT_EQ(obj.sysObj().inputSizeChanged, 0);
    callLog().clear();
    obj.step({a.keep(qxCreateNumericMatrix(1, 1, qxSINGLE_CLASS, qxREAL))});
    EXPECT_EQ(callLog(), (Log{"stepImpl"}));
}

TEST_F(StepEdgeCases, InTheSystemBlockTunedPropertiesAreProcessedWithTunableWritesOpen) {
    static std::vector<std::string> guards;
    const auto guardLogged = [](const std::string& name) {
        return Method(name).in("obj").access(qcos::kAccessProtected).body([name](Call& c) {
            guards.push_back(name + "=" + std::to_string(sysObjOf(c).tunableWriteGuard));
        });
    };
    ClassDef("t.stepedge.Block")
        .inherits("quarn.System")
        .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(1)))
        .method(copyingStep())
        .method(guardLogged("validatePropertiesImpl"))
        .method(guardLogged("processTunedPropertiesImpl"))
        .define();
    Object obj("t.stepedge.Block");
    obj.sysObj().inSystemBlock = 1;
    Arrays a;
    obj.step({a.scalar(1)});
    guards.clear();
    obj.sysObj().setTunableParamHasChanged("Gain");
    obj.step({a.scalar(1)});
    EXPECT_EQ(guards, (Log{"validatePropertiesImpl=0", "processTunedPropertiesImpl=1"}));
    EXPECT_EQ(obj.sysObj().tunablesChanged, 0);
    EXPECT_EQ(obj.sysObj().tunableWriteGuard, 0);
    EXPECT_EQ(obj.sysObj().inImplCall, 0);
}

TEST_F(StepEdgeCases, ExportedStepImplCallRestoresTheFlagsWhenStepImplFails) {
    static std::vector<std::uint8_t> inside;
    loggingClass("t.stepedge.DirectThrows", Method("stepImpl")
                                                .in("obj")
                                                .in("u")
                                                .out("y")
                                                .access(qcos::kAccessProtected)
                                                .body([](Call& c) {
                                                    const sysobj::SysObj& s = sysObjOf(c);
                                                    inside = {s.inImplCall, s.tunableWriteGuard};
                                                    throw foundation::core::except::bad_alloc();
                                                }))
        .define();
    Object obj("t.stepedge.DirectThrows");
    obj.sysObj().inSystemBlock = 1;
    Arrays a;
    std::vector<qcos::COSValue> in{obj.array(), a.scalar(1)};
    qcos::COSValue out[1];
    int nOut = 1;
    const std::int64_t live = qxLiveArrayCount();
    EXPECT_THROW(soqcos::callStepImpl(nOut, out, static_cast<int>(in.size()), in.data()),
                 foundation::core::except::IException);
    EXPECT_EQ(inside, (std::vector<std::uint8_t>{1, 1}));
    EXPECT_EQ(obj.sysObj().inImplCall, 0);
    EXPECT_EQ(obj.sysObj().tunableWriteGuard, 0);
    EXPECT_EQ(qxLiveArrayCount(), live);
}

TEST_F(StepEdgeCases, FirstCallAskingForNoOutputStillGivesTheFirstOutput) {
    loggingClass("t.stepedge.NoOutFirst").define();
    Object obj("t.stepedge.NoOutFirst");
    Arrays a;
    std::vector<qxArray*> out = obj.call("step", 0, {a.scalar(6)});
    a.keep(out[0]);
    ASSERT_NE(out[0], nullptr);
    EXPECT_EQ(qxGetScalar(out[0]), 6.0);
    EXPECT_EQ(callLog(), (Log{"validatePropertiesImpl", "validateInputsImpl", "setupImpl",
                              "resetImpl", "stepImpl"}));
}

// More parameter inputs than arguments after the object: stepImpl still gets the object.
TEST_F(StepEdgeCases, StepImplAlwaysGetsTheObjectWhateverTheParameterInputs) {
    static std::vector<int> nargins;
    static std::vector<bool> withObject;
    loggingClass("t.stepedge.FewArgs", Method("stepImpl")
                                           .in("obj")
                                           .varargin()
                                           .out("n")
                                           .access(qcos::kAccessProtected)
                                           .body([](Call& c) {
                                               nargins.push_back(c.nargin());
                                               withObject.push_back(c.self() != nullptr);
                                               c.setOut(0, qxCreateDoubleScalar(0));
                                           }))
        .define();
    Object obj("t.stepedge.FewArgs");
    obj.sysObj().cacheNumParamInputs(2);
    Arrays a;
    nargins.clear();
    withObject.clear();
    obj.step({a.scalar(1)});
    obj.step({});
    std::vector<qcos::COSValue> in{obj.array()};
    qcos::COSValue out[1];
    int nOut = 1;
    soqcos::callStepImpl(nOut, out, static_cast<int>(in.size()), in.data());
    a.keep(out[0].array());
    EXPECT_EQ(nargins, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(withObject, (std::vector<bool>{true, true, true}));
}

} // namespace
} // namespace step_test
