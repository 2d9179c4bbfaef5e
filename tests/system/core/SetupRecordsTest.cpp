// What setup leaves on the object and its inputs besides the lock: the inputs are no longer
// reusable, a count the step method leaves open becomes the one passed, and the lock-mode
// check made after the author's mutability answers has the last word on them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StepTestSupport.hpp"

namespace step_test {
namespace {

// A protected query (obj -> flag) answering true.
Method answeringTrue(const char* name) {
    return Method(name).in("obj").out("flag").access(qcos::kAccessProtected).body([](Call& c) {
        c.setOut(0, qxCreateLogicalScalar(true));
    });
}

TEST(SetupRecords, InputsAreNoLongerReusableTheObjectIs) {
    loggingClass("t.setuprecords.Reuse").define();
    Object obj("t.setuprecords.Reuse");
    Arrays a;
    qxArray* u = a.scalar(1);
    ASSERT_TRUE(qxIsReusable(u));
    obj.call("setup", 0, {u});
    EXPECT_FALSE(qxIsReusable(u));
    EXPECT_TRUE(qxIsReusable(obj.array()));
}

TEST(SetupRecords, InputCountLeftOpenByTheStepMethodBecomesTheNumberPassed) {
    loggingClass(
        "t.setuprecords.Open",
        Method("stepImpl").in("obj").varargin().access(qcos::kAccessProtected).body([](Call&) {}))
        .define();
    Object obj("t.setuprecords.Open");
    ASSERT_EQ(obj.sysObj().numFixedInputs, sysobj::SysObj::kNotFixed);
    Arrays a;
    obj.call("setup", 0, {a.scalar(1), a.scalar(2), a.scalar(3)});
    EXPECT_EQ(obj.sysObj().numFixedInputs, 3);
}

// Without strict defaults an output count that the step method leaves open is recorded as the
// number of outputs that setup counted for the records; with the count known before, none.
TEST(SetupRecords, OutputCountLeftOpenByTheStepMethodIsRecordedAsTheOutputsCounted) {
    loggingClass("t.setuprecords.OpenOutputs", Method("stepImpl")
                                                   .in("obj")
                                                   .in("u")
                                                   .varargout()
                                                   .access(qcos::kAccessProtected)
                                                   .body([](Call&) {}))
        .define();
    Object obj("t.setuprecords.OpenOutputs");
    ASSERT_EQ(obj.sysObj().numOutputs, sysobj::SysObj::kNotFixed);
    Arrays a;
    obj.call("setup", 0, {a.scalar(1)});
    EXPECT_EQ(obj.sysObj().numOutputs, 0);
}

TEST(SetupRecords, ObjectStartsSingleRate) {
    loggingClass("t.setuprecords.Rates").define();
    Object obj("t.setuprecords.Rates");
    obj.sysObj().multirate = 1;
    Arrays a;
    obj.call("setup", 0, {a.scalar(1)});
    EXPECT_EQ(obj.sysObj().multirate, 0);
    EXPECT_FALSE(obj.sysObj().isInputMultirate(0));
    EXPECT_FALSE(obj.sysObj().isOutputMultirate(0));
}

TEST(SetupRecords, InsideTheSystemBlockTheMutabilityAnswersAreOverruled) {
    for (bool inBlock : {false, true}) {
        SCOPED_TRACE(inBlock ? "in the System block" : "outside");
        const std::string name =
            std::string("t.setuprecords.Mutable") + (inBlock ? "InBlock" : "Outside");
        loggingClass(name)
            .method(answeringTrue("isTunablePropertyDataTypeMutableImpl"))
            .method(answeringTrue("isDiscreteStateSpecificationMutableImpl"))
            .define();
        Object obj(name.c_str());
        // The output count is known already (as after an earlier setup): setup asks no count
        // method, whose own lock-mode check would decide as well.
        obj.sysObj().cacheNumOutputs(1);
        obj.sysObj().inSystemBlock = inBlock ? 1 : 0;
        Arrays a;
        obj.call("setup", 0, {a.scalar(1)});
        EXPECT_TRUE(obj.sysObj().isLocked());
        EXPECT_EQ(obj.sysObj().isTunablePropertyDataTypeMutable(), !inBlock);
        EXPECT_EQ(obj.sysObj().isDiscreteStateSpecificationMutable(), !inBlock);
    }
}

} // namespace
} // namespace step_test
