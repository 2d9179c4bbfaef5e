// getDiscreteState, setDiscreteState, getContinuousState, setContinuousState and
// hasDiscreteState: the author's answers checked, the lock and value checks of the setters, the
// detour to generated code, the flags put back and nothing left behind on every way out.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>
#include <sysobj/ErrorHandling.hpp>

#include "MessageAssertions.hpp"
#include "SystemInterfaceTestSupport.hpp"
#include "core/CatalogMessages.hpp"

namespace {

using host::authoring::Call;
using host::authoring::ClassDef;
using host::authoring::Method;
using testing_support::num;
using testing_support::raisedMessage;
using testing_support::str;

// Protected Impl methods written as lambdas answer from a global record: a test stores the answers
// it wants there, calls the public method through the host, and reads back which flags the author
// saw and how often a setter ran. The class is defined once for the suite, while the record, the
// object and the count of live arrays are renewed for each test. Flags and live arrays are
// compared after accepted and refused calls alike, so a leaked array or a flag left raised shows
// on both ways out.
constexpr const char* kClass = "t.stateaccess.Author";

// What the author's getters answer; nullptr-producing makers give no answer at all.
using Answer = std::function<qxArray*()>;

// Holds the answers going in and the observations coming out. The seen flags keep their values
// until the next author call, so they describe the last call that reached the author, not one that
// was refused before it.
struct Author {
    Answer discrete;
    Answer continuous;
    Answer hasFlag;
    Answer hasCount;
    bool fail = false; // every author method raises
    // Compared with 0 after a refusal to show that the call was turned down before the author's
    // setter ran.
    int sets = 0;
    int setInputs = 0;
    std::uint8_t implCallSeen = 0;
    std::uint8_t queryCallSeen = 0;
};
// Global because the method bodies belong to a class that is defined once and so cannot capture
// the variables of a single test.
Author author;

sysobj::SysObj& sysObjOfCall(const Call& c) { return *soqcos::getInstance(c.self())->getSysObj(); }

// Records the flags first and raises afterwards, so a failing call still leaves what it saw. The
// author methods run this before anything else, so with fail set no setter is counted and no
// answer is made.
void seeFlags(const Call& c) {
    author.implCallSeen = sysObjOfCall(c).inImplCall;
    author.queryCallSeen = sysObjOfCall(c).inQueryCall;
    if (author.fail) {
        // The message has nothing to do with states, so finding its id at the caller shows that
        // the author's own error came through and was not replaced by a state check.
        sysObjHandleError(QUARN::system::cloneFailed(), true);
    }
}

// Takes a pointer to a member of Author and not an Answer, so the body looks the answer up at each
// call. A test can replace author.discrete long after the class was defined and the next call uses
// the new one.
Method getter(const char* name, Answer Author::*answer) {
    return Method(name).in("obj").out("s").access(qcos::kAccessProtected).body([answer](Call& c) {
        seeFlags(c);
        // A null from the maker leaves the output unset, which is how a test plays an author that
        // gives no answer.
        if (qxArray* value = (author.*answer)()) {
            c.setOut(0, value);
        }
    });
}

Method setter(const char* name) {
    return Method(name).in("obj").in("s").access(qcos::kAccessProtected).body([](Call& c) {
        seeFlags(c);
        ++author.sets;
        // Counts the object as well, so a setter called with a state sees 2 here.
        author.setInputs = c.nargin();
    });
}

Answer none() {
    return [] { return static_cast<qxArray*>(nullptr); };
}

class StateAccessMethods : public ::testing::Test {
protected:
    // Once is enough for all tests, because what varies between them is read from the author
    // record when a method runs.
    static void SetUpTestSuite() {
        ClassDef(kClass)
            .inherits("quarn.System")
            .method(getter("getDiscreteStateImpl", &Author::discrete))
            .method(getter("getContinuousStateImpl", &Author::continuous))
            .method(setter("setDiscreteStateImpl"))
            .method(setter("setContinuousStateImpl"))
            .method(Method("hasDiscreteStateImpl")
                        .in("obj")
                        .out("flag")
                        .out("num")
                        .access(qcos::kAccessProtected)
                        .body([](Call& c) {
                            seeFlags(c);
                            if (qxArray* flag = author.hasFlag()) {
                                c.setOut(0, flag);
                            }
                            // The count is made only when a second output is asked for, so a
                            // one-output call cannot trip over a bad count.
                            if (c.nargout() >= 2) {
                                if (qxArray* count = author.hasCount()) {
                                    c.setOut(1, count);
                                }
                            }
                        }))
            .define();
    }

