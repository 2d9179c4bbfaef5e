// Author answers declared "double scalar": the host refuses what is no real scalar, naming the
// method; a scalar that is no valid count gets the library's own message.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>

#include "MessageAssertions.hpp"

namespace {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;
using testing_support::num;
using testing_support::raisedMessage;
using testing_support::str;
using Args = std::vector<resource_core::MessageArgument>;

constexpr const char* kCounts = "t.rawscalar.Counts";

std::function<qxArray*()>& answer() {
    static std::function<qxArray*()> make;
    return make;
}

class RawScalarAnswers : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ClassDef(kCounts)
            .inherits("quarn.System")
            .method(Method("getNumInputsImpl")
                        .in("obj")
                        .out("n", "double scalar")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) { c.setOut(0, answer()()); }))
            .define();
    }

    // getNumInputs of a new object, through the host's call entry.
    static resource_core::BaseMsgID countError() {
        matrix::unique_array object(host::construct(kCounts));
        qxArray* in[1] = {object.get()};
        qxArray* out[1] = {nullptr};
        const std::int64_t live = qxLiveArrayCount();
        resource_core::BaseMsgID msg =
            raisedMessage([&] { host::callMethod("getNumInputs", 1, out, 1, in); });
        EXPECT_EQ(out[0], nullptr);
        EXPECT_EQ(qxLiveArrayCount(), live) << "the refused answer is destroyed";
        return msg;
    }
};

TEST_F(RawScalarAnswers, AnAnswerThatIsNoRealScalarIsRefusedByTheHost) {
    struct Row {
        const char* label;
        std::function<qxArray*()> make;
    };
    const Row rows[] = {
        {"[3 4]",
         [] {
             qxArray* a = qxCreateDoubleMatrix(1, 2);
             qxGetPr(a)[0] = 3;
             qxGetPr(a)[1] = 4;
             return a;
         }},
        {"[]", [] { return qxCreateDoubleMatrix(0, 0); }},
        {"'x'", [] { return qxCreateString("x"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        answer() = row.make;
        const resource_core::BaseMsgID msg = countError();
        EXPECT_EQ(msg.id(), "quarnhost:cos:invalidOutputType");
        EXPECT_EQ(msg.arguments, (Args{str("getNumInputsImpl"), num(1), str("double scalar")}));
    }
}

TEST_F(RawScalarAnswers, AScalarThatIsNoCountGetsTheLibrarysMessage) {
    for (double value : {2.5, -1.0, std::numeric_limits<double>::quiet_NaN(), 2147483648.0}) {
        SCOPED_TRACE(value);
        answer() = [value] { return qxCreateDoubleScalar(value); };
        const resource_core::BaseMsgID msg = countError();
        EXPECT_EQ(msg.id(), "QUARN:system:mustReturnNonnegativeIntScalar");
        EXPECT_EQ(msg.arguments, (Args{str("getNumInputsImpl"), str("2^31-1")}));
    }
}

TEST_F(RawScalarAnswers, AValidCountIsTheAnswer) {
    answer() = [] { return qxCreateDoubleScalar(3); };
    matrix::unique_array object(host::construct(kCounts));
    qxArray* in[1] = {object.get()};
    qxArray* out[1] = {nullptr};
    host::callMethod("getNumInputs", 1, out, 1, in);
    matrix::unique_array n(out[0]);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(qxGetScalar(n.get()), 3.0);
}

} // namespace
