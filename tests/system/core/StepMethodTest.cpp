// Tests of step: the first call's set-up, later calls, tunable and input changes, the count
// checks, errors and the outputs handed back.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <soqcos/StepCall.hpp>

#include "MessageAssertions.hpp"
#include "StepTestSupport.hpp"

namespace step_test {
namespace {

using testing_support::num;
using testing_support::raisedMessage;
using testing_support::str;
using Log = std::vector<std::string>;

// The tests and the author methods of their classes share the one callLog(), so it is emptied
// before each test; otherwise calls logged by an earlier test would stand in front of the expected
// ones.
class StepMethod : public ::testing::Test {
protected:
    void SetUp() override { callLog().clear(); }
};

// Comparing the whole log checks the order and the number of calls at once: a method that ran
// twice, or in another place, would fail the test.
TEST_F(StepMethod, FirstStepSetsUpResetsAndStepsOnceInOrder) {
    loggingClass("t.stepmethod.First").define();
    Object obj("t.stepmethod.First");
    Arrays a;
    qxArray* u = a.scalar(4);
    std::vector<qxArray*> out = obj.call("step", 1, {u});
    // The output belongs to the caller. Handing it to the Arrays object before the checks means a
    // failing ASSERT, which returns early, does not leak it.
    a.keep(out[0]);
    EXPECT_EQ(callLog(), (Log{"validatePropertiesImpl", "validateInputsImpl", "setupImpl",
                              "resetImpl", "stepImpl"}));
    EXPECT_TRUE(obj.sysObj().isLocked());
    ASSERT_NE(out[0], nullptr);
    EXPECT_EQ(qxGetScalar(out[0]), 4.0);
    EXPECT_EQ(obj.sysObj().setupStage, 8);

    // The set-up calls are dropped from the log, so what follows shows that the two later steps
    // run stepImpl alone, with no validation, set-up or reset.
    callLog().clear();
    EXPECT_EQ(obj.step({u}), 1);
    EXPECT_EQ(obj.step({u}), 1);
    EXPECT_EQ(callLog(), (Log{"stepImpl", "stepImpl"}));
}

TEST_F(StepMethod, TunableChangeIsValidatedAndProcessedBeforeTheNextStep) {
    loggingClass("t.stepmethod.Tunable").define();
    Object obj("t.stepmethod.Tunable");
    Arrays a;
    obj.step({a.scalar(1)});
    callLog().clear();
    // The change is only marked, no property is written here; the mark alone makes the next step
    // validate the properties and process the tuned ones.
    obj.sysObj().setTunableParamHasChanged("Gain");
    obj.step({a.scalar(1)});
    EXPECT_EQ(callLog(), (Log{"validatePropertiesImpl", "processTunedPropertiesImpl", "stepImpl"}));
    // The step has to take the mark back. If it stayed, the third step below would log the
    // validation and the processing again.
    EXPECT_EQ(obj.sysObj().tunablesChanged, 0);
    callLog().clear();
    obj.step({a.scalar(1)});
    EXPECT_EQ(callLog(), (Log{"stepImpl"}));
}

// How a locked object meets an input whose size, data type or complexity changed.
struct SpecChangeCase {
    // Serves as the class name too, so it must differ in every row: the loop defines one class per
    // case.
    const char* name;
    const char* query;        // the author's mutability method
    bool answer;              // its answer
    const char* changeMethod; // the author's change method
    int change;               // 0 size, 1 data type, 2 complexity
    // True when the change must release the object and set it up again; false when the change
    // method is called and the set-up is kept.
    bool resetup;
};

// Each result differs from the real double scalar of the first step in one respect only: 0 gives a
// 2-by-3 real double, 1 a real single scalar, 2 a complex double scalar. The caller has to take
// ownership of the array.
qxArray* changedInput(int change) {
    switch (change) {
    case 0:
        return qxCreateDoubleMatrix(2, 3);
    case 1:
        return qxCreateNumericMatrix(1, 1, qxSINGLE_CLASS, qxREAL);
    default:
        return qxCreateDoubleMatrix(1, 1, qxCOMPLEX);
    }
}

TEST_F(StepMethod, InputChangesOnALockedObject) {
    // The legacy question isInputSizeLockedImpl asks the opposite of the mutable ones, so the same
    // answer leads to opposite results: false from isInputSizeMutableImpl forces a new set-up,
    // while false from isInputSizeLockedImpl lets the size change through.
    const SpecChangeCase cases[] = {
        {"t.stepmethod.SizeFixed", "isInputSizeMutableImpl", false,
         "processInputSpecificationChangeImpl", 0, true},
        {"t.stepmethod.SizeMutable", "isInputSizeMutableImpl", true,
         "processInputSpecificationChangeImpl", 0, false},
        {"t.stepmethod.SizeLegacy", "isInputSizeLockedImpl", false, "processInputSizeChangeImpl", 0,
         false},
        {"t.stepmethod.SizeLegacyLocked", "isInputSizeLockedImpl", true,
         "processInputSizeChangeImpl", 0, true},
        {"t.stepmethod.TypeFixed", "isInputDataTypeMutableImpl", false,
         "processInputSpecificationChangeImpl", 1, true},
        {"t.stepmethod.TypeMutable", "isInputDataTypeMutableImpl", true,
         "processInputSpecificationChangeImpl", 1, false},
        {"t.stepmethod.ComplexFixed", "isInputComplexityMutableImpl", false,
         "processInputSpecificationChangeImpl", 2, true},
        {"t.stepmethod.ComplexMutable", "isInputComplexityMutableImpl", true,
         "processInputSpecificationChangeImpl", 2, false},
    };
    for (const SpecChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        callLog().clear();
        // Every class gets the logged change method, even where a new set-up is expected. Its
        // absence from the log in those cases therefore shows that step did not call it.
        loggingClass(c.name)
            .method(answering(c.query, c.answer))
            .method(loggedVar(c.changeMethod))
            .define();
        Object obj(c.name);
        Arrays a;
        // Locks the object with a real double scalar, the format that the next input is compared
        // with.
        obj.step({a.scalar(1)});
        callLog().clear();
        obj.step({a.keep(changedInput(c.change))});
        // A refused change releases the object first and then repeats the complete first-step
        // sequence. An allowed change only validates the new inputs and reports them to the change
        // method before stepping; the properties are not validated again.
        if (c.resetup) {
            EXPECT_EQ(callLog(), (Log{"releaseImpl", "validatePropertiesImpl", "validateInputsImpl",
                                      "setupImpl", "resetImpl", "stepImpl"}));
        } else {
            EXPECT_EQ(callLog(), (Log{"validateInputsImpl", c.changeMethod, "stepImpl"}));
            EXPECT_EQ(obj.sysObj().inputSizeChanged, 0);
        }
        EXPECT_TRUE(obj.sysObj().isLocked());
        callLog().clear();
        // This is a new array of the same format as the previous one, so only a comparison of
        // formats, not of arrays, can find it unchanged.
        obj.step({a.keep(changedInput(c.change))});
        EXPECT_EQ(callLog(), (Log{"stepImpl"})) << "the new format is the cached one";
    }
}

// Both changes are pending for the same step. The tuned properties are finished first, so the
// input validation and the change method already run with them processed.
TEST_F(StepMethod, TunableChangeIsProcessedBeforeAnInputChange) {
    loggingClass("t.stepmethod.Both")
        .method(answering("isInputSizeMutableImpl", true))
        .method(loggedVar("processInputSpecificationChangeImpl"))
        .define();
    Object obj("t.stepmethod.Both");
    Arrays a;
    obj.step({a.scalar(1)});
    callLog().clear();
    obj.sysObj().setTunableParamHasChanged("Gain");
    // A 1-by-2 matrix after a scalar changes the size alone, which this class allows, so no
    // release or set-up appears in the log.
    obj.step({a.matrix(1, 2)});
    EXPECT_EQ(callLog(),
              (Log{"validatePropertiesImpl", "processTunedPropertiesImpl", "validateInputsImpl",
                   "processInputSpecificationChangeImpl", "stepImpl"}));
}

TEST_F(StepMethod, CountChecksOfAFixedStepMethodOnALockedObject) {
    loggingClass("t.stepmethod.Counts").define();
    Object obj("t.stepmethod.Counts");
    Arrays a;
    obj.step({a.scalar(1)});
    // Taken after the successful first step, so it holds the flags of a locked object; the three
    // refused calls below must leave them exactly so.
    const FlagSnapshot before(obj.sysObj());

    // The arguments are the class, the method, the expected count and the given count. The object
    // itself is not counted: stepImpl takes obj and u, which makes 1 expected against 2 given.
    const resource_core::BaseMsgID inputs = raisedMessage([&] {
        obj.step({a.scalar(1), a.scalar(2)});
    });
    EXPECT_EQ(inputs.id(), "quarnhost:sysobj:wrongNumInputs");
    EXPECT_EQ(inputs.arguments, (std::vector<resource_core::MessageArgument>{
                                    str("t.stepmethod.Counts"), str("stepImpl"), num(1), num(2)}));

    // Too few inputs raise the same id as too many here; only the given count, the last argument,
    // tells the cases apart.
    const resource_core::BaseMsgID none = raisedMessage([&] { obj.step({}); });
    EXPECT_EQ(none.id(), "quarnhost:sysobj:wrongNumInputs");
    EXPECT_EQ(none.arguments[3], num(0));

    const resource_core::BaseMsgID outputs = raisedMessage([&] { obj.step({a.scalar(1)}, 2); });
    EXPECT_EQ(outputs.id(), "quarnhost:sysobj:tooManyOutputs");
    EXPECT_EQ(outputs.arguments, (std::vector<resource_core::MessageArgument>{
                                     str("t.stepmethod.Counts"), str("stepImpl"), num(1), num(2)}));
    EXPECT_TRUE(before == FlagSnapshot(obj.sysObj()));
    EXPECT_TRUE(obj.sysObj().isLocked());
}

TEST_F(StepMethod, FirstStepWithTooManyInputsFailsInSetupAndStaysUnlocked) {
    loggingClass("t.stepmethod.FirstCounts").define();
    Object obj("t.stepmethod.FirstCounts");
    Arrays a;
    // Taken before any step, so the comparison after the failure shows that the attempted set-up
    // left no flag behind. The correct step at the end shows that the object can still be used.
    const FlagSnapshot before(obj.sysObj());
    const resource_core::BaseMsgID msg = raisedMessage([&] {
        obj.step({a.scalar(1), a.scalar(2)});
    });
    EXPECT_EQ(msg.id(), "quarnhost:sysobj:wrongNumInputs");
    EXPECT_FALSE(obj.sysObj().isLocked());
    EXPECT_TRUE(before == FlagSnapshot(obj.sysObj()));
    EXPECT_EQ(obj.step({a.scalar(1)}), 1);
}

TEST_F(StepMethod, VariableStepMethodGetsNoCountCheckAndANewInputCountSetsUpAgain) {
    loggingClass("t.stepmethod.Var", Method("stepImpl")
                                         .in("obj")
                                         .varargin()
                                         .out("y")
                                         .access(qcos::kAccessProtected)
                                         .body([](Call& c) {
                                             callLog().push_back("stepImpl");
                                             // nargin counts the object as well, so one is
                                             // subtracted: a step with three inputs arrives with
                                             // nargin 4 and gives 3.
                                             c.setOut(0, qxCreateDoubleScalar(c.nargin() - 1));
                                         }))
        .define();
    Object obj("t.stepmethod.Var");
    Arrays a;
    obj.step({a.scalar(1), a.scalar(2)});
    callLog().clear();
    // Two inputs were set up and three arrive. With varargin this is no count error, but the
    // set-up no longer fits, so the object is released and set up anew within this step.
    std::vector<qxArray*> out = obj.call("step", 1, {a.scalar(1), a.scalar(2), a.scalar(3)});
    a.keep(out[0]);
    EXPECT_EQ(qxGetScalar(out[0]), 3.0);
    EXPECT_EQ(callLog(), (Log{"releaseImpl", "validatePropertiesImpl", "validateInputsImpl",
                              "setupImpl", "resetImpl", "stepImpl"}));
}

TEST_F(StepMethod, AuthorErrorInStepImplLeavesTheObjectLockedAndTheFlagsRestored) {
    // Static, so the body can read it without capturing it and the test can switch the failure on
    // and off after the class is defined.
    static bool fail = false;
    loggingClass("t.stepmethod.Throws", Method("stepImpl")
                                            .in("obj")
                                            .in("u")
                                            .out("y")
                                            .access(qcos::kAccessProtected)
                                            .body([](Call& c) {
                                                callLog().push_back("stepImpl");
                                                if (fail) {
                                                    throw foundation::core::except::bad_alloc();
                                                }
                                                c.setOut(0, qxCreateDoubleScalar(7));
                                            }))
        .define();
    Object obj("t.stepmethod.Throws");
    Arrays a;
    obj.step({a.scalar(1)});
    const FlagSnapshot before(obj.sysObj());
    // Counted after the first step, when its input is already alive. The failing step adds its own
    // input, which the Arrays object keeps, so the total may grow by one; a larger growth would
    // mean that step leaked an array.
    const std::int64_t live = qxLiveArrayCount();
    fail = true;
    EXPECT_THROW(obj.step({a.scalar(1)}), foundation::core::except::IException);
    fail = false;
    EXPECT_TRUE(obj.sysObj().isLocked());
    EXPECT_TRUE(before == FlagSnapshot(obj.sysObj()));
    EXPECT_EQ(qxLiveArrayCount(), live + 1) << "only the new input array is alive";
    // The next step logs stepImpl alone, so the error has cost the object neither its set-up nor
    // its lock.
    callLog().clear();
    EXPECT_EQ(obj.step({a.scalar(1)}), 1);
    EXPECT_EQ(callLog(), (Log{"stepImpl"}));
}

TEST_F(StepMethod, FailingSetupLeavesTheFlagsAsTheyWereAndTheNextStepSetsUp) {
    // Starts as true, so the very first step fails inside setupImpl, after the validation has run
    // and before the object is locked.
    static bool fail = true;
    ClassDef("t.stepmethod.BadSetup")
        .inherits("quarn.System")
        .method(logged("validatePropertiesImpl"))
        .method(loggedVar("validateInputsImpl"))
        .method(
            Method("setupImpl").in("obj").in("u").access(qcos::kAccessProtected).body([](Call&) {
                callLog().push_back("setupImpl");
                if (fail) {
                    throw foundation::core::except::bad_alloc();
                }
            }))
        .method(logged("resetImpl"))
        .method(copyingStep())
        .define();
    Object obj("t.stepmethod.BadSetup");
    Arrays a;
    const FlagSnapshot before(obj.sysObj());
    EXPECT_THROW(obj.step({a.scalar(1)}), foundation::core::except::IException);
    EXPECT_FALSE(obj.sysObj().isLocked());
    EXPECT_TRUE(before == FlagSnapshot(obj.sysObj()));
    fail = false;
    // Drops the calls of the failed attempt. The sequence then logged begins with the property
    // validation again, so the set-up starts over and does not resume where it failed.
    callLog().clear();
    EXPECT_EQ(obj.step({a.scalar(1)}), 1);
    EXPECT_EQ(callLog(), (Log{"validatePropertiesImpl", "validateInputsImpl", "setupImpl",
                              "resetImpl", "stepImpl"}));
}

TEST_F(StepMethod, SurplusOutputsAreDroppedAndNoOutputRequestedStillGivesOne) {
    loggingClass("t.stepmethod.Three", Method("stepImpl")
                                           .in("obj")
                                           .in("u")
                                           .out("a")
                                           .out("b")
                                           .out("c")
                                           .access(qcos::kAccessProtected)
                                           .body([](Call& c) {
                                               // Sets all three outputs whatever number was asked
                                               // for, which leaves step with surplus outputs to
                                               // destroy.
                                               for (int i = 0; i < 3; ++i) {
                                                   c.setOut(i, qxCreateDoubleScalar(i + 1));
                                               }
                                           }))
        .method(Method("getNumOutputsImpl")
                    .in("obj")
                    .out("n")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) { c.setOut(0, qxCreateDoubleScalar(3)); }))
        .define();
    Object obj("t.stepmethod.Three");
    Arrays a;
    qxArray* u = a.scalar(1);
    // The input u is created before this count and reused for every call, so after each round the
    // total must come back to exactly this value.
    const std::int64_t live = qxLiveArrayCount();
    // Zero requested outputs behave like one: the first output, with value 1, is still handed back
    // and the other two are destroyed.
    for (int nOut : {1, 0}) {
        SCOPED_TRACE(nOut);
        std::vector<qxArray*> out = obj.call("step", nOut, {u});
        ASSERT_NE(out[0], nullptr);
        EXPECT_EQ(qxGetScalar(out[0]), 1.0);
        // Destroyed at once and not given to the Arrays object, which would keep it alive and
        // upset the count on the next line.
        qxDestroyArray(out[0]);
        EXPECT_EQ(qxLiveArrayCount(), live) << "the surplus outputs are destroyed";
    }
    std::vector<qxArray*> all = obj.call("step", 3, {u});
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(all[static_cast<std::size_t>(i)], nullptr);
        EXPECT_EQ(qxGetScalar(all[static_cast<std::size_t>(i)]), i + 1.0);
        a.keep(all[static_cast<std::size_t>(i)]);
    }
}

