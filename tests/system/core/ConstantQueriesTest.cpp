// The constant-valued queries of a System object: their default answers, the flags their author
// methods run under (and that are put back on every way out), the checks of the text and logical
// answers, and the refusal of a property set while one of them runs.
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/om.hpp>
#include <sysobj/ErrorHandling.hpp>

#include "LoggedCallTest.hpp"
#include "core/HostCalls.hpp"

namespace step_test {
namespace {

using Answer = std::function<qxArray*()>;
using testing_support::raisedID;

// The value of a public query with the object only (owned by the test).
matrix::unique_array ask(const Object& o, const char* query) {
    // An error raised by the query passes straight through here, before there is an answer to own.
    // The refusal tests depend on that when they wrap this call in a lambda.
    std::vector<qxArray*> out = o.call(query, 1);
    return matrix::unique_array(out[0]);
}

// A missing answer turns into a readable text, so a comparison with "Disallow" fails with a
// message instead of handing null to the conversion.
std::string textOf(const qxArray* a) { return a != nullptr ? qxArrayToUTF8(a) : "<null>"; }

// An author query method (obj -> flag) that logs the flags it runs under and answers what
// `answer` makes; a null `answer` raises an author error instead.
Method flagLoggingQuery(const std::string& name, const Answer& answer) {
    // The name and the answer maker are captured by value, because the body runs long after this
    // function has returned.
    return Method(name)
        .in("obj")
        .out("flag")
        .access(qcos::kAccessProtected)
        .body([name, answer](Call& c) {
            const sysobj::SysObj& s = *soqcos::getInstance(c.self())->getSysObj();
            // The tests compare the whole line, for example "getExecutionSemanticsImpl query 1
            // impl 1 tunableWrite 1", so a change of wording here has to be made in their expected
            // strings as well.
            callLog().push_back(name + " query " + std::to_string(s.inQueryCall) + " impl " +
                                std::to_string(s.inImplCall) + " tunableWrite " +
                                std::to_string(s.tunableWriteGuard));
            // The raise comes after the logging, so a method that throws still leaves its one line
            // in the log.
            if (!answer) {
                sysObjHandleError(resource_core::CatalogMessage("t:constq", "authorFailed"), true);
            }
            c.setOut(0, answer());
        });
}

class ConstantQueries : public LoggedCallTest {};

// The seven rows of the class: the object (or the object and variable inputs) and one output.
TEST_F(ConstantQueries, SignaturesOfTheRows) {
    struct Row {
        const char* name;
        bool varArgIn;
        const char* outputType;
        const char* outputName;
    };
    // Only the two dimension constraint rows take variable inputs, and only
    // supportsMultipleInstance declares a logical output. The other declared types stay "any",
    // even where the answer is checked to be logical.
    const Row rows[] = {
        {"supportsMultipleInstance", false, "logical", "flag"},
        {"getExecutionSemantics", false, "any", "flag"},
        {"constantSampleTimePropagation", false, "any", "flag"},
        {"allowModelReferenceDiscreteSampleTimeInheritance", false, "any", "flag"},
        {"getInputDimensionConstraint", true, "any", "flag"},
        {"getOutputDimensionConstraint", true, "any", "flag"},
        {"getImpulseResponseLength", false, "any", "num"},
    };
    qcos::COSClass* cls = qcos::COSClass::getClassInterface("quarn.system.SystemInterface");
    ASSERT_NE(cls, nullptr);
    for (const Row& row : rows) {
        const qcos::COSMethodInfo* method = nullptr;
        // The own methods are searched by name, and the pointer stays null when none matches. The
        // assertion after the loop then stops the test before the pointer is used.
        for (qcos::COSInterface* member : cls->getOwnMethods()) {
            if (std::string(qcos::cosiToMethod(member)->getName()) == row.name) {
                method = qcos::cosiToMethod(member);
            }
        }
        ASSERT_NE(method, nullptr) << row.name;
        const qcos::COSMethodSignature* signature = method->getSignature();
        ASSERT_NE(signature, nullptr) << row.name;
        EXPECT_EQ(signature->endsInVarargin(), row.varArgIn) << row.name;
        // Must hold before the first input is read by index; the same goes for the output count
        // further down.
        ASSERT_GE(signature->getNumInputs(), 1) << row.name;
        EXPECT_EQ(signature->inputs()[0].type, "quarn.system.SystemImpl scalar") << row.name;
        ASSERT_EQ(signature->getNumOutputs(), 1) << row.name;
        EXPECT_EQ(signature->outputs()[0].type, row.outputType) << row.name;
        EXPECT_EQ(signature->outputs()[0].name, row.outputName) << row.name;
        // The variable input counts as one input of its own: the object alone gives 1, the object
        // and varargin give 2.
        EXPECT_EQ(signature->getNumInputs(), row.varArgIn ? 2 : 1) << row.name;
    }
}

TEST_F(ConstantQueries, DefaultAnswers) {
    // The two classes differ in their step method. The stepImpl of NoInputs declares nothing but
    // the object, and that alone turns the inheritance answer from 1 into 0.
    ClassDef("t.constq.Defaults").inherits("quarn.System").method(copyingStep()).define();
    ClassDef("t.constq.NoInputs")
        .inherits("quarn.System")
        .method(Method("stepImpl").in("obj").access(qcos::kAccessProtected).body([](Call&) {}))
        .define();
    Object o("t.constq.Defaults");
    Object noInputs("t.constq.NoInputs");
    const FlagSnapshot before(o.sysObj());
    // Taken once both objects exist. The inner block then ends before the count is compared, so
    // every answer held in it has been released by that time.
    const std::int64_t arrays = qxLiveArrayCount();
    {
        EXPECT_EQ(textOf(ask(o, "constantSampleTimePropagation").get()), "Disallow");
        EXPECT_EQ(textOf(ask(o, "getExecutionSemantics").get()), "Classic");
        const matrix::unique_array multiple = ask(o, "supportsMultipleInstance");
        // The type is checked separately because qxGetScalar gives a double, and 0.0 would look
        // the same for a logical and a numeric answer.
        ASSERT_TRUE(qxIsLogical(multiple.get()));
        EXPECT_EQ(qxGetScalar(multiple.get()), 0.0);
        const matrix::unique_array inherit =
            ask(o, "allowModelReferenceDiscreteSampleTimeInheritance");
        ASSERT_TRUE(qxIsLogical(inherit.get()));
        EXPECT_EQ(qxGetScalar(inherit.get()), 1.0) << "inputs and no sample-time mixin";
        const matrix::unique_array noInputsInherit =
            ask(noInputs, "allowModelReferenceDiscreteSampleTimeInheritance");
        EXPECT_EQ(qxGetScalar(noInputsInherit.get()), 0.0) << "no inputs";
        const matrix::unique_array length = ask(o, "getImpulseResponseLength");
        EXPECT_EQ(qxGetScalar(length.get()), std::numeric_limits<double>::infinity());
        // Both constraint queries are asked with the object only, so this also covers a call in
        // which the variable inputs are empty.
        for (const auto& [query, cls] :
             {std::pair{"getInputDimensionConstraint", "quarn.system.InputDimensionConstraint"},
              std::pair{"getOutputDimensionConstraint",
                        "quarn.system.OutputDimensionConstraint"}}) {
            matrix::unique_array constraint = ask(o, query);
            EXPECT_TRUE(qxIsA(constraint.get(), cls)) << query;
            EXPECT_EQ(
                static_cast<std::int32_t>(soqcos::getSysObjTypeEnumFromDimsConstraint(constraint)),
                0)
                << query << ": the Type of the default answer is Unspecified";
        }
    }
    EXPECT_EQ(FlagSnapshot(o.sysObj()), before);
    EXPECT_EQ(qxLiveArrayCount(), arrays);
}

// A statement without an assignment still gets its answer: asked with no output, every query
// gives one, through the host's call and through its method info alike.
TEST_F(ConstantQueries, EveryQueryAnswersWhenNoOutputIsAsked) {
    ClassDef("t.constq.NoOutputAsked").inherits("quarn.System").method(copyingStep()).define();
    Object o("t.constq.NoOutputAsked");
    qcos::COSClass* cls = qcos::COSClass::getClassInterface("quarn.system.SystemInterface");
    ASSERT_NE(cls, nullptr);
    const FlagSnapshot before(o.sysObj());
    const std::int64_t arrays = qxLiveArrayCount();
    for (const char* query :
         {"supportsMultipleInstance", "getExecutionSemantics", "constantSampleTimePropagation",
          "allowModelReferenceDiscreteSampleTimeInheritance", "getInputDimensionConstraint",
          "getOutputDimensionConstraint", "getImpulseResponseLength"}) {
        SCOPED_TRACE(query);
        {
            // No output is asked for, yet the first element is read: the answer is expected in
            // that place all the same. The inner block releases it before the second way of
            // calling is tried.
            std::vector<qxArray*> out = o.call(query, 0);
            const matrix::unique_array answer(out[0]);
            EXPECT_NE(answer, nullptr) << "through the host";
        }
        const qcos::COSMethodInfo* method = nullptr;
        // The method info is looked up by name so that invoke can be called on it directly,
        // without going through the host's call.
        for (qcos::COSInterface* member : cls->getOwnMethods()) {
            if (std::string(qcos::cosiToMethod(member)->getName()) == query) {
                method = qcos::cosiToMethod(member);
            }
        }
        ASSERT_NE(method, nullptr);
        const qcos::COSValue in[1] = {qcos::COSValue(o.array())};
        qcos::COSValue out[1];
        // Goes in as the number of outputs asked for and comes back as the number delivered, so it
        // starts at 0 and is expected to be 1 after the call. The array has room for that one
        // value.
        int nOut = 0;
        method->invoke(qcos::COSGetPublicClient(), nOut, out, 1, in);
        // The answer is taken over here, since otherwise it would still be alive when the array
        // count is compared at the end.
        const matrix::unique_array answer(out[0].array());
        EXPECT_EQ(nOut, 1) << "through the method info";
        EXPECT_NE(answer, nullptr) << "through the method info";
    }
    EXPECT_EQ(FlagSnapshot(o.sysObj()), before);
    EXPECT_EQ(qxLiveArrayCount(), arrays);
}

// One query, the author method behind it and a maker for an answer that is accepted. The expected
// guard value is read only by the test that starts with the guard at 0.
struct FlagCase {
    const char* query;
    const char* impl;
    Answer answer;
    // tunable-write guard seen by the author in the System block
    int tunableWriteInBlock;
};

// The two dimension constraint queries are not in this table, because their author methods take an
// index as well. defineFlagClass and the tests that need them add them by hand.
std::vector<FlagCase> flagCases() {
    // The inner lambda keeps just the pointer, so the text passed in must outlive it. String
    // literals do.
    auto text = [](const char* t) { return [t] { return qxCreateString(t); }; };
    auto logical = [] { return qxCreateLogicalScalar(true); };
    auto length = [] { return qxCreateDoubleScalar(3); };
    return {
        {"constantSampleTimePropagation", "constantSampleTimePropagationImpl", text("Allow"), 1},
        {"getExecutionSemantics", "getExecutionSemanticsImpl", text("Synchronous"), 1},
        {"allowModelReferenceDiscreteSampleTimeInheritance",
         "allowModelReferenceDiscreteSampleTimeInheritanceImpl", logical, 1},
        {"supportsMultipleInstance", "supportsMultipleInstanceImpl", logical, 0},
        {"getImpulseResponseLength", "getImpulseResponseLengthImpl", length, 1},
    };
}

// Builds one class that overrides all seven author methods. With `throws` set, an empty Answer
// makes flagLoggingQuery raise its error, and the two constraint bodies raise the same one
// themselves.
void defineFlagClass(const char* cls, bool throws) {
    ClassDef def(cls);
    def.inherits("quarn.System").method(copyingStep());
    for (const FlagCase& c : flagCases()) {
        def.method(flagLoggingQuery(c.impl, throws ? Answer() : c.answer));
    }
    for (const char* impl :
         {"getInputDimensionConstraintImpl", "getOutputDimensionConstraintImpl"}) {
        const std::string name = impl;
        // This name hides the parameter of the same name. From here on `cls` is the class of the
        // constraint to answer with, while the class being defined was already given to `def`.
        const std::string cls = name == "getInputDimensionConstraintImpl"
                                    ? "quarn.system.InputDimensionConstraint"
                                    : "quarn.system.OutputDimensionConstraint";
        def.method(Method(name)
                       .in("obj")
                       .in("index")
                       .out("flag")
                       .access(qcos::kAccessProtected)
                       .body([name, cls, throws](Call& c) {
                           const sysobj::SysObj& s = *soqcos::getInstance(c.self())->getSysObj();
                           callLog().push_back(name + " query " + std::to_string(s.inQueryCall) +
                                               " impl " + std::to_string(s.inImplCall) +
                                               " tunableWrite " +
                                               std::to_string(s.tunableWriteGuard));
                           // As in flagLoggingQuery, the flags are logged first, so the throwing
                           // class can be held to the same log line as the other one.
                           if (throws) {
                               sysObjHandleError(
                                   resource_core::CatalogMessage("t:constq", "authorFailed"), true);
                           }
                           // C++ has no arrays of length zero, so one null entry stands here and
                           // the count passed to the call is 0. Calling the class by its name
                           // without arguments gives a constraint object in its default state.
                           qxArray* noArgs[1] = {nullptr};
                           qxArray* out[1] = {nullptr};
                           host::callFunction(cls, 1, out, 0, noArgs);
                           c.setOut(0, out[0]);
                       }));
    }
    def.define();
}

// Every query, inside and outside the System block, with the flags at entry either clear or
// already raised: the author sees the query and Impl flags raised (and the tunable-write guard
// in the System block, except for supportsMultipleInstance); afterwards the query and Impl flags
// have their values at entry again and the tunable-write guard is 0 in the System block. The
// same holds when the author's method throws.
TEST_F(ConstantQueries, FlagsDuringTheAuthorCallAndRestoredOnEveryWayOut) {
    defineFlagClass("t.constq.Flags", false);
    defineFlagClass("t.constq.FlagsThrowing", true);
    // The pointers refer to string literals, so they stay valid after the temporary table they are
    // copied from is gone.
    std::vector<std::pair<const char*, const char*>> queries;
    for (const FlagCase& c : flagCases()) {
        queries.emplace_back(c.query, c.impl);
    }
    queries.emplace_back("getInputDimensionConstraint", "getInputDimensionConstraintImpl");
    queries.emplace_back("getOutputDimensionConstraint", "getOutputDimensionConstraintImpl");
    for (const char* cls : {"t.constq.Flags", "t.constq.FlagsThrowing"}) {
        // Both classes go through the same checks; only the way out differs. With two classes, two
        // block states, two entry states and seven queries, the loops make 56 calls, each on an
        // object of its own.
        const bool throws = std::string(cls) == "t.constq.FlagsThrowing";
        for (const std::uint8_t inBlock : {0, 1}) {
            for (const std::uint8_t atEntry : {0, 1}) {
                for (const auto& entry : queries) {
                    // A plain variable rather than a structured binding, which a C++17 lambda
                    // cannot capture; the lambda given to raisedID uses it.
                    const char* const query = entry.first;
                    const char* const impl = entry.second;
                    Object o(cls);
                    sysobj::SysObj& s = o.sysObj();
                    s.inSystemBlock = inBlock;
                    // With the value 1 at entry, code that simply cleared the flags on the way out
                    // would fail, because the saved value has to come back. The value 0 catches
                    // code that leaves them raised.
                    s.inQueryCall = atEntry;
                    s.inImplCall = atEntry;
                    // Starting from 1 makes a guard that was cleared distinguishable from one that
                    // was never touched: it ends at 0 in the first case and at 1 in the second.
                    s.tunableWriteGuard = 1;
                    callLog().clear();
                    // Counted after the object is built, so that only what the query itself
                    // creates and fails to release is noticed, also when it leaves by an
                    // exception.
                    const std::int64_t arrays = qxLiveArrayCount();
                    const std::string where = std::string(cls) + " " + query + " block " +
                                              std::to_string(inBlock) + " entry " +
                                              std::to_string(atEntry);
                    if (throws) {
                        EXPECT_EQ(raisedID([&] { ask(o, query); }), "t:constq:authorFailed")
                            << where;
                    } else {
                        EXPECT_NE(ask(o, query), nullptr) << where;
                    }
                    const bool untouched = std::string(query) == "supportsMultipleInstance";
                    // Set to 1 at entry: raised in the block, left alone outside it.
                    const int tunableSeen = 1;
                    // The author's method must have run exactly once. This has to be an assertion,
                    // because the next check reads the first log entry.
                    ASSERT_EQ(callLog().size(), 1u) << where;
                    EXPECT_EQ(callLog()[0], std::string(impl) + " query 1 impl 1 tunableWrite " +
                                                std::to_string(tunableSeen))
                        << where;
                    EXPECT_EQ(s.inQueryCall, atEntry) << where;
                    EXPECT_EQ(s.inImplCall, atEntry) << where;
                    // In the block, getExecutionSemantics takes the guard from 1 to 0, whereas
                    // supportsMultipleInstance leaves it at 1. Outside the block it stays 1 for
                    // every query.
                    EXPECT_EQ(s.tunableWriteGuard, inBlock != 0 && !untouched ? 0 : 1) << where;
                    EXPECT_EQ(qxLiveArrayCount(), arrays) << where;
                    // Cleared again so that the object's delete, which refuses to run inside
                    // an author call, can run when it goes.
                    s.inQueryCall = 0;
                    s.inImplCall = 0;
                }
            }
        }
    }
}

// The tunable-write guard as the author sees it when it starts at 0: raised in the System block
// by every query but supportsMultipleInstance, never outside it.
TEST_F(ConstantQueries, TunableWriteGuardRaisedOnlyInTheSystemBlock) {
    defineFlagClass("t.constq.Guard", false);
    // The expected guard comes from the table, so a query added to flagCases() is covered here
    // without further changes.
    for (const FlagCase& c : flagCases()) {
        for (const std::uint8_t inBlock : {0, 1}) {
            Object o("t.constq.Guard");
            o.sysObj().inSystemBlock = inBlock;
            callLog().clear();
            EXPECT_NE(ask(o, c.query), nullptr) << c.query;
            ASSERT_EQ(callLog().size(), 1u);
            // Example: constantSampleTimePropagation logs 1 in the block and 0 outside it, while
            // supportsMultipleInstance logs 0 in both.
            const int expected = inBlock != 0 ? c.tunableWriteInBlock : 0;
            EXPECT_EQ(callLog()[0], std::string(c.impl) + " query 1 impl 1 tunableWrite " +
                                        std::to_string(expected))
                << c.query << " block " << int(inBlock);
            // Whatever the author saw, the guard must be down again afterwards, including when it
            // was raised for the call.
            EXPECT_EQ(o.sysObj().tunableWriteGuard, 0) << c.query;
        }
    }
}

// One answer of an author's method and what becomes of it. `answer` is a maker, not an array,
// because the test needs a new array each time it is called.
struct AnswerCase {
    const char* query;
    const char* impl;
    Answer answer;
    const char* refusal; // null: accepted
};

// Accepted and refused answers; a refused answer is destroyed and the error names the author's
// method (and, for the logical answers, the class).
TEST_F(ConstantQueries, AnswersAreCheckedAndRefusedOnesDestroyed) {
    auto text = [](const char* t) { return [t] { return qxCreateString(t); }; };
    // The elements are makers too, so each call fills a new cell with newly made arrays and no
    // element is shared between two answers.
    auto cell = [](const std::vector<std::function<qxArray*()>>& elements) {
        return [elements] {
            qxArray* c = qxCreateCellMatrix(1, elements.size());
            for (std::size_t i = 0; i < elements.size(); ++i) {
                qxSetCell(c, i, elements[i]());
            }
            return c;
        };
    };
    auto number = [](double v) { return [v] { return qxCreateDoubleScalar(v); }; };
    const char* kProp = "QUARN:system:invalidConstSampleTimeProp";
    const char* kSem = "QUARN:system:invalidCondExecSemantics";
    const char* kLog = "QUARN:system:invalidLogicalReturn";
    const char* cst = "constantSampleTimePropagation";
    const char* cstImpl = "constantSampleTimePropagationImpl";
    const char* sem = "getExecutionSemantics";
    const char* semImpl = "getExecutionSemanticsImpl";
    const char* smi = "supportsMultipleInstance";
    const char* smiImpl = "supportsMultipleInstanceImpl";
    const char* mr = "allowModelReferenceDiscreteSampleTimeInheritance";
    const char* mrImpl = "allowModelReferenceDiscreteSampleTimeInheritanceImpl";
    // Texts must match exactly, so "allow" and "Allow " are refused, and so is a string scalar
    // holding the right word. A cell of semantics needs exactly two texts: one, three, or a text
    // beside a number are refused. A logical answer may be a real number such as 1, but not NaN, a
    // text or a 1x2 matrix.
    const AnswerCase cases[] = {
        {cst, cstImpl, text("Allow"), nullptr},
        {cst, cstImpl, text("Disallow"), nullptr},
        {cst, cstImpl, text("Error"), nullptr},
        {cst, cstImpl, text("allow"), kProp},
        {cst, cstImpl, text("Allow "), kProp},
        {cst, cstImpl, [] { return qxCreateStringScalar(u"Allow"); }, kProp},
        {cst, cstImpl, number(1), kProp},
        {sem, semImpl, text("Classic"), nullptr},
        {sem, semImpl, text("SynchronousWithResetPort"), nullptr},
        {sem, semImpl, cell({text("Classic"), text("Synchronous")}), nullptr},
        {sem, semImpl, cell({text("Classic")}), kSem},
        {sem, semImpl, cell({text("Classic"), number(1)}), kSem},
        {sem, semImpl, cell({text("Classic"), text("Synchronous"), text("Classic")}), kSem},
        {sem, semImpl, text("classic"), kSem},
        {sem, semImpl, number(2), kSem},
        {smi, smiImpl, number(1), nullptr},
        {smi, smiImpl, [] { return qxCreateLogicalScalar(false); }, nullptr},
        {smi, smiImpl, [] { return qxCreateDoubleMatrix(1, 2); }, kLog},
        {smi, smiImpl, text("yes"), kLog},
        {mr, mrImpl, number(0), nullptr},
        {mr, mrImpl, number(std::numeric_limits<double>::quiet_NaN()), kLog},
    };
    int n = 0;
    for (const AnswerCase& c : cases) {
        // Each case gets a class of its own, numbered from t.constq.Answer0, because the answer is
        // fixed when the class is defined.
        const std::string cls = "t.constq.Answer" + std::to_string(n++);
        ClassDef(cls)
            .inherits("quarn.System")
            .method(copyingStep())
            .method(flagLoggingQuery(c.impl, c.answer))
            .define();
        Object o(cls.c_str());
        const FlagSnapshot before(o.sysObj());
        // Taken after the class and the object are made, since those may keep arrays alive for
        // longer than the query.
        const std::int64_t arrays = qxLiveArrayCount();
        if (c.refusal == nullptr) {
            const matrix::unique_array value = ask(o, c.query);
            ASSERT_NE(value, nullptr) << cls;
            // The conversion to std::string makes this a comparison of text; comparing the bare
            // pointers would rest on where the literals are stored.
            if (std::string(c.query) == smi || std::string(c.query) == mr) {
                EXPECT_TRUE(qxIsLogical(value.get())) << cls << ": converted to logical";
                EXPECT_TRUE(qxIsScalar(value.get())) << cls;
            } else {
                // The maker is called a second time for an array to compare with. Only the kind is
                // compared, a cell against a cell or a text against a text, not the contents.
                const matrix::unique_array expected(c.answer());
                EXPECT_TRUE(qxIsCell(value.get()) == qxIsCell(expected.get())) << cls;
            }
        } else {
            const resource_core::BaseMsgID msg = raisedMessage([&] { ask(o, c.query); });
            EXPECT_EQ(msg.id(), c.refusal) << cls;
            // The only argument is the name of the author's method, such as
            // "getExecutionSemanticsImpl", not that of the public query which was called.
            EXPECT_EQ(msg.arguments, (Args{str(c.impl)})) << cls;
        }
        EXPECT_EQ(qxLiveArrayCount(), arrays) << cls << ": nothing leaked";
        EXPECT_EQ(FlagSnapshot(o.sysObj()), before) << cls;
    }
}

// The class name beside the logical refusal; none beside the text refusals.
TEST_F(ConstantQueries, LogicalRefusalCarriesTheClassNameAndTextRefusalsDoNot) {
    // Both author methods answer badly, so a single object yields a refusal of each sort and the
    // class cannot account for the difference between them.
    ClassDef("t.constq.BadLogical")
        .inherits("quarn.System")
        .method(copyingStep())
        .method(flagLoggingQuery("supportsMultipleInstanceImpl",
                                 [] { return qxCreateDoubleMatrix(1, 2); }))
        .method(flagLoggingQuery("constantSampleTimePropagationImpl",
                                 [] { return qxCreateString("never"); }))
        .define();
    Object o("t.constq.BadLogical");
    // Gives the class name carried by the error. The expected name for a text refusal is empty, so
    // a query that raises nothing gets its own marker, "<no error>", and cannot pass for one.
    // Exceptions of other types are not caught and fail the test.
    auto classNameOf = [&](const char* query) {
        try {
            ask(o, query);
        } catch (const foundation::core::except::IMsgIDException& e) {
            return e.getClassName();
        }
        return std::string("<no error>");
    };
    EXPECT_EQ(classNameOf("supportsMultipleInstance"), "t.constq.BadLogical");
    EXPECT_EQ(classNameOf("constantSampleTimePropagation"), "");
}

// A property set by the author's method while any constant query runs is refused, inside and
// outside the System block; the property keeps its value.
TEST_F(ConstantQueries, PropertySetInsideAnyQueryIsRefused) {
    const std::vector<std::pair<const char*, const char*>> queries = {
        {"constantSampleTimePropagation", "constantSampleTimePropagationImpl"},
        {"getExecutionSemantics", "getExecutionSemanticsImpl"},
        {"supportsMultipleInstance", "supportsMultipleInstanceImpl"},
        {"allowModelReferenceDiscreteSampleTimeInheritance",
         "allowModelReferenceDiscreteSampleTimeInheritanceImpl"},
        {"getImpulseResponseLength", "getImpulseResponseLengthImpl"},
        {"getInputDimensionConstraint", "getInputDimensionConstraintImpl"},
        {"getOutputDimensionConstraint", "getOutputDimensionConstraintImpl"},
    };
    ClassDef def("t.constq.Sets");
    def.inherits("quarn.System")
        .property(Prop("Gain").defaultValue(qxCreateDoubleScalar(1)))
        .method(copyingStep());
    for (const auto& [query, impl] : queries) {
        Method m = Method(impl).in("obj").out("flag").access(qcos::kAccessProtected);
        // Picks out the two methods that take an index after the object, as in
        // "getInputDimensionConstraintImpl"; the other five are declared with the object only.
        if (std::string(impl).find("DimensionConstraint") != std::string::npos) {
            m.in("index");
        }
        def.method(m.body([](Call& c) {
            // Held by an owner because the set on the next line is expected to throw; a bare array
            // would then stay alive and upset the count.
            const matrix::unique_array two(qxCreateDoubleScalar(2));
            c.self()->setPropertyArray("Gain", two.get(), c.definitionContext());
            // Reached only if the set goes through. The query then does not end with the expected
            // refusal and the ID check fails.
            c.setOut(0, qxCreateDoubleScalar(0));
        }));
    }
    def.define();
    for (const std::uint8_t inBlock : {0, 1}) {
        for (const auto& entry : queries) {
            const char* const query = entry.first;
            Object o("t.constq.Sets");
            o.sysObj().inSystemBlock = inBlock;
            const std::int64_t arrays = qxLiveArrayCount();
            EXPECT_EQ(raisedID([&] { ask(o, query); }), "QUARN:system:invalidSetConstMethod")
                << query << " block " << int(inBlock);
            EXPECT_EQ(qxLiveArrayCount(), arrays) << query;
            const matrix::unique_array gain(qxGetPropertyShared(o.array(), 0, "Gain"));
            // The default is 1 and the author tried to set 2, so reading 1 shows that the set was
            // refused before the value was stored.
            EXPECT_EQ(qxGetScalar(gain.get()), 1.0) << query;
            // The refusal leaves through the author's method and the query as an exception, so
            // both flags must have been put back on that way out.
            EXPECT_EQ(o.sysObj().inQueryCall, 0) << query;
            EXPECT_EQ(o.sysObj().inImplCall, 0) << query;
        }
    }
}

} // namespace
} // namespace step_test
