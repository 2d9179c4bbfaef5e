// Tests of setup on the less common roads: S-function classes, a fixed number of inputs that
// differs from the inputs passed, the output-complexity questions of strict objects, accelerated
// objects, and the whole range of impulse-response answers.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/HostFunctions.hpp>

#include "MessageAssertions.hpp"
#include "StepTestSupport.hpp"

namespace step_test {
namespace {

using testing_support::num;
using testing_support::raisedMessage;
using testing_support::str;
using Log = std::vector<std::string>;

// Fixture for the tests in this group. The call log they compare is reached through the shared
// function callLog(), not held as a member, so entries left by one test would show up in the next
// unless they are removed.
class SetupEdgeCases : public ::testing::Test {
protected:
    // Runs once before each test, not between the objects within a test. A test that sets up a
    // second object and compares the log has to clear it again itself.
    void SetUp() override { callLog().clear(); }
};

// A protected index query that logs "<name>(<index>)" and answers `answer(index)`.
Method indexQuery(const std::string& name, const std::function<bool(double)>& answer) {
    // The body runs later, when the object is asked, after this function has returned. It
    // therefore captures name and answer by value; references would dangle by then.
    return Method(name)
        .in("obj")
        .in("index")
        .out("flag")
        .access(qcos::kAccessProtected)
        .body([name, answer](Call& c) {
            // Input 0 is the object itself, so the index is input 1.
            const double index = qxGetScalar(c.in(1));
            // The cast to int keeps the log text short: std::to_string on the double 1 would give
            // "1.000000" and match no expected entry.
            callLog().push_back(name + "(" + std::to_string(static_cast<int>(index)) + ")");
            c.setOut(0, qxCreateLogicalScalar(answer(index)));
        });
}

// Each block uses a new object of the same class, because a successful setup leaves the object
// locked. All three mutability questions are defined and answer true, so a data-type question
// would appear in the log if setup asked it; the expected logs contain size and complexity
// questions only.
TEST_F(SetupEdgeCases, SFunClassChecksTheExactCountAndAsksNoDataTypeQuestion) {
    loggingClass(
        "t.setupedge.SFun",
        Method("stepImpl").in("obj").varargin().access(qcos::kAccessProtected).body([](Call&) {
            // No log expected in this test holds this entry, so a setup that also ran the step
            // would fail the comparison.
            callLog().push_back("stepImpl");
        }))
        .inherits("quarn.system.SFunSystem")
        .method(indexQuery("isInputSizeMutableImpl", [](double) { return true; }))
        .method(indexQuery("isInputComplexityMutableImpl", [](double) { return true; }))
        .method(indexQuery("isInputDataTypeMutableImpl", [](double) { return true; }))
        .define();
    Arrays a;
    {
        // Two fixed inputs and one parameter input: three arguments after the object, and
        // the mutability questions are asked for all three although four were passed.
        Object obj("t.setupedge.SFun");
        // The step method takes a variable list and gives no count of its own, so the counts are
        // cached by hand before setup: 2 fixed plus 1 parameter input makes 3 expected.
        obj.sysObj().cacheNumFixedInputs(2);
        obj.sysObj().cacheNumParamInputs(1);
        const resource_core::BaseMsgID msg = raisedMessage([&] {
            obj.call("setup", 0, {a.scalar(1), a.scalar(2)});
        });
        EXPECT_EQ(msg.id(), "quarnhost:sysobj:wrongNumInputs");
        // The last two arguments are the expected and the received count: 2 + 1 = 3 expected, 2
        // passed.
        EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{
                                     str("t.setupedge.SFun"), str("stepImpl"), num(3), num(2)}));
        EXPECT_FALSE(obj.sysObj().isLocked());
    }
    {
        Object obj("t.setupedge.SFun");
        obj.sysObj().cacheNumFixedInputs(2);
        obj.sysObj().cacheNumParamInputs(1);
        // The refused call above may have logged author calls before it raised its error, so the
        // log starts afresh here.
        callLog().clear();
        obj.call("setup", 0, {a.scalar(1), a.scalar(2), a.scalar(3)});
        // The order matters as well as the entries: all size questions come first, then all
        // complexity questions, each with indices 1 to 3, and both groups stand between the
        // property and the input validation.
        EXPECT_EQ(callLog(),
                  (Log{"validatePropertiesImpl", "isInputSizeMutableImpl(1)",
                       "isInputSizeMutableImpl(2)", "isInputSizeMutableImpl(3)",
                       "isInputComplexityMutableImpl(1)", "isInputComplexityMutableImpl(2)",
                       "isInputComplexityMutableImpl(3)", "validateInputsImpl", "setupImpl"}));
        EXPECT_TRUE(obj.sysObj().isLocked());
        EXPECT_EQ(obj.sysObj().numFixedInputs, 2) << "an S-function class keeps its count";
    }
    {
        // A count the class answers for a variable list (here none fixed, then varargin):
        // the sum N - P is negative and no input is asked about.
        Object obj("t.setupedge.SFun");
        obj.sysObj().cacheNumParamInputs(1);
        callLog().clear();
        obj.call("setup", 0, {a.scalar(1)});
        EXPECT_EQ(callLog(), (Log{"validatePropertiesImpl", "validateInputsImpl", "setupImpl"}));
        // The open count stays at -1 after a successful setup. In a class without the S-function
        // base, setup replaces an open count with the number of inputs passed.
        EXPECT_EQ(obj.sysObj().numFixedInputs, -1);
        EXPECT_TRUE(obj.sysObj().isLocked());
    }
}