    void SetUp() override {
        // Replaces the whole record, so the counters, the seen flags and fail start afresh too.
        // The answers set below are all acceptable ones; a test overrides just the answer it is
        // about.
        author = Author();
        author.discrete = [] { return qxCreateStructMatrix(1, 1, {"X"}); };
        author.continuous = [] { return qxCreateStructMatrix(1, 1, {}); };
        author.hasFlag = [] { return qxCreateLogicalScalar(true); };
        author.hasCount = [] { return qxCreateDoubleScalar(2); };
        object_ = systeminterface_test::construct(kClass);
        sysObj_ = &systeminterface_test::sysObjOf(object_.get());
        // Taken last, so that the object and everything made with it belong to the baseline and
        // only later arrays count as left behind.
        liveBefore_ = qxLiveArrayCount();
    }

    // The user's call of `name` with the object (and `state`), for `nOut` outputs.
    std::vector<matrix::unique_array> call(const char* name, int nOut,
                                           const qxArray* state = nullptr, bool withState = false) {
        qxArray* in[2] = {object_.get(), const_cast<qxArray*>(state)};
        qxArray* out[2] = {nullptr, nullptr};
        // The flag withState decides the number of inputs, not whether state is null. Without it
        // the count is 1 and the second entry of the input array is not part of the call.
        host::callMethod(name, nOut, out, withState ? 2 : 1, in);
        std::vector<matrix::unique_array> result;
        // The vector takes over both outputs, and an output that was not set stays null. The
        // caller has to let the vector go before it compares the live arrays, or its own results
        // count as left behind.
        result.emplace_back(out[0]);
        result.emplace_back(out[1]);
        return result;
    }

    // The flags are as they were and no array was left behind.
    void expectNothingLeft(const char* label, std::uint8_t implCall = 0,
                           std::uint8_t queryCall = 0) {
        EXPECT_EQ(sysObj_->inImplCall, implCall) << label;
        EXPECT_EQ(sysObj_->inQueryCall, queryCall) << label;
        // The comparison is exact, so an array the test itself still holds has to be in the
        // baseline. Tests that make inputs therefore take liveBefore_ again after making them.
        EXPECT_EQ(qxLiveArrayCount(), liveBefore_) << label;
    }

    matrix::unique_array object_;
    // Points to the SysObj of object_ and owns nothing, so it is good only while object_ lives.
    sysobj::SysObj* sysObj_ = nullptr;
    std::int64_t liveBefore_ = 0;
};

// ---- the getters ----

TEST_F(StateAccessMethods, GettersAcceptStateValuesAndRefuseTheRest) {
    struct Case {
        const char* label;
        Answer answer;
        bool accepted;
    };
    // The empty double and 5 have the same class, so emptiness is what separates the accepted one
    // from the refused one. The last row gives no answer at all and must be refused like a wrong
    // one.
    const std::vector<Case> cases = {
        {"a struct", [] { return qxCreateStructMatrix(1, 1, {"X"}); }, true},
        {"a 1-by-2 struct", [] { return qxCreateStructMatrix(1, 2, {"X"}); }, true},
        {"[]", [] { return qxCreateDoubleMatrix(0, 0); }, true},
        {"an object", [] { return host::construct("quarn.system.SourceSet"); }, true},
        {"5", [] { return qxCreateDoubleScalar(5); }, false},
        {"a char", [] { return qxCreateString("s"); }, false},
        {"no answer", none(), false},
    };
    struct Getter {
        const char* method;
        Answer Author::*answer;
        const char* refusal;
    };
    for (const Getter& g :
         {Getter{"getDiscreteState", &Author::discrete, "QUARN:system:getDiscreteStateInvalid"},
          Getter{"getContinuousState", &Author::continuous,
                 "QUARN:system:getContinuousStateInvalid"}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(g.method) + " answering " + c.label);
            author.*g.answer = c.answer;
            // Taken for each row just before the call, so that a leak in one row does not make the
            // rows after it fail as well.
            liveBefore_ = qxLiveArrayCount();
            if (c.accepted) {
                // Both out and the expected array end with this block, before the live arrays are
                // counted below.
                const auto out = call(g.method, 1);
                ASSERT_NE(out[0], nullptr);
                // A second array from the same maker serves as the model. Class and element count
                // are compared, so the 1-by-2 struct has to come back with 2 elements.
                const matrix::unique_array expected(c.answer());
                EXPECT_EQ(qxGetClassName(out[0].get()), qxGetClassName(expected.get()));
                EXPECT_EQ(qxGetNumberOfElements(out[0].get()),
                          qxGetNumberOfElements(expected.get()));
            } else {
                const resource_core::BaseMsgID msg = raisedMessage([&] { call(g.method, 1); });
                EXPECT_EQ(msg.id(), g.refusal);
                EXPECT_TRUE(msg.arguments.empty());
            }
            expectNothingLeft(c.label);
            // Together with the check above this shows that the flag is up while the author runs
            // and down after the call. It holds for refused rows too, since there the author ran
            // and only its answer was turned down.
            EXPECT_EQ(author.implCallSeen, 1) << "the author runs as an Impl method";
        }
    }
}

