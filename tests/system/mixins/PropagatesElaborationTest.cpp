// Elaboration of a class with the Propagates mixin: set up only as far as its port counts, its
// outputs made from the propagated sizes, types and complexities, and the object unlocked again;
// and the mixin's propagatedInputSize winning over the SystemInterface one.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/HostFunctions.hpp>

#include "MessageAssertions.hpp"
#include "PropagatesTestSupport.hpp"
#include "core/ElaborationMethods.hpp"
#include "core/MethodCache.hpp"

namespace soqcos::propagates_test {
namespace {

using testing_support::str;
using Args = std::vector<resource_core::MessageArgument>;

// What the host function "fi" was given, and the arrays it made.
struct FiCall {
    // Class name of the value passed to "fi", copied as text, so the record stays readable after
    // the call's input arrays are gone.
    std::string valueClass;
    std::vector<std::size_t> dims;
    bool complex = false;
    // Class name of the second argument, which shows that the author's type object was handed on
    // to "fi".
    std::string typeClass;
};
// The list is static and so shared by the tests of the process; the fixture empties it in SetUp,
// before a test counts calls.
std::vector<FiCall>& fiCalls() {
    static std::vector<FiCall> calls;
    return calls;
}

// "fi"(value, numerictype): an "embedded.fi" object, with the call recorded.
void registerFi() {
    // The assertion on the input count returns from the lambda when it fails, which leaves out[0]
    // unset. This works because the callback returns void, as a fatal gtest assertion requires.
    host::registerFunction("fi", [](int, qxArray** out, int nIn, qxArray* const* in) {
        ASSERT_EQ(nIn, 2);
        // The braces fill FiCall by position, so this order must match the order of its fields:
        // value class, dimensions, complexity, type class.
        fiCalls().push_back({qxGetClassName(in[0]), qxGetDimensions(in[0]), qxIsComplex(in[0]),
                             qxGetClassName(in[1])});
        out[0] = host::construct("embedded.fi");
    });
}

// Owns the two struct arrays that "elaborate" returns. They are released when the value goes out
// of scope, so a test that compares live array counts must let it go first.
struct Elaborated {
    matrix::unique_array inputInfo;
    matrix::unique_array outputInfo;
};

// Calls "elaborate" with the object first and the block's inputs after it. The inputs stay owned
// by the caller, while the two results pass to the returned value. The definition context makes it
// a call from inside the class, as for a protected method. An error raised by the call leaves this
// function before any result is wrapped.
Elaborated elaborate(const Object& o, const char* className, const std::vector<qxArray*>& inputs) {
    std::vector<qxArray*> in{o.array.get()};
    in.insert(in.end(), inputs.begin(), inputs.end());
    qxArray* out[2] = {nullptr, nullptr};
    host::callMethod("elaborate", 2, out, static_cast<int>(in.size()), in.data(),
                     qcos::COSClass::getClassInterface(className)->getDefinitionContext());
    return {matrix::unique_array(out[0]), matrix::unique_array(out[1])};
}

// Fixture with a block of two outputs that take different paths: output 0 is a complex 2-by-3
// int16, a built-in class, and output 1 is a real 1-by-1 value typed by a numerictype object,
// which needs "fi". A test replaces single scripts to change one answer and keeps the others.
class PropagatesElaboration : public PropagatesTest {
protected:
    void SetUp() override {
        // The base set-up must run first: it empties the scripts and puts the output count back to
        // 1, which would undo the settings below.
        PropagatesTest::SetUp();
        registerFi();
        fiCalls().clear();
        numOutputs() = 2;
        script()["getOutputSizeImpl"] = [](Call& c) {
            c.setOut(0, row({2, 3}));
            c.setOut(1, row({1, 1}));
        };
        script()["getOutputDataTypeImpl"] = [](Call& c) {
            c.setOut(0, qxCreateString("int16"));
            // A type object instead of a type name: this answer is what sends output 1 through
            // "fi".
            c.setOut(1, host::construct("embedded.numerictype"));
        };
        script()["isOutputComplexImpl"] = [](Call& c) {
            c.setOut(0, qxCreateLogicalScalar(true));
            c.setOut(1, qxCreateLogicalScalar(false));
        };
    }
    void TearDown() override {
        // "fi" is registered anew for each test of this fixture, so it is removed here and does
        // not stay behind for other tests.
        host::unregisterFunction("fi");
        PropagatesTest::TearDown();
    }
    // Makes a scalar input that the fixture owns until the test object is destroyed. The pointer
    // stays valid when the vector grows, since only the owning handles move. Call it before taking
    // a live array count, or the input itself shows up as a difference.
    qxArray* input() { return inputs_.emplace_back(qxCreateDoubleScalar(1)).get(); }

private:
    std::vector<matrix::unique_array> inputs_;
};

TEST_F(PropagatesElaboration, OutputsAreMadeFromThePropagatedAnswers) {
    const Object o(kBlock);
    qxArray* u = input();
    // Counted after the object and the input exist, so that the later comparison covers just what
    // the elaboration allocated.
    const std::int64_t before = qxLiveArrayCount();
    {
        // The enclosing block ends the life of the results before the arrays are counted again.
        const Elaborated e = elaborate(o, kBlock, {u});
        ASSERT_NE(e.outputInfo, nullptr);
        ASSERT_EQ(qxGetNumberOfElements(e.outputInfo.get()), 2u);
        const qxArray* first = qxGetField(e.outputInfo.get(), 0, "Value");
        EXPECT_EQ(qxGetClassID(first), qxINT16_CLASS);
        EXPECT_EQ(qxGetDimensions(first), (std::vector<std::size_t>{2, 3}));
        EXPECT_TRUE(qxIsComplex(first));
        EXPECT_EQ(qxGetClassName(qxGetField(e.outputInfo.get(), 1, "Value")), "embedded.fi");
        // One call for two outputs: the int16 output is made without "fi".
        ASSERT_EQ(fiCalls().size(), 1u);
        // "fi" gets a real double of the propagated size, here 1-by-1 from the second size answer,
        // together with the type object; the conversion is left to "fi".
        EXPECT_EQ(fiCalls()[0].valueClass, "double");
        EXPECT_EQ(fiCalls()[0].dims, (std::vector<std::size_t>{1, 1}));
        EXPECT_FALSE(fiCalls()[0].complex);
        EXPECT_EQ(fiCalls()[0].typeClass, "embedded.numerictype");
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_EQ(qxGetScalar(qxGetField(e.outputInfo.get(), k, "DataRate")), 1.0);
        }
        ASSERT_EQ(qxGetNumberOfElements(e.inputInfo.get()), 1u);
        const qxArray* feedthrough = qxGetField(e.inputInfo.get(), 0, "DirectFeedthrough");
        EXPECT_TRUE(qxIsLogicalScalar(feedthrough));
        EXPECT_FALSE(qxIsLogicalScalarTrue(feedthrough)) << "as the set-up recorded it";
    }
    EXPECT_EQ(qxLiveArrayCount(), before);
    EXPECT_FALSE(o.sysObj().isLocked());
    EXPECT_EQ(o.sysObj().setupStage, 0) << "the set-up records are cleared";
    EXPECT_EQ(authorCalls().count("setupImpl"), 0u);
}

// A failure while the outputs are made leaves the object unlocked and nothing allocated.
TEST_F(PropagatesElaboration, RefusedAnswersLeaveNothingBehind) {
    struct Case {
        const char* name;
        std::function<void(Call&)> types;
        const char* id;
    };
    const Case cases[] = {
        {"an enumeration type name",
         [](Call& c) {
             c.setOut(0, qxCreateString("t.prop.SomeEnum"));
             c.setOut(1, qxCreateString("double"));
         },
         "QUARN:system:invalidOutputDataType"},
        {"int64",
         [](Call& c) {
             c.setOut(0, qxCreateString("int64"));
             c.setOut(1, qxCreateString("double"));
         },
         "QUARN:system:invalidOutputDataType"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Just the type answer changes; the sizes and complexities are still those of SetUp. The
        // second type is a valid "double", so the refusal comes from the first answer.
        script()["getOutputDataTypeImpl"] = c.types;
        const Object o(kBlock);
        qxArray* u = input();
        const std::int64_t before = qxLiveArrayCount();
        EXPECT_EQ(testing_support::raisedID([&] { elaborate(o, kBlock, {u}); }), c.id);
        EXPECT_EQ(qxLiveArrayCount(), before);
        EXPECT_FALSE(o.sysObj().isLocked());
    }
}

// A failed elaboration ends with elaborateRelease as a successful one does: the set-up records
// go, so that the unlocked object saves no discrete states.
TEST_F(PropagatesElaboration, FailedElaborationClearsTheSetupRecords) {
    // Two ways to fail at the same question: an answer that the caller refuses afterwards, and an
    // error raised while the author's method is still running. Both must end in the same clean
    // state.
    const std::function<void(Call&)> failures[] = {
        [](Call& c) { // refused by the output data-type check
            c.setOut(0, qxCreateString("int64"));
            c.setOut(1, qxCreateString("double"));
        },
        [](Call&) { qxDestroyArray(host::construct("t.prop.Missing")); }, // the author's error
    };
    for (const std::function<void(Call&)>& failure : failures) {
        script()["getOutputDataTypeImpl"] = failure;
        const Object o(kBlock);
        qxArray* u = input();
        // Any error will do here, since the two failures raise different ones; an empty identifier
        // would mean that nothing was raised.
        EXPECT_FALSE(testing_support::raisedID([&] { elaborate(o, kBlock, {u}); }).empty());
        EXPECT_FALSE(o.sysObj().isLocked());
        EXPECT_EQ(o.sysObj().setupStage, 0);
        qxArray* in[1] = {o.array.get()};
        qxArray* out[1] = {nullptr};
        host::callMethod("saveSystemObjectData", 1, out, 1, in,
                         qcos::COSClass::getClassInterface(kBlock)->getDefinitionContext());
        const matrix::unique_array saved(out[0]);
        ASSERT_TRUE(qxIsStruct(saved.get()));
        // A negative field number means that the struct has no such field. The class does have a
        // discrete state, "Ds", so the field is missing because of the cleared records and not for
        // want of a state.
        EXPECT_LT(qxGetFieldNumber(saved.get(), "DiscreteState"), 0);
    }
}

// The output questions of the elaboration are asked with the object as their only input.
TEST_F(PropagatesElaboration, OutputQuestionsAreAskedWithTheObjectAlone) {
    const Object o(kBlock);
    std::vector<std::string> asked;
    for (const char* method :
         {"getOutputDataTypeImpl", "getOutputSizeImpl", "isOutputComplexImpl"}) {
        // The fixture's answer is copied and run from inside the new script, so the elaboration
        // still gets usable outputs while the call is recorded.
        const std::function<void(Call&)> answers = script()[method];
        script()[method] = [&asked, &o, answers, method](Call& c) {
            EXPECT_EQ(c.nargin(), 1) << method;
            // Compares the object's identity: the question must reach the very object being
            // elaborated, not a copy.
            EXPECT_EQ(c.self(), omGetLiveArrayElement(o.array.get(), 0)) << method;
            EXPECT_EQ(c.nargout(), 2) << method << ": one answer per output";
            asked.emplace_back(method);
            answers(c);
        };
    }
    qxArray* u = input();
    const Elaborated e = elaborate(o, kBlock, {u});
    ASSERT_NE(e.outputInfo, nullptr);
    EXPECT_EQ(qxGetNumberOfElements(e.outputInfo.get()), 2u);
    // Equality of the whole list fixes the order, types before sizes before complexities, and also
    // that none of the three is asked twice.
    EXPECT_EQ(asked, (std::vector<std::string>{"getOutputDataTypeImpl", "getOutputSizeImpl",
                                               "isOutputComplexImpl"}));
}

// A class whose step has a variable output list and no getNumOutputsImpl: without strict
// defaults it has no fixed output, so no example output is asked for; with them it has one.
void defineVariableOutputs() {
    static bool defined = false;
    if (defined) {
        return;
    }
    defined = true;
    // Both classes are built from the same definition and differ just in the StrictDefaults
    // attribute, so a different result can be put down to it.
    for (const bool strict : {false, true}) {
        ClassDef def(strict ? "t.prop.VarOutStrict" : "t.prop.VarOut");
        def.inherits("quarn.System")
            .inherits("quarn.system.mixin.Propagates")
            .method(Method("stepImpl").in("obj").in("u").varargout().access(qcos::kAccessProtected))
            .method(scripted(Method("getOutputSizeImpl").in("obj").varargout()))
            .method(scripted(Method("getOutputDataTypeImpl").in("obj").varargout()))
            .method(scripted(Method("isOutputComplexImpl").in("obj").varargout()));
        if (strict) {
            def.attr("StrictDefaults");
        }
        def.define();
    }
}

TEST_F(PropagatesElaboration, VariableOutputCountGivesTheExampleOutputsItFixes) {
    defineVariableOutputs();
    // These replace the fixture's scripts, which answer two outputs; here there is at most one.
    // The fixture's output count has no effect, as these classes do not define getNumOutputsImpl.
    script()["getOutputSizeImpl"] = [](Call& c) { c.setOut(0, row({2, 2})); };
    script()["getOutputDataTypeImpl"] = [](Call& c) { c.setOut(0, qxCreateString("uint8")); };
    script()["isOutputComplexImpl"] = [](Call& c) { c.setOut(0, qxCreateLogicalScalar(false)); };
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict);
        const char* className = strict ? "t.prop.VarOutStrict" : "t.prop.VarOut";
        // Calls are counted by method name and not by class, so the counts of the two passes would
        // otherwise add up.
        authorCalls().clear();
        const Object o(className);
        qxArray* u = input();
        const Elaborated e = elaborate(o, className, {u});
        ASSERT_NE(e.outputInfo, nullptr);
        // One number serves for both checks: without strict defaults there are 0 outputs and 0
        // calls of each question, with them 1 output and 1 call of each. The output information
        // must be an array even when it has no elements.
        const int expected = strict ? 1 : 0;
        EXPECT_EQ(qxGetNumberOfElements(e.outputInfo.get()), static_cast<std::size_t>(expected));
        for (const char* method :
             {"getOutputDataTypeImpl", "getOutputSizeImpl", "isOutputComplexImpl"}) {
            EXPECT_EQ(authorCalls()[method], expected) << method;
        }
        if (strict) {
            const qxArray* value = qxGetField(e.outputInfo.get(), 0, "Value");
            EXPECT_EQ(qxGetClassID(value), qxUINT8_CLASS);
            EXPECT_EQ(qxGetDimensions(value), (std::vector<std::size_t>{2, 2}));
        }
        EXPECT_FALSE(o.sysObj().isLocked());
    }
}

