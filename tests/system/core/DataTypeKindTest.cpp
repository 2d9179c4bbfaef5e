// What the library's integer data types say about the values they hold: arrays, never raw
// scalars.
#include <gtest/gtest.h>

#include <qcos/COSDataType.hpp>

namespace {

TEST(DataTypeKind, IntegerTypesHoldArraysNotRawScalars) {
    for (const char* name : {"PositiveInteger", "NonnegativeInteger"}) {
        const qcos::COSDataType* type = qcos::COSTypeRepository::getType(name);
        ASSERT_NE(type, nullptr) << name;
        EXPECT_TRUE(type->isArrayValued()) << name;
        EXPECT_FALSE(type->isScalarValued()) << name;
        EXPECT_EQ(type->getElementType(), nullptr) << name;
    }
}

} // namespace
