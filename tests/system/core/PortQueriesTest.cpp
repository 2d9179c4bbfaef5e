// nargin, getNumFixedInputs, nargout, hasOutput, getEmptyAllowedStatus, propagatedInputSize and
// getPropagatedInputSize: fixed, variable and strict objects, with and without parameter inputs.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <qcos/COSClass.hpp>

#include "MessageAssertions.hpp"
#include "ScalarAnswerMethods.hpp"
#include "StepTestSupport.hpp"
#include "core/MetaRecords.hpp"

namespace {

using step_test::Arrays;
using step_test::ClassDef;
using step_test::Method;
using step_test::Object;
using testing_support::answeringScalar;
using testing_support::num;
using testing_support::twoInputStep;
using Args = std::vector<resource_core::MessageArgument>;

void defineClasses() {
    static bool defined = false;
    if (defined) {
        return;
    }
    defined = true;
    ClassDef("t.ports.Fixed").inherits("quarn.System").method(twoInputStep()).define();
    // One input and then a variable list: the declared count is variable, with a minimum.
    ClassDef("t.ports.Varargin")
        .inherits("quarn.System")
        .method(answeringScalar(Method("stepImpl").in("obj").in("u").varargin().out("y"), 1))
        .define();
    // A variable output list and no getNumOutputsImpl.
    ClassDef("t.ports.Varargout")
        .inherits("quarn.System")
        .method(answeringScalar(Method("stepImpl").in("obj").in("u").varargout(), 1))
        .define();
    // Two outputs.
    ClassDef("t.ports.TwoOut")
        .inherits("quarn.System")
        .method(Method("stepImpl")
                    .in("obj")
                    .in("u")
                    .out("y")
                    .out("z")
                    .access(qcos::kAccessProtected)
                    .body([](step_test::Call& c) {
                        c.setOut(0, qxCreateDoubleScalar(1));
                        c.setOut(1, qxCreateDoubleScalar(2));
                    }))
        .define();
}

// The one answer of a public method with no argument after the object, read as a double.
double answerOf(const Object& o, const char* method,
                const qcos::COSClient* client = qcos::COSGetPublicClient()) {
    qxArray* in[1] = {o.array()};
    qxArray* out[1] = {nullptr};
    host::callMethod(method, 1, out, 1, in, client);
    const matrix::unique_array answer(out[0]);
    EXPECT_NE(answer, nullptr) << method;
    return qxGetScalar(answer.get());
}

// The class's own context: the access of the class, which getNumFixedInputs allows.
const qcos::COSClient* insideOf(const char* className) {
    return qcos::COSClass::getClassInterface(className)->getDefinitionContext();
}

class PortQueries : public ::testing::Test {
protected:
    void SetUp() override { defineClasses(); }
    Arrays arrays;
};

TEST_F(PortQueries, FixedInputsWithAParameterInputAreCountedByEveryCountMethod) {
    for (const char* first : {"nargin", "getNumInputs"}) {
        SCOPED_TRACE(first);
        const Object o("t.ports.Fixed");
        o.sysObj().numParamInputs = 1;
        EXPECT_EQ(answerOf(o, first), 3.0) << "the first call";
        EXPECT_EQ(answerOf(o, "nargin"), 3.0) << "a later call";
        EXPECT_EQ(answerOf(o, "getNumInputs"), 3.0);
        EXPECT_EQ(answerOf(o, "getNumFixedInputs", insideOf("t.ports.Fixed")), 2.0);
    }
}

// The count declared by stepImpl(obj, u, varargin): at least one input.
constexpr double kDeclared = -2.0;

TEST_F(PortQueries, VariableInputCountIsNegativeOnlyForNargin) {
    struct Case {
        int paramInputs;
        double nargin;
    };
    for (const Case c : {Case{0, kDeclared}, Case{1, kDeclared - 1}}) {
        SCOPED_TRACE(c.paramInputs);
        const Object o("t.ports.Varargin");
        o.sysObj().numParamInputs = c.paramInputs;
        EXPECT_EQ(answerOf(o, "nargin"), c.nargin) << "the first call";
        EXPECT_EQ(answerOf(o, "nargin"), c.nargin) << "a later call";
        EXPECT_EQ(answerOf(o, "getNumInputs"), 1.0);
        EXPECT_EQ(answerOf(o, "getNumFixedInputs", insideOf("t.ports.Varargin")), 1.0);
        EXPECT_EQ(o.sysObj().numFixedInputs, kDeclared) << "the count is cached as it was given";
    }
}

TEST_F(PortQueries, StrictDefaultsCacheOneForAVariableCount) {
    const Object o("t.ports.Varargin");
    o.sysObj().setStrictDefaultConstraints(true);
    o.sysObj().numParamInputs = 1;
    EXPECT_EQ(answerOf(o, "nargin"), kDeclared - 1) << "the variable count itself";
    EXPECT_EQ(o.sysObj().numFixedInputs, 1) << "cached as 1";
    EXPECT_EQ(answerOf(o, "nargin"), kDeclared - 1) << "a later call";
}

TEST_F(PortQueries, GetNumFixedInputsCachesNothingAndNeedsTheExtendedAccess) {
    const Object o("t.ports.Fixed");
    EXPECT_EQ(answerOf(o, "getNumFixedInputs", insideOf("t.ports.Fixed")), 2.0);
    EXPECT_EQ(o.sysObj().numFixedInputs, sysobj::SysObj::kNotFixed);
    qxArray* in[1] = {o.array()};
    qxArray* out[1] = {nullptr};
    EXPECT_ANY_THROW(host::callMethod("getNumFixedInputs", 1, out, 1, in));
    EXPECT_EQ(out[0], nullptr);
}

TEST_F(PortQueries, NargoutReportsAVariableCountAsMinusOne) {
    const Object varargout("t.ports.Varargout");
    EXPECT_EQ(answerOf(varargout, "nargout"), -1.0);
    EXPECT_EQ(answerOf(varargout, "getNumOutputs"), 1.0);
    const Object two("t.ports.TwoOut");
    EXPECT_EQ(answerOf(two, "nargout"), 2.0);
    two.step({arrays.scalar(1)}, 2);
    EXPECT_EQ(answerOf(two, "nargout"), 2.0) << "after set-up";
}

// A class record whose step method declares no count (the record of a class without one).
TEST_F(PortQueries, NargoutNeverReportsTheNotFixedMarker) {
    ClassDef("t.ports.NoCounts")
        .inherits("quarn.System")
        .method(answeringScalar(Method("stepImpl").in("obj").in("u").out("y"), 1))
        .define();
    soqcos::impl::MetaClass* record =
        soqcos::getCustomMetaClassByName(qcos::COSNameID("t.ports.NoCounts"));
    ASSERT_NE(record, nullptr);
    record->stepNumOutputs = sysobj::SysObj::kNotFixed;
    const Object o("t.ports.NoCounts");
    EXPECT_EQ(answerOf(o, "nargout"), -1.0);
    EXPECT_EQ(answerOf(o, "getNumOutputs"), 1.0);
}

TEST_F(PortQueries, CountsAreGivenWhenNoOutputIsAskedFor) {
    const Object o("t.ports.Fixed");
    for (const char* method : {"nargin", "nargout"}) {
        SCOPED_TRACE(method);
        std::vector<qxArray*> out = o.call(method, 0);
        const matrix::unique_array answer(out[0]);
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(qxGetScalar(answer.get()), std::string(method) == "nargin" ? 2.0 : 1.0);
    }
}

// hasOutput(obj, index): index is checked as an input index, the answer tells whether output
// `index` exists.
TEST_F(PortQueries, HasOutputTellsWhetherTheOutputExists) {
    const Object o("t.ports.Fixed"); // two inputs, one output
    o.step({arrays.scalar(1), arrays.scalar(2)});
    struct Case {
        double index;
        bool exists;
    };
    for (const Case c : {Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.index);
        std::vector<qxArray*> out = o.call("hasOutput", 0, {arrays.scalar(c.index)});
        const matrix::unique_array flag(out[0]);
        ASSERT_TRUE(qxIsLogicalScalar(flag.get()));
        EXPECT_EQ(qxIsLogicalScalarTrue(flag.get()), c.exists);
    }
    const resource_core::BaseMsgID msg =
        testing_support::raisedMessage([&] { o.call("hasOutput", 1, {arrays.scalar(3)}); });
    EXPECT_EQ(msg.id(), "quarnhost:sysobj:invalidInputIndex");
    EXPECT_EQ(msg.arguments, (Args{num(3), num(2)}));
}

TEST_F(PortQueries, GetEmptyAllowedStatusAnswersTheRecordedStatus) {
    const Object o("t.ports.Fixed");
    for (const std::uint8_t status : {std::uint8_t{0}, std::uint8_t{1}}) {
        o.sysObj().emptyAllowedStatus = status;
        std::vector<qxArray*> out = o.call("getEmptyAllowedStatus", 0);
        const matrix::unique_array flag(out[0]);
        ASSERT_TRUE(qxIsLogicalScalar(flag.get()));
        EXPECT_EQ(qxIsLogicalScalarTrue(flag.get()), status != 0);
    }
}

TEST_F(PortQueries, PropagatedInputSizeIsEmptyUntilASizeIsCached) {
    const Object o("t.ports.Fixed");
    const qcos::COSClient* inside = insideOf("t.ports.Fixed");
    // The index arrays are made once per value and kept to the end of the test.
    std::vector<std::pair<double, qxArray*>> indices;
    auto indexArray = [&](double index) {
        for (const auto& known : indices) {
            if (known.first == index) {
                return known.second;
            }
        }
        indices.emplace_back(index, arrays.scalar(index));
        return indices.back().second;
    };
    auto sizeOf = [&](const char* method, double index, const qcos::COSClient* client) {
        qxArray* in[2] = {o.array(), indexArray(index)};
        qxArray* out[1] = {nullptr};
        host::callMethod(method, 1, out, 2, in, client);
        return matrix::unique_array(out[0]);
    };
    for (const char* method : {"propagatedInputSize", "getPropagatedInputSize"}) {
        SCOPED_TRACE(method);
        const matrix::unique_array none = sizeOf(method, 2, inside);
        EXPECT_EQ(qxGetClassID(none.get()), qxDOUBLE_CLASS);
        EXPECT_EQ(qxGetM(none.get()), 0u);
        EXPECT_EQ(qxGetN(none.get()), 0u);
    }
    EXPECT_EQ(o.sysObj().numFixedInputs, 2) << "the count was asked to check the index";

    o.sysObj().cacheInputSize(1, {3, 4});
    for (const qcos::COSClient* client : {inside, qcos::COSGetPublicClient()}) {
        const matrix::unique_array size = sizeOf("getPropagatedInputSize", 2, client);
        ASSERT_EQ(qxGetNumberOfElements(size.get()), 2u);
        EXPECT_EQ(qxGetElementAsDouble(size.get(), 0), 3.0);
        EXPECT_EQ(qxGetElementAsDouble(size.get(), 1), 4.0);
    }
    indexArray(3);
    const std::int64_t before = qxLiveArrayCount();
    const resource_core::BaseMsgID msg =
        testing_support::raisedMessage([&] { sizeOf("getPropagatedInputSize", 3, inside); });
    EXPECT_EQ(msg.id(), "quarnhost:sysobj:invalidInputIndex");
    EXPECT_EQ(msg.arguments, (Args{num(3), num(2)}));
    EXPECT_EQ(qxLiveArrayCount(), before);
    EXPECT_ANY_THROW(sizeOf("propagatedInputSize", 1, qcos::COSGetPublicClient())) << "protected";
}

} // namespace
