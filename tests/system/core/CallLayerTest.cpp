// Tests of the call layer: port counts, re-entry, the input-change and setup callers, reset,
// release and the input-size query.
#include "core/CallLayer.hpp"

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <soqcos/ImplCalls.hpp>

#include "ImplCallsTestSupport.hpp"
#include "MessageAssertions.hpp"
#include "core/LockMode.hpp"

namespace {

using namespace implcalls_test::names;

void defineCount(const char* className, const char* method,
                 const std::function<qxArray*()>& answer) {
    ClassDef(className)
        .inherits("quarn.System")
        .method(implMethod(method).in("obj").out("n").body(
            [answer](Call& c) { c.setOut(0, answer()); }))
        .define();
}

TEST(CallLayerCounts, AuthoredGetNumInputsImplMustAnswerANonnegativeIntegerScalar) {
    struct Case {
        const char* what;
        std::function<qxArray*()> answer;
        int expected; // -1: refused
    };
    const Case cases[] = {
        {"3", [] { return qxCreateDoubleScalar(3); }, 3},
        {"0", [] { return qxCreateDoubleScalar(0); }, 0},
        {"2.5", [] { return qxCreateDoubleScalar(2.5); }, -1},
        {"-1", [] { return qxCreateDoubleScalar(-1); }, -1},
        {"1-by-2", [] { return qxCreateDoubleMatrix(1, 2); }, -1},
        {"2^31", [] { return qxCreateDoubleScalar(2147483648.0); }, -1},
    };
    for (const Case& c : cases) {
        defineCount("t.calllayer.Gni", "getNumInputsImpl", c.answer);
        TestObject o("t.calllayer.Gni");
        o.record().hasGetNumInputsImpl = true;
        if (c.expected >= 0) {
            EXPECT_EQ(soqcos::impl::callGetNumInputsImpl(o.impl(), o.obj()), c.expected) << c.what;
            soqcos::Instance* handle = soqcos::getInstance(omGetLiveArrayElement(o.array(), 0));
            EXPECT_EQ(soqcos::callGetNumInputsImpl(handle, o.obj()), c.expected)
                << "exported: " << c.what;
        } else {
            const resource_core::BaseMsgID msg =
                raisedMessage([&] { soqcos::impl::callGetNumInputsImpl(o.impl(), o.obj()); });
            EXPECT_EQ(msg.id(), "QUARN:system:mustReturnNonnegativeIntScalar") << c.what;
            EXPECT_EQ(msg.arguments, (Args{str("getNumInputsImpl"), str("2^31-1")})) << c.what;
        }
        EXPECT_EQ(implcalls_test::flagsOf(o.sys()), (implcalls_test::Flags{0, 0, 0, 0, 0}))
            << c.what;
    }
}

TEST(CallLayerCounts, DefaultGetNumInputsImplAnswersFromTheStepMethodWithoutARangeCheck) {
    ClassDef("t.calllayer.GniDefault").inherits("quarn.System").define();
    TestObject o("t.calllayer.GniDefault");
    o.record().hasGetNumInputsImpl = false;
    o.record().stepNumInputs = 3;
    EXPECT_EQ(soqcos::impl::callGetNumInputsImpl(o.impl(), o.obj()), 2);
    o.record().stepNumInputs = -3;
    EXPECT_EQ(soqcos::impl::callGetNumInputsImpl(o.impl(), o.obj()), -2) << "negative passes";
}

TEST(CallLayerCounts, ReentryFromInsideACountMethodIsRefused) {
    struct Case {
        const char* method;
        std::function<void(soqcos::impl::Instance&, qcos::COSValue)> reenter;
        Args args;
    };
    const Case cases[] = {
        {"getNumInputsImpl",
         [](soqcos::impl::Instance& i, qcos::COSValue obj) {
             soqcos::impl::callGetNumInputsImpl(i, obj);
         },
         {str("nargin(obj)"), str("getNumInputImpl")}},
        {"getNumOutputsImpl",
         [](soqcos::impl::Instance& i, qcos::COSValue obj) {
             soqcos::impl::callGetNumOutputsImpl(i, obj);
         },
         {str("nargout(obj)"), str("getNumOutputImpl")}},
    };
    for (const Case& outer : {cases[0], cases[1]}) {
        for (const Case& inner : {cases[0], cases[1]}) {
            auto reenter = inner.reenter;
            ClassDef("t.calllayer.Reenter")
                .inherits("quarn.System")
                .method(implMethod(outer.method).in("obj").out("n").body([reenter](Call& c) {
                    soqcos::Instance* handle = soqcos::getInstance(c.self());
                    reenter(*handle->getImpl(), c.in(0));
                    c.setOut(0, qxCreateDoubleScalar(1));
                }))
                .define();
            TestObject o("t.calllayer.Reenter");
            o.record().hasGetNumInputsImpl = true;
            o.record().hasGetNumOutputsImpl = true;
            try {
                if (std::string(outer.method) == "getNumInputsImpl") {
                    soqcos::impl::callGetNumInputsImpl(o.impl(), o.obj());
                } else {
                    soqcos::impl::callGetNumOutputsImpl(o.impl(), o.obj());
                }
                ADD_FAILURE() << "expected a re-entry error";
            } catch (const foundation::core::except::IMsgIDException& e) {
                EXPECT_EQ(e.getMessageID().id(), "QUARN:system:cannotCallNargInOutFromGNIIorGNOI");
                EXPECT_EQ(e.getMessageID().arguments, inner.args)
                    << outer.method << " calling " << inner.method;
                EXPECT_EQ(e.getClassName(), "t.calllayer.Reenter");
            }
            EXPECT_EQ(implcalls_test::flagsOf(o.sys()), (implcalls_test::Flags{0, 0, 0, 0, 0}))
                << "the outer call's flags are restored";
        }
    }
}

TEST(CallLayerCounts, CountMethodsSeeTheQueryAndTunableReadFlags) {
    ClassDef("t.calllayer.GnoFlags")
        .inherits("quarn.System")
        .method(implMethod("getNumOutputsImpl").in("obj").out("n").body([](Call& c) {
            implcalls_test::callLog().push_back("flags " + [&] {
                std::ostringstream os;
                os << implcalls_test::flagsOf(implcalls_test::sysObjOf(c));
                return os.str();
            }());
            c.setOut(0, qxCreateDoubleScalar(2));
        }))
        .define();
    TestObject o("t.calllayer.GnoFlags");
    o.record().hasGetNumOutputsImpl = true;
    implcalls_test::callLog().clear();
    EXPECT_EQ(soqcos::impl::callGetNumOutputsImpl(o.impl(), o.obj()), 2);
    std::ostringstream expected;
    expected << "flags " << implcalls_test::Flags{1, 1, 1, 1, 0};
    EXPECT_EQ(implcalls_test::callLog(), std::vector<std::string>{expected.str()});
    EXPECT_EQ(o.sys().numOutputs, 2) << "an asked count is cached";
}

TEST(CallLayerCounts, GetNumOutputsImplIsCalledWithTheObjectOnlyAndGetNumInputsImplIsChecked) {
    ClassDef("t.calllayer.ExtraArg")
        .inherits("quarn.System")
        .method(implMethod("getNumOutputsImpl").in("obj").in("x").out("n").body([](Call& c) {
            implcalls_test::callLog().push_back("nargin " + std::to_string(c.nargin()));
            c.setOut(0, qxCreateDoubleScalar(1));
        }))
        .method(implMethod("getNumInputsImpl").in("obj").in("x").out("n").body([](Call& c) {
            c.setOut(0, qxCreateDoubleScalar(1));
        }))
        .define();
    TestObject o("t.calllayer.ExtraArg");
    o.record().hasGetNumOutputsImpl = true;
    o.record().hasGetNumInputsImpl = true;
    implcalls_test::callLog().clear();
    EXPECT_EQ(soqcos::impl::callGetNumOutputsImpl(o.impl(), o.obj()), 1);
    EXPECT_EQ(implcalls_test::callLog(), std::vector<std::string>{"nargin 1"});

    const resource_core::BaseMsgID msg =
        raisedMessage([&] { soqcos::impl::callGetNumInputsImpl(o.impl(), o.obj()); });
    EXPECT_EQ(msg.id(), "QUARN:system:invalidImplMethodNumInArgs");
    EXPECT_EQ(msg.arguments, (Args{str("getNumInputsImpl"), str("t.calllayer.ExtraArg"),
                                   str("getNumInputsImpl"), num(0)}));
}

TEST(CallLayerCounts, OutputCountShortcutWithoutStrictDefaultsIsNotCached) {
    ClassDef("t.calllayer.Gno").inherits("quarn.System").define();
    TestObject o("t.calllayer.Gno");
    o.record().hasGetNumOutputsImpl = false;
    o.record().stepNumOutputs = -2;
    EXPECT_EQ(soqcos::impl::callGetNumOutputsImpl(o.impl(), o.obj()), -2)
        << "the step method's count as it stands";
    EXPECT_EQ(o.sys().numOutputs, sysobj::SysObj::kNotFixed) << "not cached";

    o.sys().setStrictDefaultConstraints(true);
    EXPECT_EQ(soqcos::impl::callGetNumOutputsImpl(o.impl(), o.obj()), 1)
        << "strict: the default body answers 1 for a count that is not fixed";
    EXPECT_EQ(o.sys().numOutputs, 1) << "and its answer is cached";
}

// ---- input-size mutability ----

TEST(CallLayerSize, LegacyLockModeAsksIsInputSizeLockedImpl) {
    ClassDef("t.calllayer.SizeStyle")
        .inherits("quarn.System")
        .method(implMethod("isInputSizeMutableImpl").in("obj").in("i").out("f").body([](Call& c) {
            implcalls_test::callLog().push_back("mutable");
            c.setOut(0, qxCreateLogicalScalar(true));
        }))
        .method(implMethod("isInputSizeLockedImpl").in("obj").in("i").out("f").body([](Call& c) {
            implcalls_test::callLog().push_back("locked");
            c.setOut(0, qxCreateDoubleScalar(0));
        }))
        .define();
    TestObject o("t.calllayer.SizeStyle");
    const matrix::unique_array index(qxCreateDoubleScalar(1));
    const qcos::COSValue in[] = {o.obj(), index.get()};
    for (std::uint8_t legacy : {std::uint8_t{0}, std::uint8_t{1}}) {
        o.sys().legacyLockMode = legacy;
        implcalls_test::callLog().clear();
        qcos::COSValue out[1];
        int nOut = 1;
        soqcos::impl::callIsInputSizeMutableImpl(o.impl(), nOut, out, 2, in);
        const matrix::unique_array answer(out[0].array());
        EXPECT_TRUE(qxIsLogicalScalar(answer.get()));
        EXPECT_EQ(implcalls_test::callLog(),
                  std::vector<std::string>{legacy ? "locked" : "mutable"});
    }

    // Through lockInputSize the legacy answer "not locked" means the size may change.
    o.sys().numFixedInputs = 1;
    o.sys().initSpecLockingFlags(1, 0, true);
    soqcos::impl::lockInputSize(o.impl(), o.obj(), 1);
    EXPECT_TRUE(o.sys().isInputSizeMutable(0));
}

TEST(CallLayerSize, NonLogicalSizeAnswerRaisesInvalidLogicalReturn) {
    ClassDef("t.calllayer.SizeBad")
        .inherits("quarn.System")
        .method(implMethod("isInputSizeMutableImpl").in("obj").in("i").out("f").body([](Call& c) {
            c.setOut(0, qxCreateDoubleMatrix(2, 2));
        }))
        .define();
    TestObject o("t.calllayer.SizeBad");
    const matrix::unique_array index(qxCreateDoubleScalar(1));
    const qcos::COSValue in[] = {o.obj(), index.get()};
    qcos::COSValue out[1];
    int nOut = 1;
    const resource_core::BaseMsgID msg = raisedMessage(
        [&] { soqcos::impl::callIsInputSizeMutableImpl(o.impl(), nOut, out, 2, in); });
    EXPECT_EQ(msg.id(), "QUARN:system:invalidLogicalReturn");
    EXPECT_EQ(msg.arguments, Args{str("isInputSizeMutableImpl")});
    EXPECT_EQ(o.sys().inImplCall, 0);
}

// ---- input change, setup, validation ----

TEST(CallLayerChange, InputChangeMethodIsChosenByTheLockStyle) {
    ClassDef("t.calllayer.Change")
        .inherits("quarn.System")
        .method(implMethod("processInputSizeChangeImpl").in("obj").in("u").body([](Call& c) {
            implcalls_test::callLog().push_back("size " + std::to_string(c.nargin()));
        }))
        .method(implMethod("processInputSpecificationChangeImpl")
                    .in("obj")
                    .in("u")
                    .in("v")
                    .body([](Call& c) {
                        implcalls_test::callLog().push_back("format change " +
                                                            std::to_string(c.nargin()));
                    }))
        .define();
    TestObject o("t.calllayer.Change");
    o.record().hasProcessInputSizeChangeImpl = true;
    o.record().hasProcessInputSpecificationChangeImpl = true;
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    const qcos::COSValue in[] = {o.obj(), u.get(), u.get(), u.get()};
    implcalls_test::callLog().clear();
    o.sys().legacyLockMode = 1;
    soqcos::impl::callProcessInputChangeImpl(o.impl(), 4, in);
    o.sys().legacyLockMode = 0;
    soqcos::impl::callProcessInputChangeImpl(o.impl(), 4, in);
    EXPECT_EQ(implcalls_test::callLog(), (std::vector<std::string>{"size 2", "format change 3"}))
        << "the inputs are cut to what each method declares";
}

TEST(CallLayerSetup, SetupImplGetsNoParameterInputsAndItsOutputsAreDiscarded) {
    ClassDef("t.calllayer.SetupParams")
        .inherits("quarn.System")
        .method(implMethod("setupImpl").in("obj").in("u").out("a").body([](Call& c) {
            const sysobj::SysObj& s = implcalls_test::sysObjOf(c);
            implcalls_test::callLog().push_back("nargin " + std::to_string(c.nargin()) + " impl " +
                                                std::to_string(s.inImplCall) + " write " +
                                                std::to_string(s.tunableWriteGuard));
            c.setOut(0, qxCreateDoubleMatrix(3, 3)); // discarded; the leak check watches it
        }))
        .define();
    TestObject o("t.calllayer.SetupParams");
    o.record().hasSetupImpl = true;
    o.sys().numParamInputs = 2;
    o.sys().inSystemBlock = 1;
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    const qcos::COSValue in[] = {o.obj(), u.get(), u.get(), u.get()};
    implcalls_test::callLog().clear();
    soqcos::impl::callSetupImpl(o.impl(), 4, in);
    EXPECT_EQ(implcalls_test::callLog(), std::vector<std::string>{"nargin 2 impl 1 write 1"});
    EXPECT_EQ(o.sys().tunableWriteGuard, 0);
    EXPECT_EQ(o.sys().inImplCall, 0);
}

TEST(CallLayerSetup, SetupImplAlwaysGetsTheObjectWhateverTheParameterInputs) {
    ClassDef("t.calllayer.SetupManyParams")
        .inherits("quarn.System")
        .method(implMethod("setupImpl").in("obj").varargin().body([](Call& c) {
            implcalls_test::callLog().push_back("nargin " + std::to_string(c.nargin()) +
                                                (c.self() != nullptr ? " object" : " no object"));
        }))
        .define();
    TestObject o("t.calllayer.SetupManyParams");
    o.record().hasSetupImpl = true;
    o.sys().numParamInputs = 3;
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    const qcos::COSValue in[] = {o.obj(), u.get()};
    implcalls_test::callLog().clear();
    soqcos::impl::callSetupImpl(o.impl(), 2, in);
    EXPECT_EQ(implcalls_test::callLog(), std::vector<std::string>{"nargin 1 object"})
        << "more parameter inputs than arguments still pass the object";
}

TEST(CallLayerSetup, FailingSetupImplResetsThePropagationPhase) {
    ClassDef("t.calllayer.SetupFails")
        .inherits("quarn.System")
        .method(implMethod("setupImpl").in("obj").out("a").body([](Call& c) {
            c.setOut(0, qxCreateDoubleScalar(1)); // made before the failure: destroyed
            implcalls_test::authorFails();
        }))
        .define();
    TestObject o("t.calllayer.SetupFails");
    o.record().hasSetupImpl = true;
    o.sys().setPropagationPhase(3);
    o.sys().inImplCall = 1;
    const qcos::COSValue in[] = {o.obj()};
    EXPECT_EQ(raisedMessage([&] { soqcos::impl::callSetupImpl(o.impl(), 1, in); }).id(),
              "t:implCalls:authorFailed");
    EXPECT_EQ(o.sys().getPropagationPhase(), 0);
    EXPECT_EQ(o.sys().inImplCall, 1) << "the outer value is put back";
}

TEST(CallLayerSetup, ValidateInputsImplRunsWithTheQueryFlag) {
    ClassDef("t.calllayer.ValidateInputs")
        .inherits("quarn.System")
        .method(implMethod("validateInputsImpl").in("obj").in("u").body([](Call& c) {
            const sysobj::SysObj& s = implcalls_test::sysObjOf(c);
            implcalls_test::callLog().push_back("nargin " + std::to_string(c.nargin()) + " query " +
                                                std::to_string(s.inQueryCall));
        }))
        .define();
    TestObject o("t.calllayer.ValidateInputs");
    o.record().hasValidateInputsImpl = true;
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    const qcos::COSValue in[] = {o.obj(), u.get(), u.get()};
    implcalls_test::callLog().clear();
    soqcos::impl::callValidateInputsImpl(o.impl(), 3, in);
    EXPECT_EQ(implcalls_test::callLog(), std::vector<std::string>{"nargin 2 query 1"});
}

// ---- reset and release ----

TEST(CallLayerReset, ResetAndReleaseCheckTheirSignatureBeforeRunning) {
    struct Case {
        const char* method;
        std::function<void(soqcos::impl::Instance&, qcos::COSValue)> call;
    };
    const Case cases[] = {
        {"resetImpl", [](soqcos::impl::Instance& i,
                         qcos::COSValue obj) { soqcos::impl::callResetImpl(i, obj); }},
        {"releaseImpl", [](soqcos::impl::Instance& i,
                           qcos::COSValue obj) { soqcos::impl::callReleaseImpl(i, obj); }},
    };
    for (const Case& c : cases) {
        const std::string name = c.method;
        ClassDef("t.calllayer.ResetRelease")
            .inherits("quarn.System")
            .method(implMethod(c.method).in("obj").out("y").body(
                [name](Call&) { implcalls_test::callLog().push_back(name); }))
            .define();
        TestObject bad("t.calllayer.ResetRelease");
        implcalls_test::callLog().clear();
        const resource_core::BaseMsgID msg = raisedMessage([&] { c.call(bad.impl(), bad.obj()); });
        EXPECT_EQ(msg.id(), "QUARN:system:invalidImplMethodNumOutArgs") << name;
        EXPECT_EQ(msg.arguments,
                  (Args{str(name), str("t.calllayer.ResetRelease"), str(name), num(0)}));
        EXPECT_TRUE(implcalls_test::callLog().empty()) << name;

        ClassDef("t.calllayer.ResetRelease")
            .inherits("quarn.System")
            .method(implMethod(c.method).in("obj").body([name](Call& call) {
                implcalls_test::callLog().push_back(
                    name + " impl " + std::to_string(implcalls_test::sysObjOf(call).inImplCall));
            }))
            .define();
        TestObject good("t.calllayer.ResetRelease");
        c.call(good.impl(), good.obj());
        EXPECT_EQ(implcalls_test::callLog(), std::vector<std::string>{name + " impl 1"});
        EXPECT_EQ(good.sys().inImplCall, 0);
    }
}

} // namespace