// With 2 cached as the fixed count, passing 1 input sets inputSizeChanged to 1 and passing 2
// leaves it at 0. Setup completes and locks the object in both cases, so the mismatch is recorded
// rather than refused.
TEST_F(SetupEdgeCases, AFixedInputCountOtherThanTheInputsPassedMarksAnInputSizeChange) {
    loggingClass(
        "t.setupedge.Fixed2",
        Method("stepImpl").in("obj").varargin().access(qcos::kAccessProtected).body([](Call&) {}))
        .define();
    struct Case {
        int passed;
        std::uint8_t changed;
    };
    for (const Case& c : {Case{1, 1}, Case{2, 0}}) {
        SCOPED_TRACE(c.passed);
        Object obj("t.setupedge.Fixed2");
        obj.sysObj().cacheNumFixedInputs(2);
        Arrays a;
        std::vector<qxArray*> inputs;
        for (int i = 0; i < c.passed; ++i) {
            inputs.push_back(a.scalar(i));
        }
        obj.call("setup", 0, inputs);
        EXPECT_EQ(obj.sysObj().inputSizeChanged, c.changed);
        // The cached formats follow the inputs actually passed, not the fixed count of 2: one
        // input gives one format.
        EXPECT_EQ(obj.sysObj().getNumCachedInputSpecs(), c.passed);
        EXPECT_TRUE(obj.sysObj().isLocked());
    }
}

