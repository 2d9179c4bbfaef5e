// isInputDirectFeedthrough: the answers before and after set-up, for classes with and without
// the Nondirect mixin, and the checks of its arguments.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MessageAssertions.hpp"
#include "ScalarAnswerMethods.hpp"
#include "StepTestSupport.hpp"

namespace {

using step_test::Arrays;
using step_test::Call;
using step_test::ClassDef;
using step_test::Method;
using step_test::Object;
using testing_support::answeringScalar;
using testing_support::num;
using testing_support::twoInputStep;
using Args = std::vector<resource_core::MessageArgument>;

void defineClasses() {
    static bool defined = false;
    if (defined) {
        return;
    }
    defined = true;
    ClassDef("t.feed.Plain").inherits("quarn.System").method(twoInputStep()).define();
    ClassDef("t.feed.Strict")
        .inherits("quarn.System")
        .attr("StrictDefaults")
        .method(twoInputStep())
        .define();
    ClassDef("t.feed.Counted")
        .inherits("quarn.System")
        .method(answeringScalar(Method("getNumInputsImpl").in("obj").out("n"), 2))
        .method(answeringScalar(Method("stepImpl").in("obj").varargin().out("y"), 1))
        .define();
    ClassDef("t.feed.Varargin")
        .inherits("quarn.System")
        .method(answeringScalar(Method("stepImpl").in("obj").varargin().out("y"), 1))
        .define();
}

class FeedthroughMethod : public ::testing::Test {
protected:
    void SetUp() override { defineClasses(); }
    Arrays arrays;
    qxArray* u() { return arrays.scalar(1); }
};

TEST_F(FeedthroughMethod, UnlockedObjectWithoutTheMixinFeedsEveryInputThrough) {
    const Object o("t.feed.Plain");
    for (const int asked : {0, 1, 2}) {
        SCOPED_TRACE(asked);
        std::vector<qxArray*> flags = o.call("isInputDirectFeedthrough", asked);
        for (int i = 0; i < std::max(asked, 1); ++i) {
            EXPECT_TRUE(qxIsLogicalScalarTrue(flags[static_cast<std::size_t>(i)]));
        }
        for (qxArray* f : flags) {
            qxDestroyArray(f);
        }
    }
    EXPECT_FALSE(o.sysObj().isLocked());
}

TEST_F(FeedthroughMethod, LockedObjectAnswersTheRecordedFlags) {
    const Object o("t.feed.Plain");
    o.step({u(), u()});
    o.sysObj().directFeedthrough = {1, 0};
    std::vector<qxArray*> flags = o.call("isInputDirectFeedthrough", 2, {u(), u()});
    EXPECT_TRUE(qxIsLogicalScalarTrue(flags[0]));
    EXPECT_TRUE(qxIsLogicalScalar(flags[1]));
    EXPECT_FALSE(qxIsLogicalScalarTrue(flags[1]));
    for (qxArray* f : flags) {
        qxDestroyArray(f);
    }
}

TEST_F(FeedthroughMethod, VariableInputsHaveEmptyAnswers) {
    const Object o("t.feed.Varargin");
    std::vector<qxArray*> flags = o.call("isInputDirectFeedthrough", 2, {u(), u()});
    for (qxArray* f : flags) {
        EXPECT_EQ(std::string(qxGetClassName(f)), "double");
        EXPECT_TRUE(qxIsEmpty(f));
        EXPECT_EQ(qxGetM(f), 0u);
        qxDestroyArray(f);
    }
}

struct ArgumentCase {
    const char* className;
    int inputs; // after the object
    int outputs;
    const char* key;
    Args args;
};

TEST_F(FeedthroughMethod, ArgumentsAreCheckedAgainstTheNumberOfInputs) {
    const ArgumentCase cases[] = {
        {"t.feed.Plain", 3, 1, "maxNumInputsFewerAllowed", {num(2), num(3)}},
        {"t.feed.Plain", 1, 3, "incorrectDirectFeedthroughOutputs", {num(3), num(2)}},
        {"t.feed.Strict", 3, 1, "incorrectDirectFeedthroughArguments", {num(0), num(2)}},
        {"t.feed.Strict", 1, 1, "incorrectDirectFeedthroughArguments", {num(0), num(2)}},
        {"t.feed.Strict", 0, 3, "incorrectDirectFeedthroughOutputs", {num(3), num(2)}},
        {"t.feed.Counted", 1, 1, "incorrectDirectFeedthroughArguments", {num(0), num(2)}},
    };
    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + c.key);
        const Object o(c.className);
        std::vector<qxArray*> inputs;
        for (int i = 0; i < c.inputs; ++i) {
            inputs.push_back(u());
        }
        const std::int64_t before = qxLiveArrayCount();
        const resource_core::BaseMsgID msg = testing_support::raisedMessage(
            [&] { o.call("isInputDirectFeedthrough", c.outputs, inputs); });
        EXPECT_EQ(msg.id(), std::string("QUARN:system:") + c.key);
        EXPECT_EQ(msg.arguments, c.args);
        EXPECT_EQ(qxLiveArrayCount(), before);
    }
    const Object strict("t.feed.Strict");
    std::vector<qxArray*> flags = strict.call("isInputDirectFeedthrough", 2, {u(), u()});
    EXPECT_TRUE(qxIsLogicalScalarTrue(flags[1])) << "one argument per input is accepted";
    for (qxArray* f : flags) {
        qxDestroyArray(f);
    }
}

