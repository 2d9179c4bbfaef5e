// What the host checks on a method call: the number of inputs, the arrays it passes on, the
// outputs asked for, and answers declared as raw scalars.
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/COSMethod.hpp>
#include <qcos/COSPackage.hpp>
#include <qx/qxArray.hpp>

#include "MessageAssertions.hpp"

using namespace host::authoring;
using testing_support::num;
using testing_support::raisedMessage;
using testing_support::str;

namespace {

using Args = std::vector<resource_core::MessageArgument>;

// What the last call of a recording method info saw.
struct SeenCall {
    // -1 stands for "not called", since 0 would be a possible count.
    int nIn = -1;
    // The number of outputs requested on entry, not the number produced.
    int nOutAsked = -1;
};
// The method infos are created inside the class definition, where a test has no pointer to them,
// so they report through this shared record. A test that relies on "not called" must reset it
// first.
SeenCall seenCall;

// A method info with the inputs obj, x and an optional trailing input, one output "y". It
// records its call and answers `produce` outputs (0 or 1); its answer is a raw double scalar
// when `rawOutput`.
class RecordingMI final : public qcos::COSMethodInfo {
public:
    RecordingMI(const char* name, int produce, bool rawOutput, double answer = 1.0)
        : name_(name), produce_(produce), rawOutput_(rawOutput), answer_(answer) {
        // The create function gives a raw pointer; the unique_ptr takes it over and frees it with
        // the method info.
        signature_.reset(qcos::COSMethodSignature::createMethodSignature());
        signature_->addInput("any", "obj");
        signature_->addInput("any", "x");
        signature_->addInput("any", "extra");
        // obj and x are required and "extra" is not, so one input is refused while two or three
        // are accepted.
        signature_->setNumRequiredInputs(2);
        // The declared type and the kind of value that invoke writes both depend on rawOutput and
        // have to stay in step.
        signature_->addOutput(rawOutput ? "double scalar" : "any", "y");
    }
    const char* getName() const override { return name_; }
    const qcos::COSMethodSignature* getSignature() const override { return signature_.get(); }
    // nOutArgs works both ways: on entry it is the number asked for, on return the number
    // produced.
    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                const qcos::COSValue*) const override {
        // Must come before nOutArgs is overwritten below, or the number asked for would be lost.
        seenCall = SeenCall{nInArgs, nOutArgs};
        // With produce_ at 0 the output slot stays untouched and the count returned is 0, which is
        // how the tests get a missing answer.
        if (produce_ > 0) {
            outArgs[0] = rawOutput_ ? qcos::COSValue::fromDouble(answer_)
                                    : qcos::COSValue(qxCreateDoubleScalar(answer_));
        }
        nOutArgs = produce_;
    }

private:
    // Only the pointer is kept, so the name must outlive the method info; the string literals
    // passed in ProbeCI do.
    const char* name_;
    int produce_;
    bool rawOutput_;
    double answer_;
    std::unique_ptr<qcos::COSMethodSignature> signature_;
};

// Offers the recording methods in the combinations the tests need: with and without an answer, as
// an array and as a raw scalar. Objects carry no data of their own, hence the null instance data.
class ProbeCI final : public qcos::COSClassInfo {
public:
    const char* getName() const override { return "Probe"; }
    void defineClass(qcos::COSClass* builder, const qcos::COSClient*) override {
        builder->addMethodInfo(new RecordingMI("answers", 1, false));
        builder->addMethodInfo(new RecordingMI("answersNothing", 0, false));
        // Answers 0.0 rather than the default 1.0, so that a raw zero can be told from an answer
        // that was not given.
        builder->addMethodInfo(new RecordingMI("answersRawZero", 1, true, 0.0));
        builder->addMethodInfo(new RecordingMI("answersNoRaw", 0, true));
    }
    void* createInstanceData(qcos::COSInterface*) override { return nullptr; }
    void destroyInstanceData(qcos::COSInterface*, void*) override {}
};

// Supplies the package part of the name under which the fixture constructs "hostcallchecks.Probe".
class ProbePackageInfo final : public qcos::COSPackageInfo {
public:
    const char* getName() const override { return "hostcallchecks"; }
    void initialize(qcos::COSPackage* package) override { package->addClassInfo(new ProbeCI()); }
};

