// Calling a package function through the object manager's method call: its answers are handed
// out as asked, and an answer given to a call that asked for none is not leaked.
#include <gtest/gtest.h>

#include <host/HostFunctions.hpp>
#include <qcos/COSClient.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

namespace {

constexpr const char* kPackage = "t.pkgcall";
constexpr const char* kFunction = "t.pkgcall.answer";

class PackageFunctionCall : public ::testing::Test {
protected:
    void SetUp() override {
        // Gives its answer whenever it has room for one, as a function that always sets `ans`.
        host::registerFunction(kFunction, [](int, qxArray** out, int, qxArray* const*) {
            if (out != nullptr) {
                out[0] = qxCreateDoubleScalar(7);
            }
        });
    }
    void TearDown() override { host::unregisterFunction(kFunction); }

    static bool call(int& nOut, qcos::COSValue* out) {
        return omCallMethod(qcos::COSNameID(kPackage), "answer", qcos::COSGetPublicClient(), nOut,
                            out, 0, nullptr, false);
    }
};

TEST_F(PackageFunctionCall, AnAskedAnswerIsHandedOut) {
    int nOut = 1;
    qcos::COSValue out[1];
    ASSERT_TRUE(call(nOut, out));
    ASSERT_EQ(nOut, 1);
    qxArray* answer = out[0].array();
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(qxGetScalar(answer), 7.0);
    qxDestroyArray(answer);
}

TEST_F(PackageFunctionCall, AnAnswerNobodyAskedForIsNotLeftInTheRoom) {
    int nOut = 0;
    qcos::COSValue out[1];
    ASSERT_TRUE(call(nOut, out));
    EXPECT_EQ(nOut, 0);
    EXPECT_EQ(out[0].array(), nullptr) << "the unasked answer is dropped, not handed out";
    EXPECT_EQ(host::callCount(kFunction), 1);
}

} // namespace
