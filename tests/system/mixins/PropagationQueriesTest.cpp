// The public propagation questions: request checks, answer checks and their messages, the
// flags raised around the author's call.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sysobj/DataTypeManager.hpp>

#include "PropagatesTestSupport.hpp"

namespace soqcos::propagates_test {
namespace {

// Builds an n-by-1 array, so {3, 4} stands as 3 above 4. It holds the same numbers as the row
// form, and the size check must turn both into the same 1-by-2 answer.
qxArray* column(const std::vector<double>& v) {
    qxArray* a = qxCreateDoubleMatrix(v.size(), 1);
    std::copy(v.begin(), v.end(), qxGetPr(a));
    return a;
}

// A size answer need not be stored as double: this one is int32, and the size test expects the
// normalised result to come back as a double row with the same two values.
qxArray* int32Row(std::int32_t a, std::int32_t b) {
    qxArray* r = qxCreateNumericMatrix(1, 2, qxINT32_CLASS);
    auto* data = static_cast<std::int32_t*>(qxGetData(r));
    data[0] = a;
    data[1] = b;
    return r;
}

// The real parts 2 and 3 would make a good size by themselves, so a refusal of this array has to
// come from its complex storage and not from its values.
qxArray* complexRow() {
    qxArray* a = qxCreateDoubleMatrix(1, 2, qxCOMPLEX);
    qxGetPr(a)[0] = 2;
    qxGetPr(a)[1] = 3;
    return a;
}

// Each element is 1, which is a legal dimension, so what rules this array out as a size is its
// 2-by-2 shape: a size has to be a scalar or a vector.
qxArray* square() {
    qxArray* a = qxCreateDoubleMatrix(2, 2);
    std::fill(qxGetPr(a), qxGetPr(a) + 4, 1.0);
    return a;
}

qxArray* int8Scalar(std::int8_t v) {
    qxArray* a = qxCreateNumericMatrix(1, 1, qxINT8_CLASS);
    *static_cast<std::int8_t*>(qxGetData(a)) = v;
    return a;
}

// The real part is 1, which would count as true in a real scalar. Refusing this value therefore
// shows that the flag check looks at complexity as well as at the number.
qxArray* complexOne() {
    qxArray* a = qxCreateDoubleMatrix(1, 1, qxCOMPLEX);
    qxGetPr(a)[0] = 1;
    return a;
}

// Only the first element is written; the second keeps the false it was created with. Both are
// logical, so it is the count of two that makes this no flag.
qxArray* logicalPair() {
    qxArray* a = qxCreateLogicalMatrix(1, 2);
    qxGetLogicals(a)[0] = true;
    return a;
}

// Scripts the answers of `method`: one new array per output, made when the author runs.
void answer(const std::string& method, const std::vector<std::function<qxArray*()>>& makers) {
    // The makers are captured by value because callers pass a temporary list that is gone before
    // the author's method runs. Assigning to the entry replaces an earlier script for the same
    // method, so a loop can call this once per case. A maker may return null, which stands for an
    // output the author left without an answer.
    script()[method] = [makers](Call& c) {
        for (std::size_t i = 0; i < makers.size(); ++i) {
            c.setOut(static_cast<int>(i), makers[i]());
        }
    };
}

// ---- sizes ----

struct SizeCase {
    const char* what;
    std::function<qxArray*()> make;
    // The flat list of dimensions after normalisation. The refusal test leaves it empty and does
    // not read it.
    std::vector<double> expected;
};

TEST_F(PropagatesTest, SizeAnswersAreNormalisedToRows) {
    // A scalar n becomes [n 1], and a column becomes a row. Trailing ones are dropped until two
    // dimensions remain: [2 3 1 1] gives [2 3] and [1 1 1] gives [1 1], but [2 1 4] stays whole
    // because its 1 is not at the end. 2147483647 is the largest dimension accepted.
    const SizeCase cases[] = {
        {"5", [] { return qxCreateDoubleScalar(5); }, {5, 1}},
        {"[3 4]",
         [] {
             return row({3, 4});
         },
         {3, 4}},
        {"[3;4]",
         [] {
             return column({3, 4});
         },
         {3, 4}},
        {"[2 3 1 1]",
         [] {
             return row({2, 3, 1, 1});
         },
         {2, 3}},
        {"[1 1 1]",
         [] {
             return row({1, 1, 1});
         },
         {1, 1}},
        {"[2 1 4]",
         [] {
             return row({2, 1, 4});
         },
         {2, 1, 4}},
        {"2147483647", [] { return qxCreateDoubleScalar(2147483647.0); }, {2147483647.0, 1}},
        {"int32 [4 5]", [] { return int32Row(4, 5); }, {4, 5}},
    };
    const Object o(kBlock);
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        answer("getOutputSizeImpl", {c.make});
        const Outputs size = ask(propCallGetOutputSize, o, 1);
        // The count is asserted, not merely expected, because the lines below read the first
        // output. The row shape has its own check, since comparing flat values could not tell [3
        // 4] from [3;4].
        ASSERT_EQ(size.n, 1);
        EXPECT_EQ(qxGetClassID(size[0]), qxDOUBLE_CLASS);
        EXPECT_EQ(qxGetM(size[0]), 1u);
        EXPECT_EQ(valuesOf(size[0]), c.expected);
    }
}

TEST_F(PropagatesTest, SizeAnswersThatAreNoSizeAreRefused) {
    // Each case breaks one rule: empty, negative, fractional, infinite, not a number, complex, a
    // matrix, or a class that is no number for this purpose. 2147483648 is one more than the
    // largest accepted dimension, so together with the accepted 2147483647 it pins the limit from
    // both sides.
    const SizeCase cases[] = {
        {"[]", [] { return qxCreateDoubleMatrix(0, 0); }, {}},
        {"[-1 2]",
         [] {
             return row({-1, 2});
         },
         {}},
        {"[2.5 3]",
         [] {
             return row({2.5, 3});
         },
         {}},
        {"[Inf 1]",
         [] {
             return row({std::numeric_limits<double>::infinity(), 1});
         },
         {}},
        {"[NaN 1]",
         [] {
             return row({std::nan(""), 1});
         },
         {}},
        {"complex [2 3]", complexRow, {}},
        {"2x2", square, {}},
        {"2147483648", [] { return qxCreateDoubleScalar(2147483648.0); }, {}},
        {"'ab'", [] { return qxCreateString("ab"); }, {}},
        {"logical", [] { return qxCreateLogicalScalar(true); }, {}},
        {"no answer", [] { return nullptr; }, {}},
    };
    const Object o(kBlock);
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        answer("getOutputSizeImpl", {c.make});
        const resource_core::BaseMsgID msg =
            raisedWithoutLeak([&] { ask(propCallGetOutputSize, o, 1); });
        EXPECT_EQ(msg.id(), "QUARN:system:sizeMustBeNonnegativeIntScalarCodegen");
        // The message names the object's class, the author's method that gave the answer, and the
        // upper limit as text. The arguments are the same whichever rule was broken.
        EXPECT_EQ(msg.arguments, (Args{str(kBlock), str("getOutputSizeImpl"), str("2^31-1")}));
    }
}

