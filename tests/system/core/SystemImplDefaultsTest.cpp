// Tests of the default bodies of the SystemImpl methods.
#include "core/SystemImplClass.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>
#include <sysobj/SysObj.hpp>

#include "MessageAssertions.hpp"
#include "SystemImplTestSupport.hpp"

namespace soqcos {
namespace {

using systemimpl_test::construct;
using systemimpl_test::invokeDefault;
using systemimpl_test::Result;
using systemimpl_test::TestObject;
using testing_support::num;
using testing_support::raisedMessage;
using testing_support::str;

// The port counts the test classes report through their own public count methods, so the
// defaults that ask for them see known answers.
double& reportedOutputs() {
    // Returning a reference to a function-local static lets a test write the value that the count
    // method of an already defined class reads later. The value outlives the test, so SetUp sets
    // it back.
    static double n = 0;
    return n;
}
double& reportedInputs() {
    static double n = 0;
    return n;
}

// Builds a method that answers the current value behind source. The function is called when the
// method runs and not when the class is defined, so a test can change the answer between calls.
host::authoring::Method countMethod(const char* name, double& (*source)()) {
    using namespace host::authoring;
    // The pointer is captured by value because the body is run long after countMethod has
    // returned.
    return Method(name).in("obj").out("n").body(
        [source](Call& c) { c.setOut(0, qxCreateDoubleScalar(source())); });
}

// The classes differ in what the defaults look for: Plain reports both port counts, WithOutputImpl
// has an outputImpl, and the two Timed classes inherit a sample time mixin.
void defineClasses() {
    using namespace host::authoring;
    ClassDef("t.impldefaults.Plain")
        .inherits("quarn.System")
        .method(systemimpl_test::twoInTwoOutStepImpl())
        .method(countMethod("getNumOutputs", reportedOutputs))
        .method(countMethod("getNumInputs", reportedInputs))
        .define();
    // The outputImpl has no body here, as its presence is what matters: it turns the default
    // stepImpl error from stepImplUndefined into missingNondirectMixin.
    ClassDef("t.impldefaults.WithOutputImpl")
        .inherits("quarn.System")
        .method(Method("outputImpl").in("obj").out("y").access(qcos::kAccessProtected))
        .method(countMethod("getNumOutputs", reportedOutputs))
        .define();
    // The Timed classes define no count methods of their own. The table that uses them gives them
    // a fixed input count of 1, so reportedInputs plays no part in their rows.
    ClassDef("t.impldefaults.Timed")
        .inherits("quarn.System")
        .inherits("quarn.system.mixin.SampleTime")
        .define();
    ClassDef("t.impldefaults.TimedInternal")
        .inherits("quarn.System")
        .inherits("quarn.system.mixin.internal.SampleTime")
        .define();
}

class SystemImplDefaults : public ::testing::Test {
protected:
    // Runs before each test. The class definitions go through defineOnce, while both counts are
    // reset every time, since a value left by one test would otherwise change the answers in the
    // next.
    void SetUp() override {
        systemimpl_test::defineOnce<defineClasses>();
        reportedOutputs() = 0;
        reportedInputs() = 0;
    }
};

// Uses EXPECT and not ASSERT because the fatal macros return without a value and so can't be used
// in a function that returns bool. A wrong type is recorded and the value is still returned.
bool logicalValue(const qxArray* a) {
    EXPECT_TRUE(qxIsLogicalScalar(a));
    return qxIsLogicalScalarTrue(a);
}

// ---- constants and empty bodies ----

TEST_F(SystemImplDefaults, ConstantAnswersTable) {
    const TestObject o = construct("t.impldefaults.Plain");
    const qcos::COSValue index(qxCreateDoubleScalar(1));
    // The owner holds the array that index refers to, so it has to live as long as the calls that
    // pass index.
    const matrix::unique_array indexOwner(index.array());
    // The expected answer is coded as text so that logical, char, double and string results fit in
    // one table; the loop below turns each code into its own type check.
    struct Case {
        const char* method;
        bool withIndex;
        const char* expected; // "true", "false", "char:<text>", "inf", "string0x0"
    };
    const Case cases[] = {
        {"canAccelerateImpl", false, "false"},
        {"supportsMultipleInstanceImpl", false, "false"},
        {"strictDefaultConstraintsImpl", false, "false"},
        {"isInputComplexityLockedImpl", true, "false"},
        {"isInputSizeLockedImpl", true, "false"},
        {"isOutputComplexityLockedImpl", true, "false"},
        {"isInputComplexityMutableImpl", true, "true"},
        {"isInputSizeMutableImpl", true, "true"},
        {"constantSampleTimePropagationImpl", false, "char:Disallow"},
        {"getExecutionSemanticsImpl", false, "char:Classic"},
        {"getImpulseResponseLengthImpl", false, "inf"},
        {"getGlobalNamesImpl", false, "string0x0"},
        {"getDravonFunctionNamesImpl", false, "string0x0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        std::vector<qcos::COSValue> in{o.value()};
        if (c.withIndex) {
            in.push_back(index);
        }
        // Asking for no output and asking for one must give the same result: a request of 0 is
        // raised to 1.
        for (int asked : {0, 1}) {
            const Result r = invokeDefault(c.method, asked, in);
            EXPECT_EQ(r.nOut, 1) << "the output count is set to 1";
            const qxArray* a = r.array(0);
            const std::string expected = c.expected;
            if (expected == "true" || expected == "false") {
                EXPECT_EQ(logicalValue(a), expected == "true");
            } else if (expected.rfind("char:", 0) == 0) {
                EXPECT_TRUE(qxIsChar(a));
                // Cuts off the five characters of the "char:" prefix, so "char:Disallow" is
                // compared as "Disallow".
                EXPECT_EQ(qxArrayToUTF8(a), expected.substr(5));
            } else if (expected == "inf") {
                EXPECT_EQ(qxGetClassID(a), qxDOUBLE_CLASS);
                // isinf also accepts negative infinity, so the sign is checked as well.
                EXPECT_TRUE(std::isinf(qxGetScalar(a)) && qxGetScalar(a) > 0);
            } else {
                // The remaining code is "string0x0": the result must be a string array with no
                // rows and no columns, which is a different type from an empty char array.
                EXPECT_TRUE(qxIsStringArray(a));
                EXPECT_EQ(qxGetM(a), 0u);
                EXPECT_EQ(qxGetN(a), 0u);
            }
            // The second slot must stay untouched, which shows that the body wrote nothing beyond
            // its single answer.
            EXPECT_TRUE(r.out[1].isNull()) << "exactly one output";
        }
    }
}

// Unlike the constant answers above, these bodies must not raise a requested count of 0 to 1.
TEST_F(SystemImplDefaults, EmptyBodiesProduceNothingAndKeepTheOutputCount) {
    const TestObject o = construct("t.impldefaults.Plain");
    // A 1 by 1 struct without fields is enough for the state setters, whose ds argument is
    // declared as a scalar struct.
    const matrix::unique_array ds(qxCreateStructMatrix(1, 1, {}));
    struct Case {
        const char* method;
        bool withStruct;
    };
    const Case cases[] = {
        {"setupImpl", false},
        {"resetImpl", false},
        {"releaseImpl", false},
        {"validatePropertiesImpl", false},
        {"validateInputsImpl", false},
        {"processTunedPropertiesImpl", false},
        {"processInputSizeChangeImpl", false},
        {"processInputSpecificationChangeImpl", false},
        {"setDiscreteStateImpl", true},
        {"setContinuousStateImpl", true},
    };
    for (const Case& c : cases) {
        std::vector<qcos::COSValue> in{o.value()};
        if (c.withStruct) {
            in.emplace_back(ds.get());
        }
        const Result r = invokeDefault(c.method, 0, in);
        EXPECT_EQ(r.nOut, 0) << c.method;
        EXPECT_TRUE(r.out[0].isNull()) << c.method;
    }
}

// The argument lists are empty because these methods are static. Each call asks for no output and
// must still give one.
TEST_F(SystemImplDefaults, StaticMethodsTakeNoObject) {
    {
        const Result r = invokeDefault("isAllowedInSystemBlock", 0, {});
        EXPECT_EQ(r.nOut, 1);
        EXPECT_TRUE(logicalValue(r.array(0)));
    }
    {
        const Result r = invokeDefault("getAlternateBlock", 0, {});
        EXPECT_EQ(r.nOut, 1) << "raised to 1";
        EXPECT_TRUE(qxIsChar(r.array(0)));
        EXPECT_TRUE(qxIsEmpty(r.array(0)));
    }
    {
        const Result r = invokeDefault("getProfileData", 0, {});
        EXPECT_EQ(r.nOut, 1);
        EXPECT_TRUE(qxIsStruct(r.array(0)));
        // Neither fields nor elements may be present. A 1 by 1 struct without fields would pass
        // the first check and fail the second.
        EXPECT_EQ(qxGetNumberOfFields(r.array(0)), 0);
        EXPECT_EQ(qxGetNumberOfElements(r.array(0)), 0u) << "no profile data is collected";
    }
}

TEST_F(SystemImplDefaults, InfoImplIsAnEmptyStructWithoutFields) {
    const TestObject o = construct("t.impldefaults.Plain");
    const Result r = invokeDefault("infoImpl", 0, {o.value()});
    EXPECT_EQ(r.nOut, 1);
    ASSERT_TRUE(qxIsStruct(r.array(0)));
    // Both dimensions are checked, since an element count of 0 would also be met by a 0 by 1
    // struct.
    EXPECT_EQ(qxGetM(r.array(0)), 0u);
    EXPECT_EQ(qxGetN(r.array(0)), 0u);
    EXPECT_EQ(qxGetNumberOfFields(r.array(0)), 0);
}

// Input and output constraints come from two different classes, and both must carry the
// enumeration member Unspecified in their Type property.
TEST_F(SystemImplDefaults, DimensionConstraintsAreOfTheUnspecifiedType) {
    const TestObject o = construct("t.impldefaults.Plain");
    const matrix::unique_array index(qxCreateDoubleScalar(1));
    struct Case {
        const char* method;
        const char* constraintClass;
    };
    const Case cases[] = {
        {"getInputDimensionConstraintImpl", "quarn.system.InputDimensionConstraint"},
        {"getOutputDimensionConstraintImpl", "quarn.system.OutputDimensionConstraint"},
    };
    for (const Case& c : cases) {
        const Result r = invokeDefault(c.method, 0, {o.value(), qcos::COSValue(index.get())});
        EXPECT_EQ(r.nOut, 1);
        EXPECT_EQ(qxGetClassName(r.array(0)), c.constraintClass) << c.method;
        const matrix::unique_array type(qxGetPropertyShared(r.array(0), 0, "Type"));
        // Compares the name of the enumeration member, so the test does not depend on its
        // underlying value.
        EXPECT_STREQ(omGetEnumerationMemberName(type.get(), 0), "Unspecified") << c.method;
    }
}

// ---- port counts from the class record ----

TEST_F(SystemImplDefaults, PortCountsFromTheStepMethodRecord) {
    const TestObject o = construct("t.impldefaults.Plain");
    struct Case {
        std::int32_t stepInputs;
        std::int32_t stepOutputs;
        double numInputs;
        double numOutputs;
    };
    // The step input count includes the object, so 3 gives 2 inputs and 1 gives 0. A negative
    // count stays negative and loses the object too: -3 becomes -2. Outputs have no object to take
    // off, so 2 stays 2, while both negative rows give 1.
    const Case cases[] = {
        {3, 2, 2, 2},
        {1, 0, 0, 0},
        {-3, -2, -2, 1},
        {kNotFixedCount, kNotFixedCount, -2147483647.0, 1},
    };
    // This is a reference to the class record and not a copy, so the writes below are what the
    // defaults read. The old values are saved first and put back after the loop.
    impl::MetaClass& record = o.record();
    const std::int32_t savedInputs = record.stepNumInputs;
    const std::int32_t savedOutputs = record.stepNumOutputs;
    for (const Case& c : cases) {
        record.stepNumInputs = c.stepInputs;
        record.stepNumOutputs = c.stepOutputs;
        const Result in = invokeDefault("getNumInputsImpl", 0, {o.value()}, false);
        const Result out = invokeDefault("getNumOutputsImpl", 0, {o.value()}, false);
        EXPECT_EQ(in.nOut, 1);
        EXPECT_EQ(out.nOut, 1);
        // Exact comparison is fine here, as whole numbers of this size, -2147483647 included, are
        // represented exactly in a double.
        EXPECT_EQ(in.out[0].scalarDouble(), c.numInputs) << "stepNumInputs " << c.stepInputs;
        EXPECT_EQ(out.out[0].scalarDouble(), c.numOutputs) << "stepNumOutputs " << c.stepOutputs;
    }
    // The record belongs to the class and outlives this object, so later tests that use Plain
    // would see the last row's counts without this.
    record.stepNumInputs = savedInputs;
    record.stepNumOutputs = savedOutputs;
}

// ---- answers from the SysObj ----

TEST_F(SystemImplDefaults, MutabilityAnswersFollowTheStrictDefaultsFlag) {
    const TestObject o = construct("t.impldefaults.Plain");
    const matrix::unique_array index(qxCreateDoubleScalar(1));
    // The three answers are the inverse of the flag: 0 gives true and 1 gives false. Running both
    // values shows that the flag is read at the time of the call.
    for (std::uint8_t strict : {0, 1}) {
        o.sysObj().strictDefaults = strict;
        const Result a = invokeDefault("isInputDataTypeMutableImpl", 0,
                                       {o.value(), qcos::COSValue(index.get())});
        const Result b = invokeDefault("isTunablePropertyDataTypeMutableImpl", 0, {o.value()});
        const Result c = invokeDefault("isDiscreteStateSpecificationMutableImpl", 0, {o.value()});
        for (const Result* r : {&a, &b, &c}) {
            EXPECT_EQ(r->nOut, 1);
            EXPECT_EQ(logicalValue(r->array(0)), strict == 0) << "strict " << int(strict);
        }
    }
}

// A newly constructed object is not locked, and the method must refuse it before it looks for a
// cached size, although the index passed is 1.
TEST_F(SystemImplDefaults, GetCachedInputSizeOnAnUnlockedObjectRaises) {
    const TestObject o = construct("t.impldefaults.Plain");
    const matrix::unique_array index(qxCreateDoubleScalar(1));
    const resource_core::BaseMsgID msg = raisedMessage([&] {
        invokeDefault("getCachedInputSize", 0, {o.value(), qcos::COSValue(index.get())});
    });
    EXPECT_EQ(msg.id(), "QUARN:system:unlockedMethodCall");
    EXPECT_EQ(msg.arguments,
              std::vector<resource_core::MessageArgument>{str("getCashedInputSize")});
}

TEST_F(SystemImplDefaults, GetCachedInputSizeAnswersTheCachedDimensions) {
    const TestObject o = construct("t.impldefaults.Plain");
    sysobj::SysObj& s = o.sysObj();
    // Without the lock the calls below would raise unlockedMethodCall, as in the test above.
    s.setLocked(true);
    s.cacheNumFixedInputs(2);
    // The cache counts inputs from 0 while the method counts from 1, so this size belongs to the
    // input that is asked for with 2.
    s.cacheInputSize(1, {3, 4});
    const matrix::unique_array second(qxCreateDoubleScalar(2));
    {
        const Result r = invokeDefault("getCachedInputSize", 0, {o.value(), second.get()});
        EXPECT_EQ(r.nOut, 1);
        ASSERT_EQ(qxGetClassID(r.array(0)), qxDOUBLE_CLASS);
        ASSERT_EQ(qxGetNumberOfElements(r.array(0)), 2u);
        EXPECT_EQ(qxGetM(r.array(0)), 1u) << "a row";
        EXPECT_EQ(qxGetElementAsDouble(r.array(0), 0), 3);
        EXPECT_EQ(qxGetElementAsDouble(r.array(0), 1), 4);
    }
    const matrix::unique_array first(qxCreateDoubleScalar(1));
    {
        // Input 1 is within the count of 2 but has no cached size, so the answer is an empty array
        // and not an error. The request for two outputs is kept, though only the first is filled.
        const Result r = invokeDefault("getCachedInputSize", 2, {o.value(), first.get()});
        EXPECT_EQ(r.nOut, 2) << "a count other than 0 is kept";
        EXPECT_TRUE(qxIsEmpty(r.array(0))) << "no size cached for input 1";
        EXPECT_TRUE(r.out[1].isNull());
    }
    // Index 3 lies beyond the two fixed inputs. The message names the index as the caller gave it,
    // counted from 1, followed by the number of inputs.
    const matrix::unique_array third(qxCreateDoubleScalar(3));
    const resource_core::BaseMsgID msg = raisedMessage([&] {
        invokeDefault("getCachedInputSize", 0, {o.value(), third.get()});
    });
    EXPECT_EQ(msg.id(), "quarnhost:sysobj:invalidInputIndex");
    EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{num(3), num(2)}));
}

// The sizes come from the input formats that the set-up caches: after a real step the
// object answers the size of the input it was set up with.
TEST_F(SystemImplDefaults, GetCachedInputSizeAfterAStepAnswersTheInputSize) {
    using namespace host::authoring;
    // The class has one input besides the object, and its step returns a constant. The cached size
    // can therefore come from nothing but the 2 by 3 array passed to step.
    ClassDef("t.impldefaults.OneInput")
        .inherits("quarn.System")
        .method(Method("stepImpl")
                    .in("obj")
                    .in("u")
                    .out("y")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) { c.setOut(0, qxCreateDoubleScalar(0)); }))
        .define();
    const TestObject o = construct("t.impldefaults.OneInput");
    matrix::unique_array u(qxCreateDoubleMatrix(2, 3));
    {
        // The object goes first in the argument array, followed by the input, so the count passed
        // to callMethod is 2.
        qxArray* in[2] = {o.array.get(), u.get()};
        qxArray* out[1] = {nullptr};
        host::callMethod("step", 1, out, 2, in);
        // The output array belongs to the caller. Its value is of no interest here, so it is
        // destroyed at once.
        qxDestroyArray(out[0]);
    }
    // The step must have locked the object, because getCachedInputSize raises on an unlocked one.
    ASSERT_TRUE(o.sysObj().isLocked());
    matrix::unique_array first(qxCreateDoubleScalar(1));
    qxArray* in[2] = {o.array.get(), first.get()};
    qxArray* out[1] = {nullptr};
    host::callMethod("getCachedInputSize", 1, out, 2, in);
    const matrix::unique_array size(out[0]);
    ASSERT_EQ(qxGetNumberOfElements(size.get()), 2u);
    EXPECT_EQ(qxGetElementAsDouble(size.get(), 0), 2);
    EXPECT_EQ(qxGetElementAsDouble(size.get(), 1), 3);
}

