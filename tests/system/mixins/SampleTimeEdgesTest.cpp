// The sample-time mixins at the edges of what they accept: an author's answer that is not one
// specification, the offset that marks a controllable time, port counts not yet known, the
// propagated time of an object with inputs, and setters given the object alone.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SampleTimeTestSupport.hpp"

namespace soqcos::sampletime_test {
namespace {

qxArray* discreteSpec() {
    Pairs pairs;
    pairs.text("Type").text("Discrete").text("SampleTime").value(qxCreateDoubleScalar(0.5));
    return makeSpec(pairs);
}

// Two specifications in one array.
qxArray* twoSpecs() {
    const matrix::unique_array a(discreteSpec());
    const matrix::unique_array b(discreteSpec());
    return qxCreateObjectArray(
        kSpecClass, {omGetLiveArrayElement(a.get(), 0), omGetLiveArrayElement(b.get(), 0)});
}

TEST_F(SampleTimeTest, AnswerThatIsNotOneSpecificationIsRefused) {
    const Object o(kScripted);
    struct Answer {
        const char* what;
        qxArray* (*make)();
    };
    const Answer answers[] = {
        {"an empty array of specifications", [] { return qxCreateObjectArray(kSpecClass, {}); }},
        {"two specifications", twoSpecs},
    };
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.what);
        script() = [&answer](Call& c) { c.setOut(0, answer.make()); };
        const resource_core::BaseMsgID msg =
            raisedWithoutLeak([&] { ask(sampleTimeCallGetSampleTime, o); });
        EXPECT_EQ(msg.id(), "QUARN:system:badSampleTimeClass");
        EXPECT_TRUE(msg.arguments.empty());
        EXPECT_EQ(o.sysObj().inImplCall, 0);
    }
    script() = [](Call& c) { c.setOut(0, discreteSpec()); };
    const Outputs one = ask(sampleTimeCallGetSampleTime, o);
    EXPECT_EQ(textOf(one[0], "Type"), "Discrete");
}

// An offset of -20 or below marks a controllable sample time, whose ticks the block may set.
TEST_F(SampleTimeTest, TicksAreTakenAtAnOffsetOfExactlyMinusTwenty) {
    const Object o(kPlain);
    sysobj::SysObj& s = o.sysObj();
    s.inSystemBlock = 1;
    const matrix::unique_array seven(qxCreateDoubleScalar(7));
    s.cacheOutputSampleTime(0, 1, -20);
    invoke(o, "setNumTicksUntilNextHit", 0, {seven.get()});
    EXPECT_EQ(s.ticksUntilNextHit, 7u);

    s.ticksUntilNextHit = 0;
    s.cacheOutputSampleTime(0, 1, -19.5);
    EXPECT_EQ(
        raisedWithoutLeak([&] { invoke(o, "setNumTicksUntilNextHit", 0, {seven.get()}); }).id(),
        "QUARN:system:badSampleTimeTypeForSetNumTicksCall");
    EXPECT_EQ(s.ticksUntilNextHit, 0u);
}

// A port count the object does not know yet is a count of ports, not 0: the first output's
// propagated time is taken, and an object without outputs but with unknown inputs is not one
// without ports.
TEST_F(SampleTimeTest, InternalUnknownPortCountsAreNotTakenAsZero) {
    const Object o(kInternalScripted);
    sysobj::SysObj& s = o.sysObj();
    script() = [](Call& c) { c.setOut(0, qxCreateDoubleScalar(-1)); };

    s.numOutputs = sysobj::SysObj::kNotFixed;
    s.numFixedInputs = sysobj::SysObj::kNotFixed;
    s.cacheOutputSampleTime(0, 0.3, 0);
    EXPECT_EQ(qxGetScalar(ask(internalSampleTimeCallGetSampleTime, o)[0]), 0.3);

    s.numOutputs = 0;
    s.cacheInputSampleTime(0, 0.4, 0);
    EXPECT_EQ(qxGetScalar(ask(internalSampleTimeCallGetSampleTime, o)[0]), 0.4);
    EXPECT_EQ(authorCalls(), 0);
}

// Only an author's answer must leave an object with inputs inheriting; a time the block
// propagated to it is its time.
TEST_F(SampleTimeTest, InternalPropagatedTimeOfAnObjectWithInputsNeedNotBeInherited) {
    numInputs() = 2;
    const Object o(kInternalScripted);
    sysobj::SysObj& s = o.sysObj();
    s.numOutputs = 1;
    s.numFixedInputs = 2;
    s.cacheOutputSampleTime(0, 0.2, 0);
    EXPECT_EQ(qxGetScalar(ask(internalSampleTimeCallGetSampleTime, o)[0]), 0.2);
    EXPECT_EQ(authorCalls(), 0);
}

TEST_F(SampleTimeTest, InternalSettersGivenTheObjectAloneRaiseNotEnoughInputs) {
    const Object o(kInternalPlain);
    o.sysObj().currentTime = 1.5;
    for (const char* method : {"setSampleTime", "setCurrentTime"}) {
        SCOPED_TRACE(method);
        const resource_core::BaseMsgID msg = raisedWithoutLeak([&] { invoke(o, method, 0); });
        EXPECT_EQ(msg.id(), "quarnhost:sysobj:notEnoughInputs");
        EXPECT_EQ(msg.arguments, (Args{str(kInternalPlain), str(method), num(1), num(0)}));
    }
    EXPECT_EQ(o.sysObj().currentTime, 1.5);
}

} // namespace
} // namespace soqcos::sampletime_test