TEST_F(PropagatesTest, EverySizeAskedForIsNormalised) {
    numOutputs() = 2;
    answer("getOutputSizeImpl", {[] { return qxCreateDoubleScalar(2); },
                                 [] {
                                     return row({1, 1, 1});
                                 }});
    const Object o(kBlock);
    const Outputs sizes = ask(propCallGetOutputSize, o, 2);
    ASSERT_EQ(sizes.n, 2);
    EXPECT_EQ(valuesOf(sizes[0]), (std::vector<double>{2, 1}));
    EXPECT_EQ(valuesOf(sizes[1]), (std::vector<double>{1, 1}));
    // The first answer, [2 2], is good and the second, [-2 1], is not. One bad size refuses the
    // whole call, so a check that stopped after the first output would fail here.
    answer("getOutputSizeImpl", {[] { return row({2, 2}); }, [] { return row({-2, 1}); }});
    const resource_core::BaseMsgID msg =
        raisedWithoutLeak([&] { ask(propCallGetOutputSize, o, 2); });
    EXPECT_EQ(msg.id(), "QUARN:system:sizeMustBeNonnegativeIntScalarCodegen");
}

// ---- the request check ----

struct RequestCase {
    Export call;
    const char* wrapper;
    // Key into the author call counter and the script table, whereas the wrapper name is the one
    // that the refusal message reports.
    const char* impl;
    bool countsInputs;
};

void isOutputFixedSizeCall(Instance* i, int& n, qcos::COSValue* o, int ni,
                           const qcos::COSValue* in) {
    propCallIsOutputFixedSize(i, n, o, ni, in);
}

// A public method of the mixin reached by name, as the elaboration code does.
template <const char* name>
void byName(Instance* i, int& n, qcos::COSValue* o, int ni, const qcos::COSValue* in) {
    // The lookup slot is local and starts at null, so each call finds the method anew and nothing
    // found for one object is carried over to the next.
    const qcos::COSMethodInfo* cached = nullptr;
    callMethodDirect(i->getImpl(), n, o, ni, in, name, cached);
}
// A string literal cannot be a template argument, but a named array with static storage can. That
// is why each method name is first given its own constant and then passed to the template below.
constexpr char kGetOutputDataType[] = "getOutputDataType";
constexpr char kGetInputDataType[] = "getInputDataType";
constexpr char kGetContinuousStateSize[] = "getContinuousStateSize";
constexpr auto getOutputDataTypeCall = byName<kGetOutputDataType>;
constexpr auto getInputDataTypeCall = byName<kGetInputDataType>;
constexpr auto getContinuousStateSizeCall = byName<kGetContinuousStateSize>;

