// The frames that the data-rate and impulse-response questions run the author's method in:
// which of the in-query-call and in-Impl-call flags are raised, the signature the data-rate
// methods must have, and the flags restored afterwards.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ImplCallsTestSupport.hpp"
#include "core/CallLayer.hpp"
#include "mixins/ImpulseResponse.hpp"

namespace {

using namespace implcalls_test::names;

// The two flags as an author body sees them.
std::string seenFlags(Call& c) {
    const sysobj::SysObj& s = implcalls_test::sysObjOf(c);
    return "query " + std::to_string(s.inQueryCall) + " impl " + std::to_string(s.inImplCall);
}

void defineDataRateClass(const char* className) {
    ClassDef(className)
        .inherits("quarn.System")
        .method(
            implMethod("getInputDataRateImpl").in("obj").in("index").out("rate").body([](Call& c) {
                implcalls_test::callLog().push_back("input " + seenFlags(c));
                c.setOut(0, qxCreateDoubleScalar(2));
            }))
        .method(
            implMethod("getOutputDataRateImpl").in("obj").in("index").out("rate").body([](Call& c) {
                implcalls_test::callLog().push_back("output " + seenFlags(c));
                c.setOut(0, qxCreateDoubleScalar(3));
            }))
        .define();
}

TEST(QueryCallFlags, DataRateMethodsRunAsQueriesAndHandTheirAnswerBack) {
    defineDataRateClass("t.queryflags.Rates");
    TestObject o("t.queryflags.Rates");
    const matrix::unique_array index(qxCreateDoubleScalar(1));
    const qcos::COSValue in[] = {o.obj(), index.get()};
    implcalls_test::callLog().clear();
    std::vector<double> answers;
    for (bool input : {true, false}) {
        qcos::COSValue out[1];
        int nOut = 1;
        if (input) {
            soqcos::impl::callGetInputDataRateImpl(o.impl(), nOut, out, 2, in);
        } else {
            soqcos::impl::callGetOutputDataRateImpl(o.impl(), nOut, out, 2, in);
        }
        const matrix::unique_array answer(out[0].array());
        ASSERT_NE(answer, nullptr);
        answers.push_back(qxGetScalar(answer.get()));
    }
    EXPECT_EQ(implcalls_test::callLog(),
              (std::vector<std::string>{"input query 1 impl 1", "output query 1 impl 1"}));
    EXPECT_EQ(answers, (std::vector<double>{2, 3}));
    EXPECT_EQ(implcalls_test::flagsOf(o.sys()), (implcalls_test::Flags{0, 0, 0, 0, 0}));
}

TEST(QueryCallFlags, DataRateMethodWithoutTheIndexIsRefusedBeforeItRuns) {
    ClassDef("t.queryflags.RateNoIndex")
        .inherits("quarn.System")
        .method(implMethod("getInputDataRateImpl").in("obj").out("rate").body([](Call& c) {
            implcalls_test::callLog().push_back("ran");
            c.setOut(0, qxCreateDoubleScalar(1));
        }))
        .method(implMethod("getOutputDataRateImpl")
                    .in("obj")
                    .in("index")
                    .out("rate")
                    .out("extra")
                    .body([](Call& c) {
                        implcalls_test::callLog().push_back("ran");
                        c.setOut(0, qxCreateDoubleScalar(1));
                    }))
        .define();
    TestObject o("t.queryflags.RateNoIndex");
    const matrix::unique_array index(qxCreateDoubleScalar(1));
    const qcos::COSValue in[] = {o.obj(), index.get()};
    implcalls_test::callLog().clear();
    qcos::COSValue out[2];
    int nOut = 1;
    const resource_core::BaseMsgID inputs =
        raisedMessage([&] { soqcos::impl::callGetInputDataRateImpl(o.impl(), nOut, out, 2, in); });
    EXPECT_EQ(inputs.id(), "QUARN:system:invalidImplMethodNumInArgs");
    EXPECT_EQ(inputs.arguments, (Args{str("getInputDataRateImpl"), str("t.queryflags.RateNoIndex"),
                                      str("getInputDataRateImpl"), num(1)}));
    const resource_core::BaseMsgID outputs =
        raisedMessage([&] { soqcos::impl::callGetOutputDataRateImpl(o.impl(), nOut, out, 2, in); });
    EXPECT_EQ(outputs.id(), "QUARN:system:invalidImplMethodNumOutArgs");
    EXPECT_EQ(outputs.arguments,
              (Args{str("getOutputDataRateImpl"), str("t.queryflags.RateNoIndex"),
                    str("getOutputDataRateImpl"), num(1)}));
    EXPECT_TRUE(implcalls_test::callLog().empty());
    EXPECT_EQ(implcalls_test::flagsOf(o.sys()), (implcalls_test::Flags{0, 0, 0, 0, 0}));
}

// The impulse-response question raises the in-query-call flag only inside the System block;
// the in-Impl-call flag always.
TEST(QueryCallFlags, ImpulseResponseQuestionIsAQueryOnlyInsideTheSystemBlock) {
    ClassDef("t.queryflags.Impulse")
        .inherits("quarn.System")
        .method(implMethod("getImpulseResponseLengthImpl").in("obj").out("n").body([](Call& c) {
            implcalls_test::callLog().push_back(seenFlags(c));
            c.setOut(0, qxCreateDoubleScalar(4));
        }))
        .define();
    TestObject o("t.queryflags.Impulse");
    const qcos::COSValue in[] = {o.obj()};
    implcalls_test::callLog().clear();
    EXPECT_EQ(soqcos::impl::queryImpulseResponseLengthForSetup(o.impl(), 1, in), 4.0);
    o.sys().inSystemBlock = 1;
    EXPECT_EQ(soqcos::impl::queryImpulseResponseLengthForSetup(o.impl(), 1, in), 4.0);
    o.sys().inSystemBlock = 0;
    EXPECT_EQ(implcalls_test::callLog(),
              (std::vector<std::string>{"query 0 impl 1", "query 1 impl 1"}));
    EXPECT_EQ(implcalls_test::flagsOf(o.sys()), (implcalls_test::Flags{0, 0, 0, 0, 0}));
}

} // namespace