// The counts are checked both on the first step and on the locked object. Surplus inputs raise
// tooManyInputs here, where an object without StrictDefaults raises wrongNumInputs.
TEST_F(StepMethod, StrictDefaultsCheckCountsStrictly) {
    loggingClass("t.stepmethod.Strict").attr("StrictDefaults").define();
    Object obj("t.stepmethod.Strict");
    Arrays a;
    const resource_core::BaseMsgID first = raisedMessage([&] {
        obj.step({a.scalar(1), a.scalar(2)});
    });
    EXPECT_EQ(first.id(), "quarnhost:sysobj:tooManyInputs");
    EXPECT_EQ(first.arguments, (std::vector<resource_core::MessageArgument>{
                                   str("t.stepmethod.Strict"), str("stepImpl"), num(1), num(2)}));
    EXPECT_EQ(obj.step({a.scalar(1)}), 1);
    EXPECT_EQ(obj.sysObj().strictDefaults, 1);
    EXPECT_EQ(raisedMessage([&] {
                  obj.step({a.scalar(1), a.scalar(2)});
              }).id(),
              "quarnhost:sysobj:tooManyInputs");
    EXPECT_EQ(raisedMessage([&] { obj.step({a.scalar(1)}, 2); }).id(),
              "quarnhost:sysobj:tooManyOutputs");

    // One named input followed by varargin sets a lower limit and no upper one: no input fails
    // with 1 expected and 0 given, while three inputs pass, two of them through varargin.
    loggingClass("t.stepmethod.StrictVar",
                 Method("stepImpl")
                     .in("obj")
                     .in("u")
                     .varargin()
                     .out("y")
                     .access(qcos::kAccessProtected)
                     .body([](Call& c) { c.setOut(0, qxCreateDoubleScalar(0)); }))
        .attr("StrictDefaults")
        .define();
    Object var("t.stepmethod.StrictVar");
    const resource_core::BaseMsgID few = raisedMessage([&] { var.step({}); });
    EXPECT_EQ(few.id(), "quarnhost:sysobj:notEnoughInputs");
    EXPECT_EQ(few.arguments, (std::vector<resource_core::MessageArgument>{
                                 str("t.stepmethod.StrictVar"), str("stepImpl"), num(1), num(0)}));
    EXPECT_EQ(var.step({a.scalar(1), a.scalar(2), a.scalar(3)}), 1);
}