// The order of the rows matters: the data type test takes entries 2 and 3 by index as the output
// and input type questions. A row inserted before them would make that test ask something else.
const RequestCase kRequests[] = {
    {propCallGetOutputSize, "getOutputSize", "getOutputSizeImpl", false},
    {isOutputFixedSizeCall, "isOutputFixedSize", "isOutputFixedSizeImpl", false},
    {getOutputDataTypeCall, "getOutputDataType", "getOutputDataTypeImpl", false},
    {getInputDataTypeCall, "getInputDataType", "getInputDataTypeImpl", true},
    {propCallIsOutputComplex, "isOutputComplex", "isOutputComplexImpl", false},
};

TEST_F(PropagatesTest, MoreAnswersThanPortsAreRefusedBeforeTheAuthorRuns) {
    // Both counts are 2, so the single expected message with 3 requested and 2 available fits the
    // questions about outputs and the one about inputs alike.
    numInputs() = 2;
    numOutputs() = 2;
    const Object o(kBlock);
    for (const RequestCase& r : kRequests) {
        SCOPED_TRACE(r.wrapper);
        const resource_core::BaseMsgID msg = raisedWithoutLeak([&] { ask(r.call, o, 3); });
        EXPECT_EQ(msg.id(), "QUARN:system:invalidPropagatorNumOutRequested");
        EXPECT_EQ(msg.arguments, (Args{str(kBlock), str(r.wrapper), num(3), num(2)}));
        // A count of 0 shows the order of the steps: the request is compared with the port count
        // first, and the author's method is not entered when it is refused.
        EXPECT_EQ(authorCalls()[r.impl], 0);
    }
}

TEST_F(PropagatesTest, ObjectWithoutPortsRefusesEveryPortQuestion) {
    numInputs() = 0;
    numOutputs() = 0;
    const Object o(kBlock);
    for (const RequestCase& r : kRequests) {
        SCOPED_TRACE(r.wrapper);
        // Asking for 0 outputs still counts as asking for one answer, as the expected arguments 1
        // and 0 show. With no ports, 1 exceeds 0, so even a call whose result is ignored is
        // refused.
        const resource_core::BaseMsgID msg = raisedWithoutLeak([&] { ask(r.call, o, 0); });
        EXPECT_EQ(msg.id(), "QUARN:system:invalidPropagatorNumOutRequested");
        EXPECT_EQ(msg.arguments, (Args{str(kBlock), str(r.wrapper), num(1), num(0)}));
        EXPECT_EQ(authorCalls()[r.impl], 0);
    }
}

// ---- data types ----

struct TypeCase {
    const char* what;
    std::function<qxArray*()> make;
    bool valid;
};

TEST_F(PropagatesTest, DataTypeAnswersAreCheckedByName) {
    // Names are compared whole and with case: 'Double' fails, and so does 'double' followed by one
    // more letter beyond ASCII, which would slip through if such characters were dropped before
    // the comparison. Char text, a string scalar and a numerictype object are accepted; a cell, a
    // missing string and null are not.
    const TypeCase cases[] = {
        {"'double'", [] { return qxCreateString("double"); }, true},
        {"'logical'", [] { return qxCreateString("logical"); }, true},
        {"'uint32'", [] { return qxCreateString("uint32"); }, true},
        {"\"int16\"", [] { return qxCreateStringScalar(u"int16"); }, true},
        {"numerictype", [] { return host::construct("embedded.numerictype"); }, true},
        {"'int64'", [] { return qxCreateString("int64"); }, false},
        {"'Double'", [] { return qxCreateString("Double"); }, false},
        {"'fixdt(1,16)'", [] { return qxCreateString("fixdt(1,16)"); }, false},
        {"'double' and a letter beyond ASCII", [] { return qxCreateString("double\xC3\xA9"); },
         false},
        {"\"int16\" and a letter beyond ASCII", [] { return qxCreateStringScalar(u"int16\u00e9"); },
         false},
        {"{'double'}",
         [] {
             qxArray* cell = qxCreateCellMatrix(1, 1);
             qxSetCell(cell, 0, qxCreateString("double"));
             return cell;
         },
         false},
        {"missing string",
         [] {
             qxArray* s = qxCreateStringArray(1, 1);
             qxSetStringMissing(s, 0);
             return s;
         },
         false},
        {"no answer", [] { return nullptr; }, false},
    };
    const Object o(kBlock);
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // This array serves the direct check and is released at the end of the round. The scripted
        // author makes its own arrays from the same maker, so the two do not share one. For "no
        // answer" the pointer is null, and the direct check must return false for it.
        const matrix::unique_array value(c.make());
        EXPECT_EQ(propIsValidOutputDataType(value.get()), c.valid);
        // The same answers go through the output and the input question. Both raise the same
        // message identifier, so a refused input type is also reported as an invalid output data
        // type.
        for (const RequestCase* r : {&kRequests[2], &kRequests[3]}) {
            answer(r->impl, {c.make});
            if (c.valid) {
                const Outputs type = ask(r->call, o, 1);
                EXPECT_EQ(qxGetClassName(type[0]), qxGetClassName(value.get()));
            } else {
                const resource_core::BaseMsgID msg = raisedWithoutLeak([&] { ask(r->call, o, 1); });
                EXPECT_EQ(msg.id(), "QUARN:system:invalidOutputDataType");
                EXPECT_EQ(msg.arguments, (Args{str(kBlock)}));
            }
        }
    }
}