TEST_F(SystemImplDefaults, SettersWriteTheSysObj) {
    const TestObject o = construct("t.impldefaults.Plain");
    sysobj::SysObj& s = o.sysObj();
    // Setting true and then false shows that both values are written through, and that the setters
    // can clear the flags as well as set them.
    for (bool flag : {true, false}) {
        invokeDefault("setTunablesChanged", 0, {o.value(), qcos::COSValue::fromBool(flag)});
        EXPECT_EQ(s.tunablesChanged, flag ? 1 : 0);
        invokeDefault("setVarSizeAllowedStatus", 0, {o.value(), qcos::COSValue::fromBool(flag)});
        EXPECT_EQ(s.getVarSizeAllowedStatus(), flag);
    }
    // Fills the port caches first, so that the checks after setNontunablesChanged see them being
    // cleared and not merely still unset.
    s.cacheNumFixedInputs(2);
    s.cacheNumOutputs(1);
    s.cacheInputSize(0, {1, 1});
    const Result r = invokeDefault("setNontunablesChanged", 0, {o.value()});
    EXPECT_EQ(r.nOut, 0);
    EXPECT_EQ(s.numFixedInputs, sysobj::SysObj::kNotFixed) << "port caches cleared";
    EXPECT_EQ(s.numOutputs, sysobj::SysObj::kNotFixed);
    EXPECT_FALSE(s.hasCachedInputSize(0));
}