// The answer the authored raw-scalar methods give next.
std::function<qxArray*()>& nextAnswer() {
    // Lives as long as the program and is returned by reference, so a test can assign it. It
    // starts empty, and calling an empty std::function throws, so a test must set it before
    // calling "count" or "flag".
    static std::function<qxArray*()> make;
    return make;
}

// Each test gets a new object of two classes: Probe, whose method infos are written by hand, and
// Author, written with the authoring API. The same host checks can thus be tried on both kinds of
// method.
class HostCallChecks : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host::initialize();
        // The package outlives the suite, so it is added only if it is not there yet, for example
        // when the tests are repeated in one process.
        if (qcos::COSPackage::getPackage(qcos::COSNameID("hostcallchecks")) == nullptr) {
            qcos::COSPackage::addPackage(new ProbePackageInfo());
        }
        // The body is fixed when the class is defined, but it asks nextAnswer at each call: the
        // first pair of parentheses gets the stored function, the second runs it.
        auto answer = [](Call& c) { c.setOut(0, nextAnswer()()); };
        // "silent" sets no output and "second" only its last one, which leaves a gap in front; the
        // test of missing outputs needs both forms.
        ClassDef("hostcallchecks.Author")
            .inherits("handle")
            .method(Method("count").in("obj").out("n", "double scalar").body(answer))
            .method(Method("flag").in("obj").out("tf", "logical scalar").body(answer))
            .method(Method("silent").in("obj").out("y").body([](Call&) {}))
            .method(Method("second").in("obj").out("a").out("b").body(
                [](Call& c) { c.setOut(1, qxCreateDoubleScalar(2)); }))
            .method(Method("nargin").in("obj").in("x").in("z").out("n").body(
                [](Call& c) { c.setOut(0, qxCreateDoubleScalar(c.nargin())); }))
            .define();
    }

    void SetUp() override {
        probe_.reset(host::construct("hostcallchecks.Probe"));
        author_.reset(host::construct("hostcallchecks.Author"));
    }

    matrix::unique_array probe_;
    matrix::unique_array author_;
};

// ---- the number of inputs ----

TEST_F(HostCallChecks, FewerInputsThanRequiredAreRefusedNamingTheMethod) {
    qxArray* in[1] = {probe_.get()};
    qxArray* out[1] = {nullptr};
    // Clears what an earlier test recorded, so that -1 below really means this call did not reach
    // the body.
    seenCall = SeenCall();
    const resource_core::BaseMsgID msg =
        raisedMessage([&] { host::callMethod("answers", 1, out, 1, in); });
    EXPECT_EQ(msg.id(), "quarnhost:cos:notEnoughInputs");
    // The 2 is the number of inputs required, counting the object, not the number given.
    EXPECT_EQ(msg.arguments, (Args{str("answers"), num(2)}));
    EXPECT_EQ(seenCall.nIn, -1) << "the body never ran";
    EXPECT_EQ(out[0], nullptr);
}

TEST_F(HostCallChecks, TheBodyGetsExactlyTheInputsGivenAndAnOptionalOneMayBeLeftOut) {
    matrix::unique_array x(qxCreateDoubleScalar(1));
    // The table has three entries each time; only the count passed on decides whether "extra" is
    // given or left out.
    for (int given : {2, 3}) {
        qxArray* in[3] = {probe_.get(), x.get(), x.get()};
        qxArray* out[1] = {nullptr};
        host::callMethod("answers", 1, out, given, in);
        matrix::unique_array y(out[0]);
        EXPECT_EQ(seenCall.nIn, given);
        ASSERT_NE(y, nullptr);
    }
}

TEST_F(HostCallChecks, RequiredInputsLeaveOutAVariableListAndNeverExceedTheDeclaredOnes) {
    std::unique_ptr<qcos::COSMethodSignature> sig(
        qcos::COSMethodSignature::createMethodSignature());
    sig->addInput("any", "obj");
    sig->addInput("any", "varargin");
    // Without a number set, each declared input is required.
    EXPECT_EQ(sig->getNumRequiredInputs(), 2);
    // The name "varargin" alone changes nothing, as the 2 above shows; this call marks the last
    // input as a variable list and takes it out of the required ones, leaving 1.
    sig->setLastInputVarargin();
    EXPECT_EQ(sig->getNumRequiredInputs(), 1);
    // A request for 5 is held to the one input that can be required.
    sig->setNumRequiredInputs(5);
    EXPECT_EQ(sig->getNumRequiredInputs(), 1);
    sig->setNumRequiredInputs(0);
    EXPECT_EQ(sig->getNumRequiredInputs(), 0);
}

