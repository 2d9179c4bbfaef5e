// The block's direct calls (soqcos/BlockCalls.hpp): each forwarder answers as its public method
// does, outputs and errors alike, through the object's own cache slot; the Impl callers run the
// author's methods with the library's flags; none follows an object without System object data.
#include <soqcos/BlockCalls.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dvsv/Diagnostic.hpp>
#include <foundation/except.hpp>
#include <host/HostFunctions.hpp>
#include <soqcos/StepCall.hpp>

#include "MessageAssertions.hpp"
#include "StepTestSupport.hpp"
#include "core/MethodCache.hpp"

namespace step_test {
namespace {

using testing_support::num;
using Args = std::vector<resource_core::MessageArgument>;
using Log = std::vector<std::string>;
using Forwarder = void (*)(soqcos::Instance*, int&, qcos::COSValue*, int, const qcos::COSValue*);

constexpr const char* kBlock = "t.blockcalls.Block";
constexpr const char* kNotSystem = "t.blockcalls.NotSystem";

// What resetImpl of the block does beyond logging; cleared by the fixture.
std::function<void()>& resetAction() {
    // The action is shared by all objects of the block class, since the class is defined once. An
    // empty function means that resetImpl logs and does nothing more.
    static std::function<void()> action;
    return action;
}

// Called from SetUp before each test; the flag lets the definitions run once in the process.
void defineClasses() {
    static bool defined = false;
    if (defined) {
        return;
    }
    defined = true;
    ClassDef(kBlock)
        .inherits("quarn.System")
        .method(logged("validatePropertiesImpl"))
        .method(loggedVar("validateInputsImpl"))
        .method(loggedVar("setupImpl"))
        .method(logged("releaseImpl"))
        .method(copyingStep())
        .method(logged("resetImpl",
                       [](Call&) {
                           // Tested first because calling an empty std::function throws.
                           if (resetAction()) {
                               resetAction()();
                           }
                       }))
        .method(Method("isInputSizeMutableImpl")
                    .in("obj")
                    .in("index")
                    .out("flag")
                    .access(qcos::kAccessProtected)
                    .body([](Call& c) {
                        // Answers false whatever the index. The test of setInputSizeLocked counts
                        // these entries to see how many inputs were asked about.
                        callLog().push_back("isInputSizeMutableImpl");
                        c.setOut(0, qxCreateLogicalScalar(false));
                    }))
        .define();
    // Has a method but does not inherit from the System class, so its instances carry no System
    // object data.
    ClassDef(kNotSystem).method(Method("noop").in("obj")).define();
}

// Gives the instance of the array's first element, in the form the forwarders take. It is null for
// an object without System object data.
soqcos::Instance* handleOf(const Object& o) {
    return soqcos::getInstance(omGetArrayElement(o.array(), 0));
}

// Ties a public method's name to its forwarder and to the cache slot that the forwarder must use.
// The takesIndex flag says whether the method takes an index after the object.
struct ForwarderCase {
    const char* method;
    Forwarder call;
    soqcos::MethodSlot slot;
    bool takesIndex;
};

// Three tests run over this table, so a row added here is checked for its answer and its slot, for
// its refusal of a foreign object and, if it takes an index, for its errors.
const ForwarderCase kForwarders[] = {
    {"constantSampleTimePropagation", &soqcos::callConstantSampleTimePropagation,
     soqcos::MethodSlot::constantSampleTimePropagation, false},
    {"getDiscreteState", &soqcos::callGetDiscreteState, soqcos::MethodSlot::getDiscreteState,
     false},
    {"getExecutionSemantics", &soqcos::callGetExecutionSemantics,
     soqcos::MethodSlot::getExecutionSemantics, false},
    {"getInputDimensionConstraint", &soqcos::callGetInputDimensionConstraint,
     soqcos::MethodSlot::getInputDimensionConstraint, true},
    {"getOutputDimensionConstraint", &soqcos::callGetOutputDimensionConstraint,
     soqcos::MethodSlot::getOutputDimensionConstraint, true},
    {"isInputDirectFeedthrough", &soqcos::callIsInputDirectFeedthrough,
     soqcos::MethodSlot::isInputDirectFeedthrough, false},
    {"allowModelReferenceDiscreteSampleTimeInheritance",
     &soqcos::callModelReferenceDiscreteSampleTimeInheritance,
     soqcos::MethodSlot::allowModelReferenceDiscreteSampleTimeInheritance, false},
    {"supportsMultipleInstance", &soqcos::callSupportsMultipleInstance,
     soqcos::MethodSlot::supportsMultipleInstance, false},
};

class BlockCalls : public ::testing::Test {
protected:
    void SetUp() override {
        defineClasses();
        callLog().clear();
        // An action may capture a test's locals by reference, so one left over would refer to
        // variables that are gone. It is cleared before and after each test, and so also when an
        // assertion ends a test early.
        resetAction() = nullptr;
    }
    void TearDown() override { resetAction() = nullptr; }
    Arrays arrays;