TEST_F(StateAccessMethods, GettersGiveTheirAnswerWhenNoOutputIsAsked) {
    // No output is asked for, yet one is written to the first slot, so a caller has to provide
    // room for it even then.
    const auto out = call("getDiscreteState", 0);
    EXPECT_TRUE(qxIsStruct(out[0].get())) << "the answer is the call's value";
}

TEST_F(StateAccessMethods, GettersRaiseTheQueryFlagOnlyInTheSystemBlockAndPutFlagsBack) {
    for (const std::uint8_t inBlock : {std::uint8_t{0}, std::uint8_t{1}}) {
        for (const std::uint8_t outer : {std::uint8_t{0}, std::uint8_t{1}}) {
            SCOPED_TRACE(testing::Message()
                         << "in block " << int(inBlock) << ", outer flags " << int(outer));
            sysObj_->inSystemBlock = inBlock;
            sysObj_->inImplCall = outer;
            sysObj_->inQueryCall = outer;
            for (const char* method : {"getDiscreteState", "getContinuousState"}) {
                // Lowered again because the previous pass of the loop left it raised.
                author.fail = false;
                call(method, 1);
                // In the block the author sees 1 whatever the outer value was. Outside it the flag
                // is not touched, so outer 0 is seen as 0 and outer 1 as 1.
                EXPECT_EQ(author.queryCallSeen, inBlock != 0 ? 1 : outer) << method;
                author.fail = true;
                EXPECT_EQ(raisedMessage([&] { call(method, 1); }).id(), "QUARN:system:cloneFailed")
                    << "the author's error passes on";
                EXPECT_EQ(sysObj_->inImplCall, outer) << method;
                // With an outer value of 1, a way out that simply cleared the flag to 0 would fail
                // here; the old value has to be remembered and put back.
                EXPECT_EQ(sysObj_->inQueryCall, outer) << method << ": the outer value is kept";
            }
        }
    }
    // The test raised these by hand, so no call lowers them.
    sysObj_->inSystemBlock = 0;
    sysObj_->inImplCall = 0;
    sysObj_->inQueryCall = 0;
}

// ---- the setters ----

TEST_F(StateAccessMethods, SettersRefuseAnUnlockedObjectBeforeLookingAtTheValue) {
    // 5 is not a state value, so getting the lock error and not the value error shows that the
    // lock is checked first.
    const matrix::unique_array five(qxCreateDoubleScalar(5));
    liveBefore_ = qxLiveArrayCount();
    for (const char* method : {"setDiscreteState", "setContinuousState"}) {
        const resource_core::BaseMsgID msg =
            raisedMessage([&] { call(method, 0, five.get(), true); });
        EXPECT_EQ(msg.id(), "QUARN:system:setStateNotLocked") << method;
        EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{str(method)}));
    }
    EXPECT_EQ(author.sets, 0);
    expectNothingLeft("unlocked");
}

