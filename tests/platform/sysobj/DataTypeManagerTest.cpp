// Tests of the data-type questions on arrays that are not objects.
#include <sysobj/DataTypeManager.hpp>

#include <gtest/gtest.h>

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
