// The impulse-response length: the answers accepted and refused (by the public query and by
// set-up alike), an empty answer, and the length a locked object keeps from its set-up.
#include "mixins/ImpulseResponse.hpp"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LoggedCallTest.hpp"

namespace step_test {
namespace {

using testing_support::raisedID;

// The answer the author's method gives next, and how often it was asked.
std::function<qxArray*()>& nextLength() {
    // The method body below captures nothing, so a test hands it its answer through this shared
    // function. It has to be set before the first call that asks: running an empty std::function
    // throws std::bad_function_call. It keeps its value from one test to the next.
    static std::function<qxArray*()> make;
    return make;
}
int& lengthAsked() {
    // Shared by the whole process and never reset, so a test compares it with a value it read
    // earlier, not with a fixed number.
    static int asked = 0;
    return asked;
}

void defineLengthClass(const char* cls) {
    loggingClass(cls)
        .method(Method("getImpulseResponseLengthImpl")
                    .in("obj")
                    .out("num")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) {
                        // Counted before the maker runs, so an answer that is refused afterwards
                        // still counts as a question asked.
                        ++lengthAsked();
                        c.setOut(0, nextLength()());
                    }))
        .define();
}

struct LengthCase {
    const char* what;
    // Run more than once per case: for the expected value and again whenever the method is asked.
    // It must therefore return a new array each time, since the results are destroyed separately.
    std::function<qxArray*()> make;
    bool accepted;
};

std::vector<LengthCase> lengthCases() {
    // Captures v by value, because the returned function runs long after this call's parameter is
    // gone.
    auto scalar = [](double v) { return [v] { return qxCreateDoubleScalar(v); }; };
    const double inf = std::numeric_limits<double>::infinity();
    // Accepted are Inf and real, whole numeric scalars from 0 to 2^31 - 1. The bound is tried on
    // both sides: 2147483647 passes and 2147483648 is refused.
    return {
        {"Inf", scalar(inf), true},
        {"0", scalar(0), true},
        {"2147483647", scalar(2147483647.0), true},
        {"int32 5",
         [] {
             // A numeric class other than double is accepted too. The outside query still returns
             // a double, so int32 5 comes back as double 5.
             qxArray* a = qxCreateNumericMatrix(1, 1, qxINT32_CLASS, qxREAL);
             *static_cast<std::int32_t*>(qxGetData(a)) = 5;
             return a;
         },
         true},
        {"-Inf", scalar(-inf), false},
        {"NaN", scalar(std::numeric_limits<double>::quiet_NaN()), false},
        {"1.5", scalar(1.5), false},
        {"-1", scalar(-1), false},
        {"2147483648", scalar(2147483648.0), false},
        {"complex 3",
         [] {
             // Refused for being complex, even though 3 as a real scalar would be in range.
             qxArray* a = qxCreateDoubleMatrix(1, 1, qxCOMPLEX);
             qxGetPr(a)[0] = 3;
             return a;
         },
         false},
        {"[1 2]",
         [] {
             qxArray* a = qxCreateDoubleMatrix(1, 2);
             qxGetPr(a)[0] = 1;
             qxGetPr(a)[1] = 2;
             return a;
         },
         false},
        {"logical true", [] { return qxCreateLogicalScalar(true); }, false},
        {"text", [] { return qxCreateString("3"); }, false},
    };
}

class ImpulseResponseQuery : public LoggedCallTest {};

// The public query from outside and set-up check the answer with the same rule.
TEST_F(ImpulseResponseQuery, AnswersAcceptedAndRefused) {
    defineLengthClass("t.impulse.Lengths");
    Arrays arrays;
    for (const LengthCase& c : lengthCases()) {
        nextLength() = c.make;
        // A separate array from the same maker, so the comparison doesn't depend on what the call
        // does with the answer it receives.
        const matrix::unique_array expected(c.make());
        Object outside("t.impulse.Lengths");
        const FlagSnapshot flags(outside.sysObj());
        // Read after the expected array and the object exist, so a difference at the end comes
        // from the query itself.
        const std::int64_t before = qxLiveArrayCount();
        if (c.accepted) {
            std::vector<qxArray*> out = outside.call("getImpulseResponseLength", 1);
            const matrix::unique_array length(out[0]);
            ASSERT_NE(length, nullptr) << c.what;
            EXPECT_TRUE(std::string(qxGetClassName(length.get())) == "double" &&
                        qxIsScalar(length.get()))
                << c.what;
            EXPECT_EQ(qxGetScalar(length.get()), qxGetScalar(expected.get())) << c.what;
        } else {
            const resource_core::BaseMsgID msg = raisedMessage([&] {
                std::vector<qxArray*> out = outside.call("getImpulseResponseLength", 1);
                // Reached only if the query wrongly returns; the array is then destroyed, and the
                // failure shows up as a missing message rather than also as a leak.
                qxDestroyArray(out[0]);
            });
            EXPECT_EQ(msg.id(), "QUARN:system:invalidImpulseResponseLength") << c.what;
            EXPECT_EQ(msg.arguments, (Args{str("getImpulseResponseLengthImpl"), str("2^31")}))
                << c.what;
        }
        // Checked after the branch has closed, when the returned length or the caught message is
        // already gone. Both the count and the flags must match for refused answers as well as
        // accepted ones.
        EXPECT_EQ(qxLiveArrayCount(), before) << c.what;
        EXPECT_EQ(FlagSnapshot(outside.sysObj()), flags) << c.what;

        // Made before the count is read, because the input outlives the inner block and would
        // otherwise look like a leak.
        qxArray* input = arrays.scalar(1);
        const std::int64_t held = qxLiveArrayCount();
        {
            Object setUp("t.impulse.Lengths");
            if (c.accepted) {
                setUp.step({input});
                // Set-up keeps the length as a plain number, so int32 5 is stored as 5 and Inf
                // compares equal to Inf.
                EXPECT_EQ(setUp.sysObj().impulseResponseLength, qxGetScalar(expected.get()))
                    << c.what;
            } else {
                EXPECT_EQ(raisedID([&] { setUp.step({input}); }),
                          "QUARN:system:invalidImpulseResponseLength")
                    << c.what;
                EXPECT_FALSE(setUp.sysObj().isLocked()) << c.what;
            }
        }
        EXPECT_EQ(qxLiveArrayCount(), held) << c.what;
    }
}

