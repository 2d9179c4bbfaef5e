// A set of a property that is the paired property of a source set: inside the System block or
// while the lock status is restored it is stored as any other; elsewhere its policy would
// decide, and without source-set policies that is an internal fault.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include <foundation/except.hpp>

#include "CustomPropertySetTestSupport.hpp"
#include "core/FlagGuard.hpp"
#include "core/MetaRecords.hpp"

namespace {

using namespace propertyset_test::names;

constexpr const char* kPaired = "t.pairedset.Paired";

// Marks the class's record of `name` as a source set's paired property.
void markPaired(const Object& obj, const char* name) {
    soqcos::impl::MetaProperty* own =
        soqcos::findPropertyState(*obj.impl().getMetaClass(), std::string(name));
    ASSERT_NE(own, nullptr) << name;
    if (!own->pluginData.contains(soqcos::kPropertySourceSetPairedKey)) {
        own->pluginData.emplace<int>(soqcos::kPropertySourceSetPairedKey, 0);
    }
}

class SourceSetPairedSet : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ClassDef(kPaired)
            .inherits("quarn.System")
            .property(Prop("P").defaultValue(qxCreateDoubleScalar(1)).attr("PositiveInteger"))
            .define();
    }
};

TEST_F(SourceSetPairedSet, StoredInsideTheSystemBlockAndWhileTheLockStatusIsRestored) {
    Object obj(kPaired);
    markPaired(obj, "P");
    {
        const soqcos::detail::SaveAndRestore block(obj.sysObj().inSystemBlock, std::uint8_t{1});
        obj.set("P", 5);
    }
    EXPECT_EQ(obj.storedScalar("P"), 5.0);
    {
        const soqcos::detail::SaveAndRestore restoring(obj.sysObj().restoringLockStatus,
                                                       std::uint8_t{1});
        obj.set("P", 6);
    }
    EXPECT_EQ(obj.storedScalar("P"), 6.0);
}

TEST_F(SourceSetPairedSet, ElsewhereTheSetIsAnInternalFaultAndNothingIsStored) {
    Object obj(kPaired);
    markPaired(obj, "P");
    EXPECT_THROW(obj.set("P", 7), foundation::core::except::InternalError);
    EXPECT_EQ(obj.storedScalar("P"), 1.0);
}

} // namespace