TEST_F(StepMethod, StrictObjectRefusesAnOutputWhoseComplexityChanges) {
    static bool complexOut = false;
    loggingClass("t.stepmethod.StrictOut",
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
    Object obj("t.stepmethod.StrictOut");
    Arrays a;
    // Both steps give a real output, so the complex one that follows is a change from what the
    // object has already handed back.
    obj.step({a.scalar(1)});
    obj.step({a.scalar(1)});
    complexOut = true;
    // By the time the output is refused, stepImpl has already created it. Growth by one, for the
    // new input alone, shows that it was destroyed and not leaked.
    const std::int64_t live = qxLiveArrayCount();
    const resource_core::BaseMsgID msg = raisedMessage([&] { obj.step({a.scalar(1)}); });
    complexOut = false;
    EXPECT_EQ(msg.id(), "quarnhost:sysobj:outputComplexityChanged");
    EXPECT_EQ(msg.arguments,
              (std::vector<resource_core::MessageArgument>{str("t.stepmethod.StrictOut"), num(1)}));
    EXPECT_EQ(qxLiveArrayCount(), live + 1) << "the refused output is destroyed";
}

} // namespace
} // namespace step_test

namespace step_test {
namespace {

// Calls the exported function directly, without step in front of it, on an object that was never
// set up. No set-up method appears in the log; a pending tunable change is still processed.
TEST_F(StepMethod, ExportedStepImplCallLeavesOutTheParameterInputs) {
    loggingClass("t.stepmethod.Direct",
                 Method("stepImpl")
                     .in("obj")
                     .varargin()
                     .out("n")
                     .access(qcos::kAccessProtected)
                     .body([](Call& c) { c.setOut(0, qxCreateDoubleScalar(c.nargin() - 1)); }))
        .define();
    Object obj("t.stepmethod.Direct");
    Arrays a;
    obj.sysObj().cacheNumParamInputs(2);
    // Taken before the tunable change is marked, so the equality at the end also requires the call
    // to have cleared that mark.
    const FlagSnapshot before(obj.sysObj());
    obj.sysObj().setTunableParamHasChanged("Gain");
    // Five values go in: the object and four inputs. The two cached parameter inputs are left out,
    // so stepImpl sees nargin 3 and returns 3 - 1 = 2.
    std::vector<qcos::COSValue> in{obj.array(), a.scalar(1), a.scalar(2), a.scalar(3), a.scalar(4)};
    qcos::COSValue out[1];
    int nOut = 1;
    soqcos::callStepImpl(nOut, out, static_cast<int>(in.size()), in.data());
    a.keep(out[0].array());
    EXPECT_EQ(qxGetScalar(out[0].array()), 2.0) << "the object and 2 of the 4 inputs";
    // The stepImpl of this class writes nothing to the log, so its own call shows only in the
    // output value checked above.
    EXPECT_EQ(callLog(), (Log{"validatePropertiesImpl", "processTunedPropertiesImpl"}));
    EXPECT_TRUE(before == FlagSnapshot(obj.sysObj()));
}

} // namespace
} // namespace step_test