// A class with the Nondirect mixin answers through its isInputDirectFeedthroughImpl while it is
// not set up; its answers come back as it gave them once checked.
TEST_F(FeedthroughMethod, AuthorAnswersMustBeNumericLogicalOrEmpty) {
    struct AnswerCase {
        const char* name;
        qxArray* (*make)();
        bool accepted;
    };
    const AnswerCase answers[] = {
        {"logical", [] { return qxCreateLogicalScalar(true); }, true},
        {"double", [] { return qxCreateDoubleScalar(0); }, true},
        {"empty", [] { return qxCreateDoubleMatrix(0, 0); }, true},
        {"char", [] { return qxCreateString("yes"); }, false},
        {"struct", [] { return qxCreateStructMatrix(1, 1, {}); }, false},
    };
    for (const AnswerCase& a : answers) {
        SCOPED_TRACE(a.name);
        ClassDef("t.feed.Answering")
            .inherits("quarn.System")
            .inherits("quarn.system.mixin.Nondirect")
            .method(answeringScalar(Method("outputImpl").in("obj").in("u").out("y"), 1))
            .method(Method("isInputDirectFeedthroughImpl")
                        .in("obj")
                        .in("u")
                        .out("flag")
                        .access(qcos::kAccessProtected)
                        .body([make = a.make](Call& c) { c.setOut(0, make()); }))
            .define();
        const Object o("t.feed.Answering");
        qxArray* input = u();
        const std::int64_t before = qxLiveArrayCount();
        if (a.accepted) {
            std::vector<qxArray*> flags = o.call("isInputDirectFeedthrough", 1, {input});
            const matrix::unique_array expected(a.make());
            EXPECT_EQ(std::string(qxGetClassName(flags[0])), qxGetClassName(expected.get()));
            qxDestroyArray(flags[0]);
        } else {
            const resource_core::BaseMsgID msg = testing_support::raisedMessage(
                [&] { o.call("isInputDirectFeedthrough", 1, {input}); });
            EXPECT_EQ(msg.id(), "QUARN:system:DirectFeedthroughNotLogical");
            EXPECT_TRUE(msg.arguments.empty());
        }
        EXPECT_EQ(qxLiveArrayCount(), before);
        EXPECT_EQ(o.sysObj().inQueryCall, 0);
        EXPECT_EQ(o.sysObj().tunableReadGuard, 0);
        EXPECT_EQ(o.sysObj().inImplCall, 0);
    }
}

} // namespace
