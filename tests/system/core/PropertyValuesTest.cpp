// A property value as an array and back: raw-scalar-typed properties hold the scalar itself,
// every other property an array.
#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/COSProp.hpp>

#include "MessageAssertions.hpp"
#include "SystemInterfaceTestSupport.hpp"
#include "core/PropertyValues.hpp"

namespace {

using namespace host::authoring;

constexpr const char* kTyped = "t.propertyvalues.Typed";

class PropertyValues : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ClassDef(kTyped)
            .property(Prop("D").type("double scalar").defaultValue(qxCreateDoubleScalar(1)))
            .property(Prop("L").type("logical scalar").defaultValue(qxCreateLogicalScalar(false)))
            .property(Prop("A").defaultValue(qxCreateDoubleScalar(0)))
            .define();
    }

    void SetUp() override { object_ = systeminterface_test::construct(kTyped); }

    const qcos::COSPropInfo& info(const char* name) const {
        return *qcos::cosiToProp(systeminterface_test::objectOf(object_.get())->findProperty(name));
    }

private:
    matrix::unique_array object_;
};

TEST_F(PropertyValues, CopyMakesTheScalarArrayOfARawScalar) {
    const matrix::unique_array d =
        soqcos::copyOfPropertyValue(info("D"), qcos::COSValue::fromDouble(2.5));
    ASSERT_TRUE(qxGetClassID(d.get()) == qxDOUBLE_CLASS && qxIsScalar(d.get()));
    EXPECT_EQ(qxGetScalar(d.get()), 2.5);

    const matrix::unique_array l =
        soqcos::copyOfPropertyValue(info("L"), qcos::COSValue::fromBool(true));
    ASSERT_TRUE(qxIsLogical(l.get()) && qxIsScalar(l.get()));
    EXPECT_EQ(qxGetScalar(l.get()), 1.0);
}

TEST_F(PropertyValues, CopyOfAnArrayIsADeepCopyAndNoValueIsTheEmptyDouble) {
    const matrix::unique_array source(qxCreateString("abc"));
    const matrix::unique_array copy =
        soqcos::copyOfPropertyValue(info("A"), qcos::COSValue(source.get()));
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_NE(copy.get(), source.get());
    EXPECT_TRUE(qxAreMatricesEqualNanOptional(copy.get(), source.get(), true));

    const matrix::unique_array none = soqcos::copyOfPropertyValue(info("A"), qcos::COSValue());
    ASSERT_TRUE(qxGetClassID(none.get()) == qxDOUBLE_CLASS);
    EXPECT_EQ(qxGetNumberOfElements(none.get()), 0u);
    EXPECT_EQ(qxGetM(none.get()), 0u);
}

TEST_F(PropertyValues, RepresentationHandsAnArrayOverAndConvertsForARawScalar) {
    qxArray* array = qxCreateString("abc");
    const qcos::COSValue kept = soqcos::inPropertyRepresentation(info("A"), array);
    EXPECT_EQ(kept.array(), array);
    qxDestroyArray(kept.array());

    // The array is destroyed once its scalar is taken (the leak check sees it otherwise).
    const qcos::COSValue d = soqcos::inPropertyRepresentation(info("D"), qxCreateDoubleScalar(3));
    EXPECT_EQ(d.scalarDouble(), 3.0);
    const qcos::COSValue l = soqcos::inPropertyRepresentation(info("L"), qxCreateDoubleScalar(2));
    EXPECT_TRUE(l.scalarBool());
}

TEST_F(PropertyValues, RepresentationRefusesAnArrayThatIsNoScalarAndDestroysIt) {
    const resource_core::BaseMsgID raised = testing_support::raisedMessage(
        [&] { soqcos::inPropertyRepresentation(info("D"), qxCreateDoubleMatrix(1, 2)); });
    EXPECT_EQ(raised.id(), "quarnhost:cos:invalidValueForType");
}

} // namespace