// The bodies that read a second input refuse a direct call without one before reading it, and
// the host's call entry refuses such a call from a user.
TEST_F(SystemImplDefaults, BodiesReadingASecondInputRefuseACallWithoutIt) {
    const TestObject o = construct("t.impldefaults.Plain");
    // Locking the object rules out the unlocked error of getCachedInputSize, so the missing
    // argument is what makes that call fail.
    o.sysObj().setLocked(true);
    for (const char* method : {"getCachedInputSize", "setTunablesChanged",
                               "setVarSizeAllowedStatus", "loadObjectImpl"}) {
        SCOPED_TRACE(method);
        // The flag tells a call that returned normally from one that raised the internal
        // exception. An exception of another type is not caught here and fails the test.
        bool internalError = false;
        try {
            invokeDefault(method, 0, {o.value()});
        } catch (const foundation::core::except::IInternalException&) {
            internalError = true;
        }
        EXPECT_TRUE(internalError);
    }
}

TEST_F(SystemImplDefaults, SetTunablesChangedWithoutAFlagIsRefusedAndKeepsThePendingChange) {
    const TestObject o = construct("t.impldefaults.Plain");
    // Sets a pending change first, so that a body that ran in spite of the missing flag and
    // cleared it would be noticed at the end.
    o.sysObj().setTunableParamsHaveChanged(true);
    qxArray* in[1] = {o.array.get()};
    const resource_core::BaseMsgID msg =
        raisedMessage([&] { host::callMethod("setTunablesChanged", 0, nullptr, 1, in); });
    EXPECT_EQ(msg.id(), "quarnhost:cos:notEnoughInputs");
    EXPECT_EQ(msg.arguments,
              (std::vector<resource_core::MessageArgument>{str("setTunablesChanged"), num(2)}));
    EXPECT_EQ(o.sysObj().tunablesChanged, 1) << "the pending tuned change is kept";
}

