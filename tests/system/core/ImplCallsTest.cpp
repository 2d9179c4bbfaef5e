// Tests of the Impl-call discipline: signature checks, flags raised and restored, logical
// results, the tunable-property callers and the protected-client test.
#include "core/ImplCalls.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qcos/COSClass.hpp>
#include <soqcos/ImplCalls.hpp>

#include "ImplCallsTestSupport.hpp"
#include "MessageAssertions.hpp"
#include "core/CallLayer.hpp"
#include "core/MethodCache.hpp"
#include "core/SystemImplClass.hpp"

namespace {

using namespace implcalls_test::names;
using soqcos::MethodSlot;

// ---- signature checks ----

TEST(ImplCallsSignature, ValidatePropertiesImplWithWrongCountsNamesMethodClassAndCounts) {
    // extraInputs counts inputs declared after the object, so the built method takes 1 +
    // extraInputs inputs. key is the message ID's last part, and args are the message holes in
    // order: caller's name, class, method, then the expected counts.
    struct Case {
        const char* className;
        int extraInputs;
        int outputs;
        const char* key;
        Args args;
    };
    // The counts in the messages are the ones the call allows, without the object. ValBoth
    // declares obj, x0, x1 and one output, yet its last two holes are 0 and 0, for no extra inputs
    // and no outputs. When both counts are wrong a single combined message is raised, not the
    // input message followed by the output one.
    const Case cases[] = {
        {"t.implcalls.ValIn",
         1,
         0,
         "invalidImplMethodNumInArgs",
         {str("validatePropertiesImpl"), str("t.implcalls.ValIn"), str("validatePropertiesImpl"),
          num(0)}},
        {"t.implcalls.ValOut",
         0,
         1,
         "invalidImplMethodNumOutArgs",
         {str("validatePropertiesImpl"), str("t.implcalls.ValOut"), str("validatePropertiesImpl"),
          num(0)}},
        {"t.implcalls.ValBoth",
         2,
         1,
         "invalidImplMethodNumArgs",
         {str("validatePropertiesImpl"), str("t.implcalls.ValBoth"), str("validatePropertiesImpl"),
          num(0), num(0)}},
    };
    for (const Case& c : cases) {
        Method m = implMethod("validatePropertiesImpl").in("obj");
        for (int i = 0; i < c.extraInputs; ++i) {
            m.in("x" + std::to_string(i));
        }
        for (int i = 0; i < c.outputs; ++i) {
            m.out("y" + std::to_string(i));
        }
        // The log is shared by the whole test program, so it is emptied before each class; an
        // entry left by an earlier test would make the "does not run" check below fail.
        implcalls_test::callLog().clear();
        m.body([](Call&) { implcalls_test::callLog().push_back("ran"); });
        ClassDef(c.className).inherits("quarn.System").method(m).define();
        TestObject o(c.className);
        const resource_core::BaseMsgID msg =
            raisedMessage([&] { soqcos::impl::callValidatePropertiesImpl(o.impl(), o.obj()); });
        EXPECT_EQ(msg.id(), std::string("QUARN:system:") + c.key) << c.className;
        EXPECT_EQ(msg.arguments, c.args) << c.className;
        EXPECT_TRUE(implcalls_test::callLog().empty())
            << "the method does not run: " << c.className;
        // The signature error leaves as an exception, so these two zeros show that a refused call
        // leaves neither flag raised on the object.
        EXPECT_EQ(o.sys().inQueryCall, 0) << c.className;
        EXPECT_EQ(o.sys().inImplCall, 0) << c.className;
    }
}

TEST(ImplCallsSignature, ErrorsCarryTheClassName) {
    ClassDef("t.implcalls.ValNamed")
        .inherits("quarn.System")
        .method(implMethod("validatePropertiesImpl").in("obj").in("x").body([](Call&) {}))
        .define();
    // The exception is caught by hand here, not through raisedMessage, because the class name is
    // read from the exception itself and is separate from the class name among the message
    // arguments.
    TestObject o("t.implcalls.ValNamed");
    try {
        soqcos::impl::callValidatePropertiesImpl(o.impl(), o.obj());
        ADD_FAILURE() << "expected a signature error";
    } catch (const foundation::core::except::IMsgIDException& e) {
        EXPECT_EQ(e.getClassName(), "t.implcalls.ValNamed");
    }
}

// infoImpl declares three inputs, which no caller here matches; the check passes all the same,
// since it compares the one declared output with the number asked for.
TEST(ImplCallsSignature, NumOutputsCheckLooksAtOutputsOnly) {
    ClassDef("t.implcalls.InfoOut")
        .inherits("quarn.System")
        .method(implMethod("infoImpl").in("obj").in("a").in("b").out("s").body([](Call&) {}))
        .define();
    TestObject o("t.implcalls.InfoOut");
    EXPECT_NO_THROW(
        soqcos::impl::checkImplMethodNumOutputs(o.impl(), "infoImpl", MethodSlot::infoImpl, 1));
    // One output is declared and two are requested. The last message argument is the requested 2,
    // not the declared 1.
    const resource_core::BaseMsgID msg = raisedMessage([&] {
        soqcos::impl::checkImplMethodNumOutputs(o.impl(), "infoImpl", MethodSlot::infoImpl, 2);
    });
    EXPECT_EQ(msg.id(), "QUARN:system:invalidImplMethodNumOutArgs");
    EXPECT_EQ(msg.arguments,
              (Args{str("infoImpl"), str("t.implcalls.InfoOut"), str("infoImpl"), num(2)}));
}

// The two counts are passed by pointer and rewritten in place to what the method can take. The
// input count includes the object here, unlike the counts in the error messages.
TEST(ImplCallsSignature, FitCutsInputsTakesDeclaredOutputsAndRefusesTooFewOutputs) {
    ClassDef("t.implcalls.Fit")
        .inherits("quarn.System")
        .method(
            implMethod("validateInputsImpl").in("obj").in("u").out("a").out("b").body([](Call&) {}))
        .method(implMethod("setupImpl").in("obj").varargin().varargout().body([](Call&) {}))
        .define();
    TestObject o("t.implcalls.Fit");
    // Four inputs are cut to the declared two, obj and u. One requested output grows to the
    // declared two, a and b, so the caller must have room for every declared output and not just
    // for those it asked for.
    int nIn = 4;
    int nOut = 1;
    soqcos::impl::fitImplCallToSignature(o.impl(), MethodSlot::validateInputsImpl,
                                         "validateInputsImpl", true, &nIn, &nOut);
    EXPECT_EQ(nIn, 2);
    EXPECT_EQ(nOut, 2);

    // Cutting works in one direction: a call with the object alone is not padded up to the
    // declared two inputs.
    nIn = 1;
    nOut = 0;
    soqcos::impl::fitImplCallToSignature(o.impl(), MethodSlot::validateInputsImpl,
                                         "validateInputsImpl", true, &nIn, &nOut);
    EXPECT_EQ(nIn, 1) << "fewer inputs than declared stay";

    // setupImpl declares obj plus a variable tail on both sides, so there is no upper bound to cut
    // to and no declared output count to take. Both numbers come back unchanged.
    nIn = 7;
    nOut = 3;
    soqcos::impl::fitImplCallToSignature(o.impl(), MethodSlot::setupImpl, "setupImpl", true, &nIn,
                                         &nOut);
    EXPECT_EQ(nIn, 7) << "variable inputs";
    EXPECT_EQ(nOut, 3) << "variable outputs";

    // Asking for more outputs than declared cannot be repaired by adjusting a count, so 3 against
    // the declared 2 raises an error. The surplus inputs are no error; they would merely have been
    // cut.
    nIn = 5;
    nOut = 3;
    const resource_core::BaseMsgID msg = raisedMessage([&] {
        soqcos::impl::fitImplCallToSignature(o.impl(), MethodSlot::validateInputsImpl,
                                             "validateInputsImpl", true, &nIn, &nOut);
    });
    EXPECT_EQ(msg.id(), "QUARN:system:invalidImplMethodNumOutArgs");
    EXPECT_EQ(msg.arguments, (Args{str("validateInputsImpl"), str("t.implcalls.Fit"),
                                   str("validateInputsImpl"), num(3)}));

    // These are the same counts that have just raised, now with the flag argument false. The fit
    // then neither cuts the 5 inputs nor refuses the 3 outputs.
    nIn = 5;
    nOut = 3;
    soqcos::impl::fitImplCallToSignature(o.impl(), MethodSlot::validateInputsImpl,
                                         "validateInputsImpl", false, &nIn, &nOut);
    EXPECT_EQ(nIn, 5) << "a default method keeps the counts";
    EXPECT_EQ(nOut, 3);
}

// The step signature is compared during setup with the number of outputs fixed on the object and
// the number of inputs handed to setup. A mismatch therefore surfaces before setupImpl has run,
// not at the first step.
TEST(ImplCallsSignature, StepImplDeclaredTooShortIsReportedAtSetup) {
    ClassDef("t.implcalls.ShortStep")
        .inherits("quarn.System")
        .method(implMethod("stepImpl").in("obj").in("u").out("y1").out("y2").body([](Call&) {}))
        .method(implMethod("setupImpl").in("obj").varargin().body([](Call&) {
            implcalls_test::callLog().push_back("setupImpl");
        }))
        .define();
    TestObject o("t.implcalls.ShortStep");
    // The record states whether the class has its own stepImpl, and the check depends on it; the
    // last part of the test turns it off to show that.
    o.record().hasStepImpl = true;
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    const qcos::COSValue args[] = {o.obj(), u.get(), u.get()};

    implcalls_test::callLog().clear();
    // With two arguments, obj and u, the inputs fit stepImpl exactly, so the error can come from
    // the outputs alone: 3 are fixed and 2 are declared.
    o.sys().numOutputs = 3;
    resource_core::BaseMsgID msg =
        raisedMessage([&] { soqcos::impl::callSetupImpl(o.impl(), 2, args); });
    EXPECT_EQ(msg.id(), "QUARN:system:invalidImplMethodNumOutArgs");
    EXPECT_EQ(msg.arguments,
              (Args{str("stepImpl"), str("t.implcalls.ShortStep"), str("stepImpl"), num(3)}));

    // Now the outputs fit and the inputs do not: obj and two signals are passed, but stepImpl
    // takes obj and one. The message reports 2 because the object is left out of the count.
    o.sys().numOutputs = 2;
    msg = raisedMessage([&] { soqcos::impl::callSetupImpl(o.impl(), 3, args); });
    EXPECT_EQ(msg.id(), "QUARN:system:invalidImplMethodNumInArgs");
    EXPECT_EQ(msg.arguments,
              (Args{str("stepImpl"), str("t.implcalls.ShortStep"), str("stepImpl"), num(2)}));
    // The log was emptied before the first failing call and not since, so this covers both
    // refusals.
    EXPECT_TRUE(implcalls_test::callLog().empty()) << "setupImpl does not run";

    // An output count that is not fixed yet gives nothing to compare with, so the output check is
    // skipped and setupImpl runs.
    o.sys().numOutputs = sysobj::SysObj::kNotFixed;
    EXPECT_NO_THROW(soqcos::impl::callSetupImpl(o.impl(), 2, args));
    EXPECT_EQ(implcalls_test::callLog(), std::vector<std::string>{"setupImpl"});

    // Both counts are too large for the declared stepImpl here, 5 outputs against 2 and two
    // signals against one. Passing shows that the whole check is skipped, not just one half of it.
    o.record().hasStepImpl = false;
    o.sys().numOutputs = 5;
    EXPECT_NO_THROW(soqcos::impl::callSetupImpl(o.impl(), 3, args))
        << "no check without an authored stepImpl";
}

// ---- logical answers and the lock style ----

TEST(ImplCallsLogical, NonLogicalAnswerRaisesInvalidLogicalReturnWithTheMethodName) {
    // answer builds the array the author's method returns, and a null result stands for a method
    // that sets no output. outputType is the type declared for the output; the default "any" lets
    // the method hand over an arbitrary array.
    struct Case {
        const char* className;
        std::function<qxArray*()> answer;
        const char* outputType = "any";
    };
    // The cases cover a numeric array that is not scalar (1 by 2), text, and no value at all. Each
    // must end in an error and not in a guessed true or false.
    const Case cases[] = {
        {"t.implcalls.DtPair", [] { return qxCreateDoubleMatrix(1, 2); }},
        {"t.implcalls.DtText", [] { return qxCreateString("yes"); }},
        {"t.implcalls.DtNone", [] { return static_cast<qxArray*>(nullptr); }},
        // No answer from a method that declares a raw scalar: its empty slot is no false.
        {"t.implcalls.DtNoneRaw", [] { return static_cast<qxArray*>(nullptr); }, "logical scalar"},
    };
    for (const Case& c : cases) {
        // The body captures its own copy of the answer, so the defined method holds no reference
        // to the loop variable or to the table.
        std::function<qxArray*()> answer = c.answer;
        ClassDef(c.className)
            .inherits("quarn.System")
            .method(implMethod("isInputDataTypeMutableImpl")
                        .in("obj")
                        .in("i")
                        .out("flag", c.outputType)
                        .body([answer](Call& call) {
                            // A null answer skips setOut, which leaves the output slot as it was
                            // when the call began. That is how the two "None" cases return
                            // normally without an answer.
                            if (qxArray* a = answer()) {
                                call.setOut(0, a);
                            }
                        }))
            .define();
        TestObject o(c.className);
        const matrix::unique_array index(qxCreateDoubleScalar(1));
        const qcos::COSValue in[] = {o.obj(), index.get()};
        qcos::COSValue out[1];
        int nOut = 1;
        // Both the message ID and the class name on the exception are checked, so the exception is
        // caught directly.
        try {
            soqcos::impl::callIsInputDataTypeMutableImpl(o.impl(), nOut, out, 2, in);
            ADD_FAILURE() << "expected invalidLogicalReturn: " << c.className;
        } catch (const foundation::core::except::IMsgIDException& e) {
            EXPECT_EQ(e.getMessageID().id(), "QUARN:system:invalidLogicalReturn") << c.className;
            EXPECT_EQ(e.getMessageID().arguments, Args{str("isInputDataTypeMutableImpl")});
            EXPECT_EQ(e.getClassName(), c.className);
        }
        // The caller owns whatever is left in out after the call. On this error path it has no
        // reason to free anything, so a rejected array left there would leak.
        EXPECT_EQ(out[0].array(), nullptr) << "nothing is left to the caller: " << c.className;
        EXPECT_EQ(o.sys().inQueryCall, 0);
        EXPECT_EQ(o.sys().inImplCall, 0);
    }
}

// A numeric scalar is accepted and converted: the method returns the double 2 and the caller
// receives logical true. Any conversion that compared with 1 would fail here.
TEST(ImplCallsLogical, NumericAnswerBecomesALogicalScalarOwnedByTheCaller) {
    ClassDef("t.implcalls.DtTwo")
        .inherits("quarn.System")
        .method(implMethod("isInputDataTypeMutableImpl")
                    .in("obj")
                    .in("i")
                    .out("flag")
                    .body([](Call& c) { c.setOut(0, qxCreateDoubleScalar(2)); }))
        .define();
    TestObject o("t.implcalls.DtTwo");
    const matrix::unique_array index(qxCreateDoubleScalar(1));
    const qcos::COSValue in[] = {o.obj(), index.get()};
    qcos::COSValue out[1];
    int nOut = 1;
    soqcos::impl::callIsInputDataTypeMutableImpl(o.impl(), nOut, out, 2, in);
    // The array in out belongs to the caller once the call has succeeded, and a plain COSValue is
    // not relied on to release it. Wrapping it at once frees it even when an expectation below
    // fails.
    const matrix::unique_array answer(out[0].array());
    EXPECT_EQ(nOut, 1);
    EXPECT_TRUE(qxIsLogicalScalarTrue(answer.get()));
}

// Both methods return true, so the answer cannot tell which one was asked. The test relies on the
// log entry each body writes.
TEST(ImplCallsLogical, LegacyLockModeAsksTheLockedComplexityMethod) {
    ClassDef("t.implcalls.Complexity")
        .inherits("quarn.System")
        .method(implMethod("isInputComplexityMutableImpl")
                    .in("obj")
                    .in("i")
                    .out("flag")
                    .body([](Call& c) {
                        implcalls_test::callLog().push_back("mutable");
                        c.setOut(0, qxCreateLogicalScalar(true));
                    }))
        .method(implMethod("isInputComplexityLockedImpl")
                    .in("obj")
                    .in("i")
                    .out("flag")
                    .body([](Call& c) {
                        implcalls_test::callLog().push_back("locked");
                        c.setOut(0, qxCreateLogicalScalar(true));
                    }))
        .define();
    TestObject o("t.implcalls.Complexity");
    const matrix::unique_array index(qxCreateDoubleScalar(1));
    const qcos::COSValue in[] = {o.obj(), index.get()};
    // The same object is used in both modes, which also shows that the choice is made at call time
    // from legacyLockMode: 0 logs "mutable" and 1 logs "locked".
    for (std::uint8_t legacy : {std::uint8_t{0}, std::uint8_t{1}}) {
        o.sys().legacyLockMode = legacy;
        qcos::COSValue out[1];
        int nOut = 1;
        implcalls_test::callLog().clear();
        soqcos::impl::callIsInputComplexityMutableImpl(o.impl(), nOut, out, 2, in);
        // The answer itself is not examined, but it is owned here and has to be destroyed on each
        // pass.
        qxDestroyArray(out[0].array());
        EXPECT_EQ(implcalls_test::callLog(),
                  std::vector<std::string>{legacy != 0 ? "locked" : "mutable"});
    }
}

// These queries return nothing to the caller; they keep the answer on the object, where setup can
// read it later. The impl flag stays at 0 during the call, in contrast to validatePropertiesImpl,
// which sees both flags raised.
TEST(ImplCallsLogical, SetupQueriesStoreTheirAnswerWithOnlyTheQueryFlagRaised) {
    ClassDef("t.implcalls.SetupQueries")
        .inherits("quarn.System")
        .method(implMethod("isDiscreteStateSpecificationMutableImpl")
                    .in("obj")
                    .out("flag")
                    .body([](Call& c) {
                        const sysobj::SysObj& s = implcalls_test::sysObjOf(c);
                        implcalls_test::callLog().push_back(
                            "query " + std::to_string(s.inQueryCall) + " impl " +
                            std::to_string(s.inImplCall));
                        // The double 1 goes through the same conversion to logical as the answers
                        // of the input queries, and is read back below as true.
                        c.setOut(0, qxCreateDoubleScalar(1));
                    }))
        .method(implMethod("isTunablePropertyDataTypeMutableImpl")
                    .in("obj")
                    .out("flag")
                    .body([](Call& c) { c.setOut(0, qxCreateString("no")); }))
        .define();
    TestObject o("t.implcalls.SetupQueries");
    implcalls_test::callLog().clear();
    soqcos::impl::callIsDiscreteStateSpecificationMutableImpl(o.impl(), o.obj());
    EXPECT_TRUE(o.sys().isDiscreteStateSpecificationMutable());
    EXPECT_EQ(implcalls_test::callLog(), std::vector<std::string>{"query 1 impl 0"});
    EXPECT_EQ(o.sys().inQueryCall, 0);

    // The text "no" is refused, not read as false. The query flag must be down again after this
    // error as well as after the successful query above.
    const resource_core::BaseMsgID msg = raisedMessage(
        [&] { soqcos::impl::callIsTunablePropertyDataTypeMutableImpl(o.impl(), o.obj()); });
    EXPECT_EQ(msg.id(), "QUARN:system:invalidLogicalReturn");
    EXPECT_EQ(msg.arguments, Args{str("isTunablePropertyDataTypeMutableImpl")});
    EXPECT_EQ(o.sys().inQueryCall, 0);
}

// ---- flags ----

TEST(ImplCallsFlags, ValidatePropertiesImplSeesTheQueryAndImplFlags) {
    // The flags are recorded from inside the body because they are raised for the duration of the
    // call only; after it, nothing of them can be seen from outside.
    ClassDef("t.implcalls.ValSees")
        .inherits("quarn.System")
        .method(implMethod("validatePropertiesImpl").in("obj").body([](Call& c) {
            const sysobj::SysObj& s = implcalls_test::sysObjOf(c);
            implcalls_test::callLog().push_back("query " + std::to_string(s.inQueryCall) +
                                                " impl " + std::to_string(s.inImplCall));
        }))
        .define();
    TestObject o("t.implcalls.ValSees");
    implcalls_test::callLog().clear();
    soqcos::impl::callValidatePropertiesImpl(o.impl(), o.obj());
    EXPECT_EQ(implcalls_test::callLog(), std::vector<std::string>{"query 1 impl 1"});
    // The object starts with these flags at zero, so restoring them gives five zeros. The next
    // test starts from raised flags, where restoring and clearing give different results.
    EXPECT_EQ(implcalls_test::flagsOf(o.sys()), (implcalls_test::Flags{0, 0, 0, 0, 0}));
}

// Every caller restores the flags it raised when the author's method throws; an outer value
// (here 1 in each flag but the tunable-write guard) is put back, not cleared.
TEST(ImplCallsFlags, FlagsAreRestoredWhenTheAuthorMethodThrows) {
    // One class holds a throwing version of each method that the callers below reach, so a single
    // object serves the whole table.
    ClassDef("t.implcalls.Thrower")
        .inherits("quarn.System")
        .method(implMethod("validatePropertiesImpl").in("obj").body([](Call&) {
            implcalls_test::authorFails();
        }))
        .method(implMethod("processTunedPropertiesImpl").in("obj").body([](Call&) {
            implcalls_test::authorFails();
        }))
        .method(
            implMethod("isInputComplexityMutableImpl").in("obj").in("i").out("f").body([](Call&) {
                implcalls_test::authorFails();
            }))
        .method(implMethod("isInputDataTypeMutableImpl").in("obj").in("i").out("f").body([](Call&) {
            implcalls_test::authorFails();
        }))
        .method(implMethod("isInputSizeMutableImpl").in("obj").in("i").out("f").body([](Call&) {
            implcalls_test::authorFails();
        }))
        .method(implMethod("getNumInputsImpl").in("obj").out("n").body([](Call&) {
            implcalls_test::authorFails();
        }))
        .method(implMethod("getNumOutputsImpl").in("obj").out("n").body([](Call&) {
            implcalls_test::authorFails();
        }))
        .method(
            implMethod("setupImpl").in("obj").body([](Call&) { implcalls_test::authorFails(); }))
        .method(
            implMethod("resetImpl").in("obj").body([](Call&) { implcalls_test::authorFails(); }))
        .method(
            implMethod("releaseImpl").in("obj").body([](Call&) { implcalls_test::authorFails(); }))
        .method(implMethod("validateInputsImpl").in("obj").body([](Call&) {
            implcalls_test::authorFails();
        }))
        .method(implMethod("processInputSpecificationChangeImpl").in("obj").body([](Call&) {
            implcalls_test::authorFails();
        }))
        .define();
    TestObject o("t.implcalls.Thrower");
    // These record fields mark the methods as authored, as hasStepImpl does for the step check. A
    // caller that passed over its method would raise nothing, and its case would fail on the
    // missing authorFailed message.
    o.record().hasGetNumInputsImpl = true;
    o.record().hasGetNumOutputsImpl = true;
    o.record().hasSetupImpl = true;
    o.record().hasValidateInputsImpl = true;
    o.record().hasProcessInputSpecificationChangeImpl = true;
    o.record().hasIsInputSizeMutableImpl = true;
    o.record().hasIsInputComplexityMutableImpl = true;
    o.record().hasIsInputDataTypeMutableImpl = true;

    const matrix::unique_array index(qxCreateDoubleScalar(1));
    // The table's lambdas capture this array by reference, so it has to stay alive until the loop
    // over the cases is done.
    const qcos::COSValue in[] = {o.obj(), index.get()};
    using soqcos::impl::Instance;
    struct Case {
        const char* caller;
        std::function<void(Instance&)> call;
    };
    const qcos::COSValue obj = o.obj();
    // The input queries pass two arguments, the object and an index. The setup and input callers
    // pass a count of 1, so they see just the object from the same array, which matches their
    // methods that declare obj alone.
    const Case cases[] = {
        {"callValidatePropertiesImpl",
         [obj](Instance& i) { soqcos::impl::callValidatePropertiesImpl(i, obj); }},
        {"callProcessTunedPropertiesImpl",
         [obj](Instance& i) { soqcos::impl::callProcessTunedPropertiesImpl(i, obj); }},
        {"processTunedPropertiesIfChanged",
         [obj](Instance& i) { soqcos::impl::processTunedPropertiesIfChanged(i, obj); }},
        {"callIsInputComplexityMutableImpl",
         [&in](Instance& i) {
             qcos::COSValue out[1];
             int n = 1;
             soqcos::impl::callIsInputComplexityMutableImpl(i, n, out, 2, in);
         }},
        {"callIsInputDataTypeMutableImpl",
         [&in](Instance& i) {
             qcos::COSValue out[1];
             int n = 1;
             soqcos::impl::callIsInputDataTypeMutableImpl(i, n, out, 2, in);
         }},
        {"callIsInputSizeMutableImpl",
         [&in](Instance& i) {
             qcos::COSValue out[1];
             int n = 1;
             soqcos::impl::callIsInputSizeMutableImpl(i, n, out, 2, in);
         }},
        {"callGetNumInputsImpl",
         [obj](Instance& i) { soqcos::impl::callGetNumInputsImpl(i, obj); }},
        {"callGetNumOutputsImpl",
         [obj](Instance& i) { soqcos::impl::callGetNumOutputsImpl(i, obj); }},
        {"callSetupImpl", [&in](Instance& i) { soqcos::impl::callSetupImpl(i, 1, in); }},
        {"callResetImpl", [obj](Instance& i) { soqcos::impl::callResetImpl(i, obj); }},
        {"callReleaseImpl", [obj](Instance& i) { soqcos::impl::callReleaseImpl(i, obj); }},
        {"callValidateInputsImpl",
         [&in](Instance& i) { soqcos::impl::callValidateInputsImpl(i, 1, in); }},
        {"callProcessInputChangeImpl",
         [&in](Instance& i) { soqcos::impl::callProcessInputChangeImpl(i, 1, in); }},
    };
    for (const Case& c : cases) {
        // Both block settings are tried because callProcessTunedPropertiesImpl raises the
        // tunable-write guard inside a block and leaves it down outside, so there are two restore
        // paths.
        for (std::uint8_t inBlock : {std::uint8_t{0}, std::uint8_t{1}}) {
            // The state is written afresh before each call. A flag that one caller left wrong is
            // then reported for that caller and does not spill over into the next case.
            sysobj::SysObj& s = o.sys();
            s.inSystemBlock = inBlock;
            s.inImplCall = 1;
            s.inQueryCall = 1;
            s.tunableReadGuard = 1;
            s.inPortCountCall = 0; // set, it would stop the port-count callers at once
            // Starting at 0 makes a guard that was raised in a block and not lowered show up as 1
            // in the comparison below.
            s.tunableWriteGuard = 0;
            // Without a pending change processTunedPropertiesIfChanged would return without
            // calling a method, and nothing would throw. With it, validatePropertiesImpl runs
            // first and is the one that fails in that case.
            s.tunablesChanged = 1;
            // The expected value is this snapshot and not zeros: a caller that cleared inImplCall
            // on the way out, instead of putting back the outer 1, would differ from it.
            const implcalls_test::Flags before = implcalls_test::flagsOf(s);
            const resource_core::BaseMsgID msg = raisedMessage([&] { c.call(o.impl()); });
            EXPECT_EQ(msg.id(), "t:implCalls:authorFailed")
                << c.caller << " in block " << int(inBlock);
            EXPECT_EQ(implcalls_test::flagsOf(s), before)
                << c.caller << " in block " << int(inBlock);
        }
    }
}

// ---- tunable properties ----

TEST(ImplCallsTunables, ProcessTunedPropertiesClearsTheChangeOnlyOnSuccess) {
    // The method body captures nothing, so the switch is static; changing it alters the behaviour
    // of the class already defined.
    static bool fail = false;
    ClassDef("t.implcalls.Tuned")
        .inherits("quarn.System")
        .method(implMethod("processTunedPropertiesImpl").in("obj").body([](Call& c) {
            const sysobj::SysObj& s = implcalls_test::sysObjOf(c);
            implcalls_test::callLog().push_back("write " + std::to_string(s.tunableWriteGuard) +
                                                " impl " + std::to_string(s.inImplCall));
            if (fail) {
                implcalls_test::authorFails();
            }
        }))
        .define();
    TestObject o("t.implcalls.Tuned");
    // The name is made known as a tunable before it is marked. Marking "Gain" also sets the
    // overall tunablesChanged flag, which the test checks below without having set it itself.
    o.sys().setPublicTunableNames({"Gain"});
    o.sys().setTunableParamHasChanged("Gain");

    // The failing run comes first so that the change is still pending for the successful run. In
    // the other order there would be no mark left to keep.
    fail = true;
    implcalls_test::callLog().clear();
    EXPECT_EQ(raisedMessage([&] {
                  soqcos::impl::callProcessTunedPropertiesImpl(o.impl(), o.obj());
              }).id(),
              "t:implCalls:authorFailed");
    EXPECT_EQ(o.sys().tunablesChanged, 1) << "a failure leaves the change for the next step";
    EXPECT_TRUE(o.sys().getTunableParamHasChanged("Gain"));

    fail = false;
    // In a block the author's method may be writing tunable properties, and the guard is raised
    // around it: the log shows "write 1" during the call and the guard is back at 0 afterwards.
    o.sys().inSystemBlock = 1;
    implcalls_test::callLog().clear();
    // The exported function takes an instance handle, obtained from the live element of the array,
    // where the internal one takes the implementation object. Both must clear the overall flag and
    // the mark on "Gain".
    soqcos::Instance* handle = soqcos::getInstance(omGetLiveArrayElement(o.array(), 0));
    soqcos::callProcessTunedPropertiesImpl(handle, o.obj()); // the exported form
    EXPECT_EQ(implcalls_test::callLog(), std::vector<std::string>{"write 1 impl 1"});
    EXPECT_EQ(o.sys().tunablesChanged, 0);
    EXPECT_FALSE(o.sys().getTunableParamHasChanged("Gain"));
    EXPECT_EQ(o.sys().tunableWriteGuard, 0);

    // No change is pending any more, yet the method still runs and logs. This caller does not look
    // at tunablesChanged; that test belongs to processTunedPropertiesIfChanged.
    o.sys().inSystemBlock = 0;
    implcalls_test::callLog().clear();
    soqcos::impl::callProcessTunedPropertiesImpl(o.impl(), o.obj());
    EXPECT_EQ(implcalls_test::callLog(), std::vector<std::string>{"write 0 impl 1"})
        << "outside the block the tunable-write guard stays down";
}

TEST(ImplCallsTunables, ProcessIfChangedRunsBothMethodsOnlyAfterAChange) {
    ClassDef("t.implcalls.IfChanged")
        .inherits("quarn.System")
        .method(implMethod("validatePropertiesImpl").in("obj").body([](Call&) {
            implcalls_test::callLog().push_back("validate");
        }))
        .method(implMethod("processTunedPropertiesImpl").in("obj").body([](Call&) {
            implcalls_test::callLog().push_back("process");
        }))
        .define();
    TestObject o("t.implcalls.IfChanged");
    implcalls_test::callLog().clear();
    // A new object has no pending change, so neither method is called.
    soqcos::impl::processTunedPropertiesIfChanged(o.impl(), o.obj());
    EXPECT_TRUE(implcalls_test::callLog().empty());

    // The overall flag alone is enough to trigger the calls; no single property has been marked.
    // Validation comes before processing, so the author's processing code works on values that
    // have passed validatePropertiesImpl.
    o.sys().tunablesChanged = 1;
    soqcos::impl::processTunedPropertiesIfChanged(o.impl(), o.obj());
    EXPECT_EQ(implcalls_test::callLog(), (std::vector<std::string>{"validate", "process"}));
    EXPECT_EQ(o.sys().tunablesChanged, 0);
    EXPECT_EQ(o.sys().inImplCall, 0);
}

TEST(ImplCallsTunables, ReleaseFromInsideProcessTunedPropertiesImplIsRefused) {
    // Static for the same reason as the switch above: the body captures nothing, and the error ID
    // has to reach the test after the call.
    static std::string refused;
    ClassDef("t.implcalls.TunedRelease")
        .inherits("quarn.System")
        .method(implMethod("processTunedPropertiesImpl").in("obj").body([](Call& c) {
            // callMethod wants non-const pointers. The array is the very object whose method is
            // running, so release meets the raised impl flag of this call.
            qxArray* in[1] = {const_cast<qxArray*>(c.in(0))};
            // The error is caught inside the body, so the author's method ends normally. That is
            // why the change counts as processed at the end, unlike after a failure.
            refused =
                testing_support::raisedID([&] { host::callMethod("release", 0, nullptr, 1, in); });
        }))
        .define();
    TestObject o("t.implcalls.TunedRelease");
    // The object is locked first so that a release which went through would be visible as a lost
    // lock.
    o.sys().setLocked(true);
    o.sys().tunablesChanged = 1;
    refused.clear();
    soqcos::impl::processTunedPropertiesIfChanged(o.impl(), o.obj());
    EXPECT_EQ(refused, "QUARN:system:invalidCallToRelease");
    EXPECT_TRUE(o.sys().isLocked()) << "the refused release changed nothing";
    EXPECT_EQ(o.sys().inImplCall, 0);
    EXPECT_EQ(o.sys().tunablesChanged, 0) << "the author's method returned normally";
}

// ---- public methods by name ----

TEST(ImplCallsPublic, SetupAndResetRunInOrderAndStatesAreRestored) {
    // setup is declared with Method and not implMethod, since callSetupAndReset goes through the
    // public method by its name and a class may supply its own.
    ClassDef("t.implcalls.SetupReset")
        .inherits("quarn.System")
        .method(Method("setup").in("obj").varargin().body([](Call& c) {
            implcalls_test::callLog().push_back("setup " + std::to_string(c.nargin()));
        }))
        .method(implMethod("resetImpl").in("obj").body([](Call&) {
            implcalls_test::callLog().push_back("resetImpl");
        }))
        .define();
    TestObject o("t.implcalls.SetupReset");
    // The state name comes first, as the kept value below is addressed by position: index 0 is
    // "x".
    o.sys().discreteStates().setStateNames({"x"});
    const matrix::unique_array kept(qxCreateDoubleScalar(7));
    // This value stands for a state saved earlier. It has to survive the reset and be written back
    // afterwards.
    o.sys().keepStateForRestore(0, kept.get());
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    const qcos::COSValue args[] = {o.obj(), u.get(), u.get()};
    implcalls_test::callLog().clear();
    soqcos::impl::callSetupAndReset(o.impl(), 3, args);
    ASSERT_FALSE(implcalls_test::callLog().empty());
    // Just the first entry is compared, which pins setup as the first call. The 3 is the object
    // plus two signals, so the object is counted in nargin.
    EXPECT_EQ(implcalls_test::callLog().front(), "setup 3") << "setup gets every argument";
    // Restoring uses up the kept value, so a later reset would not bring the old 7 back a second
    // time.
    EXPECT_FALSE(o.sys().hasStatesToRestore());
    // getState hands over an array that the test must free. The null check has to stop the test,
    // because qxGetScalar below reads through the pointer.
    const matrix::unique_array x(o.sys().discreteStates().getState(0));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(qxGetScalar(x.get()), 7.0);
}

// ---- protected clients ----

TEST(ImplCallsClients, FrameworkAndAuthorContextsAreNotExternal) {
    // The two classes differ in their base: Author comes from quarn.System, while Stranger comes
    // from handle and has no tie to the framework. The access test is expected to separate them on
    // that alone.
    ClassDef("t.implcalls.Author").inherits("quarn.System").define();
    ClassDef("t.implcalls.Stranger").inherits("handle").define();
    const qcos::COSClass* author = qcos::COSClass::getClassInterface("t.implcalls.Author");
    const qcos::COSClass* stranger = qcos::COSClass::getClassInterface("t.implcalls.Stranger");
    const qcos::COSClass* systemImpl = qcos::COSClass::getClassInterface("quarn.system.SystemImpl");
    // These stop the test on failure, since the pointers are dereferenced in the checks that
    // follow.
    ASSERT_NE(author, nullptr);
    ASSERT_NE(stranger, nullptr);
    ASSERT_NE(systemImpl, nullptr);
    // The class ID used by the client test has to be the name ID of this class, or the comparison
    // with a client's class would fail for genuine framework code.
    EXPECT_EQ(soqcos::getSystemImplClassID(), systemImpl->getNameID());
    // Calls from public code carry the public client and not a class context, and they count as
    // external just like those from an unrelated class.
    EXPECT_TRUE(soqcos::isExternalClient(qcos::COSGetPublicClient()));
    EXPECT_TRUE(soqcos::isExternalClient(stranger->getDefinitionContext()));
    EXPECT_FALSE(soqcos::isExternalClient(systemImpl->getDefinitionContext()));
    EXPECT_FALSE(soqcos::isExternalClient(author->getDefinitionContext()))
        << "an author class derives from SystemImpl";

    // The display and coder classes are the framework's own helpers that reach protected members,
    // so their contexts must be accepted too. A change that narrows the test to SystemImpl itself
    // would break them.
    const qcos::COSClass* display =
        qcos::COSClass::getClassInterface("quarn.system.display.internal.Property");
    ASSERT_NE(display, nullptr);
    EXPECT_FALSE(soqcos::isExternalClient(display->getDefinitionContext()));
    const qcos::COSClass* coder =
        qcos::COSClass::getClassInterface("quarn.system.coder.SystemCore");
    ASSERT_NE(coder, nullptr);
    EXPECT_FALSE(soqcos::isExternalClient(coder->getDefinitionContext()));
}

} // namespace
