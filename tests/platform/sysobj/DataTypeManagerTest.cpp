// Tests of the data-type questions: enumeration and fixed-point objects, and arrays that are
// neither.
#include <sysobj/DataTypeManager.hpp>

#include <gtest/gtest.h>

#include <host/Authoring.hpp>
#include <host/Host.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/COSClass.hpp>
#include <qx/qxArray.hpp>

namespace {

TEST(DataTypeManager, NullAndBuiltInArraysAreNeitherEnumerationsNorFixedPoint) {
    matrix::unique_array dbl(qxCreateDoubleScalar(1.0));
    matrix::unique_array text(qxCreateString("embedded.fi"));
    const qxArray* const arrays[] = {nullptr, dbl.get(), text.get()};
    for (const qxArray* a : arrays) {
        EXPECT_FALSE(sysobj::DataTypeManager::isDTypeIdFromQxArrayEnum(a));
        EXPECT_FALSE(sysobj::isFi(a));
    }
}

} // namespace

namespace {

// Classes of the object cases: a fixed-point class, one derived from it, an unrelated class and
// an enumeration.
class DataTypeManagerObjects : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host::initialize();
        using host::authoring::ClassDef;
        if (qcos::COSClass::getClassInterface("embedded.fi") == nullptr) {
            ClassDef("embedded.fi").define();
        }
        ClassDef("sysobjtest.ScaledFi").inherits("embedded.fi").define();
        ClassDef("sysobjtest.Plain").define();
        ClassDef("sysobjtest.Mode").enumMember("Off", 0).enumMember("On", 1).define();
    }
};

TEST_F(DataTypeManagerObjects, FixedPointIsAnObjectOfEmbeddedFiOrADerivedClass) {
    const std::int64_t live = qxLiveArrayCount();
    {
        matrix::unique_array fi(host::construct("embedded.fi"));
        matrix::unique_array derived(host::construct("sysobjtest.ScaledFi"));
        matrix::unique_array plain(host::construct("sysobjtest.Plain"));
        ASSERT_NE(fi, nullptr);
        ASSERT_NE(derived, nullptr);
        ASSERT_NE(plain, nullptr);
        EXPECT_TRUE(sysobj::isFi(fi.get()));
        EXPECT_TRUE(sysobj::isFi(derived.get()));
        EXPECT_FALSE(sysobj::isFi(plain.get()));
        EXPECT_FALSE(sysobj::DataTypeManager::isDTypeIdFromQxArrayEnum(fi.get()));
        EXPECT_FALSE(sysobj::DataTypeManager::isDTypeIdFromQxArrayEnum(plain.get()));
    }
    EXPECT_EQ(qxLiveArrayCount(), live);
}

TEST_F(DataTypeManagerObjects, EnumerationObjectIsRecognisedAndIsNotFixedPoint) {
    matrix::unique_array mode(host::construct("sysobjtest.Mode"));
    ASSERT_NE(mode, nullptr);
    EXPECT_TRUE(sysobj::DataTypeManager::isDTypeIdFromQxArrayEnum(mode.get()));
    EXPECT_FALSE(sysobj::isFi(mode.get()));
}

} // namespace