// The first output tells whether a generated code handle is present. The second is filled when two
// outputs are asked for, with a copy of the handle or with an empty double when there is none.
TEST_F(SystemImplDefaults, IsAcceleratedGivesTheHandleCopyOnlyForTwoOutputs) {
    const TestObject o = construct("t.impldefaults.Plain");
    {
        const Result r = invokeDefault("isAccelerated", 2, {o.value()});
        EXPECT_FALSE(logicalValue(r.array(0)));
        ASSERT_NE(r.array(1), nullptr) << "no generated code: an empty array, never null";
        EXPECT_EQ(qxGetClassID(r.array(1)), qxDOUBLE_CLASS);
        EXPECT_EQ(qxGetNumberOfElements(r.array(1)), 0u);
    }
    // The SysObj owns this array from here on, so the test must not destroy it or wrap it in a
    // unique_array.
    o.sysObj().generatedCodeHandle = qxCreateDoubleScalar(7); // owned by the SysObj
    {
        const Result r = invokeDefault("isAccelerated", 0, {o.value()});
        EXPECT_EQ(r.nOut, 1);
        EXPECT_TRUE(logicalValue(r.array(0)));
        EXPECT_TRUE(r.out[1].isNull()) << "one output asked for";
    }
    {
        const Result r = invokeDefault("isAccelerated", 2, {o.value()});
        EXPECT_EQ(r.nOut, 2);
        EXPECT_TRUE(logicalValue(r.array(0)));
        ASSERT_NE(r.array(1), nullptr);
        // The pointers must differ because the caller owns its output; handing out the SysObj's
        // own array would give it two owners. The value 7 shows that the content was copied.
        EXPECT_NE(r.array(1), o.sysObj().generatedCodeHandle) << "a copy";
        EXPECT_EQ(qxGetScalar(r.array(1)), 7);
    }
}

