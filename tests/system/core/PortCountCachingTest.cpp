// What getNumInputs keeps in the state library for the block: under strict defaults a variable
// input count is kept as 1; a count it has fixed is answered without asking the author again,
// also for a stepImpl that declares no inputs.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StepTestSupport.hpp"

namespace step_test {
namespace {

int& inputAnswer() {
    static int n = 0;
    return n;
}
int& inputQuestions() {
    static int n = 0;
    return n;
}

Method countingGetNumInputsImpl() {
    return Method("getNumInputsImpl")
        .in("obj")
        .out("n")
        .access(qcos::kAccessProtected)
        .body([](Call& c) {
            ++inputQuestions();
            c.setOut(0, qxCreateDoubleScalar(inputAnswer()));
        });
}

// stepImpl(obj, varargin): the default getNumInputsImpl answers a variable (negative) count.
void defineVariable(const char* className, bool strict) {
    ClassDef def(className);
    def.inherits("quarn.System")
        .method(Method("stepImpl").in("obj").varargin().access(qcos::kAccessProtected));
    if (strict) {
        def.attr("StrictDefaults");
    }
    def.define();
}

double answerOf(const Object& o, const char* method) {
    const std::vector<qxArray*> out = o.call(method, 1);
    const matrix::unique_array answer(out[0]);
    return qxGetScalar(answer.get());
}

class PortCountCaching : public ::testing::Test {
protected:
    void SetUp() override {
        static bool defined = false;
        if (!defined) {
            defined = true;
            defineVariable("t.portcache.Strict", true);
            defineVariable("t.portcache.Plain", false);
            ClassDef("t.portcache.NoInputs")
                .inherits("quarn.System")
                .method(Method("stepImpl")
                            .in("obj")
                            .out("y")
                            .access(qcos::kAccessProtected)
                            .body([](Call& c) { c.setOut(0, qxCreateDoubleScalar(1)); }))
                .method(countingGetNumInputsImpl())
                .define();
        }
        inputAnswer() = 0;
        inputQuestions() = 0;
    }
};

TEST_F(PortCountCaching, StrictDefaultsKeepOneForAVariableInputCount) {
    struct Case {
        const char* className;
        int kept;
    };
    for (const Case& c : {Case{"t.portcache.Strict", 1}, Case{"t.portcache.Plain", -1}}) {
        SCOPED_TRACE(c.className);
        const Object o(c.className);
        EXPECT_EQ(answerOf(o, "getNumInputs"), 1.0) << "a variable count is answered as 1";
        EXPECT_EQ(o.sysObj().numFixedInputs, c.kept) << "the count the block reads";
    }
}

TEST_F(PortCountCaching, FixedCountOfAStepWithoutInputsIsNotAskedAgain) {
    inputAnswer() = 0;
    const Object o("t.portcache.NoInputs");
    EXPECT_EQ(answerOf(o, "getNumInputs"), 0.0);
    EXPECT_EQ(inputQuestions(), 1);
    EXPECT_EQ(o.sysObj().numFixedInputs, 0);
    inputAnswer() = 5; // an answer that would show if the author were asked again
    EXPECT_EQ(answerOf(o, "getNumInputs"), 0.0);
    EXPECT_EQ(answerOf(o, "nargin"), 0.0);
    EXPECT_EQ(inputQuestions(), 1) << "the fixed count is used as it is";
}

} // namespace
} // namespace step_test