TEST_F(StateAccessMethods, SettersOfALockedObjectPassStateValuesToTheAuthor) {
    // Locked by hand without a setup or a step, so the author's methods have not run before the
    // first row.
    sysObj_->setLocked(true);
    struct Case {
        const char* label;
        std::function<qxArray*()> make;
        bool accepted;
    };
    // The accepted kinds are those the getters accept as well, so what was read as a state can be
    // given back to the setter.
    const std::vector<Case> cases = {
        {"[]", [] { return qxCreateDoubleMatrix(0, 0); }, true},
        {"a struct", [] { return qxCreateStructMatrix(1, 1, {"X"}); }, true},
        {"a 1-by-2 struct", [] { return qxCreateStructMatrix(1, 2, {"X"}); }, true},
        {"an object", [] { return host::construct("quarn.system.SourceSet"); }, true},
        {"5", [] { return qxCreateDoubleScalar(5); }, false},
        {"a cell", [] { return qxCreateCellMatrix(1, 1); }, false},
    };
    struct Setter {
        const char* method;
        const char* kind;
    };
    for (const Setter& s :
         {Setter{"setDiscreteState", "discrete"}, Setter{"setContinuousState", "continuous"}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(s.method) + " with " + c.label);
            // Made before the baseline is taken, because the test still holds this array when the
            // live arrays are compared.
            const matrix::unique_array state(c.make());
            author.sets = 0;
            liveBefore_ = qxLiveArrayCount();
            if (c.accepted) {
                call(s.method, 0, state.get(), true);
                EXPECT_EQ(author.sets, 1);
                EXPECT_EQ(author.setInputs, 2) << "all of the call's arguments";
                EXPECT_EQ(author.implCallSeen, 1);
            } else {
                const resource_core::BaseMsgID msg =
                    raisedMessage([&] { call(s.method, 0, state.get(), true); });
                EXPECT_EQ(msg.id(), "QUARN:system:setStateInputNotStruct");
                EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{
                                             str(s.method), str(s.kind)}));
                EXPECT_EQ(author.sets, 0);
            }
            expectNothingLeft(c.label);
        }
    }
    author.fail = true;
    const matrix::unique_array empty(qxCreateDoubleMatrix(0, 0));
    // Starts at 1 so that putting the outer value back can be told from clearing the flag to 0.
    sysObj_->inImplCall = 1;
    EXPECT_EQ(raisedMessage([&] { call("setDiscreteState", 0, empty.get(), true); }).id(),
              "QUARN:system:cloneFailed");
    EXPECT_EQ(sysObj_->inImplCall, 1) << "the outer value is put back after the error";
    sysObj_->inImplCall = 0;
}

TEST_F(StateAccessMethods, SettersCalledDirectlyWithTheObjectAloneAreRefusedBeforeAnythingRuns) {
    // Locked, and accelerated as well: neither the author nor the generated code is reached.
    sysObj_->setLocked(true);
    // Without a handle the generated function would not be considered at all, and the zero count
    // checked at the end would prove nothing.
    sysObj_->generatedCodeHandle = qxCreateDoubleScalar(7);
    int generatedCalls = 0;
    host::registerFunction("setDiscreteStateQex",
                           [&](int, qxArray**, int, qxArray* const*) { ++generatedCalls; });
    // The handle already exists here and lives until the end of the test, so it belongs in the
    // baseline.
    liveBefore_ = qxLiveArrayCount();
    // The host's dispatch counts the inputs itself; a direct call of the method does not.
    const qcos::COSValue in[1] = {qcos::COSValue(object_.get())};
    for (const char* method : {"setDiscreteState", "setContinuousState"}) {
        const resource_core::BaseMsgID msg = raisedMessage([&] {
            int nOut = 0;
            qcos::COSValue out[1];
            // One input is passed, the object itself, so the method has to find out on its own
            // that the state is missing before it reads a second input.
            omCallMethod(qcos::COSNameID(kClass), method, qcos::COSGetPublicClient(), nOut, out, 1,
                         in, false);
        });
        EXPECT_EQ(msg.id(), "quarnhost:sysobj:notEnoughInputs") << method;
        // The numbers leave out the object: one further input is needed and none was given.
        EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{
                                     str(kClass), str(method), num(1), num(0)}))
            << method;
    }
    EXPECT_EQ(generatedCalls, 0);
    EXPECT_EQ(author.sets, 0);
    expectNothingLeft("object alone");
    // The registration is global and its lambda refers to a local counter, so it has to go before
    // the test returns.
    host::unregisterFunction("setDiscreteStateQex");
    // The test made the handle, so it destroys it, and clears the pointer so that the object is
    // not left pointing to a destroyed array.
    qxDestroyArray(sysObj_->generatedCodeHandle);
    sysObj_->generatedCodeHandle = nullptr;
    sysObj_->setLocked(false);
}