TEST_F(HostCallChecks, AuthoredMethodsMayBeCalledWithTrailingInputsLeftOut) {
    qxArray* in[1] = {author_.get()};
    qxArray* out[1] = {nullptr};
    // Three inputs are declared and none was made optional explicitly, yet the object alone is
    // enough. The body's count of 1 includes the object.
    host::callMethod("nargin", 1, out, 1, in);
    matrix::unique_array n(out[0]);
    EXPECT_EQ(qxGetScalar(n.get()), 1.0) << "the body sees how many it got";
}

// ---- outputs asked for ----

TEST_F(HostCallChecks, AnOutputAskedForButNotSetIsRefusedNamingMethodAndOutput) {
    matrix::unique_array x(qxCreateDoubleScalar(1));
    // authored chooses both the object and the number of inputs: Author's methods get the object
    // alone, Probe's also need x.
    struct Row {
        const char* method;
        bool authored;
        int nOut;
        Args expected;
    };
    // For "second" both outputs are asked for but only b is set, so the message names a, the first
    // one missing, with its position 1.
    const Row rows[] = {
        {"answersNothing", false, 1, {str("answersNothing"), str("y"), num(1)}},
        {"answersNoRaw", false, 1, {str("answersNoRaw"), str("y"), num(1)}},
        {"silent", true, 1, {str("silent"), str("y"), num(1)}},
        {"second", true, 2, {str("second"), str("a"), num(1)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.method);
        // Taken anew for each row, just before the call. For "second" the body creates the array
        // for b, which must be gone again after the refusal.
        const std::int64_t live = qxLiveArrayCount();
        qxArray* in[2] = {row.authored ? author_.get() : probe_.get(), x.get()};
        qxArray* out[2] = {nullptr, nullptr};
        const resource_core::BaseMsgID msg = raisedMessage(
            [&] { host::callMethod(row.method, row.nOut, out, row.authored ? 1 : 2, in); });
        EXPECT_EQ(msg.id(), "quarnhost:cos:outputNotSet");
        EXPECT_EQ(msg.arguments, row.expected);
        EXPECT_EQ(out[0], nullptr);
        EXPECT_EQ(out[1], nullptr);
        EXPECT_EQ(qxLiveArrayCount(), live) << "an output that was set is destroyed";
    }
}

TEST_F(HostCallChecks, NoOutputAskedForNeedsNoneAndARawZeroIsAnAnswer) {
    matrix::unique_array x(qxCreateDoubleScalar(1));
    qxArray* in[2] = {probe_.get(), x.get()};
    qxArray* out[1] = {nullptr};
    // The same method is refused when one output is asked for; with none asked for, producing none
    // is correct.
    EXPECT_NO_THROW(host::callMethod("answersNothing", 0, out, 2, in));
    EXPECT_EQ(out[0], nullptr);
    host::callMethod("answersRawZero", 1, out, 2, in);
    // A raw 0.0 must arrive as an array holding zero, not as a missing output.
    matrix::unique_array zero(out[0]);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(qxGetScalar(zero.get()), 0.0);
}

// ---- answers declared as raw scalars ----

qxArray* complexOne() {
    // The value 1 + 2i has one element, so it is refused for being complex and not for its size.
    qxArray* a = qxCreateDoubleMatrix(1, 1, qxCOMPLEX);
    qxGetPr(a)[0] = 1;
    qxGetPi(a)[0] = 2;
    return a;
}
qxArray* row34() {
    qxArray* a = qxCreateDoubleMatrix(1, 2);
    qxGetPr(a)[0] = 3;
    qxGetPr(a)[1] = 4;
    return a;
}

TEST_F(HostCallChecks, ARawScalarAnswerThatIsNoRealScalarIsRefusedNamingTheMethod) {
    // type is the declared output type, which the message must quote beside the method name and
    // the output's position.
    struct Row {
        const char* label;
        const char* method;
        const char* type;
        std::function<qxArray*()> answer;
    };
    // NaN is listed for "flag" only, because a "count" that is NaN is accepted, as the next test
    // shows.
    const Row rows[] = {
        {"a row", "count", "double scalar", row34},
        {"empty", "count", "double scalar", [] { return qxCreateDoubleMatrix(0, 0); }},
        {"text", "count", "double scalar", [] { return qxCreateString("x"); }},
        {"complex", "count", "double scalar", complexOne},
        {"cell", "count", "double scalar", [] { return qxCreateCellMatrix(1, 1); }},
        {"a row", "flag", "logical scalar", row34},
        {"text", "flag", "logical scalar", [] { return qxCreateString("y"); }},
        {"NaN", "flag", "logical scalar",
         [] { return qxCreateDoubleScalar(std::numeric_limits<double>::quiet_NaN()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.method) + ": " + row.label);
        nextAnswer() = row.answer;
        const std::int64_t live = qxLiveArrayCount();
        // Through the call entry, and as the library calls it: the method info directly.
        qxArray* in[1] = {author_.get()};
        qxArray* out[1] = {nullptr};
        resource_core::BaseMsgID msg =
            raisedMessage([&] { host::callMethod(row.method, 1, out, 1, in); });
        EXPECT_EQ(msg.id(), "quarnhost:cos:invalidOutputType");
        EXPECT_EQ(msg.arguments, (Args{str(row.method), num(1), str(row.type)}));
        EXPECT_EQ(out[0], nullptr);

        qcos::COSClass* cls = qcos::COSClass::getClassInterface("hostcallchecks.Author");
        // This second route goes round host::callMethod, so it passes only if the method info
        // checks its own answer.
        const qcos::COSMethodInfo* mi = qcos::cosiToMethod(cls->findMethodMember(row.method));
        const qcos::COSValue args[1] = {qcos::COSValue(author_.get())};
        qcos::COSValue results[1];
        int nOut = 1;
        msg =
            raisedMessage([&] { mi->invoke(cls->getDefinitionContext(), nOut, results, 1, args); });
        EXPECT_EQ(msg.id(), "quarnhost:cos:invalidOutputType");
        // Covers both routes at once: the body made a new array for each call, and neither may
        // remain.
        EXPECT_EQ(qxLiveArrayCount(), live) << "the refused answer is destroyed";
    }
}

TEST_F(HostCallChecks, RealNumericAndLogicalScalarsPassForTheLibraryToJudge) {
    struct Row {
        const char* method;
        std::function<qxArray*()> answer;
        double expected;
    };
    // The values must come out unchanged, without rounding, range check or sign check: 2147483648
    // is one more than the largest 32-bit signed integer. The declared type is not strict either,
    // as "count" takes a logical and an int32, and "flag" takes a double.
    const Row rows[] = {
        {"count", [] { return qxCreateDoubleScalar(2.5); }, 2.5},
        {"count", [] { return qxCreateDoubleScalar(-1); }, -1.0},
        {"count", [] { return qxCreateDoubleScalar(2147483648.0); }, 2147483648.0},
        {"count", [] { return qxCreateLogicalScalar(true); }, 1.0},
        {"count",
         [] {
             qxArray* a = qxCreateNumericMatrix(1, 1, qxINT32_CLASS);
             static_cast<std::int32_t*>(qxGetData(a))[0] = 7;
             return a;
         },
         7.0},
        {"count", [] { return qxCreateDoubleScalar(std::nan("")); }, std::nan("")},
        {"flag", [] { return qxCreateDoubleScalar(0); }, 0.0},
        {"flag", [] { return qxCreateLogicalScalar(true); }, 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.method);
        nextAnswer() = row.answer;
        qxArray* in[1] = {author_.get()};
        qxArray* out[1] = {nullptr};
        host::callMethod(row.method, 1, out, 1, in);
        matrix::unique_array answer(out[0]);
        ASSERT_NE(answer, nullptr);
        // NaN is not equal to itself, so EXPECT_EQ would fail even on the right answer.
        if (std::isnan(row.expected)) {
            EXPECT_TRUE(std::isnan(qxGetScalar(answer.get()))) << "a NaN count passes as it is";
        } else {
            EXPECT_EQ(qxGetScalar(answer.get()), row.expected);
        }
    }
}

} // namespace
