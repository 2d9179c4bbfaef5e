// The host's built-in functions delete, feval and quarn.system.SysQex.canGenerateQex.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

#include "MessageAssertions.hpp"

namespace {

using testing_support::num;
using testing_support::raisedMessage;
using testing_support::str;

// Calls the host's built-in functions by name and checks their results, the messages they raise
// and the arrays they leave alive. The suite defines two handle classes once, one with a delete
// method and one without. The delete method adds to this counter, which is shared by the whole
// file and reset before each test. Calls go through host::callFunction with borrowed inputs, while
// results are taken over by unique_array.
int deletes = 0;

class ObjectServiceBuiltins : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host::initialize();
        using host::authoring::Call;
        using host::authoring::ClassDef;
        using host::authoring::Method;
        // The body captures nothing and reaches the counter as a global, so the class can stay
        // defined after this function returns.
        ClassDef("builtinstest.WithDelete")
            .inherits("handle")
            .method(Method("delete").in("obj").body([](Call&) { ++deletes; }))
            .define();
        ClassDef("builtinstest.Plain").inherits("handle").define();
    }
    void SetUp() override { deletes = 0; }
};

// Asks for no outputs and therefore passes no output array. The caller still owns the array
// afterwards, which lets the tests look at the object once it is deleted.
void callDelete(qxArray* object) {
    qxArray* in[1] = {object};
    host::callFunction("delete", 0, nullptr, 1, in);
}

TEST_F(ObjectServiceBuiltins, DeleteRunsTheObjectsDeleteOnce) {
    const matrix::unique_array object(host::construct("builtinstest.WithDelete"));
    callDelete(object.get());
    EXPECT_EQ(deletes, 1);
    // Deleting ends the object but not the array that refers to it, so element 0 can still be
    // asked for its state.
    EXPECT_TRUE(omGetLiveArrayElement(object.get(), 0)->isDeleted());
    callDelete(object.get());
    EXPECT_EQ(deletes, 1) << "a deleted object is not deleted again";
}

TEST_F(ObjectServiceBuiltins, DeleteMarksAnObjectWithoutDeleteMethodDeleted) {
    const matrix::unique_array object(host::construct("builtinstest.Plain"));
    callDelete(object.get());
    // The deleted mark does not depend on the class having a delete method of its own.
    EXPECT_TRUE(omGetLiveArrayElement(object.get(), 0)->isDeleted());
}

TEST_F(ObjectServiceBuiltins, DeleteRefusesWhatIsNoScalarObject) {
    const matrix::unique_array number(qxCreateDoubleScalar(1));
    const resource_core::BaseMsgID msg = raisedMessage([&] { callDelete(number.get()); });
    EXPECT_EQ(msg.id(), "quarnhost:cos:invalidArgumentType");
    // The whole list is compared, so the number and order of the message arguments matter as well
    // as their text.
    EXPECT_EQ(msg.arguments, (std::vector<resource_core::MessageArgument>{str("delete"), num(1),
                                                                          str("object scalar")}));
}

TEST_F(ObjectServiceBuiltins, FevalCallsTheNamedFunction) {
    host::registerFunction(
        "builtinstest.twice", [](int, qxArray** out, int nIn, qxArray* const* in) {
            // Gives -1 unless exactly one argument arrives. If feval passed its own first argument
            // on, nIn would be 2 and the result -1 instead of 2 * 21 = 42.
            out[0] = qxCreateDoubleScalar(nIn == 1 ? 2 * qxGetScalar(in[0]) : -1);
        });
    // Taken before the inner block, whose arrays are all freed at its end. The later comparison
    // thus covers both the successful call and the refused one.
    const std::int64_t before = qxLiveArrayCount();
    {
        const matrix::unique_array name(qxCreateString("builtinstest.twice"));
        const matrix::unique_array x(qxCreateDoubleScalar(21));
        qxArray* in[2] = {name.get(), x.get()};
        qxArray* out[1] = {nullptr};
        host::callFunction("feval", 1, out, 2, in);
        const matrix::unique_array y(out[0]);
        EXPECT_EQ(qxGetScalar(y.get()), 42);
        const matrix::unique_array number(qxCreateDoubleScalar(3));
        qxArray* bad[1] = {number.get()};
        const resource_core::BaseMsgID msg =
            raisedMessage([&] { host::callFunction("feval", 1, out, 1, bad); });
        EXPECT_EQ(msg.id(), "quarnhost:cos:invalidArgumentType");
        // The third argument names what was expected, in the same place as "object scalar" in the
        // refusal by delete.
        EXPECT_EQ(msg.arguments[2], str("function name"));
    }
    EXPECT_EQ(qxLiveArrayCount(), before);
    // Takes the name out of the host again so that it does not stay registered for later tests.
    host::unregisterFunction("builtinstest.twice");
}

TEST_F(ObjectServiceBuiltins, ConstructingWithAClientRunsTheConstructors) {
    const matrix::unique_array object(omConstructObjectWithClient(
        qcos::COSNameID("builtinstest.WithDelete"), 0, nullptr, qcos::COSGetPublicClient()));
    EXPECT_EQ(qxGetClassName(object.get()), "builtinstest.WithDelete");
    // The returned array is ignored because the call is expected to raise before there is one.
    EXPECT_EQ(raisedMessage([] {
                  omConstructObjectWithClient(qcos::COSNameID("builtinstest.NoSuchClass"), 0,
                                              nullptr, qcos::COSGetPublicClient());
              }).id(),
              "quarnhost:cos:undefinedClass");
}

TEST_F(ObjectServiceBuiltins, ThisHostGeneratesNoCode) {
    qxArray* out[1] = {nullptr};
    host::callFunction("quarn.system.SysQex.canGenerateQex", 1, out, 0, nullptr);
    const matrix::unique_array answer(out[0]);
    // Checked first because a value that is no logical scalar could also pass the "not true" test
    // below.
    EXPECT_TRUE(qxIsLogicalScalar(answer.get()));
    EXPECT_FALSE(qxIsLogicalScalarTrue(answer.get()));
}

} // namespace
