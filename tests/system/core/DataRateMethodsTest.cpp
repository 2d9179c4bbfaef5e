// getInputDataRate and getOutputDataRate: the recorded rates of a set-up object, the refusal
// before set-up, the index checks and the checks of an author's answer.
#include <cstdint>
#include <functional>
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
using testing_support::str;
using Args = std::vector<resource_core::MessageArgument>;

// What the author's getInputDataRateImpl of "t.rate.Authored" answers.
std::function<qxArray*()>& authorRate() {
    // The class is defined once but its answer changes from case to case, so the method body looks
    // the maker up here on every call.
    static std::function<qxArray*()> make;
    return make;
}

void defineClasses() {
    static bool defined = false;
    // SetUp calls this before each test, while the class definitions stay in place for the whole
    // process; the static flag limits them to the first call.
    if (defined) {
        return;
    }
    defined = true;
    ClassDef("t.rate.One")
        .inherits("quarn.System")
        .method(answeringScalar(Method("stepImpl").in("obj").in("u").out("y"), 1))
        .define();
    ClassDef("t.rate.Two")
        .inherits("quarn.System")
        .method(testing_support::twoInputStep())
        .define();
    // The body calls authorRate()() with two pairs of parentheses: the first fetches the maker set
    // at that moment, the second makes the array. A test must set the maker before it asks for the
    // rate.
    ClassDef("t.rate.Authored")
        .inherits("quarn.System")
        .method(answeringScalar(Method("stepImpl").in("obj").in("u").out("y"), 1))
        .method(Method("getInputDataRateImpl")
                    .in("obj")
                    .in("index")
                    .out("rate")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) { c.setOut(0, authorRate()()); }))
        .define();
    // The answer declared as a double scalar: the library reads it as the scalar it is.
    ClassDef("t.rate.RawScalar")
        .inherits("quarn.System")
        .method(answeringScalar(Method("stepImpl").in("obj").in("u").out("y"), 1))
        .method(Method("getOutputDataRateImpl")
                    .in("obj")
                    .in("index")
                    .out("rate", "double scalar")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) { c.setOut(0, qxCreateDoubleScalar(4)); }))
        .define();
}

class DataRateMethods : public ::testing::Test {
protected:
    void SetUp() override { defineClasses(); }
    Arrays arrays;

    // Takes over the answer and releases it on return, so callers can compare array counts right
    // after the call.
    static double rateOf(const Object& o, const char* method, qxArray* index) {
        std::vector<qxArray*> out = o.call(method, 1, {index});
        const matrix::unique_array rate(out[0]);
        EXPECT_TRUE(qxIsScalar(rate.get())) << method;
        return qxGetScalar(rate.get());
    }
};

TEST_F(DataRateMethods, SetUpObjectAnswersTheBaseRateForEachPort) {
    const Object o("t.rate.One");
    // The first step sets the object up, and the default answer needs the rates recorded by that.
    // The second step further down shows that stepping again leaves them unchanged.
    o.step({arrays.scalar(1)});
    EXPECT_EQ(rateOf(o, "getInputDataRate", arrays.scalar(1)), 1.0);
    EXPECT_EQ(rateOf(o, "getOutputDataRate", arrays.scalar(1)), 1.0);
    o.step({arrays.scalar(2)});
    EXPECT_EQ(rateOf(o, "getInputDataRate", arrays.scalar(1)), 1.0) << "after another step";
    EXPECT_EQ(o.sysObj().inQueryCall, 0);
    EXPECT_EQ(o.sysObj().inImplCall, 0);
}

TEST_F(DataRateMethods, DefaultIsRefusedBeforeSetUp) {
    for (const char* method : {"getInputDataRate", "getOutputDataRate"}) {
        SCOPED_TRACE(method);
        // Each method gets a new object that is never stepped, so the refusal cannot depend on
        // what the other method did.
        const Object o("t.rate.One");
        // Made before the count is taken, because `arrays` supplies it and it would otherwise look
        // like a leak of the refused call.
        qxArray* index = arrays.scalar(1);
        const std::int64_t before = qxLiveArrayCount();
        const resource_core::BaseMsgID msg =
            testing_support::raisedMessage([&] { o.call(method, 1, {index}); });
        EXPECT_EQ(msg.id(), "QUARN:system:getDataRateNeedsSetup");
        // Unlike a refused answer of the constant queries, this error names the public method that
        // was called.
        EXPECT_EQ(msg.arguments, (Args{str(method)}));
        EXPECT_EQ(qxLiveArrayCount(), before);
        EXPECT_EQ(o.sysObj().inQueryCall, 0);
        EXPECT_EQ(o.sysObj().inImplCall, 0);
    }
}