TEST_F(PropagatesTest, AuthorDataTypeCallsPassAnswersUnchecked) {
    answer("getOutputDataTypeImpl", {[] { return qxCreateString("int64"); }});
    answer("getInputDataTypeImpl", {[] { return qxCreateString("int64"); }});
    // With no outputs the public question would be refused for its request count. The direct calls
    // to the author's methods still return 'int64', so they skip the port check as well as the
    // type check.
    numOutputs() = 0;
    const Object o(kBlock);
    const Outputs output = ask(propCallGetOutputDataTypeImpl, o, 1);
    EXPECT_EQ(qxArrayToUTF8(output[0]), "int64");
    const Outputs input = ask(propCallGetInputDataTypeImpl, o, 1);
    EXPECT_EQ(qxArrayToUTF8(input[0]), "int64");
    numOutputs() = 1;
    const Object checked(kBlock);
    // The same 'int64' that passed above is refused here, now that there is one port and the
    // public question is asked: the type check belongs to that question and not to the author
    // call.
    EXPECT_EQ(raisedWithoutLeak([&] { ask(getOutputDataTypeCall, checked, 1); }).id(),
              "QUARN:system:invalidOutputDataType");
}

// ---- flags ----

struct FlagCase {
    const char* what;
    std::function<qxArray*()> make;
    bool valid;
    // The logical value expected after conversion; it has a meaning only where the case is valid.
    bool value;
};

// Zero becomes false and one becomes true, whatever real numeric class holds it. NaN and Inf are
// refused instead of being read as nonzero, and 'a' is refused although a character has a numeric
// code.
const FlagCase kFlags[] = {
    {"true", [] { return qxCreateLogicalScalar(true); }, true, true},
    {"0", [] { return qxCreateDoubleScalar(0); }, true, false},
    {"1.0", [] { return qxCreateDoubleScalar(1.0); }, true, true},
    {"int8(1)", [] { return int8Scalar(1); }, true, true},
    {"NaN", [] { return qxCreateDoubleScalar(std::nan("")); }, false, false},
    {"Inf", [] { return qxCreateDoubleScalar(std::numeric_limits<double>::infinity()); }, false,
     false},
    {"[true false]", logicalPair, false, false},
    {"complex 1", complexOne, false, false},
    {"'a'", [] { return qxCreateString("a"); }, false, false},
    {"no answer", [] { return nullptr; }, false, false},
};

struct FlagQuestion {
    const char* impl;
    std::function<Outputs(const Object&)> ask;
    const char* message;
    // Kept per question because the messages differ: the two port questions report the object's
    // class, while the third reports its own method name.
    Args arguments;
};

TEST_F(PropagatesTest, FlagAnswersBecomeLogicalOrAreRefused) {
    // Declared before the questions because the third one captures it by reference and reads it on
    // each ask, so it must outlive the table.
    const matrix::unique_array index(qxCreateDoubleScalar(1));
    const FlagQuestion questions[] = {
        {"isOutputFixedSizeImpl",
         [](const Object& o) { return ask(propCallIsOutputFixedSize, o, 1); },
         "QUARN:system:invalidOutputFixedSize", Args{str(kBlock)}},
        {"isOutputComplexImpl", [](const Object& o) { return ask(propCallIsOutputComplex, o, 1); },
         "QUARN:system:invalidOutputComplexity", Args{str(kBlock)}},
        {"outputSizeNeedsInputSizeOnlyImpl",
         [&index](const Object& o) {
             Outputs out;
             // No outputs are requested, yet the loop below expects a count of 1 afterwards: the
             // call writes the number of answers back through this variable, even when zero were
             // asked for.
             out.n = 0;
             const qcos::COSValue in[2] = {o.value(), qcos::COSValue(index.get())};
             const qcos::COSMethodInfo* cached = nullptr;
             callMethodDirect(&o.impl(), out.n, out.values.data(), 2, in,
                              "outputSizeNeedsInputSizeOnly", cached);
             return out;
         },
         "QUARN:system:invalidOutputSizeNeedsInputSize", Args{str("outputSizeNeedsInputSizeOnly")}},
    };
    const Object o(kBlock);
    for (const FlagQuestion& q : questions) {
        for (const FlagCase& c : kFlags) {
            SCOPED_TRACE(std::string(q.impl) + " " + c.what);
            answer(q.impl, {c.make});
            if (c.valid) {
                const Outputs flag = q.ask(o);
                EXPECT_EQ(flag.n, 1);
                ASSERT_TRUE(qxIsLogicalScalar(flag[0]));
                EXPECT_EQ(qxIsLogicalScalarTrue(flag[0]), c.value);
            } else {
                const resource_core::BaseMsgID msg = raisedWithoutLeak([&] { q.ask(o); });
                EXPECT_EQ(msg.id(), q.message);
                EXPECT_EQ(msg.arguments, q.arguments);
            }
        }
    }
}