// The example outputs from answers that did not pass the propagation queries' own checks.
TEST(ExampleOutputs, UnsupportedTypesAndSizesAreRefused) {
    struct Case {
        const char* name;
        // Plain function pointers that make a new array at each call; the loop below takes
        // ownership of it.
        qxArray* (*type)();
        qxArray* (*size)();
        bool complex;
        const char* id;
    };
    // Each case spoils one thing: the type cases have a valid 1-by-1 size, and the size cases the
    // valid type "double". In "huge size", 1e20 is a whole number but lies above the range of a
    // 64-bit size, about 1.8e19, so testing for a non-negative integer alone would let it through.
    const Case cases[] = {
        {"an object class name", [] { return qxCreateString("t.prop.Block"); },
         [] {
             return row({1, 1});
         },
         false, "QUARN:system:invalidOutputDataType"},
        {"char", [] { return qxCreateString("char"); },
         [] {
             return row({1, 1});
         },
         false, "QUARN:system:invalidOutputDataType"},
        {"not text", [] { return qxCreateDoubleScalar(1); },
         [] {
             return row({1, 1});
         },
         false, "QUARN:system:invalidOutputDataType"},
        {"complex logical", [] { return qxCreateString("logical"); },
         [] {
             return row({1, 1});
         },
         true, "QUARN:system:invalidOutputComplexity"},
        {"negative size", [] { return qxCreateString("double"); },
         [] {
             return row({-1, 2});
         },
         false, "QUARN:system:sizeMustBeNonnegativeIntScalarCodegen"},
        {"NaN size", [] { return qxCreateString("double"); },
         [] {
             return row({std::nan(""), 2});
         },
         false, "QUARN:system:sizeMustBeNonnegativeIntScalarCodegen"},
        {"huge size", [] { return qxCreateString("double"); },
         [] {
             return row({1, 1e20});
         },
         false, "QUARN:system:sizeMustBeNonnegativeIntScalarCodegen"},
        {"fractional size", [] { return qxCreateString("double"); },
         [] {
             return row({1.5, 1});
         },
         false, "QUARN:system:sizeMustBeNonnegativeIntScalarCodegen"},
        {"text size", [] { return qxCreateString("double"); }, [] { return qxCreateString("ab"); },
         false, "QUARN:system:sizeMustBeNonnegativeIntScalarCodegen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A valid first output, a 2-by-2 uint8, is put ahead of the bad one. The failure then
        // comes at the second output, when there is already an array to clean up.
        const matrix::unique_array goodType(qxCreateString("uint8"));
        const matrix::unique_array goodSize(row({2, 2}));
        const matrix::unique_array type(c.type());
        const matrix::unique_array size(c.size());
        // Both outputs share this flag. In "complex logical" the uint8 output may be complex, so
        // the error still belongs to the second one.
        const matrix::unique_array complex(qxCreateLogicalScalar(c.complex));
        // Taken after the arguments are made, since they outlive the call and must not count as a
        // leak.
        const std::int64_t before = qxLiveArrayCount();
        const resource_core::BaseMsgID msg = testing_support::raisedMessage([&] {
            elaboration::makeExampleOutputs({goodType.get(), type.get()},
                                            {goodSize.get(), size.get()},
                                            {complex.get(), complex.get()}, "t.prop.Block");
        });
        EXPECT_EQ(msg.id(), c.id);
        EXPECT_EQ(msg.arguments.at(0), str("t.prop.Block"));
        EXPECT_EQ(qxLiveArrayCount(), before) << "the first output made is destroyed too";
    }
    // The accepted side of the limits: logical is a valid type as long as it is real, a size need
    // not be a double, and a dimension of zero is allowed where a negative one is refused.
    const matrix::unique_array type(qxCreateString("logical"));
    const matrix::unique_array size(qxCreateNumericMatrix(1, 2, qxINT32_CLASS));
    const matrix::unique_array real(qxCreateLogicalScalar(false));
    std::vector<matrix::unique_array> made =
        elaboration::makeExampleOutputs({type.get()}, {size.get()}, {real.get()}, "t.prop.Block");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(qxGetClassID(made[0].get()), qxLOGICAL_CLASS);
    EXPECT_EQ(qxGetNumberOfElements(made[0].get()), 0u) << "a 0-by-0 size of any numeric class";
}

// propagatedInputSize of an object with the mixin is the mixin's method, whichever superclass
// comes first; getPropagatedInputSize forwards to it.
TEST_F(PropagatesTest, PropagatedInputSizeIsTheMixinsMethod) {
    // The scripted block names quarn.System first and this class names the mixin first, so the
    // loop below covers both orders of inheritance.
    ClassDef("t.prop.MixinFirst")
        .inherits("quarn.system.mixin.Propagates")
        .inherits("quarn.System")
        .define();
    // Taken from the class that declares the method, as the reference for the comparison by
    // pointer at the end.
    const qcos::COSMethodInfo* mixinMethod =
        qcos::cosiToMethod(qcos::COSClass::getClassInterface("quarn.system.mixin.PropagatesCore")
                               ->getMethodsNamed("propagatedInputSize")
                               .front());
    for (const char* className : {kBlock, "t.prop.MixinFirst"}) {
        SCOPED_TRACE(className);
        const Object o(className);
        // The size is stored under the zero-based index 0, whereas the method is asked with the
        // one-based index 1; both mean the first input.
        o.sysObj().cacheInputSize(0, {4, 5});
        o.sysObj().cacheNumFixedInputs(1);
        const matrix::unique_array index(qxCreateDoubleScalar(1));
        qxArray* in[2] = {o.array.get(), index.get()};
        qxArray* out[1] = {nullptr};
        // Called without a definition context, unlike "elaborate": this is a call from outside the
        // class.
        host::callMethod("getPropagatedInputSize", 1, out, 2, in);
        const matrix::unique_array size(out[0]);
        EXPECT_EQ(valuesOf(size.get()), (std::vector<double>{4, 5}));
        // Read after the call, when the object's cache must hold the method that the forwarding
        // call resolved. The returned size alone would not tell which of the two
        // propagatedInputSize methods gave it; the pointer does.
        const qcos::COSMethodInfo* resolved =
            methodCacheSlot(o.impl(), MethodSlot::propagatedInputSize);
        ASSERT_NE(resolved, nullptr);
        EXPECT_EQ(resolved, mixinMethod);
    }
}

} // namespace
} // namespace soqcos::propagates_test
