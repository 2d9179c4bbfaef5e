// "SampleTimeInternalCore": its methods as the class declares them, getSampleTime from the
// propagated port times or from the author's double, its checks, and the time methods.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Warnings.hpp>
#include <qcos/COSMethod.hpp>

#include "SampleTimeTestSupport.hpp"

namespace soqcos::sampletime_test {
namespace {

constexpr const char* kMixinClass = "quarn.system.mixin.SampleTimeInternalCore";

TEST_F(SampleTimeTest, InternalMixinDeclaresItsFiveMethodsInOrder) {
    const qcos::COSClass* cls = qcos::COSClass::getClassInterface(kMixinClass);
    struct Expected {
        const char* name;
        int access;
        bool sealed;
        bool visible;
        std::size_t inputs;
        std::size_t outputs;
    };
    const Expected expected[] = {
        {"getSampleTime", qcos::kAccessPublic, true, false, 1, 1},
        {"getSampleTimeImpl", qcos::kAccessProtected, false, true, 1, 1},
        {"setSampleTime", qcos::kAccessProtected, true, false, 2, 0},
        {"getCurrentTime", qcos::kAccessProtected, true, false, 1, 1},
        {"setCurrentTime", qcos::kAccessProtected, true, false, 2, 0},
    };
    std::vector<std::string> order;
    for (const Expected& e : expected) {
        const std::vector<qcos::COSInterface*> found = cls->getMethodsNamed(e.name);
        ASSERT_EQ(found.size(), 1u) << e.name;
        const qcos::COSMethodInfo* m = qcos::cosiToMethod(found.front());
        EXPECT_EQ(m->getMemberAccess(), e.access) << e.name;
        EXPECT_EQ(m->isSealed(), e.sealed) << e.name;
        EXPECT_EQ(m->isVisible(), e.visible) << e.name;
        EXPECT_EQ(m->getSignature()->inputs().size(), e.inputs) << e.name;
        EXPECT_EQ(m->getSignature()->outputs().size(), e.outputs) << e.name;
    }
    EXPECT_EQ(getSampleTimeInternalClassID(), qcos::COSNameID(kMixinClass));
}

TEST_F(SampleTimeTest, InternalPropagatedTimeAnswersWithoutTheAuthor) {
    const Object o(kInternalScripted);
    sysobj::SysObj& s = o.sysObj();
    s.numOutputs = 1;
    s.cacheOutputSampleTime(0, 0.2, 0.05);
    const Outputs out = ask(internalSampleTimeCallGetSampleTime, o, 0);
    ASSERT_EQ(out.n, 1);
    EXPECT_EQ(qxGetClassID(out[0]), qxDOUBLE_CLASS);
    EXPECT_EQ(qxGetScalar(out[0]), 0.2);
    EXPECT_EQ(authorCalls(), 0);

    // Without outputs the first input's time is taken.
    s.numOutputs = 0;
    s.numFixedInputs = 2;
    s.cacheInputSampleTime(0, 0.4, 0);
    EXPECT_EQ(qxGetScalar(ask(internalSampleTimeCallGetSampleTime, o)[0]), 0.4);

    s.numOutputs = 1;
    s.cacheOutputSampleTime(0, -3, 0);
    const resource_core::BaseMsgID msg =
        raisedWithoutLeak([&] { ask(internalSampleTimeCallGetSampleTime, o); });
    EXPECT_EQ(msg.id(), "QUARN:system:invalidGetSampleTime");
    EXPECT_EQ(msg.arguments, (Args{str(kInternalScripted)}));
    EXPECT_EQ(authorCalls(), 0);
}

TEST_F(SampleTimeTest, InternalObjectWithoutPortsHasNoSampleTime) {
    const Object o(kInternalPlain);
    o.sysObj().numOutputs = 0;
    o.sysObj().numFixedInputs = 0;
    o.sysObj().cacheOutputSampleTime(0, 0.2, 0);
    const resource_core::BaseMsgID msg =
        raisedWithoutLeak([&] { ask(internalSampleTimeCallGetSampleTime, o); });
    EXPECT_EQ(msg.id(), "QUARN:system:numInputsAndOutputsIsZero");
    EXPECT_EQ(msg.arguments, (Args{str(kInternalPlain)}));
}

// Port counts not yet known count as ports: with nothing propagated the time is inherited.
TEST_F(SampleTimeTest, InternalNothingKnownAndNothingAuthoredIsInherited) {
    const Object o(kInternalPlain);
    ASSERT_EQ(o.sysObj().numOutputs, sysobj::SysObj::kNotFixed);
    o.sysObj().internalSampleTime = 0.7; // the default getSampleTimeImpl is not asked
    EXPECT_EQ(qxGetScalar(ask(internalSampleTimeCallGetSampleTime, o)[0]), -1.0);
    o.sysObj().numOutputs = 1;
    o.sysObj().numFixedInputs = 0;
    EXPECT_EQ(qxGetScalar(ask(internalSampleTimeCallGetSampleTime, o)[0]), -1.0);

    const Outputs own = invoke(o, "getSampleTimeImpl", 0);
    ASSERT_EQ(own.n, 1);
    EXPECT_EQ(qxGetScalar(own[0]), 0.7);
}

TEST_F(SampleTimeTest, InternalAuthorsAnswerIsCheckedBeforeItIsReturned) {
    struct Case {
        const char* what;
        std::function<qxArray*()> answer;
        int inputs;
        const char* refusal; // null: returned
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {"0.5 without inputs", [] { return qxCreateDoubleScalar(0.5); }, 0, nullptr},
        {"0 without inputs", [] { return qxCreateDoubleScalar(0); }, 0, nullptr},
        {"Inf without inputs", [inf] { return qxCreateDoubleScalar(inf); }, 0, nullptr},
        {"-1 without inputs", [] { return qxCreateDoubleScalar(-1); }, 0, nullptr},
        {"-1 with inputs", [] { return qxCreateDoubleScalar(-1); }, 2, nullptr},
        {"a row",
         [] {
             return row({0.5, 7});
         },
         0, nullptr},
        {"0.5 with inputs", [] { return qxCreateDoubleScalar(0.5); }, 1,
         "QUARN:system:invalidPropagatorNonzeroInPorts"},
        {"empty", [] { return qxCreateDoubleMatrix(0, 0); }, 0,
         "QUARN:system:invalidGetSampleTime"},
        {"single", [] { return singleScalar(0.5); }, 0, "QUARN:system:invalidGetSampleTime"},
        {"NaN", [nan] { return qxCreateDoubleScalar(nan); }, 0,
         "QUARN:system:invalidGetSampleTime"},
        {"-2", [] { return qxCreateDoubleScalar(-2); }, 0, "QUARN:system:invalidGetSampleTime"},
        {"text", [] { return qxCreateString("1"); }, 0, "QUARN:system:invalidGetSampleTime"},
        {"nothing", [] { return nullptr; }, 0, "QUARN:system:invalidGetSampleTime"},
    };
    for (const Case& c : cases) {
        const Object o(kInternalScripted);
        numInputs() = c.inputs;
        int authorAsked = -1;
        script() = [&c, &authorAsked](Call& call) {
            authorAsked = call.nargout();
            if (qxArray* a = c.answer()) {
                call.setOut(0, a);
            }
        };
        if (c.refusal == nullptr) {
            // Asked for no output, the call still answers one and asks the author for one.
            for (const int asked : {1, 0}) {
                const Outputs out = ask(internalSampleTimeCallGetSampleTime, o, asked);
                EXPECT_EQ(out.n, 1) << c.what << " asked " << asked;
                EXPECT_EQ(authorAsked, 1) << c.what << " asked " << asked;
                const matrix::unique_array expected(c.answer());
                EXPECT_TRUE(qxIsIdentical(out[0], expected.get())) << c.what << " asked " << asked;
            }
            continue;
        }
        const resource_core::BaseMsgID msg =
            raisedWithoutLeak([&] { ask(internalSampleTimeCallGetSampleTime, o); });
        EXPECT_EQ(msg.id(), c.refusal) << c.what;
        const Args expected =
            std::string(c.refusal) == "QUARN:system:invalidPropagatorNonzeroInPorts"
                ? Args{str(kInternalScripted), str("getSampleTimeImpl")}
                : Args{str(kInternalScripted)};
        EXPECT_EQ(msg.arguments, expected) << c.what;
        EXPECT_EQ(o.sysObj().inImplCall, 0) << c.what;
    }
}

// An answer declared "double scalar" arrives as the number itself, not as an array: it is read
// as the number it is.
TEST_F(SampleTimeTest, AnswersDeclaredAsRawScalarsAreReadAsNumbers) {
    for (const char* mixin :
         {"quarn.system.mixin.internal.SampleTime", "quarn.system.mixin.SampleTime"}) {
        const std::string className =
            std::string("t.sampletime.RawScalar.") +
            (std::string(mixin).find("internal") != std::string::npos ? "Internal" : "Public");
        ClassDef(className)
            .inherits("quarn.System")
            .inherits(mixin)
            .method(numInputsImpl())
            .method(Method("getSampleTimeImpl")
                        .in("obj")
                        .out("t", "double scalar")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) { c.setOut(0, qxCreateDoubleScalar(0.5)); }))
            .define();
        const Object o(className.c_str());
        if (className.find("Internal") != std::string::npos) {
            const Outputs out = ask(internalSampleTimeCallGetSampleTime, o);
            EXPECT_EQ(qxGetClassID(out[0]), qxDOUBLE_CLASS);
            EXPECT_EQ(qxGetScalar(out[0]), 0.5);
        } else {
            EXPECT_EQ(raisedWithoutLeak([&] { ask(sampleTimeCallGetSampleTime, o); }).id(),
                      "QUARN:system:badSampleTimeClass");
        }
    }
}