TEST_F(PropagatesTest, OneRefusedComplexityReleasesEveryAnswer) {
    numOutputs() = 2;
    // The first flag is good and the second is NaN. By the time the second is refused the first
    // answer already exists, so the error path has to release both and not just the one at fault.
    answer("isOutputComplexImpl",
           {[] { return qxCreateLogicalScalar(true); }, [] { return qxCreateDoubleScalar(NAN); }});
    const Object o(kBlock);
    const resource_core::BaseMsgID msg =
        raisedWithoutLeak([&] { ask(propCallIsOutputComplex, o, 2); });
    EXPECT_EQ(msg.id(), "QUARN:system:invalidOutputComplexity");
    answer("isOutputComplexImpl",
           {[] { return qxCreateDoubleScalar(0); }, [] { return int8Scalar(3); }});
    const Outputs flags = ask(propCallIsOutputComplex, o, 2);
    EXPECT_FALSE(qxIsLogicalScalarTrue(flags[0]));
    // The value 3 reads as true, so it is being nonzero, not being equal to 1, that counts.
    EXPECT_TRUE(qxIsLogicalScalarTrue(flags[1]));
}

// ---- discrete and continuous states, tunable properties ----

Outputs askState(Export call, const Object& o, int nOut, const char* property) {
    // The property name travels as the argument after the object. The local owner keeps the array
    // alive until the question has returned.
    const matrix::unique_array name(qxCreateString(property));
    return ask(call, o, nOut, {name.get()});
}

void goodSpecification(Call& c) {
    // The three answers are size, type and complexity. Size and complexity are given in forms that
    // need conversion: 4 has to come back as [4 1] and 1 as logical true.
    c.setOut(0, qxCreateDoubleScalar(4));
    c.setOut(1, qxCreateString("single"));
    c.setOut(2, qxCreateDoubleScalar(1));
}

TEST_F(PropagatesTest, DiscreteStateSpecificationIsCheckedAndCutToTheRequest) {
    script()["getDiscreteStateSpecificationImpl"] = goodSpecification;
    // The state is accepted for the derived class too. That differs from the continuous state
    // question, which refuses a state that the class merely inherits.
    for (const char* cls : {kBlock, kDerived}) {
        SCOPED_TRACE(cls);
        const Object o(cls);
        const Outputs three = askState(propCallGetDiscreteStateSpecification, o, 3, "Ds");
        ASSERT_EQ(three.n, 3);
        EXPECT_EQ(valuesOf(three[0]), (std::vector<double>{4, 1}));
        EXPECT_EQ(qxArrayToUTF8(three[1]), "single");
        EXPECT_TRUE(qxIsLogicalScalarTrue(three[2]));
        // Counted before the inner scope opens and compared after it closes, when the requested
        // answer has been released too. A difference would then come from the two answers that
        // were made but not asked for.
        const std::int64_t before = qxLiveArrayCount();
        {
            const Outputs one = askState(propCallGetDiscreteStateSpecification, o, 1, "Ds");
            EXPECT_EQ(one.n, 1);
            // The author fills three outputs even when one is requested; the cut must leave the
            // caller's second slot null.
            EXPECT_EQ(one[1], nullptr);
        }
        EXPECT_EQ(qxLiveArrayCount(), before) << "the answers not asked for are released";
    }
}

TEST_F(PropagatesTest, DiscreteStateSpecificationRefusals) {
    const Object o(kBlock);
    struct Refusal {
        const char* what;
        const char* property;
        // The first three cases use an author whose answers are all good, so the property name
        // alone causes the refusal. The later cases ask for a proper state and spoil one answer
        // each.
        std::function<void(Call&)> author;
        const char* message;
        Args arguments;
    };
    const char* impl = "getDiscreteStateSpecificationImpl";
    const Refusal refusals[] = {
        {"not a state", "Gain", goodSpecification, "QUARN:system:invalidStateName",
         Args{str(kBlock), str("DiscreteState"), str("Gain")}},
        {"continuous", "Cs", goodSpecification, "QUARN:system:invalidStateName",
         Args{str(kBlock), str("DiscreteState"), str("Cs")}},
        {"unknown", "Nope", goodSpecification, "QUARN:system:invalidStateName",
         Args{str(kBlock), str("DiscreteState"), str("Nope")}},
        {"bad size", "Ds",
         [](Call& c) {
             goodSpecification(c);
             c.setOut(0, row({-1}));
         },
         "QUARN:system:sizeMustBeNonnegativeIntScalarCodegen",
         Args{str(kBlock), str(impl), str("2^31-1")}},
        {"bad type", "Ds",
         [](Call& c) {
             goodSpecification(c);
             c.setOut(1, qxCreateString("Double"));
         },
         "QUARN:system:invalidDiscStateDataType", Args{str(kBlock), str(impl)}},
        {"bad complexity", "Ds",
         [](Call& c) {
             goodSpecification(c);
             c.setOut(2, logicalPair());
         },
         "QUARN:system:invalidDiscStateComplexity", Args{str(kBlock), str(impl)}},
        {"complexity missing", "Ds",
         [](Call& c) {
             // The third output is left unset. It is refused with the same message as a complexity
             // of the wrong shape, so a missing answer is treated as a bad one.
             c.setOut(0, qxCreateDoubleScalar(4));
             c.setOut(1, qxCreateString("single"));
         },
         "QUARN:system:invalidDiscStateComplexity", Args{str(kBlock), str(impl)}},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        script()["getDiscreteStateSpecificationImpl"] = r.author;
        authorCalls().clear();
        // Each refusal is tried with one and with three outputs. With one requested, a bad type or
        // complexity is still reported although the caller would not receive it: the checks come
        // before the cut.
        for (const int asked : {1, 3}) {
            const resource_core::BaseMsgID msg = raisedWithoutLeak(
                [&] { askState(propCallGetDiscreteStateSpecification, o, asked, r.property); });
            EXPECT_EQ(msg.id(), r.message);
            EXPECT_EQ(msg.arguments, r.arguments);
        }
    }
}