    // The forwarder's one answer, owned.
    static matrix::unique_array exported(const ForwarderCase& c, const Object& o, qxArray* extra) {
        std::vector<qcos::COSValue> in{qcos::COSValue(o.array())};
        if (extra != nullptr) {
            in.emplace_back(extra);
        }
        qcos::COSValue out[1];
        // The count goes in as the number of outputs wanted and is read again after the call,
        // because the forwarder takes it by reference and may change it.
        int nOut = 1;
        c.call(handleOf(o), nOut, out, static_cast<int>(in.size()), in.data());
        return matrix::unique_array(nOut >= 1 ? out[0].array() : nullptr);
    }
    // Asks the public method the same question with the same inputs; the result is the measure for
    // the forwarder's answer.
    static matrix::unique_array viaPublic(const ForwarderCase& c, const Object& o, qxArray* extra) {
        std::vector<qxArray*> inputs;
        if (extra != nullptr) {
            inputs.push_back(extra);
        }
        std::vector<qxArray*> out = o.call(c.method, 1, inputs);
        return matrix::unique_array(out[0]);
    }
};

TEST_F(BlockCalls, EachForwarderAnswersAsItsPublicMethodThroughTheObjectsSlot) {
    for (const ForwarderCase& c : kForwarders) {
        SCOPED_TRACE(c.method);
        const Object o(kBlock);
        // The object is stepped first, so the questions are put to one that is set up with a
        // single input. That is also why index 1 is a valid one here.
        o.step({arrays.scalar(1)});
        qxArray* index = c.takesIndex ? arrays.scalar(1) : nullptr;
        // A reference to the slot itself, not a copy of the pointer in it, so each later look at
        // it shows what the forwarder has written.
        const qcos::COSMethodInfo*& slot = soqcos::methodCacheSlot(o.instance(), c.slot);
        EXPECT_EQ(slot, nullptr);

        const matrix::unique_array fromExport = exported(c, o, index);
        // Copies the pointer, so that the second call can be seen to leave the slot unchanged.
        const qcos::COSMethodInfo* resolved = slot;
        ASSERT_NE(resolved, nullptr) << "the object's own slot is filled";
        const matrix::unique_array again = exported(c, o, index);
        EXPECT_EQ(slot, resolved) << "and used as it is";
        const matrix::unique_array fromPublic = viaPublic(c, o, index);

        ASSERT_NE(fromExport, nullptr);
        ASSERT_NE(fromPublic, nullptr);
        EXPECT_EQ(qxGetClassName(fromExport.get()), qxGetClassName(fromPublic.get()));
        // Answers that are objects are compared by class name alone; the others must also agree in
        // value, for the first call, which fills the slot, and for the second, which finds it
        // filled.
        if (!qxIsObject(fromPublic.get())) {
            EXPECT_TRUE(qxAreMatricesEqualNanOptional(fromExport.get(), fromPublic.get(), false));
            EXPECT_TRUE(qxAreMatricesEqualNanOptional(again.get(), fromPublic.get(), false));
        }
    }
}

TEST_F(BlockCalls, ForwarderRaisesWhatItsPublicMethodRaises) {
    for (const ForwarderCase& c : kForwarders) {
        if (!c.takesIndex) {
            continue;
        }
        SCOPED_TRACE(c.method);
        const Object o(kBlock);
        o.step({arrays.scalar(1)});
        // The object was stepped with one input, so 7 lies beyond its inputs and outputs.
        qxArray* index = arrays.scalar(7);
        const std::int64_t before = qxLiveArrayCount();
        const resource_core::BaseMsgID fromExport =
            testing_support::raisedMessage([&] { exported(c, o, index); });
        const resource_core::BaseMsgID fromPublic =
            testing_support::raisedMessage([&] { viaPublic(c, o, index); });
        // Checked first because two empty identifiers would compare equal and hide that no error
        // was raised.
        EXPECT_FALSE(fromExport.id().empty());
        EXPECT_EQ(fromExport.id(), fromPublic.id());
        EXPECT_EQ(fromExport.arguments, fromPublic.arguments);
        // Neither way of calling may leave an array behind when it raises.
        EXPECT_EQ(qxLiveArrayCount(), before);
    }
}

// The method in the slot must take one input after the object and give one output.
TEST_F(BlockCalls, FeedthroughForwarderChecksTheSignatureOfTheMethodItCalls) {
    const Object o(kBlock);
    // Fills the slot in advance with getNumInputs, which takes no input after the object. The
    // forwarder uses a filled slot as it is, so its check of the signature is what keeps it from
    // calling this method with a wrong argument list.
    soqcos::methodCacheSlot(o.instance(), soqcos::MethodSlot::isInputDirectFeedthrough) =
        qcos::cosiToMethod(
            o.instance().getObjectInterface()->getClass()->getMethodsNamed("getNumInputs")[0]);
    qcos::COSValue in[1] = {qcos::COSValue(o.array())};
    qcos::COSValue out[1];
    int nOut = 1;
    const resource_core::BaseMsgID msg = testing_support::raisedMessage(
        [&] { soqcos::callIsInputDirectFeedthrough(handleOf(o), nOut, out, 1, in); });
    EXPECT_EQ(msg.id(), "QUARN:system:invalidImplMethodNumInArgs");
    EXPECT_EQ(out[0].array(), nullptr) << "nothing was called";
}

TEST_F(BlockCalls, ResetKeepsTheImplCallFlagAsItWas) {
    // The throwing case shows that the flag is put back while the exception unwinds as well as on
    // a normal return.
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws);
        const Object o(kBlock);
        o.step({arrays.scalar(1)});
        callLog().clear();
        std::uint8_t seen = 0;
        resetAction() = [&] {
            // Notes the flag from inside resetImpl, the one place where its raised state can be
            // seen.
            seen = o.sysObj().inImplCall;
            if (throws) {
                throw foundation::core::except::InternalError("resetImpl failed");
            }
        };
        // Starting from 1 as well as 0 tells restoring the old value from merely clearing it:
        // cleared to 0, the flag would fail the check for an outer value of 1.
        for (const std::uint8_t outer : {std::uint8_t{0}, std::uint8_t{1}}) {
            o.sysObj().inImplCall = outer;
            if (throws) {
                EXPECT_ANY_THROW(soqcos::callReset(handleOf(o), qcos::COSValue(o.array())));
            } else {
                soqcos::callReset(handleOf(o), qcos::COSValue(o.array()));
            }
            EXPECT_EQ(o.sysObj().inImplCall, outer);
            EXPECT_EQ(seen, 1) << "raised for the call";
        }
        // One entry for each outer value. The throwing case has both too, as the entry is written
        // before the action runs.
        EXPECT_EQ(callLog(), (Log{"resetImpl", "resetImpl"}));
        // Undoes the flag that the last pass forced to 1 before the object goes away, and drops
        // the action, whose captured locals end with this pass of the loop.
        o.sysObj().inImplCall = 0;
        resetAction() = nullptr;
    }
}

