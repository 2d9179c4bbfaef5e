// The Type of a dimension constraint: a constraint whose Type holds no enumeration value (or an
// enumeration array without elements) is an internal error, and nothing is left allocated.
#include "core/HostCalls.hpp"

#include <cstdint>

#include <gtest/gtest.h>

#include <foundation/except.hpp>
#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>

namespace soqcos {
namespace {

TEST(DimensionConstraintType, ATypeThatIsNoEnumerationValueIsAnInternalError) {
    using namespace host::authoring;
    ClassDef("coretest.dimsconstraint.NumberType")
        .inherits("handle")
        .property(Prop("Type").defaultValue(qxCreateDoubleScalar(3)))
        .define();
    ClassDef("coretest.dimsconstraint.EmptyType")
        .inherits("handle")
        .property(Prop("Type").defaultValue(qxCreateDoubleMatrix(0, 0)))
        .define();
    // An enumeration array with no element holds no member to read either.
    ClassDef("coretest.dimsconstraint.Kind").enumMember("Fixed", 0).define();
    ClassDef("coretest.dimsconstraint.NoMemberType")
        .inherits("handle")
        .property(Prop("Type").defaultValue(omCreateQCOSEmpty("coretest.dimsconstraint.Kind")))
        .define();
    for (const char* cls :
         {"coretest.dimsconstraint.NumberType", "coretest.dimsconstraint.EmptyType",
          "coretest.dimsconstraint.NoMemberType"}) {
        matrix::unique_array constraint(host::construct(cls));
        ASSERT_NE(constraint, nullptr) << cls;
        const std::int64_t before = qxLiveArrayCount();
        EXPECT_THROW(getSysObjTypeEnumFromDimsConstraint(constraint),
                     foundation::core::except::InternalError)
            << cls;
        EXPECT_EQ(qxLiveArrayCount(), before) << cls << ": the Type read is destroyed";
        EXPECT_NE(constraint, nullptr) << cls << ": the constraint stays with the caller";
    }
}

} // namespace
} // namespace soqcos
