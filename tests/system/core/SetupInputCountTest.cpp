// Tests of the input count that set-up checks before it asks the author about any input: a
// call with fewer inputs than the object counts is refused at once, however large the count.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LoggedCallTest.hpp"
#include "MessageAssertions.hpp"

namespace step_test {
namespace {

class SetupInputCount : public LoggedCallTest {};

// The number of inputs a class answers through getNumInputsImpl; set by each case.
double answeredInputs = 1;

// A class whose step takes a variable list, that counts its own inputs and logs every
// question about an input.
void defineCountingClass(const char* name, bool strict) {
    ClassDef def = loggingClass(
        name,
        Method("stepImpl").in("obj").varargin().access(qcos::kAccessProtected).body([](Call&) {
            callLog().push_back("stepImpl");
        }));
    def.method(Method("getNumInputsImpl")
                   .in("obj")
                   .out("n")
                   .access(qcos::kAccessProtected)
                   .body([](Call& c) { c.setOut(0, qxCreateDoubleScalar(answeredInputs)); }));
    for (const char* query :
         {"isInputSizeMutableImpl", "isInputComplexityMutableImpl", "isInputDataTypeMutableImpl"}) {
        def.method(Method(query)
                       .in("obj")
                       .in("index")
                       .out("flag")
                       .access(qcos::kAccessProtected)
                       .body([query](Call& c) {
                           callLog().push_back(query);
                           c.setOut(0, qxCreateLogicalScalar(true));
                       }));
    }
    if (strict) {
        def.attr("StrictDefaults");
    }
    def.define();
}

TEST_F(SetupInputCount, FewerInputsThanTheObjectCountsAreRefusedBeforeAnyInputIsAsked) {
    defineCountingClass("t.setupcount.Strict", true);
    defineCountingClass("t.setupcount.Plain", false);
    constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* className;
        std::int64_t counted;
        const char* call; // "step" or "setup"
        Log asked;        // the author calls before the refusal
    };
    const Log setupOnly{"validatePropertiesImpl"};
    // Without strict defaults the first step records the formats of the inputs it was given
    // before it sets the object up: one question of each kind about the one input.
    const Log givenInputThenSetup{"isInputSizeMutableImpl", "isInputComplexityMutableImpl",
                                  "isInputDataTypeMutableImpl", "validatePropertiesImpl"};
    const Case cases[] = {
        {"t.setupcount.Strict", 3, "step", setupOnly},
        {"t.setupcount.Plain", 3, "step", givenInputThenSetup},
        {"t.setupcount.Strict", 3, "setup", setupOnly},
        {"t.setupcount.Plain", 3, "setup", setupOnly},
        // Asking one question per counted input would take hours.
        {"t.setupcount.Strict", kLargest, "step", setupOnly},
        {"t.setupcount.Plain", kLargest, "setup", setupOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + c.call + " " + std::to_string(c.counted));
        answeredInputs = static_cast<double>(c.counted);
        Object obj(c.className);
        Arrays a;
        callLog().clear();
        const resource_core::BaseMsgID msg =
            raisedMessage([&] { obj.call(c.call, 0, {a.scalar(1)}); });
        EXPECT_EQ(msg.id(), "quarnhost:sysobj:notEnoughInputs");
        EXPECT_EQ(msg.arguments, (Args{str(c.className), str("stepImpl"), num(c.counted), num(1)}));
        EXPECT_EQ(callLog(), c.asked) << "set-up asked about no input";
        EXPECT_FALSE(obj.sysObj().isLocked());
    }
}

TEST_F(SetupInputCount, AsManyInputsAsTheObjectCountsAreAskedAboutAndAccepted) {
    for (bool strict : {true, false}) {
        SCOPED_TRACE(strict);
        const char* name = strict ? "t.setupcount.StrictEnough" : "t.setupcount.PlainEnough";
        defineCountingClass(name, strict);
        answeredInputs = 2;
        Object obj(name);
        Arrays a;
        callLog().clear();
        EXPECT_EQ(obj.step({a.scalar(1), a.scalar(2)}, 0), 0);
        EXPECT_TRUE(obj.sysObj().isLocked());
        EXPECT_EQ(obj.sysObj().numFixedInputs, 2);
        const Log& log = callLog();
        // Set-up asks about both inputs; without strict defaults the step asked first.
        EXPECT_EQ(std::count(log.begin(), log.end(), std::string("isInputSizeMutableImpl")),
                  strict ? 2 : 4);
        EXPECT_EQ(log.back(), "stepImpl");
    }
}

// In the System block, too, fewer inputs than the object counts are refused before set-up asks
// about any input, strict or not, through step and setup alike.
TEST_F(SetupInputCount, InTheSystemBlockFewerInputsAreRefusedBeforeAnyInputIsAsked) {
    defineCountingClass("t.setupcount.BlockStrict", true);
    defineCountingClass("t.setupcount.BlockPlain", false);
    constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
    for (const char* className : {"t.setupcount.BlockStrict", "t.setupcount.BlockPlain"}) {
        for (const char* call : {"step", "setup"}) {
            SCOPED_TRACE(std::string(className) + " " + call);
            answeredInputs = static_cast<double>(kLargest);
            Object obj(className);
            obj.sysObj().inSystemBlock = 1;
            Arrays a;
            callLog().clear();
            const resource_core::BaseMsgID msg =
                raisedMessage([&] { obj.call(call, 0, {a.scalar(1)}); });
            EXPECT_EQ(msg.id(), "quarnhost:sysobj:notEnoughInputs");
            EXPECT_EQ(msg.arguments,
                      (Args{str(className), str("stepImpl"), num(kLargest), num(1)}));
            EXPECT_EQ(callLog(), Log{"validatePropertiesImpl"}) << "set-up asked about no input";
            EXPECT_FALSE(obj.sysObj().isLocked());
            obj.sysObj().inSystemBlock = 0;
        }
    }
}

} // namespace
} // namespace step_test
