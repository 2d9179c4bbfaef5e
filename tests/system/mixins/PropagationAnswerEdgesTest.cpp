// The propagation questions at the edges of what they accept: data types that are arrays of the
// right class or text of the wrong shape, the input count the block gives as -1, and state
// names with a letter beyond ASCII.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/HostFunctions.hpp>

#include "PropagatesTestSupport.hpp"

namespace soqcos::propagates_test {
namespace {

// The public method `name` of the object, reached by name as the elaboration code does, with
// `nInArgs` as the input count and the object and `extra` as the inputs.
Outputs askByName(const char* name, const Object& o, int nOut, int nInArgs,
                  const std::vector<const qxArray*>& extra = {}) {
    Outputs out;
    out.n = nOut;
    std::vector<qcos::COSValue> in{o.value()};
    for (const qxArray* a : extra) {
        in.emplace_back(const_cast<qxArray*>(a));
    }
    const qcos::COSMethodInfo* cached = nullptr;
    callMethodDirect(&o.impl(), out.n, out.values.data(), nInArgs, in.data(), name, cached);
    return out;
}

Outputs askByName(const char* name, const Object& o, int nOut,
                  const std::vector<const qxArray*>& extra = {}) {
    return askByName(name, o, nOut, static_cast<int>(extra.size()) + 1, extra);
}

// Two numerictype objects in one array.
qxArray* twoNumericTypes() {
    const matrix::unique_array a(host::construct("embedded.numerictype"));
    const matrix::unique_array b(host::construct("embedded.numerictype"));
    return qxCreateObjectArray("embedded.numerictype", {omGetLiveArrayElement(a.get(), 0),
                                                        omGetLiveArrayElement(b.get(), 0)});
}

// The text as a char array of `rows` by `columns` (column-major, as the host stores it).
qxArray* charArray(const std::string& text, std::size_t rows, std::size_t columns) {
    qxArray* a = qxCreateCharArray({rows, columns});
    std::copy(text.begin(), text.end(), qxGetChars(a));
    return a;
}

struct TypeCase {
    const char* what;
    std::function<qxArray*()> make;
    bool valid;
};

// A data type is one numerictype object or one text of a row (or a string scalar): an array of
// numerictype objects and text of another shape are refused as the other answers that are no
// type.
TEST_F(PropagatesTest, DataTypeIsOneNumericTypeOrOneRowOfText) {
    const TypeCase cases[] = {
        {"'double' as a row", [] { return charArray("double", 1, 6); }, true},
        {"two numerictypes", twoNumericTypes, false},
        {"no numerictype", [] { return qxCreateObjectArray("embedded.numerictype", {}); }, false},
        {"'double' as a column", [] { return charArray("double", 6, 1); }, false},
        {"'double' in two rows", [] { return charArray("dobuel", 2, 3); }, false},
    };
    numInputs() = 1;
    numOutputs() = 1;
    const Object o(kBlock);
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const matrix::unique_array value(c.make());
        EXPECT_EQ(propIsValidOutputDataType(value.get()), c.valid);
        for (const char* question : {"getOutputDataType", "getInputDataType"}) {
            SCOPED_TRACE(question);
            const std::string impl = std::string(question) + "Impl";
            script()[impl] = [&c](Call& call) { call.setOut(0, c.make()); };
            if (c.valid) {
                const Outputs type = askByName(question, o, 1);
                EXPECT_EQ(qxArrayToUTF8(type[0]), "double");
                continue;
            }
            const resource_core::BaseMsgID msg =
                raisedWithoutLeak([&] { askByName(question, o, 1); });
            EXPECT_EQ(msg.id(), "QUARN:system:invalidOutputDataType");
            EXPECT_EQ(msg.arguments, (Args{str(kBlock)}));
        }
    }