// The block's reset runs as an Impl call of its own, also where no resetImpl runs: the
// generated code of an accelerated object may not release the object from its reset, while the
// user's reset of the same object lets it.
TEST_F(BlockCalls, ResetRefusesAReleaseFromTheGeneratedReset) {
    // The two variables are static so that the registered functions, which capture nothing, can
    // use them.
    static qxArray* object = nullptr;
    static std::string releaseError;
    host::registerFunction("resetQex", [](int, qxArray**, int, qxArray* const*) {
        releaseError.clear();
        // The error is caught and noted here, so the generated reset itself ends normally and the
        // two calls below differ only in the recorded text.
        try {
            qxArray* in[1] = {object};
            host::callMethod("release", 0, nullptr, 1, in);
        } catch (const foundation::core::except::IMsgIDException& e) {
            releaseError = e.getMessageID().id();
        }
    });
    host::registerFunction("releaseQex", [](int, qxArray**, int, qxArray* const*) {});
    const Object o(kBlock);
    // A non-null handle is enough to send the reset to the generated code, so a plain number
    // serves as one.
    o.sysObj().generatedCodeHandle = qxCreateDoubleScalar(42); // owned by the SysObj
    object = o.array();

    // This text is neither an error identifier nor empty, so the check below cannot pass if the
    // generated reset was not run.
    releaseError = "not run";
    soqcos::callReset(handleOf(o), qcos::COSValue(o.array()));
    EXPECT_EQ(releaseError, "QUARN:system:invalidCallToRelease");
    EXPECT_EQ(o.sysObj().inImplCall, 0);

    // Set again because the function clears the text before it tries the release: an empty text
    // then means that it ran and met no error.
    releaseError = "not run";
    o.call("reset", 0);
    EXPECT_EQ(releaseError, "") << "the user's reset raises no flag";
    host::unregisterFunction("resetQex");
    host::unregisterFunction("releaseQex");
    // The static pointer would otherwise outlive the object's array, which goes away with this
    // test.
    object = nullptr;
    // The class does have a resetImpl and a releaseImpl, so the empty log shows that the generated
    // functions ran in their place.
    EXPECT_TRUE(callLog().empty()) << "no author method ran";
}