TEST_F(SystemImplDefaults, ModelReferenceInheritanceTable) {
    struct Case {
        const char* cls;
        std::int32_t fixed;
        std::int32_t params;
        double reportedInputs; // used when the count is not fixed
        bool expected;
    };
    // Inheritance is allowed when the object has inputs and no sample time mixin. Fixed and
    // parameter inputs both count, so 0 and 2 give true. With kNotFixed the object's own
    // getNumInputs is asked: 0 gives false and 2 gives true. Both Timed classes answer false in
    // spite of their one input.
    const Case cases[] = {
        {"t.impldefaults.Plain", 0, 0, 0, false},
        {"t.impldefaults.Plain", 1, 0, 0, true},
        {"t.impldefaults.Plain", 0, 2, 0, true},
        {"t.impldefaults.Plain", -1, 1, 0, true}, // -1 - 1: variable inputs
        {"t.impldefaults.Plain", sysobj::SysObj::kNotFixed, 0, 0, false},
        {"t.impldefaults.Plain", sysobj::SysObj::kNotFixed, 0, 2, true},
        {"t.impldefaults.Timed", 1, 0, 0, false},
        {"t.impldefaults.TimedInternal", 1, 0, 0, false},
    };
    for (const Case& c : cases) {
        // Each row gets a new object, so counts written for one row can't reach the next.
        const TestObject o = construct(c.cls);
        o.sysObj().numFixedInputs = c.fixed;
        o.sysObj().numParamInputs = c.params;
        reportedInputs() = c.reportedInputs;
        const Result r =
            invokeDefault("allowModelReferenceDiscreteSampleTimeInheritanceImpl", 0, {o.value()});
        EXPECT_EQ(r.nOut, 1);
        EXPECT_EQ(logicalValue(r.array(0)), c.expected)
            << c.cls << " fixed " << c.fixed << " params " << c.params;
    }
}

