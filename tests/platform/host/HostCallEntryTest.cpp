// The host's call entry with method infos written directly against the class-object system, and
// the host's own equality functions.
#include <gtest/gtest.h>

#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/COSMethod.hpp>
#include <qcos/COSPackage.hpp>
#include <qx/qxArray.hpp>

#include "MessageAssertions.hpp"

using testing_support::raisedMessage;
using testing_support::str;

namespace {

// Always produces both declared outputs, the first a raw double scalar, the second an array or
// a raw double scalar, whatever number the caller asked for (the method-info contract gives it
// room for its declared outputs).
class BothOutputsMI final : public qcos::COSMethodInfo {
public:
    BothOutputsMI(const char* name, bool secondIsArray)
        : name_(name), secondIsArray_(secondIsArray) {
        // The signature lives as long as the method info, because getSignature() hands out a bare
        // pointer to it.
        signature_.reset(qcos::COSMethodSignature::createMethodSignature());
        signature_->addInput("any", "obj");
        signature_->addOutput("double scalar", "a");
        signature_->addOutput(secondIsArray ? "any" : "double scalar", "b");
    }
    const char* getName() const override { return name_; }
    const qcos::COSMethodSignature* getSignature() const override { return signature_.get(); }
    // The requested output count is left unread, and nOutArgs is set to 2 on each call. A caller
    // that asked for one output therefore gets one value more than it has room for in its own
    // array.
    void invoke(const qcos::COSClient*, int& nOutArgs, qcos::COSValue* outArgs, int,
                const qcos::COSValue*) const override {
        outArgs[0] = qcos::COSValue::fromDouble(1.0);
        // The 2-by-2 matrix counts as a live array, so dropping this value without destroying it
        // would raise qxLiveArrayCount() by one. With secondIsArray_ false the slot holds the
        // number 2.0 instead.
        outArgs[1] = secondIsArray_ ? qcos::COSValue(qxCreateDoubleMatrix(2, 2))
                                    : qcos::COSValue::fromDouble(2.0);
        nOutArgs = 2;
    }

private:
    // Holds the caller's pointer without copying the text, so the name must outlive this object;
    // the string literals passed below do.
    const char* name_;
    bool secondIsArray_;
    std::unique_ptr<qcos::COSMethodSignature> signature_;
};

class ThingCI final : public qcos::COSClassInfo {
public:
    const char* getName() const override { return "Thing"; }
    void defineClass(qcos::COSClass* builder, const qcos::COSClient*) override {
        // The two methods differ in the kind of their second output, so the test covers dropping a
        // raw number as well as dropping an array.
        builder->addMethodInfo(new BothOutputsMI("twoScalars", false));
        builder->addMethodInfo(new BothOutputsMI("scalarAndArray", true));
    }
    // Objects of this class carry no data of their own, which leaves destroyInstanceData() nothing
    // to release.
    void* createInstanceData(qcos::COSInterface*) override { return nullptr; }
    void destroyInstanceData(qcos::COSInterface*, void*) override {}
};

class ThingPackageInfo final : public qcos::COSPackageInfo {
public:
    const char* getName() const override { return "hostcallentry"; }
    void initialize(qcos::COSPackage* package) override { package->addClassInfo(new ThingCI()); }
};

class HostCallEntry : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host::initialize();
        // The package outlives the suite, so a repeated run in the same process finds it and does
        // not add it twice.
        if (qcos::COSPackage::getPackage(qcos::COSNameID("hostcallentry")) == nullptr) {
            qcos::COSPackage::addPackage(new ThingPackageInfo());
        }
    }
};

TEST_F(HostCallEntry, SurplusOutputsOfAMethodInfoAreDroppedWithoutLeaks) {
    matrix::unique_array object(host::construct("hostcallentry.Thing"));
    ASSERT_NE(object, nullptr);
    for (const char* method : {"twoScalars", "scalarAndArray"}) {
        SCOPED_TRACE(method);
        // Counted after the object is built, so the object is in both counts and cancels out.
        const std::int64_t live = qxLiveArrayCount();
        {
            // There is room for one output only, while the method produces two; the second has to
            // be dropped before results are copied here.
            qxArray* out[1] = {nullptr};
            qxArray* in[1] = {object.get()};
            host::callMethod(method, 1, out, 1, in, qcos::COSGetPublicClient());
            // Takes ownership of the wanted output and frees it at the end of this block, before
            // the count is compared. Any difference left then comes from the call itself.
            matrix::unique_array first(out[0]);
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(qxGetScalar(first.get()), 1.0);
        }
        EXPECT_EQ(qxLiveArrayCount(), live) << "the surplus second output was not freed";
    }
}

// One argument is too few for either function. Both names are tried so that a message naming the
// other function would fail.
TEST(HostEquality, WrongArgumentCountNamesTheFunctionCalled) {
    host::initialize();
    matrix::unique_array one(qxCreateDoubleScalar(1));
    for (const char* name : {"isequal", "isequalwithequalnans"}) {
        qxArray* out[1] = {nullptr};
        qxArray* in[1] = {one.get()};
        const resource_core::BaseMsgID msg =
            raisedMessage([&] { host::callFunction(name, 1, out, 1, in); });
        EXPECT_EQ(msg.id(), "quarnhost:function:undefinedFunction") << name;
        ASSERT_EQ(msg.arguments.size(), 1u) << name;
        EXPECT_EQ(msg.arguments[0], str(name));
        // A call that raises leaves the output slot as it was, so there is nothing to free here.
        EXPECT_EQ(out[0], nullptr);
    }
}

} // namespace