TEST_F(PropagatesTest, DiscreteStateSpecificationChecksTheAuthorsSignature) {
    // The method declares two outputs where three are needed. The request below is for one output,
    // which two could satisfy, so the refusal rests on the declared signature and not on the
    // number asked for. The last message argument, 3, is the required count.
    ClassDef("t.prop.TwoOutSpec")
        .inherits("quarn.System")
        .inherits("quarn.system.mixin.Propagates")
        .property(Prop("Ds").attr("DiscreteState"))
        .method(scripted(
            Method("getDiscreteStateSpecificationImpl").in("obj").in("prop").out("size").out("t")))
        .define();
    const Object o("t.prop.TwoOutSpec");
    const resource_core::BaseMsgID msg =
        raisedWithoutLeak([&] { askState(propCallGetDiscreteStateSpecification, o, 1, "Ds"); });
    EXPECT_EQ(msg.id(), "QUARN:system:invalidImplMethodNumOutArgs");
    EXPECT_EQ(msg.arguments,
              (Args{str("getDiscreteStateSpecificationImpl"), str("t.prop.TwoOutSpec"),
                    str("getDiscreteStateSpecificationImpl"), num(3)}));
    EXPECT_EQ(authorCalls()["getDiscreteStateSpecificationImpl"], 0);
}

// An author body that asks another object the same question while its own answers are being
// made: each call keeps its own answers.
TEST_F(PropagatesTest, NestedDiscreteStateSpecificationKeepsTheOuterAnswers) {
    const Object inner(kBlock);
    int depth = 0;
    // Both objects run this one script, and the depth tells them apart: 1 is the outer call, 2 the
    // nested one. The outer answers are set before the nested question is asked, so storage shared
    // between calls would be overwritten by the inner 2 and 'double' and the checks after the call
    // would fail.
    script()["getDiscreteStateSpecificationImpl"] = [&](Call& c) {
        ++depth;
        if (depth == 1) {
            c.setOut(0, qxCreateDoubleScalar(7));
            c.setOut(1, qxCreateString("int8"));
            c.setOut(2, qxCreateLogicalScalar(true));
            const Outputs nested = askState(propCallGetDiscreteStateSpecification, inner, 1, "Ds");
            EXPECT_EQ(valuesOf(nested[0]), (std::vector<double>{2, 1}));
        } else {
            c.setOut(0, qxCreateDoubleScalar(2));
            c.setOut(1, qxCreateString("double"));
            c.setOut(2, qxCreateLogicalScalar(false));
        }
    };
    const Object outer(kBlock);
    const Outputs one = askState(propCallGetDiscreteStateSpecification, outer, 1, "Ds");
    EXPECT_EQ(valuesOf(one[0]), (std::vector<double>{7, 1}));
    // The first round leaves the depth at 2. Without this reset the next call would count to 3,
    // take the inner branch and answer 2 with no nesting at all.
    depth = 0;
    const Outputs two = askState(propCallGetDiscreteStateSpecification, outer, 2, "Ds");
    EXPECT_EQ(valuesOf(two[0]), (std::vector<double>{7, 1}));
    EXPECT_EQ(qxArrayToUTF8(two[1]), "int8");
}

TEST_F(PropagatesTest, RegisteredEnumerationIsAStateTypeButNoPortType) {
    ClassDef("t.prop.Mode").enumMember("Off", 0).enumMember("On", 1).define();
    // Registration gives the enumeration a type number, and looking up the name afterwards must
    // find the same one. The state check below then accepts the name, while the port type check
    // refuses it even though it is registered.
    const int id = propRegisterEnumTypeFromName("t.prop.Mode");
    EXPECT_NE(id, sysobj::DataTypeManager::kUnknown);
    EXPECT_EQ(sysobj::DataTypeManager::getDTypeIdFromName("t.prop.Mode"), id);
    const matrix::unique_array name(qxCreateString("t.prop.Mode"));
    EXPECT_TRUE(propagates::isValidDiscreteStateDataType(name.get()));
    EXPECT_FALSE(propIsValidOutputDataType(name.get()));
    script()["getDiscreteStateSpecificationImpl"] = [](Call& c) {
        c.setOut(0, qxCreateDoubleScalar(1));
        c.setOut(1, qxCreateString("t.prop.Mode"));
        c.setOut(2, qxCreateLogicalScalar(false));
    };
    const Object o(kBlock);
    const Outputs spec = askState(propCallGetDiscreteStateSpecification, o, 2, "Ds");
    EXPECT_EQ(qxArrayToUTF8(spec[1]), "t.prop.Mode");
    answer("getOutputDataTypeImpl", {[] { return qxCreateString("t.prop.Mode"); }});
    EXPECT_EQ(raisedWithoutLeak([&] { ask(getOutputDataTypeCall, o, 1); }).id(),
              "QUARN:system:invalidOutputDataType");
}