TEST_F(BlockCalls, ImplCallersRunTheAuthorsMethodsWithoutTheParameterInputs) {
    const Object o(kBlock);
    const qcos::COSValue obj(o.array());
    const std::vector<qcos::COSValue> in{obj, qcos::COSValue(arrays.scalar(1))};
    const int n = static_cast<int>(in.size());
    // The flags are compared as a whole after the five calls, so a caller that left one of them
    // raised would show.
    const FlagSnapshot before(o.sysObj());
    soqcos::callValidatePropertiesImpl(obj);
    soqcos::callValidateInputsImpl(n, in.data());
    soqcos::callSetupImpl(n, in.data());
    // Adds no entry to the log because the class has no method for it to run, and it must not
    // raise an error for that.
    soqcos::callProcessInputSizeChangeImpl(n, in.data());
    soqcos::callResetImpl(obj);
    EXPECT_EQ(callLog(),
              (Log{"validatePropertiesImpl", "validateInputsImpl", "setupImpl", "resetImpl"}))
        << "no processInputSpecificationChangeImpl is authored";
    EXPECT_TRUE(before == FlagSnapshot(o.sysObj()));

    // The step sets the object up and locks it, so that there is something to release. The log is
    // cleared because the step writes entries of its own.
    o.step({arrays.scalar(1)});
    callLog().clear();
    soqcos::callRelease(obj);
    EXPECT_EQ(callLog(), (Log{"releaseImpl"}));
    EXPECT_FALSE(o.sysObj().isLocked());
}

// The number given is the number of inputs asked about.
TEST_F(BlockCalls, SetInputSizeLockedAsksAboutThatManyInputs) {
    const Object o(kBlock);
    // The object has not been stepped, so the 2 comes from this argument alone. Inputs 0 and 1 are
    // each asked about once, and the answer false makes both sizes fixed.
    soqcos::setInputSizeLocked(handleOf(o), qcos::COSValue(o.array()), 2);
    EXPECT_EQ(callLog(), (Log{"isInputSizeMutableImpl", "isInputSizeMutableImpl"}));
    EXPECT_FALSE(o.sysObj().isInputSizeMutable(0));
    EXPECT_FALSE(o.sysObj().isInputSizeMutable(1));
    // The flag for a query is down again once both inputs have been asked about.
    EXPECT_EQ(o.sysObj().inQueryCall, 0);
}