TEST_F(SampleTimeTest, InternalTwoOutputsAreRefusedBeforeAnythingRuns) {
    const Object o(kInternalScripted);
    const resource_core::BaseMsgID msg =
        raisedWithoutLeak([&] { ask(internalSampleTimeCallGetSampleTime, o, 2); });
    EXPECT_EQ(msg.id(), "QUARN:system:invalidPropagatorNumOutRequested");
    EXPECT_EQ(msg.arguments,
              (Args{str(kInternalScripted), str("getSampleTimeImpl"), num(2), num(1)}));
    EXPECT_EQ(authorCalls(), 0);
}

// Unlike the SampleTime mixin's export, this one changes no flag; only the author's call
// itself is a query inside the block.
TEST_F(SampleTimeTest, InternalExportLeavesTheQueryFlagAlone) {
    const Object o(kInternalScripted);
    sysobj::SysObj& s = o.sysObj();
    script() = [](Call& c) { c.setOut(0, qxCreateDoubleScalar(-1)); };
    s.inQueryCall = 1;
    ask(internalSampleTimeCallGetSampleTime, o);
    EXPECT_EQ(seenFlags().query, 1);
    EXPECT_EQ(seenFlags().impl, 1);
    EXPECT_EQ(s.inQueryCall, 1);
    EXPECT_EQ(s.inImplCall, 0);
    s.inQueryCall = 0;
    ask(internalSampleTimeCallGetSampleTime, o);
    EXPECT_EQ(seenFlags().query, 0);
    s.inSystemBlock = 1;
    ask(internalSampleTimeCallGetSampleTime, o);
    EXPECT_EQ(seenFlags().query, 1);
    EXPECT_EQ(s.inQueryCall, 0);
}