// An empty answer: a 0-by-0 double to a query from outside, refused while set-up asks.
TEST_F(ImpulseResponseQuery, AnEmptyAnswer) {
    defineLengthClass("t.impulse.Empty");
    // Three columns on purpose: an answer passed through unchanged would be 0-by-3 and fail the
    // column check below.
    nextLength() = [] { return qxCreateDoubleMatrix(0, 3); };
    Object o("t.impulse.Empty");
    const std::int64_t before = qxLiveArrayCount();
    {
        std::vector<qxArray*> out = o.call("getImpulseResponseLength", 1);
        const matrix::unique_array length(out[0]);
        ASSERT_NE(length, nullptr);
        EXPECT_TRUE(std::string(qxGetClassName(length.get())) == "double");
        EXPECT_EQ(qxGetM(length.get()), 0u);
        EXPECT_EQ(qxGetN(length.get()), 0u);
    }
    EXPECT_EQ(qxLiveArrayCount(), before);

    // The framework's own call (the internal-update flag set), as set-up makes it.
    o.sysObj().internalUpdate = 1;
    const qcos::COSValue in[1] = {qcos::COSValue(o.array())};
    qcos::COSValue out[1];
    // No output is asked for, yet the count reads 1 after the refusal while the output slot stays
    // null, so there is nothing to destroy.
    int nOut = 0;
    EXPECT_EQ(
        raisedID([&] { soqcos::impl::getImpulseResponseLength(o.instance(), nOut, out, 1, in); }),
        "QUARN:system:invalidImpulseResponseLength");
    EXPECT_EQ(out[0].array(), nullptr);
    EXPECT_EQ(nOut, 1);
    // Cleared by hand so that the step below starts from the ordinary state and set-up makes the
    // internal call itself.
    o.sysObj().internalUpdate = 0;
    EXPECT_EQ(qxLiveArrayCount(), before);

    Arrays arrays;
    EXPECT_EQ(raisedID([&] { o.step({arrays.scalar(1)}); }),
              "QUARN:system:invalidImpulseResponseLength");
}

// A locked object answers the length kept at set-up; the author is not asked again.
TEST_F(ImpulseResponseQuery, ALockedObjectAnswersTheSetUpLength) {
    defineLengthClass("t.impulse.Locked");
    nextLength() = [] { return qxCreateDoubleScalar(5); };
    Object o("t.impulse.Locked");
    Arrays arrays;
    o.step({arrays.scalar(1)});
    ASSERT_TRUE(o.sysObj().isLocked());
    // Changing the answer after set-up tells the two sources apart: 5 can only be the kept length,
    // 7 only a new question.
    nextLength() = [] { return qxCreateDoubleScalar(7); };
    const int asked = lengthAsked();
    std::vector<qxArray*> out = o.call("getImpulseResponseLength", 1);
    const matrix::unique_array length(out[0]);
    EXPECT_EQ(qxGetScalar(length.get()), 5.0);
    EXPECT_EQ(lengthAsked(), asked) << "answered from the set-up record";

    // Release unlocks the object, so the next query goes to the author's method again and gets 7.
    o.call("release", 0);
    std::vector<qxArray*> again = o.call("getImpulseResponseLength", 1);
    const matrix::unique_array unlocked(again[0]);
    EXPECT_EQ(qxGetScalar(unlocked.get()), 7.0) << "asked again once unlocked";
}

// The author's method called from outside gets the object only, whatever follows it.
TEST_F(ImpulseResponseQuery, TheOutsideQueryHandsTheObjectOnly) {
    // The varargin lets this method accept extra inputs, so one that was passed on would show in
    // nargin instead of being stopped by the signature.
    loggingClass("t.impulse.VarArgs")
        .method(Method("getImpulseResponseLengthImpl")
                    .in("obj")
                    .varargin()
                    .out("num")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) {
                        callLog().push_back("length nargin " + std::to_string(c.nargin()));
                        c.setOut(0, qxCreateDoubleScalar(1));
                    }))
        .define();
    Object o("t.impulse.VarArgs");
    const matrix::unique_array extra(qxCreateDoubleScalar(1));
    const qcos::COSValue in[2] = {qcos::COSValue(o.array()), qcos::COSValue(extra.get())};
    qcos::COSValue out[1];
    int nOut = 1;
    // Two values go in, the object and the extra scalar; the log shows that the method received
    // one.
    soqcos::impl::getImpulseResponseLength(o.instance(), nOut, out, 2, in);
    const matrix::unique_array length(out[0].array());
    EXPECT_EQ(qxGetScalar(length.get()), 1.0);
    EXPECT_EQ(callLog(), (Log{"length nargin 1"}));
}

} // namespace
} // namespace step_test
