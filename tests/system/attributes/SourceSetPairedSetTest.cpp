// A set of a property that is the paired property of a source set: inside the System block or
// while the lock status is restored it is stored as any other; elsewhere its policy decides, and
// a paired property without a policy is open.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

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

// A paired property for which the object has no source-set policy is open: the set is stored.
TEST_F(SourceSetPairedSet, ElsewhereAPairedPropertyWithoutPolicyIsStored) {
    Object obj(kPaired);
    markPaired(obj, "P");
    obj.set("P", 7);
    EXPECT_EQ(obj.storedScalar("P"), 7.0);
}

} // namespace