TEST_F(PropagatesTest, EnumerationRegistrationOfOtherClasses) {
    ClassDef("t.prop.NoMembers").inherits("handle").define();
    // Taken after the class is defined, so arrays that belong to the definition are not counted
    // against the registration attempts.
    const std::int64_t before = qxLiveArrayCount();
    // An existing class without enumeration members yields the unknown type quietly, and the
    // lookup after it shows that nothing was registered. A class that does not exist raises an
    // error instead, and a null name is an internal error.
    EXPECT_EQ(propRegisterEnumTypeFromName("t.prop.NoMembers"), sysobj::DataTypeManager::kUnknown);
    EXPECT_EQ(sysobj::DataTypeManager::getDTypeIdFromName("t.prop.NoMembers"),
              sysobj::DataTypeManager::kUnknown);
    EXPECT_EQ(raisedWithoutLeak([] { propRegisterEnumTypeFromName("t.prop.NoSuchClass"); }).id(),
              "quarnhost:cos:undefinedClass");
    EXPECT_EQ(qxLiveArrayCount(), before);
    EXPECT_THROW(propRegisterEnumTypeFromName(nullptr), foundation::core::except::InternalError);
}

TEST_F(PropagatesTest, ContinuousStateSizeLooksOnlyAtTheClassesOwnStates) {
    const qcos::COSInterface* asked = nullptr;
    script()["getContinuousStateSizeImpl"] = [&asked](Call& c) {
        asked = c.self();
        EXPECT_EQ(qxArrayToUTF8(c.in(1)), "Cs");
        // The trailing 1 is dropped as for output sizes, so [3 1 1] comes back as [3 1].
        c.setOut(0, row({3, 1, 1}));
    };
    const Object own(kBlock);
    const Outputs size = askState(getContinuousStateSizeCall, own, 1, "Cs");
    EXPECT_EQ(valuesOf(size[0]), (std::vector<double>{3, 1}));
    EXPECT_EQ(asked, omGetLiveArrayElement(own.array.get(), 0)) << "the author gets the object";
    const Object derived(kDerived);
    for (const char* property : {"Cs", "Ds", "Gain"}) {
        SCOPED_TRACE(property);
        // Three reasons for one refusal: "Cs" is asked of the derived class, which inherits it,
        // while "Ds" and "Gain" are asked of the block class itself, where one is a discrete state
        // and the other no state. The object and the expected class name both follow this switch.
        const bool inherited = std::string(property) == "Cs";
        const Object& o = inherited ? derived : own;
        const resource_core::BaseMsgID msg =
            raisedWithoutLeak([&] { askState(getContinuousStateSizeCall, o, 1, property); });
        EXPECT_EQ(msg.id(), "QUARN:system:invalidStateName");
        EXPECT_EQ(msg.arguments, (Args{str(inherited ? kDerived : kBlock), str("ContinuousState"),
                                       str(property)}));
    }
    // A fractional size passes the name check, since "Cs" is the class's own state, and is refused
    // afterwards. The message then names the author's method and the limit instead of the
    // property.
    script()["getContinuousStateSizeImpl"] = [](Call& c) { c.setOut(0, row({2.5})); };
    const resource_core::BaseMsgID bad =
        raisedWithoutLeak([&] { askState(getContinuousStateSizeCall, own, 1, "Cs"); });
    EXPECT_EQ(bad.arguments, (Args{str(kBlock), str("getContinuousStateSizeImpl"), str("2^31-1")}));
}

