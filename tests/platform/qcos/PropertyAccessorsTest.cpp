// Set and get methods of host-language properties: each assignment or read runs the method once,
// and the method's own store or read of the same property on the same object is the stored value.
#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

using namespace host::authoring;

namespace {

constexpr const char* kClass = "accessors.Pair";

int setRuns = 0;
int getRuns = 0;

// The object's own access, as a method of its class makes it.
const qcos::COSClient* own() {
    return qcos::COSClass::getClassInterface(kClass)->getDefinitionContext();
}

double scalarOf(qxArray* owned) {
    const matrix::unique_array a(owned);
    return qxGetScalar(a.get());
}

class PropertyAccessors : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host::initialize();
        ClassDef(kClass)
            .inherits("handle")
            // Stores twice the value and sets Other to the value given: the store of Other is an
            // assignment of its own, which runs Other's set method.
            .property(Prop("Twice").defaultValue(qxCreateDoubleScalar(0)).setMethod([](Call& c) {
                ++setRuns;
                const matrix::unique_array twice(qxCreateDoubleScalar(2 * qxGetScalar(c.in(1))));
                c.self()->setPropertyArray("Twice", twice.get(), c.definitionContext());
                c.self()->setPropertyArray("Other", c.in(1), c.definitionContext());
            }))
            .property(Prop("Other").defaultValue(qxCreateDoubleScalar(0)).setMethod([](Call& c) {
                ++setRuns;
                const matrix::unique_array plusOne(qxCreateDoubleScalar(qxGetScalar(c.in(1)) + 1));
                c.self()->setPropertyArray("Other", plusOne.get(), c.definitionContext());
            }))
            // Reads one more than it holds.
            .property(Prop("Next").defaultValue(qxCreateDoubleScalar(5)).getMethod([](Call& c) {
                ++getRuns;
                const double held =
                    scalarOf(c.self()->getPropertyArray("Next", c.definitionContext()));
                c.setOut(0, qxCreateDoubleScalar(held + 1));
            }))
            .define();
    }
    void SetUp() override { setRuns = getRuns = 0; }
};

TEST_F(PropertyAccessors, ASetMethodRunsOnceAndItsOwnStoreIsStored) {
    const matrix::unique_array object(host::construct(kClass));
    qcos::COSInterface* self = omGetLiveArrayElement(object.get(), 0);
    const matrix::unique_array three(qxCreateDoubleScalar(3));
    self->setPropertyArray("Twice", three.get());
    EXPECT_EQ(setRuns, 2) << "Twice's set method, then Other's for the store of Other";
    EXPECT_EQ(scalarOf(self->getPropertyArray("Twice", own())), 6.0);
    EXPECT_EQ(scalarOf(self->getPropertyArray("Other", own())), 4.0)
        << "a store of another property runs that property's set method";
}

TEST_F(PropertyAccessors, AGetMethodRunsOnceAndItsOwnReadIsTheStoredValue) {
    const matrix::unique_array object(host::construct(kClass));
    qcos::COSInterface* self = omGetLiveArrayElement(object.get(), 0);
    EXPECT_EQ(scalarOf(self->getPropertyArray("Next")), 6.0);
    EXPECT_EQ(getRuns, 1);
    EXPECT_EQ(scalarOf(self->getPropertyArray("Next")), 6.0) << "every read runs it anew";
    EXPECT_EQ(getRuns, 2);
}

} // namespace
