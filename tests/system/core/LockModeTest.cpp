// Tests of the lock-mode conflict check, the per-input mutability records, the direct
// feedthrough records and the format initialisation.
#include "core/LockMode.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ImplCallsTestSupport.hpp"
#include "MessageAssertions.hpp"
#include "core/ImplCalls.hpp"

namespace {

using namespace host::authoring;
using implcalls_test::implMethod;
using implcalls_test::TestObject;
using testing_support::raisedMessage;
using testing_support::str;
using Args = std::vector<resource_core::MessageArgument>;

// A class authoring the named index queries (each answers `answer`) and logging the index asked.
void defineQueries(const char* className, const std::vector<std::string>& methods,
                   bool answer = true) {
    ClassDef def(className);
    def.inherits("quarn.System");
    for (const std::string& name : methods) {
        def.method(
            implMethod(name.c_str()).in("obj").in("i").out("flag").body([name, answer](Call& c) {
                implcalls_test::callLog().push_back(
                    name + " " + std::to_string(static_cast<int>(qxGetScalar(c.in(1)))));
                c.setOut(0, qxCreateLogicalScalar(answer));
            }));
    }
    def.define();
}

void markAuthored(soqcos::impl::MetaClass& r, const std::vector<std::string>& methods) {
    for (const std::string& m : methods) {
        if (m == "isInputSizeMutableImpl")
            r.hasIsInputSizeMutableImpl = true;
        if (m == "isInputComplexityMutableImpl")
            r.hasIsInputComplexityMutableImpl = true;
        if (m == "isInputDataTypeMutableImpl")
            r.hasIsInputDataTypeMutableImpl = true;
        if (m == "isInputSizeLockedImpl")
            r.hasIsInputSizeLockedImpl = true;
        if (m == "isInputComplexityLockedImpl")
            r.hasIsInputComplexityLockedImpl = true;
        if (m == "isOutputComplexityLockedImpl")
            r.hasIsOutputComplexityLockedImpl = true;
    }
}

TEST(LockModeConflicts, TheThreeMessagesWithTheirArguments) {
    struct Case {
        const char* className;
        std::vector<std::string> methods;
        bool authoredObject;
        const char* key;
        Args args;
    };
    const Case cases[] = {
        {"t.lockmode.MixSize",
         {"isInputSizeMutableImpl", "isInputSizeLockedImpl"},
         true,
         "lockModeConflictMethods",
         {str("isInputSizeMutableImpl"), str("isInputSizeLockedImpl"),
          str("isInputSizeMutableImpl"), str("isInputSizeLockedImpl")}},
        {"t.lockmode.MixOutput",
         {"isInputComplexityMutableImpl", "isOutputComplexityLockedImpl"},
         true,
         "lockModeConflictMethodsNoSub",
         {str("isInputComplexityMutableImpl"), str("isOutputComplexityLockedImpl"),
          str("isOutputComplexityLockedImpl")}},
        {"t.lockmode.MixAdaptor",
         {"isInputDataTypeMutableImpl", "isInputComplexityLockedImpl"},
         false,
         "lockModeConflictInheritance",
         {str("isInputDataTypeMutableImpl"), str("quarn.system.SystemAdaptorSFun"),
          str("quarn.system.SystemAdaptorSFun"), str("isInputDataTypeMutableImpl")}},
    };
    for (const Case& c : cases) {
        defineQueries(c.className, c.methods);
        TestObject o(c.className);
        markAuthored(o.record(), c.methods);
        o.sys().setIsAuthoredSystemObject(c.authoredObject);
        try {
            soqcos::impl::checkLockModeConflicts(o.impl());
            ADD_FAILURE() << "expected a lock-mode conflict: " << c.className;
        } catch (const foundation::core::except::IMsgIDException& e) {
            EXPECT_EQ(e.getMessageID().id(), std::string("QUARN:system:") + c.key) << c.className;
            EXPECT_EQ(e.getMessageID().arguments, c.args) << c.className;
            EXPECT_EQ(e.getClassName(), c.className);
        }
        EXPECT_EQ(o.sys().legacyLockMode, 0) << "no flag is written on a conflict";
    }
}

TEST(LockModeConflicts, ConflictStopsValidatePropertiesBeforeTheAuthorRuns) {
    ClassDef("t.lockmode.MixVal")
        .inherits("quarn.System")
        .method(implMethod("validatePropertiesImpl").in("obj").body([](Call&) {
            implcalls_test::callLog().push_back("validatePropertiesImpl");
        }))
        .define();
    TestObject o("t.lockmode.MixVal");
    o.record().hasIsInputSizeMutableImpl = true;
    o.record().hasProcessInputSizeChangeImpl = true;
    implcalls_test::callLog().clear();
    const resource_core::BaseMsgID msg =
        raisedMessage([&] { soqcos::impl::callValidatePropertiesImpl(o.impl(), o.obj()); });
    EXPECT_EQ(msg.id(), "QUARN:system:lockModeConflictMethods");
    EXPECT_EQ(msg.arguments, (Args{str("isInputSizeMutableImpl"), str("processInputSizeChangeImpl"),
                                   str("processInputSpecificationChangeImpl"),
                                   str("processInputSizeChangeImpl")}));
    EXPECT_TRUE(implcalls_test::callLog().empty());
}

TEST(LockModeConflicts, FlagsRecordStyleStrictnessAndVariableCounts) {
    ClassDef("t.lockmode.Style").inherits("quarn.System").define();
    struct Case {
        const char* what;
        bool legacy, authored, inBlock, strictAttr;
        std::int32_t stepIn, stepOut;
        std::uint8_t expectLegacy, expectStrict, expectVarargin, expectVarargout;
    };
    const Case cases[] = {
        {"plain, counts not fixed", false, true, false, false, soqcos::kNotFixedCount,
         soqcos::kNotFixedCount, 0, 0, 1, 1},
        {"legacy, fixed counts", true, true, false, false, 2, 1, 1, 0, 0, 0},
        {"strict attribute", false, true, false, true, -2, -1, 0, 1, 0, 0},
        {"in the block", false, true, true, false, -2, -1, 0, 1, 0, 0},
        {"not authored", false, false, false, false, -2, -1, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        TestObject o("t.lockmode.Style");
        o.record().hasIsInputComplexityLockedImpl = c.legacy;
        o.record().stepNumInputs = c.stepIn;
        o.record().stepNumOutputs = c.stepOut;
        o.sys().setIsAuthoredSystemObject(c.authored);
        o.sys().inSystemBlock = c.inBlock ? 1 : 0;
        o.sys().setStrictDefaultConstraints(c.strictAttr);
        o.sys().setIsTunablePropertyDataTypeMutable(true);
        o.sys().setIsDiscreteStateSpecificationMutable(true);
        soqcos::impl::checkLockModeConflicts(o.impl());
        EXPECT_EQ(o.sys().legacyLockMode, c.expectLegacy) << c.what;
        EXPECT_EQ(o.sys().strictDefaults, c.expectStrict) << c.what;
        EXPECT_EQ(o.sys().inputsAreVarargin, c.expectVarargin) << c.what;
        EXPECT_EQ(o.sys().outputsAreVarargout, c.expectVarargout) << c.what;
        const bool forced = !c.authored || c.inBlock;
        EXPECT_EQ(o.sys().isTunablePropertyDataTypeMutable(), !forced) << c.what;
        EXPECT_EQ(o.sys().isDiscreteStateSpecificationMutable(), !forced) << c.what;
    }
}

// ---- per-input mutability ----

TEST(LockModeInputs, LegacyLockedAnswerTrueRecordsThatTheComplexityMayNotChange) {
    defineQueries("t.lockmode.LegacyCx", {"isInputComplexityLockedImpl"}, true);
    TestObject o("t.lockmode.LegacyCx");
    o.record().hasIsInputComplexityLockedImpl = true;
    soqcos::impl::checkLockModeConflicts(o.impl());
    ASSERT_EQ(o.sys().legacyLockMode, 1);
    o.sys().numFixedInputs = 2;
    o.sys().initSpecLockingFlags(2, 0, false);
    implcalls_test::callLog().clear();
    soqcos::impl::lockInputComplexity(o.impl(), o.obj(), 2);
    EXPECT_EQ(implcalls_test::callLog(),
              (std::vector<std::string>{"isInputComplexityLockedImpl 1",
                                        "isInputComplexityLockedImpl 2"}));
    EXPECT_FALSE(o.sys().isInputComplexityMutable(0));
    EXPECT_FALSE(o.sys().isInputComplexityMutable(1));
    EXPECT_EQ(o.sys().inQueryCall, 0);
}

TEST(LockModeInputs, StrictDefaultsWithInputsNotFixedAskExactlyOneInput) {
    defineQueries("t.lockmode.StrictAsk", {"isInputSizeMutableImpl"}, true);
    TestObject o("t.lockmode.StrictAsk");
    o.sys().strictDefaults = 1;
    o.sys().numFixedInputs = sysobj::SysObj::kNotFixed;
    o.sys().initSpecLockingFlags(3, 0, true);
    implcalls_test::callLog().clear();
    soqcos::impl::lockInputSize(o.impl(), o.obj(), 3);
    EXPECT_EQ(implcalls_test::callLog(), std::vector<std::string>{"isInputSizeMutableImpl 1"});
    EXPECT_TRUE(o.sys().isInputSizeMutable(0));
    EXPECT_FALSE(o.sys().isInputSizeMutable(1)) << "left at the strict initial value";
}

TEST(LockModeInputs, CountsFollowTheFixedInputsAndTheVariableInputs) {
    defineQueries("t.lockmode.Counts", {"isInputDataTypeMutableImpl"}, true);
    struct Case {
        const char* what;
        std::int32_t fixed;
        std::uint8_t varargin;
        int count;
        int expectAsked;
    };
    const Case cases[] = {
        {"not fixed: every input passed", sysobj::SysObj::kNotFixed, 0, 3, 3},
        {"fixed 2, 3 passed", 2, 0, 3, 2},
        {"fixed 2, 1 passed", 2, 0, 1, 1},
        {"varargin: every input passed", 1, 1, 3, 3},
        {"none passed", 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TestObject o("t.lockmode.Counts");
        o.sys().numFixedInputs = c.fixed;
        o.sys().inputsAreVarargin = c.varargin;
        o.sys().initSpecLockingFlags(0, 0, false);
        implcalls_test::callLog().clear();
        soqcos::impl::lockInputDataType(o.impl(), o.obj(), c.count);
        EXPECT_EQ(static_cast<int>(implcalls_test::callLog().size()), c.expectAsked) << c.what;
    }
}

TEST(LockModeInputs, InputsBeyondTheFixedOnesAreNeitherAskedNorRecorded) {
    // Two fixed inputs and one parameter input: three inputs passed, two asked and recorded.
    defineQueries("t.lockmode.Beyond", {"isInputComplexityMutableImpl"}, false);
    TestObject o("t.lockmode.Beyond");
    o.sys().numFixedInputs = 2;
    o.sys().numParamInputs = 1;
    o.sys().initSpecLockingFlags(3, 0, false);
    implcalls_test::callLog().clear();
    soqcos::impl::lockInputComplexity(o.impl(), o.obj(), 3);
    EXPECT_EQ(implcalls_test::callLog(),
              (std::vector<std::string>{"isInputComplexityMutableImpl 1",
                                        "isInputComplexityMutableImpl 2"}));
    EXPECT_FALSE(o.sys().isInputComplexityMutable(1));
    EXPECT_TRUE(o.sys().isInputComplexityMutable(2)) << "the parameter input keeps its value";
}

// ---- direct feedthrough ----

class FeedthroughAnswers {
public:
    explicit FeedthroughAnswers(const std::vector<int>& answers) {
        // 1 true, 0 false, -1 empty.
        host::registerFunction(
            "isInputDirectFeedthrough", [answers](int nOut, qxArray** out, int, qxArray* const*) {
                for (int i = 0; i < nOut; ++i) {
                    const int a = i < static_cast<int>(answers.size())
                                      ? answers[static_cast<std::size_t>(i)]
                                      : -1;
                    out[i] = a < 0 ? qxCreateDoubleMatrix(0, 0) : qxCreateLogicalScalar(a != 0);
                }
            });
    }
    ~FeedthroughAnswers() { host::unregisterFunction("isInputDirectFeedthrough"); }
};

TEST(LockModeFeedthrough, AnswersAreRecordedPerInput) {
    ClassDef("t.lockmode.Feed").inherits("quarn.System").define();
    TestObject o("t.lockmode.Feed");
    const FeedthroughAnswers answers({1, 0});
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    const qcos::COSValue in[] = {o.obj(), u.get(), u.get()};
    int count = 2;
    soqcos::impl::initDirectFeedthrough(o.impl(), in, &count, 3);
    EXPECT_EQ(o.sys().directFeedthrough, (std::vector<std::uint8_t>{1, 0}));

    count = 0;
    o.sys().directFeedthrough.clear();
    soqcos::impl::initDirectFeedthrough(o.impl(), in, &count, 3);
    EXPECT_TRUE(o.sys().directFeedthrough.empty()) << "no inputs: nothing asked";
}

TEST(LockModeFeedthrough, EmptyAnswerIsUnknownUnlessTheInputsAreVarargin) {
    ClassDef("t.lockmode.FeedEmpty").inherits("quarn.System").define();
    TestObject o("t.lockmode.FeedEmpty");
    const FeedthroughAnswers answers({1, -1});
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    const qcos::COSValue in[] = {o.obj(), u.get(), u.get()};
    int count = 2;
    try {
        soqcos::impl::initDirectFeedthrough(o.impl(), in, &count, 3);
        ADD_FAILURE() << "expected DirectFeedthroughUnknown";
    } catch (const foundation::core::except::IMsgIDException& e) {
        EXPECT_EQ(e.getMessageID().id(), "QUARN:system:DirectFeedthroughUnknown");
        EXPECT_TRUE(e.getMessageID().arguments.empty());
        EXPECT_EQ(e.getClassName(), "t.lockmode.FeedEmpty");
    }

    o.sys().inputsAreVarargin = 1;
    o.sys().initFeedthroughFlags(2, true);
    soqcos::impl::initDirectFeedthrough(o.impl(), in, &count, 3);
    EXPECT_EQ(o.sys().directFeedthrough, (std::vector<std::uint8_t>{0, 0}))
        << "varargin inputs are never direct feedthrough";
}

// ---- format initialisation ----

TEST(LockModeSpecs, InitInputSpecsCachesCountsAndRecordsEveryInput) {
    defineQueries(
        "t.lockmode.Specs",
        {"isInputSizeMutableImpl", "isInputComplexityMutableImpl", "isInputDataTypeMutableImpl"},
        false);
    TestObject o("t.lockmode.Specs");
    o.record().stepNumInputs = soqcos::kNotFixedCount;
    o.record().stepNumOutputs = soqcos::kNotFixedCount;
    soqcos::impl::checkLockModeConflicts(o.impl());
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    const qcos::COSValue in[] = {o.obj(), u.get(), u.get()};
    int nOut = 2;
    implcalls_test::callLog().clear();
    soqcos::impl::initInputSpecs(o.impl(), nOut, nullptr, 3, in);
    EXPECT_EQ(implcalls_test::callLog().size(), 6u) << "three questions for each of two inputs";
    EXPECT_EQ(o.sys().numFixedInputs, 2);
    EXPECT_EQ(o.sys().numOutputs, 2);
    EXPECT_EQ(o.sys().inputSpecsPending, 0);
    EXPECT_FALSE(o.sys().isInputSizeMutable(1));
    EXPECT_FALSE(o.sys().isInputDataTypeMutable(0));
    EXPECT_EQ(o.sys().directFeedthrough, (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(o.sys().getInputDimsMode(0), 0);
}

TEST(LockModeSpecs, FewerInputsThanFixedMarkTheSpecificationsPendingAndEmptyInputsAreRefused) {
    defineQueries("t.lockmode.Pending", {}, true);
    TestObject o("t.lockmode.Pending");
    o.record().stepNumInputs = 3; // fixed: obj, u, v
    o.record().stepNumOutputs = 0;
    soqcos::impl::checkLockModeConflicts(o.impl());
    o.sys().numFixedInputs = 2;
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    const matrix::unique_array empty(qxCreateDoubleMatrix(0, 0));
    const qcos::COSValue one[] = {o.obj(), u.get()};
    int nOut = 0;
    soqcos::impl::initInputSpecs(o.impl(), nOut, nullptr, 2, one);
    EXPECT_EQ(o.sys().inputSpecsPending, 1);
    EXPECT_EQ(o.sys().inputSizeChanged, 0) << "the step method's inputs are fixed";
    EXPECT_EQ(o.sys().directFeedthrough.size(), 2u) << "the larger of fixed and passed";

    const qcos::COSValue withEmpty[] = {o.obj(), u.get(), empty.get()};
    const resource_core::BaseMsgID msg =
        raisedMessage([&] { soqcos::impl::initInputSpecs(o.impl(), nOut, nullptr, 3, withEmpty); });
    EXPECT_EQ(msg.id(), "quarnhost:sysobj:emptyInputNotAllowed");
}

} // namespace