TEST_F(BlockCalls, ImpulseResponseLengthIsThePublicAnswer) {
    const Object o(kBlock);
    qcos::COSValue in[1] = {qcos::COSValue(o.array())};
    qcos::COSValue out[1];
    // Goes in as 0 and is expected back as 1, so this export sets the number of outputs itself and
    // gives its answer although none was asked for.
    int nOut = 0;
    soqcos::callGetImpulseResponseLengthImpl(handleOf(o), nOut, out, 1, in);
    const matrix::unique_array fromExport(out[0].array());
    std::vector<qxArray*> viaMethod = o.call("getImpulseResponseLength", 1);
    const matrix::unique_array fromPublic(viaMethod[0]);
    EXPECT_EQ(nOut, 1);
    EXPECT_TRUE(qxAreMatricesEqualNanOptional(fromExport.get(), fromPublic.get(), false));
}

TEST_F(BlockCalls, GlobalDataStoreCheckReportsAnUndeclaredUseByAnAuthorMethod) {
    const Object o(kBlock);
    const qcos::COSValue in[1] = {qcos::COSValue(o.array())};
    // The returned diagnostic belongs to the caller, hence the unique_ptr; null means that there
    // is nothing to report.
    const std::unique_ptr<dvsvDiagnosticImpl> stepUse(
        soqcos::checkGlobalDSMVarsNamesImpl(handleOf(o), in, "Store", "stepImpl"));
    ASSERT_NE(stepUse, nullptr);
    EXPECT_EQ(stepUse->message().id(), "QUARN:system:globalNotGlobalVar");
    // The block class defines no outputImpl, so there is no use by an author method to report.
    EXPECT_EQ(soqcos::checkGlobalDSMVarsNamesImpl(handleOf(o), in, "Store", "outputImpl"), nullptr);
}

// Every export refuses, as an internal error, an object that is not a System object.
TEST_F(BlockCalls, EveryExportRefusesAnObjectWithoutSystemObjectData) {
    const Object stranger(kNotSystem);
    // Null is the very value that the exports below are given as their instance.
    ASSERT_EQ(handleOf(stranger), nullptr);
    const matrix::unique_array number(qxCreateDoubleScalar(1));
    // Two kinds of wrong input: an object of a class outside the System classes, and a plain
    // number, which is no object at all.
    for (qxArray* notSystem : {stranger.array(), number.get()}) {
        const qcos::COSValue obj(notSystem);
        const qcos::COSValue in[1] = {obj};
        qcos::COSValue out[1];
        int nOut = 1;
        std::vector<std::function<void()>> calls;
        for (const ForwarderCase& c : kForwarders) {
            // The case is copied into the closure because the calls run after this loop has ended;
            // the arrays and the count are captured by reference and outlive the list.
            calls.emplace_back([&, c] { c.call(nullptr, nOut, out, 1, in); });
        }
        calls.emplace_back([&] { soqcos::callReset(nullptr, obj); });
        calls.emplace_back([&] { soqcos::callProcessInputSizeChangeImpl(1, in); });
        calls.emplace_back([&] { soqcos::callResetImpl(obj); });
        calls.emplace_back([&] { soqcos::callSetupImpl(1, in); });
        calls.emplace_back([&] { soqcos::callValidateInputsImpl(1, in); });
        calls.emplace_back([&] { soqcos::callValidatePropertiesImpl(obj); });
        calls.emplace_back([&] { soqcos::callRelease(obj); });
        calls.emplace_back(
            [&] { soqcos::callGetImpulseResponseLengthImpl(nullptr, nOut, out, 1, in); });
        calls.emplace_back([&] { soqcos::setInputSizeLocked(nullptr, obj, 1); });
        calls.emplace_back(
            [&] { soqcos::checkGlobalDSMVarsNamesImpl(nullptr, in, "S", "stepImpl"); });
        calls.emplace_back([&] { soqcos::callStepImpl(nOut, out, 1, in); });
        // An empty argument list with a null pointer: the count has to be checked before the first
        // input is read.
        calls.emplace_back([&] { soqcos::callSetupImpl(0, nullptr); });
        for (std::size_t i = 0; i < calls.size(); ++i) {
            // The calls are bare closures without names, so a failure is traced by its place in
            // the list: the forwarders of the table come first, then the others in the order
            // added.
            SCOPED_TRACE(i);
            EXPECT_THROW(calls[i](), foundation::core::except::InternalError);
        }
    }
}

} // namespace
} // namespace step_test