TEST_F(SampleTimeTest, InternalSetSampleTimeKeepsTheCachedOffsets) {
    const Object o(kInternalPlain);
    sysobj::SysObj& s = o.sysObj();
    s.cacheOutputSampleTime(0, 1, 0.25);
    s.cacheInputSampleTime(0, 1, 0.125);
    const matrix::unique_array two(row({0.5, 0.1}));
    invoke(o, "setSampleTime", 0, {two.get()});
    EXPECT_EQ(s.getOutputSampleTime(0), 0.5);
    EXPECT_EQ(s.getOutputOffsetTime(0), 0.25);
    EXPECT_EQ(s.getInputSampleTime(0), 0.5);
    EXPECT_EQ(s.getInputOffsetTime(0), 0.125);

    const matrix::unique_array empty(qxCreateDoubleMatrix(0, 0));
    EXPECT_EQ(raisedWithoutLeak([&] { invoke(o, "setSampleTime", 0, {empty.get()}); }).id(),
              "quarnhost:cos:invalidArgumentType");
    EXPECT_EQ(s.getOutputSampleTime(0), 0.5);
}

TEST_F(SampleTimeTest, InternalCurrentTimeNeverWarns) {
    const Object o(kInternalPlain);
    o.sysObj().setLocked(true);
    o.sysObj().inSystemBlock = 1;
    host::warnings().clear();
    const Outputs before = invoke(o, "getCurrentTime", 0);
    ASSERT_EQ(before.n, 1);
    EXPECT_TRUE(qxIsEmpty(before[0]));
    EXPECT_EQ(host::warnings().issuedCount(), 0u);

    const matrix::unique_array zero(qxCreateDoubleScalar(0));
    invoke(o, "setCurrentTime", 0, {zero.get()});
    const Outputs after = invoke(o, "getCurrentTime", 1);
    EXPECT_TRUE(qxIsScalar(after[0]));
    EXPECT_EQ(qxGetScalar(after[0]), 0.0);

    const matrix::unique_array text(qxCreateString("x"));
    EXPECT_EQ(raisedWithoutLeak([&] { invoke(o, "setCurrentTime", 0, {text.get()}); }).id(),
              "quarnhost:cos:invalidArgumentType");
    EXPECT_EQ(o.sysObj().currentTime, 0.0);
}

} // namespace
} // namespace soqcos::sampletime_test