// ---- generated code ----

TEST_F(StateAccessMethods, AcceleratedObjectsReachTheGeneratedDiscreteStateEntries) {
    sysObj_->generatedCodeHandle = qxCreateDoubleScalar(7);
    // Compared by address below: the generated functions have to receive this very array as their
    // first input.
    const qxArray* handle = sysObj_->generatedCodeHandle;
    const qxArray* got = nullptr;
    const qxArray* stateGot = nullptr;
    host::registerFunction("getDiscreteStateQex",
                           [&](int, qxArray** out, int nIn, qxArray* const* in) {
                               got = nIn >= 1 ? in[0] : nullptr;
                               // A plain number, which the getter would refuse if it came from the
                               // author's method.
                               out[0] = qxCreateDoubleScalar(99);
                           });
    host::registerFunction("setDiscreteStateQex", [&](int, qxArray**, int nIn, qxArray* const* in) {
        // Both stay null unless exactly two inputs arrive, so a wrong count shows as a failed
        // pointer comparison.
        got = nIn == 2 ? in[0] : nullptr;
        stateGot = nIn == 2 ? in[1] : nullptr;
    });
    const auto out = call("getDiscreteState", 1);
    EXPECT_EQ(got, handle);
    EXPECT_EQ(qxGetScalar(out[0].get()), 99) << "the generated answer is not checked";
    // Unlocked, and a value that is no state: the generated code decides.
    const matrix::unique_array five(qxCreateDoubleScalar(5));
    // The getter's call left the handle in here; without this reset the next check would pass even
    // if the setter's function never ran.
    got = nullptr;
    call("setDiscreteState", 0, five.get(), true);
    EXPECT_EQ(got, handle);
    EXPECT_EQ(stateGot, five.get());
    EXPECT_EQ(author.sets, 0);
    // The continuous pair has no generated path.
    EXPECT_EQ(raisedMessage([&] { call("setContinuousState", 0, five.get(), true); }).id(),
              "QUARN:system:setStateNotLocked");
    host::unregisterFunction("getDiscreteStateQex");
    host::unregisterFunction("setDiscreteStateQex");
    qxDestroyArray(sysObj_->generatedCodeHandle);
    sysObj_->generatedCodeHandle = nullptr;
}

// ---- hasDiscreteState ----