    // Nor is a column of text the name of a state's type.
    script()["getDiscreteStateSpecificationImpl"] = [](Call& c) {
        c.setOut(0, qxCreateDoubleScalar(1));
        c.setOut(1, charArray("double", 6, 1));
        c.setOut(2, qxCreateLogicalScalar(false));
    };
    const matrix::unique_array ds(qxCreateString("Ds"));
    const resource_core::BaseMsgID msg =
        raisedWithoutLeak([&] { askByName("getDiscreteStateSpecification", o, 1, {ds.get()}); });
    EXPECT_EQ(msg.id(), "QUARN:system:invalidDiscStateDataType");
}

// The block may give -1 as the number of inputs of a data-type question: the author gets the
// object, one input.
TEST_F(PropagatesTest, DataTypeQuestionWithInputCountMinusOneGivesTheAuthorTheObject) {
    numInputs() = 1;
    numOutputs() = 1;
    const Object o(kBlock);
    for (const char* question : {"getOutputDataType", "getInputDataType"}) {
        SCOPED_TRACE(question);
        int seen = -5;
        const qcos::COSInterface* self = nullptr;
        script()[std::string(question) + "Impl"] = [&](Call& c) {
            seen = c.nargin();
            self = c.self();
            c.setOut(0, qxCreateString("int8"));
        };
        const Outputs type = askByName(question, o, 1, -1);
        EXPECT_EQ(seen, 1);
        EXPECT_EQ(self, omGetLiveArrayElement(o.array.get(), 0));
        EXPECT_EQ(qxArrayToUTF8(type[0]), "int8");
    }
}

// The author answers both state questions: one double state, and a continuous state of size 1.
void answerStateQuestions() {
    script()["getDiscreteStateSpecificationImpl"] = [](Call& c) {
        c.setOut(0, qxCreateDoubleScalar(1));
        c.setOut(1, qxCreateString("double"));
        c.setOut(2, qxCreateLogicalScalar(false));
    };
    script()["getContinuousStateSizeImpl"] = [](Call& c) { c.setOut(0, qxCreateDoubleScalar(1)); };
}

// "Ds" and "Cs" followed by a letter beyond ASCII name no property of the class: the state
// questions refuse them and the author is not asked.
TEST_F(PropagatesTest, StateNameWithALetterBeyondAsciiAfterAsciiLettersNamesNoState) {
    answerStateQuestions();
    struct Question {
        const char* method;
        const char* impl;
        const char* attribute;
        const char16_t* name;
    };
    const Question questions[] = {
        {"getDiscreteStateSpecification", "getDiscreteStateSpecificationImpl", "DiscreteState",
         u"Ds\u00e9"},
        {"getContinuousStateSize", "getContinuousStateSizeImpl", "ContinuousState", u"Cs\u00e9"},
    };
    const Object o(kBlock);
    for (const Question& q : questions) {
        SCOPED_TRACE(q.method);
        for (const bool asString : {false, true}) {
            const matrix::unique_array name(asString ? qxCreateStringScalar(q.name)
                                                     : qxCreateStringFromUTF16(q.name));
            authorCalls().clear();
            const resource_core::BaseMsgID msg =
                raisedWithoutLeak([&] { askByName(q.method, o, 1, {name.get()}); });
            EXPECT_EQ(msg.id(), "QUARN:system:invalidStateName");
            ASSERT_EQ(msg.arguments.size(), 3u);
            EXPECT_EQ(msg.arguments[0], str(kBlock));
            EXPECT_EQ(msg.arguments[1], str(q.attribute));
            EXPECT_EQ(authorCalls()[q.impl], 0);
        }
    }
}

// A state's name given as a char column ("Ds" as 2-by-1) is no text of a name: refused as a name
// of no state, and the author is not asked.
TEST_F(PropagatesTest, StateNameGivenAsACharColumnNamesNoState) {
    answerStateQuestions();
    struct Question {
        const char* method;
        const char* impl;
        const char16_t* name;
    };
    const Question questions[] = {
        {"getDiscreteStateSpecification", "getDiscreteStateSpecificationImpl", u"Ds"},
        {"getContinuousStateSize", "getContinuousStateSizeImpl", u"Cs"},
    };
    const Object o(kBlock);
    for (const Question& q : questions) {
        SCOPED_TRACE(q.method);
        const matrix::unique_array row(qxCreateStringFromUTF16(q.name));
        authorCalls().clear();
        askByName(q.method, o, 1, {row.get()});
        EXPECT_EQ(authorCalls()[q.impl], 1) << "the row names the state";

        const matrix::unique_array column(qxCreateCharArray({2, 1}));
        qxGetChars(column.get())[0] = q.name[0];
        qxGetChars(column.get())[1] = q.name[1];
        authorCalls().clear();
        const resource_core::BaseMsgID msg =
            raisedWithoutLeak([&] { askByName(q.method, o, 1, {column.get()}); });
        EXPECT_EQ(msg.id(), "QUARN:system:invalidStateName");
        EXPECT_EQ(authorCalls()[q.impl], 0);
    }
}

} // namespace
} // namespace soqcos::propagates_test