// ---- stepImpl ----

TEST_F(SystemImplDefaults, StepImplWithoutOutputsReturnsQuietly) {
    const TestObject o = construct("t.impldefaults.Plain");
    for (std::uint8_t strict : {0, 1}) {
        o.sysObj().strictDefaults = strict;
        reportedOutputs() = 0;
        EXPECT_NO_THROW(invokeDefault("stepImpl", 0, {o.value()}));
    }
    o.sysObj().strictDefaults = 1;
    // A negative count means a variable number of outputs. The same -1 raises stepImplUndefined in
    // the next test, where strict defaults are off.
    reportedOutputs() = -1;
    EXPECT_NO_THROW(invokeDefault("stepImpl", 0, {o.value()}))
        << "with strict defaults a variable count does not count as outputs";
}

TEST_F(SystemImplDefaults, StepImplWithOutputsRaises) {
    struct Case {
        const char* cls;
        double outputs;
        const char* id;
    };
    // Both a fixed count of 1 and a variable count of -1 count as outputs here. The third row has
    // the same count as the first and differs in its class, which has an outputImpl.
    const Case cases[] = {
        {"t.impldefaults.Plain", 1, "QUARN:system:stepImplUndefined"},
        {"t.impldefaults.Plain", -1, "QUARN:system:stepImplUndefined"},
        {"t.impldefaults.WithOutputImpl", 1, "QUARN:system:missingNondirectMixin"},
    };
    for (const Case& c : cases) {
        const TestObject o = construct(c.cls);
        o.sysObj().strictDefaults = 0;
        reportedOutputs() = c.outputs;
        const resource_core::BaseMsgID msg =
            raisedMessage([&] { invokeDefault("stepImpl", 0, {o.value()}); });
        EXPECT_EQ(msg.id(), c.id) << c.cls << " outputs " << c.outputs;
        // The missing mixin message names the class of the object, while stepImplUndefined takes
        // no arguments.
        if (std::string(c.id) == "QUARN:system:missingNondirectMixin") {
            EXPECT_EQ(msg.arguments, std::vector<resource_core::MessageArgument>{str(c.cls)});
        } else {
            EXPECT_TRUE(msg.arguments.empty());
        }
    }
}