TEST_F(SetupEdgeCases, StrictObjectIsAskedTheComplexityOfEachOutputWithOneBasedIndices) {
    // Static, so that the method body below can write to it without a capture. It also keeps its
    // contents between runs of the test in one process, hence the clear before setup.
    static std::vector<std::uint8_t> queryFlag;
    // Defines the same class under two names, with strict defaults as the sole difference, so that
    // any difference in the log comes from that attribute.
    const auto define = [](const char* name, bool strict) {
        ClassDef def = loggingClass(name, Method("stepImpl")
                                              .in("obj")
                                              .in("u")
                                              .out("a")
                                              .out("b")
                                              .out("c")
                                              .access(qcos::kAccessProtected)
                                              .body([](Call&) {}));
        def.method(Method("getNumOutputsImpl")
                       .in("obj")
                       .out("n")
                       .access(qcos::kAccessProtected)
                       .body([](Call& c) { c.setOut(0, qxCreateDoubleScalar(3)); }))
            .method(Method("isOutputComplexityLockedImpl")
                        .in("obj")
                        .in("index")
                        .out("flag")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            const double index = qxGetScalar(c.in(1));
                            callLog().push_back("isOutputComplexityLockedImpl(" +
                                                std::to_string(static_cast<int>(index)) + ")");
                            // Reads the flag while the question is running. It is back at 0 once
                            // setup returns, so it can't be observed from outside the call.
                            queryFlag.push_back(
                                soqcos::getImplInstance(c.self())->getSysObj()->inQueryCall);
                            // Locks just the middle of three outputs. An index off by one in
                            // either direction would then move the locked output to a neighbour
                            // and be noticed.
                            c.setOut(0, qxCreateLogicalScalar(index == 2));
                        }));
        if (strict) {
            def.attr("StrictDefaults");
        }
        def.define();
    };
    define("t.setupedge.StrictOuts", true);
    define("t.setupedge.PlainOuts", false);
    Arrays a;

    Object strict("t.setupedge.StrictOuts");
    queryFlag.clear();
    strict.call("setup", 0, {a.scalar(1)});
    EXPECT_EQ(callLog(), (Log{"validatePropertiesImpl", "validateInputsImpl",
                              "isOutputComplexityLockedImpl(1)", "isOutputComplexityLockedImpl(2)",
                              "isOutputComplexityLockedImpl(3)", "setupImpl"}));
    EXPECT_EQ(queryFlag, (std::vector<std::uint8_t>{1, 1, 1}));
    // The author's question counts from 1 and this accessor from 0: the true answer for index 2 is
    // found at 1, while 0 and 2 stay unlocked.
    EXPECT_FALSE(strict.sysObj().isOutputComplexityLocked(0));
    EXPECT_TRUE(strict.sysObj().isOutputComplexityLocked(1));
    EXPECT_FALSE(strict.sysObj().isOutputComplexityLocked(2));
    EXPECT_EQ(strict.sysObj().inQueryCall, 0);

    callLog().clear();
    Object plain("t.setupedge.PlainOuts");
    plain.call("setup", 0, {a.scalar(1)});
    EXPECT_EQ(callLog(), (Log{"validatePropertiesImpl", "validateInputsImpl", "setupImpl"}));
    EXPECT_TRUE(plain.sysObj().isLocked());
}

TEST_F(SetupEdgeCases, AcceleratedObjectCallsSetupQexWithTheHandleFirstAndStillLocks) {
    loggingClass("t.setupedge.Accel").define();
    static std::vector<const qxArray*> seen;
    // The function is found by its name, and the lambda captures nothing because seen is static.
    // It copies the argument pointers, not the arrays, which is enough to compare the handle by
    // identity.
    host::registerFunction("setupQex", [](int nOut, qxArray**, int nIn, qxArray* const* in) {
        EXPECT_EQ(nOut, 0);
        seen.assign(in, in + nIn);
    });
    Object obj("t.setupedge.Accel");
    qxArray* handle = qxCreateDoubleScalar(42);
    // Setting this handle is what puts the object on the accelerated path; the class itself is an
    // ordinary logging class.
    obj.sysObj().generatedCodeHandle = handle; // owned by the SysObj
    Arrays a;
    qxArray* u = a.scalar(5);
    seen.clear();
    obj.call("setup", 0, {u});
    // Unregistered before the checks, since a failing ASSERT_EQ returns from the test at once and
    // would leave the function registered for later tests.
    host::unregisterFunction("setupQex");
    // An assertion rather than an expectation, because the lines below index elements 0 and 2. The
    // three arguments are one more than the object and u.
    ASSERT_EQ(seen.size(), 3u) << "one argument more than the call had";
    EXPECT_EQ(seen[0], handle);
    EXPECT_EQ(qxGetScalar(seen[2]), 5.0);
    EXPECT_EQ(callLog(), (Log{"setupImpl"})) << "the sequence before setupImpl is skipped";
    EXPECT_TRUE(obj.sysObj().isLocked());
    EXPECT_EQ(obj.sysObj().numOutputs, 1) << "the number of outputs is cached";
    EXPECT_EQ(obj.sysObj().setupStage, 0);
    // One input was passed, yet no format is cached on this path, unlike an ordinary setup, which
    // caches one for each input passed.
    EXPECT_EQ(obj.sysObj().getNumCachedInputSpecs(), 0);
}

