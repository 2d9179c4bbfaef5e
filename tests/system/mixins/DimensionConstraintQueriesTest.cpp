// The public dimension-constraint queries: the port asked by default, the number of arguments,
// the port indices an object accepts (fixed, variable, strict and parameter inputs), the number
// of outputs they cache, and the class the author's answer must have.
#include "mixins/DimensionConstraints.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <qcos/om.hpp>

#include "LoggedCallTest.hpp"

namespace step_test {
namespace {

using testing_support::raisedID;

// A constraint as the host makes it, of class `cls` ("quarn.system.InputDimensionConstraint" ...).
qxArray* makeConstraint(const std::string& cls) {
    // The call asks for one output and passes a count of 0 inputs; `noArgs` has one null slot
    // because C++ allows no array of length zero. The caller owns the constraint returned.
    qxArray* out[1] = {nullptr};
    qxArray* noArgs[1] = {nullptr};
    host::callFunction(cls, 1, out, 0, noArgs);
    return out[0];
}

// An author constraint method that logs the index it was given ("<name> <class> <value>") and
// answers what `answer` makes.
Method constraintMethod(const std::string& name, const std::function<qxArray*()>& answer) {
    // The lambda copies `name` and `answer`, as the method runs long after this function has
    // returned. Port 1 is logged as "getInputDimensionConstraintImpl double 1.000000", since
    // std::to_string writes six decimals, and the expected logs rely on that spelling.
    return Method(name)
        .in("obj")
        .in("index")
        .out("flag")
        .access(qcos::kAccessProtected)
        .body([name, answer](Call& c) {
            // Input 0 is the object and input 1 the index. A null index is logged as "none
            // -1.000000" instead of being read.
            const qxArray* index = c.in(1);
            callLog().push_back(name + " " + (index != nullptr ? qxGetClassName(index) : "none") +
                                " " + std::to_string(index != nullptr ? qxGetScalar(index) : -1.0));
            // `answer` runs anew for every call, so two calls never share one array.
            c.setOut(0, answer());
        });
}

// The signature matters here, not the body: besides `obj` it has two inputs and two outputs, and
// the highest ports expected below (2, or 3 with a parameter input) are derived from those counts.
// Changing the signature changes those numbers.
Method inputsAndOutputsStep() {
    return Method("stepImpl")
        .in("obj")
        .in("u")
        .in("v")
        .out("y")
        .out("z")
        .access(qcos::kAccessProtected)
        .body([](Call& c) {
            c.setOut(0, qxCreateDoubleScalar(0));
            c.setOut(1, qxCreateDoubleScalar(0));
        });
}

// Two inputs, two outputs and constraint methods answering constraints of the right classes.
void defineConstraintClass(const char* cls, bool strictDefaults = false) {
    // The attribute marks the class alone. The strict cases below also set `strictDefaults` in the
    // SysObj by hand before they ask.
    ClassDef def(cls);
    if (strictDefaults) {
        def.attr("StrictDefaults");
    }
    def.inherits("quarn.System")
        .method(inputsAndOutputsStep())
        .method(constraintMethod(
            "getInputDimensionConstraintImpl",
            [] { return makeConstraint("quarn.system.InputDimensionConstraint"); }))
        .method(constraintMethod(
            "getOutputDimensionConstraintImpl",
            [] { return makeConstraint("quarn.system.OutputDimensionConstraint"); }))
        .define();
}

// The query's answer (destroyed), or the ID of its error.
std::string outcome(const Object& o, const char* query, const std::vector<qxArray*>& inputs) {
    // The answer is destroyed before returning, so callers can compare the number of live arrays
    // around this helper. An exception without a message ID is not caught here and reaches the
    // test.
    try {
        std::vector<qxArray*> out = o.call(query, 1, inputs);
        // The pointer has to be tested before the array is destroyed; afterwards its value means
        // nothing.
        const bool answered = out[0] != nullptr;
        qxDestroyArray(out[0]);
        return answered ? "answered" : "no answer";
    } catch (const foundation::core::except::IMsgIDException& e) {
        return e.getMessageID().id();
    }
}

class DimensionConstraintQueries : public LoggedCallTest {};

TEST_F(DimensionConstraintQueries, WithoutAnIndexTheFirstPortIsAsked) {
    defineConstraintClass("t.dimsq.FirstPort");
    Object o("t.dimsq.FirstPort");
    // Counted after the object exists, so that the object's own arrays belong to the baseline.
    const std::int64_t arrays = qxLiveArrayCount();
    for (const char* query : {"getInputDimensionConstraint", "getOutputDimensionConstraint"}) {
        std::vector<qxArray*> out = o.call(query, 1);
        // The owner destroys the answer at the end of each pass. Any array still extra at the
        // final count was therefore left by the query itself.
        const matrix::unique_array answer(out[0]);
        EXPECT_NE(answer, nullptr) << query;
    }
    // The author's method sees a real double 1 although the caller passed no index, so the default
    // is filled in before the call and not left to the author.
    EXPECT_EQ(callLog(), (Log{"getInputDimensionConstraintImpl double 1.000000",
                              "getOutputDimensionConstraintImpl double 1.000000"}));
    EXPECT_EQ(qxLiveArrayCount(), arrays) << "the port value made by the query is destroyed";
}

TEST_F(DimensionConstraintQueries, MoreThanOneIndexIsRefused) {
    defineConstraintClass("t.dimsq.Args");
    Object o("t.dimsq.Args");
    Arrays arrays;
    // Taken before any index is made: two queries with two scalars each give the 4 arrays added in
    // the last check, which `arrays` still holds at that point.
    const std::int64_t before = qxLiveArrayCount();
    for (const char* query : {"getInputDimensionConstraint", "getOutputDimensionConstraint"}) {
        // The destroy runs only if the query wrongly answers; it keeps such a failure from also
        // leaking the answer.
        const resource_core::BaseMsgID msg = raisedMessage([&] {
            std::vector<qxArray*> out = o.call(query, 1, {arrays.scalar(1), arrays.scalar(2)});
            qxDestroyArray(out[0]);
        });
        EXPECT_EQ(msg.id(), "QUARN:system:numberInputArgsConstraints") << query;
        // The message names the public query that was called, not the author's Impl method.
        EXPECT_EQ(msg.arguments, (Args{str(query)}));
    }
    EXPECT_TRUE(callLog().empty()) << "refused before the author is asked";
    EXPECT_EQ(qxLiveArrayCount(), before + 4) << "only the test's own arrays";
}

// `prepare` sets the counts in the SysObj of a new object before the query runs. `highest` serves
// twice: as the last port that must be accepted, and as the number the refusal message must carry.
struct PortCase {
    const char* what;
    const char* cls;
    std::function<void(sysobj::SysObj&)> prepare;
    int highest; // the last accepted input port
};

// Two fixed inputs and one parameter input accept ports 1 to 3; under strict defaults with the
// number of inputs not fixed and no parameter inputs only port 1; with the number not fixed the
// public getNumInputs answers (2 inputs of the step method and the parameter input, counted
// once). Under strict defaults a fixed number of inputs is taken as it is, none included: only
// a number not fixed counts as one input.
TEST_F(DimensionConstraintQueries, InputPortIndices) {
    const char* plain = "t.dimsq.InputPorts";
    const char* strict = "t.dimsq.StrictInputPorts";
    defineConstraintClass(plain);
    defineConstraintClass(strict, true);
    const PortCase cases[] = {
        {"two fixed inputs, one parameter input", plain,
         [](sysobj::SysObj& s) {
             // Fixed and parameter inputs add up: 2 + 1 makes 3 the highest port, so 4 is refused.
             s.cacheNumFixedInputs(2);
             s.cacheNumParamInputs(1);
         },
         3},
        {"strict, not fixed, no parameter inputs", strict,
         [](sysobj::SysObj& s) { s.strictDefaults = 1; }, 1},
        {"not fixed, one parameter input", plain,
         [](sysobj::SysObj& s) { s.cacheNumParamInputs(1); }, 3},
        {"not fixed, no parameter inputs", plain, [](sysobj::SysObj&) {}, 2},
        {"variable inputs (-1), not strict", plain,
         [](sysobj::SysObj& s) { s.cacheNumFixedInputs(-1); }, 1},
        {"strict, two fixed inputs, one parameter input", strict,
         [](sysobj::SysObj& s) {
             // With the number fixed, strict defaults change nothing: again 2 + 1 = 3, as in the
             // first case.
             s.strictDefaults = 1;
             s.cacheNumFixedInputs(2);
             s.cacheNumParamInputs(1);
         },
         3},
        {"strict, no fixed inputs, one parameter input", strict,
         [](sysobj::SysObj& s) {
             // Zero is a fixed number, not an unknown one: 0 + 1 parameter input accepts port 1
             // and refuses port 2. If zero were taken as not fixed, it would count as one input
             // and port 2 would pass.
             s.strictDefaults = 1;
             s.cacheNumFixedInputs(0);
             s.cacheNumParamInputs(1);
         },
         1},
    };
    // Each question on a fresh object: asking getNumInputs fixes the number of inputs.
    for (const PortCase& c : cases) {
        Arrays arrays;
        for (int port = 1; port <= c.highest; ++port) {
            Object o(c.cls);
            c.prepare(o.sysObj());
            qxArray* index = arrays.scalar(port);
            // Read after the object and the index are made, so the comparison covers the query
            // alone.
            const std::int64_t before = qxLiveArrayCount();
            EXPECT_EQ(outcome(o, "getInputDimensionConstraint", {index}), "answered")
                << c.what << ", port " << port;
            EXPECT_EQ(qxLiveArrayCount(), before) << c.what;
        }
        // The refused values are one past the highest port, zero, a fraction, an array that is no
        // scalar and a complex number. They are all made before the loop starts and stay alive in
        // `arrays`, so they do not disturb the counts taken inside it.
        for (qxArray* refused :
             {arrays.scalar(c.highest + 1), arrays.scalar(0), arrays.scalar(1.5),
              arrays.matrix(1, 2), arrays.keep(qxCreateDoubleMatrix(1, 1, qxCOMPLEX))}) {
            Object o(c.cls);
            c.prepare(o.sysObj());
            const std::int64_t held = qxLiveArrayCount();
            const resource_core::BaseMsgID msg = raisedMessage([&] {
                std::vector<qxArray*> out = o.call("getInputDimensionConstraint", 1, {refused});
                qxDestroyArray(out[0]);
            });
            EXPECT_EQ(msg.id(), "QUARN:system:portIndexForDimsConstraints") << c.what;
            // The message carries the highest port, so the computed limit is checked for every
            // refused value, even where the value would be refused under any limit, as 0 or 1.5
            // would.
            EXPECT_EQ(msg.arguments, (Args{str("getInputDimensionConstraint"), num(c.highest)}))
                << c.what;
            EXPECT_EQ(qxLiveArrayCount(), held) << c.what;
        }
    }
}

// The number of outputs, asked of getNumOutputs when it is not fixed and then kept in the SysObj.
TEST_F(DimensionConstraintQueries, OutputPortIndicesAndTheCachedNumberOfOutputs) {
    defineConstraintClass("t.dimsq.OutputPorts");
    Object o("t.dimsq.OutputPorts");
    // The precondition of the caching check: were the number already set here, the 2 found after
    // the query would prove nothing.
    ASSERT_EQ(o.sysObj().numOutputs, sysobj::SysObj::kNotFixed);
    Arrays arrays;
    // Port 2 is the last one accepted, since the step method has the outputs `y` and `z`.
    EXPECT_EQ(outcome(o, "getOutputDimensionConstraint", {arrays.scalar(2)}), "answered");
    EXPECT_EQ(o.sysObj().numOutputs, 2) << "cached from getNumOutputs";
    const resource_core::BaseMsgID msg = raisedMessage([&] {
        std::vector<qxArray*> out = o.call("getOutputDimensionConstraint", 1, {arrays.scalar(3)});
        qxDestroyArray(out[0]);
    });
    EXPECT_EQ(msg.id(), "QUARN:system:portIndexForDimsConstraints");
    EXPECT_EQ(msg.arguments, (Args{str("getOutputDimensionConstraint"), num(2)}));

    // A second object is needed because the first now holds 2 as its cached number. The class
    // lacks the strict attribute, so the flag set by hand is what makes this object strict.
    Object strict("t.dimsq.OutputPorts");
    strict.sysObj().strictDefaults = 1;
    strict.sysObj().cacheNumOutputs(-1);
    EXPECT_EQ(outcome(strict, "getOutputDimensionConstraint", {arrays.scalar(1)}), "answered");
    EXPECT_EQ(outcome(strict, "getOutputDimensionConstraint", {arrays.scalar(2)}),
              "QUARN:system:portIndexForDimsConstraints")
        << "a variable number of outputs counts as one under strict defaults";
}

// `answer` is a function and not an array because each case is asked twice, without and with an
// index, and each refused answer is destroyed.
struct ClassCase {
    const char* query;
    std::function<qxArray*()> answer;
    const char* expected;
};

// An answer of another class is destroyed and its slot emptied before the error.
TEST_F(DimensionConstraintQueries, AnAnswerOfAnotherClassIsRefused) {
    // The other kind of constraint is refused in both directions, so being some dimension
    // constraint is not enough; the class must fit the query.
    const ClassCase cases[] = {
        {"getOutputDimensionConstraint", [] { return qxCreateDoubleScalar(1); },
         "quarn.system.OutputDimensionConstraint"},
        {"getInputDimensionConstraint",
         [] { return makeConstraint("quarn.system.OutputDimensionConstraint"); },
         "quarn.system.InputDimensionConstraint"},
        {"getOutputDimensionConstraint",
         [] { return makeConstraint("quarn.system.InputDimensionConstraint"); },
         "quarn.system.OutputDimensionConstraint"},
        {"getInputDimensionConstraint", [] { return qxCreateString("Unspecified"); },
         "quarn.system.InputDimensionConstraint"},
    };
    int n = 0;
    for (const ClassCase& c : cases) {
        // The answer is built into the class, so each case defines its own, from
        // "t.dimsq.BadClass0" to "t.dimsq.BadClass3".
        const std::string cls = "t.dimsq.BadClass" + std::to_string(n++);
        ClassDef(cls)
            .inherits("quarn.System")
            .method(inputsAndOutputsStep())
            .method(constraintMethod("getInputDimensionConstraintImpl", c.answer))
            .method(constraintMethod("getOutputDimensionConstraintImpl", c.answer))
            .define();
        Object o(cls.c_str());
        // Compared after each refusal: the error leaves through the author call, and the flags
        // must be back as they were then too.
        const FlagSnapshot flags(o.sysObj());
        for (const bool withIndex : {false, true}) {
            const matrix::unique_array index(qxCreateDoubleScalar(1));
            const std::int64_t before = qxLiveArrayCount();
            const qcos::COSValue in[2] = {qcos::COSValue(o.array()), qcos::COSValue(index.get())};
            qcos::COSValue out[1] = {qcos::COSValue(qxCreateDoubleScalar(9))};
            // Destroying the array leaves its old pointer in the slot, so the slot is overwritten
            // with an empty value next. The array is made and gone after `before` was read, which
            // leaves the count unchanged.
            qxDestroyArray(out[0].array()); // a slot that held something before
            out[0] = qcos::COSValue();
            int nOut = 0;
            const bool input = std::string(c.query) == "getInputDimensionConstraint";
            // The functions are called directly because the slot has to be looked at after the
            // throw; `Object::call` hands its outputs back as a return value, which an exception
            // would lose.
            const resource_core::BaseMsgID msg = raisedMessage([&] {
                if (input) {
                    // The count includes the object, so 1 means no index and 2 means one index.
                    soqcos::impl::getInputDimensionConstraint(o.instance(), nOut, out,
                                                              withIndex ? 2 : 1, in);
                } else {
                    soqcos::impl::getOutputDimensionConstraint(o.instance(), nOut, out,
                                                               withIndex ? 2 : 1, in);
                }
            });
            EXPECT_EQ(msg.id(), "QUARN:system:badDimensionConstraintClass") << cls;
            EXPECT_EQ(msg.arguments, (Args{str(c.query), str(c.expected)})) << cls;
            // A pointer left here would refer to a destroyed array, and a caller that cleans up
            // its outputs would destroy it a second time.
            EXPECT_EQ(out[0].array(), nullptr) << cls << ": the slot is emptied";
            EXPECT_EQ(qxLiveArrayCount(), before) << cls << ": the answer is destroyed";
            EXPECT_EQ(FlagSnapshot(o.sysObj()), flags) << cls;
        }
    }
}

// Direct calls with no argument but the object or with three: the argument check runs first.
TEST_F(DimensionConstraintQueries, DirectCallsCheckTheNumberOfArguments) {
    defineConstraintClass("t.dimsq.Direct");
    Object o("t.dimsq.Direct");
    const matrix::unique_array one(qxCreateDoubleScalar(1));
    // Three arguments are the object and two indices, one more than the query takes. Both index
    // slots hold the same array, which `one` owns and destroys once.
    const qcos::COSValue in[3] = {qcos::COSValue(o.array()), qcos::COSValue(one.get()),
                                  qcos::COSValue(one.get())};
    qcos::COSValue out[1];
    int nOut = 1;
    EXPECT_EQ(raisedID([&] {
                  soqcos::impl::getOutputDimensionConstraint(o.instance(), nOut, out, 3, in);
              }),
              "QUARN:system:numberInputArgsConstraints");
    EXPECT_EQ(out[0].array(), nullptr);
    EXPECT_TRUE(callLog().empty());
}

// The author calls on their own: the arguments as given, no port check, the answer unchecked.
TEST_F(DimensionConstraintQueries, TheAuthorCallsHandTheArgumentsOnUnchanged) {
    defineConstraintClass("t.dimsq.AuthorCalls");
    Object o("t.dimsq.AuthorCalls");
    // Port 7 lies beyond the two inputs and two outputs, so the public queries would refuse it.
    // That it reaches the log shows that no port check ran.
    const matrix::unique_array port(qxCreateDoubleScalar(7));
    const qcos::COSValue in[2] = {qcos::COSValue(o.array()), qcos::COSValue(port.get())};
    const FlagSnapshot flags(o.sysObj());
    const std::int64_t before = qxLiveArrayCount();
    for (const bool input : {true, false}) {
        qcos::COSValue out[1];
        // Starts at 0 so that the 1 checked below must have been written by the call.
        int nOut = 0;
        if (input) {
            soqcos::impl::callInputDimensionConstraintImpl(o.instance(), nOut, out, 2, in);
        } else {
            soqcos::impl::callOutputDimensionConstraintImpl(o.instance(), nOut, out, 2, in);
        }
        // Takes over the answer, which is destroyed at the end of the pass; without this the final
        // count would be off by one for each call.
        const matrix::unique_array answer(out[0].array());
        EXPECT_EQ(nOut, 1);
        EXPECT_TRUE(qxIsA(answer.get(), input ? "quarn.system.InputDimensionConstraint"
                                              : "quarn.system.OutputDimensionConstraint"));
    }
    EXPECT_EQ(callLog(), (Log{"getInputDimensionConstraintImpl double 7.000000",
                              "getOutputDimensionConstraintImpl double 7.000000"}));
    EXPECT_EQ(qxLiveArrayCount(), before);
    EXPECT_EQ(FlagSnapshot(o.sysObj()), flags);
}

} // namespace
} // namespace step_test