// The body belongs to SystemImpl, but the error must name the class of the object it was called
// on, so that the user sees which class lacks a stepImpl.
TEST_F(SystemImplDefaults, StepImplErrorsCarryTheClassName) {
    const TestObject o = construct("t.impldefaults.Plain");
    reportedOutputs() = 1;
    try {
        invokeDefault("stepImpl", 0, {o.value()});
        // Reached when the call returns normally; without it the test would pass although nothing
        // was raised.
        FAIL() << "expected an error";
    } catch (const foundation::core::except::IMsgIDException& e) {
        EXPECT_EQ(e.getClassName(), "t.impldefaults.Plain");
    }
}

// ---- SysObj port caches ----

TEST(SysObjInputIndex, CheckInputIndexTable) {
    struct Case {
        std::int32_t fixed;
        std::int32_t params;
        int cachedSlots; // inputs with a cached size (slot count)
        int index;
        bool valid;
        int count;
    };
    // A fixed count is added to the parameter inputs: 2 and 1 give 3, so index 2 is valid. When
    // the count is not fixed or is negative, the number of cached slots is used instead: -2 with 5
    // parameter inputs and 1 slot gives 1. Indexes start at 0, so the count itself is already out
    // of range.
    const Case cases[] = {
        {2, 0, 0, 0, true, 2},
        {2, 0, 0, 1, true, 2},
        {2, 0, 0, 2, false, 2},
        {2, 1, 0, 2, true, 3},
        {2, 0, 0, -1, false, 2},
        {0, 0, 0, 0, false, 0},
        {sysobj::SysObj::kNotFixed, 0, 3, 2, true, 3},
        {sysobj::SysObj::kNotFixed, 0, 0, 0, false, 0},
        {-2, 5, 1, 0, true, 1},
    };
    for (const Case& c : cases) {
        sysobj::SysObj s;
        s.numFixedInputs = c.fixed;
        s.numParamInputs = c.params;
        if (c.cachedSlots > 0) {
            // Caching a size at the last index is enough to create all slots before it: 3 slots
            // come from one call with index 2.
            s.cacheInputSize(c.cachedSlots - 1, {1});
        }
        EXPECT_EQ(s.getNumInputsForIndexCheck(), c.count);
        if (c.valid) {
            EXPECT_NO_THROW(s.checkInputIndex(c.index)) << "index " << c.index;
            continue;
        }
        const resource_core::BaseMsgID msg = raisedMessage([&] { s.checkInputIndex(c.index); });
        EXPECT_EQ(msg.id(), "quarnhost:sysobj:invalidInputIndex");
        // The check takes an index from 0 but reports it from 1, so index 2 with two inputs is
        // reported as 3 of 2, and index -1 as 0.
        EXPECT_EQ(msg.arguments,
                  (std::vector<resource_core::MessageArgument>{num(c.index + 1), num(c.count)}));
    }
}