TEST_F(SetupEdgeCases, ImpulseResponseAnswersAtTheLimitsAndOutsideThem) {
    struct Case {
        const char* name;
        // A function rather than a ready array, so that the answer is created during the setup
        // call and falls within the live-array count taken before it.
        std::function<qxArray*()> make;
        bool valid;
        // Compared for valid answers only; the 0 in the refused rows is a filler.
        double kept;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The finite limit lies between 2147483647 (2^31 - 1), which is kept, and 2147483648 (2^31),
    // which is refused. Positive infinity is accepted although it is larger, so a plain
    // upper-bound comparison would not do.
    const Case cases[] = {
        {"t.setupedge.IrlInf", [inf] { return qxCreateDoubleScalar(inf); }, true, inf},
        {"t.setupedge.IrlMax", [] { return qxCreateDoubleScalar(2147483647.0); }, true,
         2147483647.0},
        {"t.setupedge.IrlMinusInf", [inf] { return qxCreateDoubleScalar(-inf); }, false, 0},
        {"t.setupedge.IrlNaN", [] { return qxCreateDoubleScalar(std::nan("")); }, false, 0},
        {"t.setupedge.IrlBeyond", [] { return qxCreateDoubleScalar(2147483648.0); }, false, 0},
        {"t.setupedge.IrlComplex",
         [] {
             qxArray* z = qxCreateDoubleMatrix(1, 1, qxCOMPLEX);
             // The real part alone would be an acceptable length, so the refusal is due to the
             // array being complex.
             qxGetPr(z)[0] = 3;
             return z;
         },
         false, 0},
        {"t.setupedge.IrlVector", [] { return qxCreateDoubleMatrix(1, 2); }, false, 0},
        {"t.setupedge.IrlEmpty", [] { return qxCreateDoubleMatrix(0, 0); }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::function<qxArray*()> make = c.make;
        loggingClass(c.name)
            .method(Method("getImpulseResponseLengthImpl")
                        .in("obj")
                        .out("n")
                        .access(qcos::kAccessProtected)
                        .body([make](Call& call) { call.setOut(0, make()); }))
            .define();
        Object obj(c.name);
        Arrays a;
        if (c.valid) {
            obj.call("setup", 0, {a.scalar(1)});
            EXPECT_EQ(obj.sysObj().impulseResponseLength, c.kept);
            EXPECT_TRUE(obj.sysObj().isLocked());
        } else {
            qxArray* u = a.scalar(1);
            // Counted after the object and u exist, so neither affects the difference. The answer
            // made during the call is the array at stake: if it were leaked on refusal, the count
            // would end one higher.
            const std::int64_t live = qxLiveArrayCount();
            const resource_core::BaseMsgID msg = raisedMessage([&] { obj.call("setup", 0, {u}); });
            EXPECT_EQ(msg.id(), "QUARN:system:invalidImpulseResponseLength");
            EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{
                                         str("getImpulseResponseLengthImpl"), str("2^31")}));
            EXPECT_FALSE(obj.sysObj().isLocked());
            // The error leaves setup midway, so these checks show that both marks are taken back
            // on the error path too, not just on a normal return.
            EXPECT_EQ(obj.sysObj().internalUpdate, 0);
            EXPECT_EQ(obj.sysObj().inImplCall, 0);
            EXPECT_EQ(qxLiveArrayCount(), live) << "the refused answer is destroyed";
        }
    }
}

// More parameter inputs than inputs: the impulse-response question still gets the object.
TEST_F(SetupEdgeCases, ImpulseResponseQuestionAlwaysGetsTheObject) {
    static std::vector<int> nargins;
    loggingClass(
        "t.setupedge.IrlFewArgs",
        Method("stepImpl").in("obj").varargin().access(qcos::kAccessProtected).body([](Call&) {}))
        .method(Method("getImpulseResponseLengthImpl")
                    .in("obj")
                    .varargin()
                    .out("n")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) {
                        // Records the argument count including the object. The value -100 marks a
                        // call without an object and can't be mistaken for a real count.
                        nargins.push_back(c.self() != nullptr ? c.nargin() : -100);
                        c.setOut(0, qxCreateDoubleScalar(4));
                    }))
        .define();
    Object obj("t.setupedge.IrlFewArgs");
    // One input less two parameter inputs gives -1, so a count derived from that difference could
    // drop the object as well. The expected argument count is 1, the object alone.
    obj.sysObj().cacheNumParamInputs(2);
    Arrays a;
    nargins.clear();
    obj.call("setup", 0, {a.scalar(1)});
    // Comparing the whole vector also checks that setup asks the question exactly once.
    EXPECT_EQ(nargins, (std::vector<int>{1}));
    EXPECT_EQ(obj.sysObj().impulseResponseLength, 4.0);
}

} // namespace
} // namespace step_test