TEST_F(StateAccessMethods, HasDiscreteStateChecksTheFlagAndACountOnlyWhenAsked) {
    struct Case {
        const char* label;
        int nOut;
        Answer flag;
        Answer count;
        bool accepted;
    };
    const Answer yes = [] { return qxCreateLogicalScalar(true); };
    const Answer two = [] { return qxCreateDoubleScalar(2); };
    // Each refused row breaks one rule and keeps the other value good or unread, so the row tells
    // which rule refused it. The flag must be a logical scalar, and the count, when asked for, a
    // double scalar that is not NaN. Infinity is a valid count.
    const std::vector<Case> cases = {
        {"one output, a bad count not read", 1, yes, [] { return qxCreateString("x"); }, true},
        {"two outputs, Inf", 2, yes,
         [] { return qxCreateDoubleScalar(std::numeric_limits<double>::infinity()); }, true},
        {"two outputs, a single 1", 2, yes,
         [] {
             // Differs from a good count in its class alone, as 1 would be accepted as a double.
             qxArray* one = qxCreateNumericMatrix(1, 1, qxSINGLE_CLASS);
             static_cast<float*>(qxGetData(one))[0] = 1;
             return one;
         },
         false},
        {"two outputs, NaN", 2, yes,
         [] { return qxCreateDoubleScalar(std::numeric_limits<double>::quiet_NaN()); }, false},
        {"two outputs, a 1-by-2 count", 2, yes, [] { return qxCreateDoubleMatrix(1, 2); }, false},
        {"an empty flag", 1, [] { return qxCreateLogicalMatrix(0, 0); }, two, false},
        {"a double flag", 1, [] { return qxCreateDoubleScalar(1); }, two, false},
        {"no flag", 1, none(), two, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        author.hasFlag = c.flag;
        author.hasCount = c.count;
        liveBefore_ = qxLiveArrayCount();
        if (c.accepted) {
            const auto out = call("hasDiscreteState", c.nOut);
            EXPECT_TRUE(qxIsLogicalScalarTrue(out[0].get()));
            // The second output must be there exactly when two were asked for; with one output it
            // stays null.
            EXPECT_EQ(out[1] != nullptr, c.nOut == 2);
            // The test has not put the object in the block, and still the query flag is up, unlike
            // in the two getters, which raise it only there.
            EXPECT_EQ(author.queryCallSeen, 1);
            EXPECT_EQ(author.implCallSeen, 1);
        } else {
            const resource_core::BaseMsgID msg =
                raisedMessage([&] { call("hasDiscreteState", c.nOut); });
            // A bad count and a bad flag are refused with the same id, the one that
            // getDiscreteState uses for its own bad answers.
            EXPECT_EQ(msg.id(), "QUARN:system:getDiscreteStateInvalid");
        }
        expectNothingLeft(c.label);
    }
}

TEST_F(StateAccessMethods, HasDiscreteStateAsksTheAuthorForTheFlagEvenWithoutOutputs) {
    // Goes to the method itself instead of through the host's dispatch, since here the changed
    // output count can be seen: nOut goes in as 0 and comes back as 1.
    const qcos::COSMethodInfo* method =
        qcos::cosiToMethod(qcos::COSClass::getClassInterface("quarn.system.SystemInterface")
                               ->findMethodMember("hasDiscreteState"));
    int nOut = 0;
    qcos::COSValue out[2];
    const qcos::COSValue in[1] = {qcos::COSValue(object_.get())};
    method->invoke(qcos::COSGetPublicClient(), nOut, out, 1, in);
    EXPECT_EQ(nOut, 1);
    const matrix::unique_array flag(out[0].array());
    EXPECT_TRUE(qxIsLogicalScalarTrue(flag.get()));
    EXPECT_TRUE(out[1].isNull());
}

TEST_F(StateAccessMethods, TheSystemObjectDefaultsAnswerThroughTheFronts) {
    // This class has no Impl methods of its own, so the answers come from what quarn.System
    // provides.
    const char* plain = "t.stateaccess.Defaults";
    ClassDef(plain)
        .inherits("quarn.System")
        .property(host::authoring::Prop("Count").attr("DiscreteState"))
        .define();
    systeminterface_test::configureRecords(plain, {"Count"});
    const matrix::unique_array object = systeminterface_test::construct(plain);
    qxArray* in[1] = {object.get()};
    qxArray* out[2] = {nullptr, nullptr};
    host::callMethod("getDiscreteState", 1, out, 1, in);
    const matrix::unique_array states(out[0]);
    // Field numbers start at 0 and a missing field gives a negative one, so this checks that the
    // state property has a field.
    EXPECT_GE(qxGetFieldNumber(states.get(), "Count"), 0);
    host::callMethod("hasDiscreteState", 2, out, 1, in);
    const matrix::unique_array flag(out[0]);
    const matrix::unique_array count(out[1]);
    EXPECT_TRUE(qxIsLogicalScalarTrue(flag.get()));
    // The class has one state property, yet the default count is infinite and not 1.
    EXPECT_TRUE(std::isinf(qxGetScalar(count.get())));
}

} // namespace