TEST(SysObjInputIndex, CachedInputSpecificationsGiveTheCachedSizes) {
    sysobj::SysObj s;
    matrix::unique_array a(qxCreateDoubleMatrix(2, 3));
    matrix::unique_array b(qxCreateDoubleMatrix(1, 4));
    // The first entry stands where the object goes in a step call. Inputs start behind it, so a is
    // input 0 and b is input 1 in the cache.
    const qcos::COSValue in[] = {qcos::COSValue(), a.get(), b.get()};
    s.cacheInputSpecs(in, 3, 2);
    EXPECT_TRUE(s.hasCachedInputSize(1));
    EXPECT_FALSE(s.hasCachedInputSize(2));
    EXPECT_EQ(s.getNumInputsForIndexCheck(), 2) << "inputs not fixed: the cached inputs";
    {
        const matrix::unique_array dims(s.copyInputDimsVectorToDoubleQxArray(0));
        ASSERT_EQ(qxGetNumberOfElements(dims.get()), 2u);
        EXPECT_EQ(qxGetElementAsDouble(dims.get(), 0), 2);
        EXPECT_EQ(qxGetElementAsDouble(dims.get(), 1), 3);
    }

    // A size change that the records allow is taken over by the cached format.
    s.setLocked(true);
    s.initSpecLockingFlags(2, 0, false);
    matrix::unique_array bigger(qxCreateDoubleMatrix(5, 3));
    const qcos::COSValue next[] = {qcos::COSValue(), bigger.get(), b.get()};
    // The call does more than answer: when no new set-up is needed it also takes over the new
    // size. The row count of input 0 changes from 2 to 5, which the cached dimensions must show
    // afterwards.
    ASSERT_FALSE(s.isSetupNeeded(next, 3, nullptr, false));
    const matrix::unique_array dims(s.copyInputDimsVectorToDoubleQxArray(0));
    ASSERT_EQ(qxGetNumberOfElements(dims.get()), 2u);
    EXPECT_EQ(qxGetElementAsDouble(dims.get(), 0), 5);
}

TEST(SysObjInputIndex, CachedSizesAreKeptPerInput) {
    sysobj::SysObj s;
    // Caching input 2 makes room for inputs 0 and 1 without giving them a size, so a slot that
    // exists is not the same as a size that is cached.
    s.cacheInputSize(2, {5, 1, 2});
    EXPECT_FALSE(s.hasCachedInputSize(0));
    // An index below or beyond the slots is answered with false; unlike checkInputIndex, this
    // query does not raise.
    EXPECT_FALSE(s.hasCachedInputSize(-1));
    EXPECT_FALSE(s.hasCachedInputSize(3));
    EXPECT_TRUE(s.hasCachedInputSize(2));
    const matrix::unique_array dims(s.copyInputDimsVectorToDoubleQxArray(2));
    ASSERT_EQ(qxGetNumberOfElements(dims.get()), 3u);
    EXPECT_EQ(qxGetElementAsDouble(dims.get(), 2), 2);
    // Asking for the dimensions of an input without a slot gives an empty double array and not a
    // null pointer, so the caller can use the result without a check.
    const matrix::unique_array none(s.copyInputDimsVectorToDoubleQxArray(7));
    EXPECT_EQ(qxGetClassID(none.get()), qxDOUBLE_CLASS);
    EXPECT_TRUE(qxIsEmpty(none.get()));
}

} // namespace
} // namespace soqcos