TEST_F(PropagatesTest, TunablePropertySpecificationAcceptsOnlyTheFloatingPointNames) {
    // Narrower than the port type check: 'int8' is refused, and so is "double" as a string scalar,
    // although the same word as char text is accepted.
    const TypeCase cases[] = {
        {"''", [] { return qxCreateString(""); }, true},
        {"'double'", [] { return qxCreateString("double"); }, true},
        {"'single'", [] { return qxCreateString("single"); }, true},
        {"\"double\"", [] { return qxCreateStringScalar(u"double"); }, false},
        {"'int8'", [] { return qxCreateString("int8"); }, false},
        {"'single' and a letter beyond ASCII", [] { return qxCreateString("single\xC3\xA9"); },
         false},
        {"no answer", [] { return nullptr; }, false},
    };
    const Object o(kBlock);
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at a value that is neither 0 nor 1, so the final comparison with 0 also fails if
        // the author's method did not run.
        std::uint8_t implFlag = 9;
        // Captures locals of this round by reference, so the script must be replaced before the
        // author's method is called again in a later round; each round does so first.
        script()["getTunablePropertiesSpecificationImpl"] = [&](Call& call) {
            implFlag = o.sysObj().inImplCall;
            call.setOut(0, c.make());
        };
        if (c.valid) {
            const Outputs type = askState(propCallGetTunablePropertiesSpecification, o, 1, "Any");
            const matrix::unique_array expected(c.make());
            EXPECT_EQ(qxArrayToUTF8(type[0]), qxArrayToUTF8(expected.get()));
        } else {
            const resource_core::BaseMsgID msg = raisedWithoutLeak(
                [&] { askState(propCallGetTunablePropertiesSpecification, o, 1, "Any"); });
            EXPECT_EQ(msg.id(), "QUARN:system:invalidTunablePropertiesSpecification");
            EXPECT_EQ(msg.arguments, (Args{str(kBlock)}));
        }
        EXPECT_EQ(implFlag, 0) << "the in-Impl-call flag stays down for this question";
    }
}

// The three state questions read the property name after the object: a direct call without
// it is a fault of the caller, refused before anything is looked up or asked.
TEST_F(PropagatesTest, StateQuestionsWithoutAPropertyNameAreInternalErrors) {
    const qcos::COSClass* cls =
        qcos::COSClass::getClassInterface("quarn.system.mixin.PropagatesCore");
    const Object o(kBlock);
    for (const char* question : {"getDiscreteStateSpecification", "getContinuousStateSize",
                                 "getTunablePropertiesSpecification"}) {
        SCOPED_TRACE(question);
        // The method is taken from the class and invoked directly, because the usual helper for
        // state questions adds the property name that has to be absent here.
        const std::vector<qcos::COSInterface*> found = cls->getMethodsNamed(question);
        ASSERT_EQ(found.size(), 1u);
        const qcos::COSMethodInfo* method = qcos::cosiToMethod(found.front());
        const std::int64_t before = qxLiveArrayCount();
        Outputs out;
        out.n = 1;
        const qcos::COSValue in[1] = {o.value()};
        EXPECT_THROW(method->invoke(qcos::COSGetPublicClient(), out.n, out.values.data(), 1, in),
                     foundation::core::except::InternalError);
        // The output slot must stay null and the live count unchanged: the refusal comes before an
        // answer is made.
        EXPECT_EQ(out[0], nullptr);
        EXPECT_EQ(qxLiveArrayCount(), before);
    }
    EXPECT_TRUE(authorCalls().empty()) << "no author method ran";
    EXPECT_EQ(o.sysObj().inQueryCall, 0);
    EXPECT_EQ(o.sysObj().inImplCall, 0);
}

// ---- flags around the author's call ----

TEST_F(PropagatesTest, FlagsAreRaisedForTheCallAndRestoredWhenTheAuthorThrows) {
    const Object o(kBlock);
    // Both recorders start at 9, a value the flags do not take here, so the later checks also
    // prove that the script ran.
    std::uint8_t query = 9;
    std::uint8_t impl = 9;
    // Records the flags as the author sees them and then throws, so the values checked after the
    // call show what was restored on the error path.
    script()["getOutputSizeImpl"] = [&](Call&) {
        query = o.sysObj().inQueryCall;
        impl = o.sysObj().inImplCall;
        throw std::runtime_error("author failed");
    };
    // The in-query-call flag is raised only while this one is set; the last part of the test
    // clears it to show the difference.
    o.sysObj().inSystemBlock = 1;
    EXPECT_ANY_THROW(ask(propCallGetOutputSize, o, 1));
    EXPECT_EQ(query, 1);
    EXPECT_EQ(impl, 1);
    EXPECT_EQ(o.sysObj().inQueryCall, 0);
    EXPECT_EQ(o.sysObj().inImplCall, 0);
    // Saved and restored, not cleared: an outer query keeps its flag.
    o.sysObj().inQueryCall = 1;
    o.sysObj().inImplCall = 1;
    EXPECT_ANY_THROW(ask(propCallGetOutputSize, o, 1));
    // Both flags were 1 before the call and must be 1 after it. Code that simply cleared them on
    // the way out would pass the first round, which started from 0, and fail here.
    EXPECT_EQ(o.sysObj().inQueryCall, 1);
    EXPECT_EQ(o.sysObj().inImplCall, 1);
    // Outside the block the in-query-call flag is left alone.
    o.sysObj().inSystemBlock = 0;
    o.sysObj().inQueryCall = 0;
    o.sysObj().inImplCall = 0;
    EXPECT_ANY_THROW(ask(propCallGetOutputSize, o, 1));
    // The first two rounds recorded 1, so a 0 shows that the author ran again and saw this flag
    // down. The in-Impl-call flag is still raised, so it does not depend on being in a block.
    EXPECT_EQ(query, 0);
    EXPECT_EQ(impl, 1);
    EXPECT_EQ(o.sysObj().inImplCall, 0);
}

} // namespace
} // namespace soqcos::propagates_test