// The default answers all input rates at once: with two inputs that is no single rate.
TEST_F(DataRateMethods, DefaultAnswerOfTwoInputsIsNotOneRate) {
    const Object o("t.rate.Two");
    // Index 1 is valid for two inputs, so the index check lets the call through and it is the
    // answer itself that gets refused.
    o.step({arrays.scalar(1), arrays.scalar(2)});
    const resource_core::BaseMsgID msg =
        testing_support::raisedMessage([&] { o.call("getInputDataRate", 1, {arrays.scalar(1)}); });
    EXPECT_EQ(msg.id(), "QUARN:system:mustReturnPositiveIntScalar");
    EXPECT_EQ(msg.arguments, (Args{str("getInputDataRate"), str("2^31")}));
}

TEST_F(DataRateMethods, PortIndexIsCheckedAgainstTheCount) {
    const Object o("t.rate.One");
    o.step({arrays.scalar(1)});
    struct Case {
        const char* method;
        // A double, as the index array holds one; it is cast back to a whole number for the
        // comparison with the message argument.
        double index;
        const char* id;
    };
    const Case cases[] = {
        {"getInputDataRate", 2, "quarnhost:sysobj:invalidInputIndex"},
        {"getOutputDataRate", 2, "quarnhost:sysobj:invalidOutputIndex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.index));
        const resource_core::BaseMsgID msg =
            testing_support::raisedMessage([&] { o.call(c.method, 1, {arrays.scalar(c.index)}); });
        EXPECT_EQ(msg.id(), c.id);
        // The arguments are the index asked for and then the number of ports, here 2 and 1.
        EXPECT_EQ(msg.arguments, (Args{num(static_cast<std::int64_t>(c.index)), num(1)}));
    }
}

TEST_F(DataRateMethods, AuthorAnswerMustBeAPositiveWholeNumber) {
    struct Case {
        const char* name;
        std::function<qxArray*()> make;
        bool accepted;
    };
    // The limit itself is excluded: 2147483647, which is 2^31 - 1, is accepted and 2147483648 is
    // refused. A logical true is refused although its value is 1, so the type counts as well as
    // the value. An empty, a 1x2 and a null answer all end in the same error.
    const Case cases[] = {
        {"2147483647", [] { return qxCreateDoubleScalar(2147483647.0); }, true},
        {"int8 zero", [] { return qxCreateNumericMatrix(1, 1, qxINT8_CLASS); }, false},
        {"2147483648", [] { return qxCreateDoubleScalar(2147483648.0); }, false},
        {"0", [] { return qxCreateDoubleScalar(0); }, false},
        {"2.5", [] { return qxCreateDoubleScalar(2.5); }, false},
        {"1x2", [] { return qxCreateDoubleMatrix(1, 2); }, false},
        {"empty", [] { return qxCreateDoubleMatrix(0, 0); }, false},
        {"logical", [] { return qxCreateLogicalScalar(true); }, false},
        {"nothing", [] { return static_cast<qxArray*>(nullptr); }, false},
    };
    const Object o("t.rate.Authored");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be set before the call, since the method body fetches the maker only when it
        // runs.
        authorRate() = c.make;
        qxArray* index = arrays.scalar(1);
        const std::int64_t before = qxLiveArrayCount();
        if (c.accepted) {
            // The expected value is written out for the single accepted case; another accepted row
            // would need a value of its own.
            EXPECT_EQ(rateOf(o, "getInputDataRate", index), 2147483647.0);
        } else {
            const resource_core::BaseMsgID msg =
                testing_support::raisedMessage([&] { o.call("getInputDataRate", 1, {index}); });
            EXPECT_EQ(msg.id(), "QUARN:system:mustReturnPositiveIntScalar");
            EXPECT_EQ(msg.arguments, (Args{str("getInputDataRate"), str("2^31")}));
        }
        EXPECT_EQ(qxLiveArrayCount(), before);
        EXPECT_EQ(o.sysObj().inQueryCall, 0);
        EXPECT_EQ(o.sysObj().inImplCall, 0);
    }
    // The object has never been stepped in this test, and asking for the rate must not set it up
    // as a side effect.
    EXPECT_FALSE(o.sysObj().isLocked()) << "an author's rate needs no set-up";
}

// Before set-up the output count comes from the step method's declaration; it is recorded so
// that the index is checked against it.
TEST_F(DataRateMethods, RawScalarAnswerIsReadByItsDeclaredType) {
    const Object o("t.rate.RawScalar");
    EXPECT_EQ(rateOf(o, "getOutputDataRate", arrays.scalar(1)), 4.0);
    // The object was never stepped, so this count was recorded by the query above. The next call
    // is checked against it: index 2 with a count of 1 is refused.
    EXPECT_EQ(o.sysObj().numOutputs, 1);
    const resource_core::BaseMsgID msg =
        testing_support::raisedMessage([&] { o.call("getOutputDataRate", 1, {arrays.scalar(2)}); });
    EXPECT_EQ(msg.id(), "quarnhost:sysobj:invalidOutputIndex");
    EXPECT_EQ(msg.arguments, (Args{num(2), num(1)}));
}

} // namespace
