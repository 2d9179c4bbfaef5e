// The scope guards of the per-object flags: a saved field or setting comes back on every way
// out, and the tunable-write guard writes only inside the System block.
#include <cstdint>
#include <stdexcept>

#include <gtest/gtest.h>

#include <sysobj/SysObj.hpp>

#include "core/FlagGuard.hpp"

namespace {

using soqcos::detail::SaveAndRestore;
using soqcos::detail::TunableWriteRefusal;

TEST(SaveAndRestore, AFieldIsWrittenAndNestedGuardsGiveTheOuterValueBack) {
    sysobj::SysObj sysObj;
    {
        SaveAndRestore outer(sysObj.inImplCall, std::uint8_t{1});
        EXPECT_EQ(sysObj.inImplCall, 1);
        {
            SaveAndRestore inner(sysObj.inImplCall, std::uint8_t{0});
            EXPECT_EQ(sysObj.inImplCall, 0);
            EXPECT_EQ(inner.saved(), 1);
        }
        EXPECT_EQ(sysObj.inImplCall, 1);
    }
    EXPECT_EQ(sysObj.inImplCall, 0);
}

TEST(SaveAndRestore, ASettingBehindGetterAndSetterComesBackWhenAnExceptionPasses) {
    sysobj::SysObj sysObj;
    sysObj.setForceRequireStateResetOnDimChange(false);
    try {
        SaveAndRestore forceReset(sysObj, &sysobj::SysObj::getForceRequireStateResetOnDimChange,
                                  &sysobj::SysObj::setForceRequireStateResetOnDimChange, true);
        EXPECT_TRUE(sysObj.getForceRequireStateResetOnDimChange());
        EXPECT_FALSE(forceReset.saved());
        throw std::runtime_error("leaves the scope");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(sysObj.getForceRequireStateResetOnDimChange());
}

struct TunableWriteCase {
    bool inSystemBlock;
    TunableWriteRefusal::AtEntry atEntry;
    std::uint8_t before;        // the guard byte before the scope
    std::uint8_t atStart;       // after the guard is made
    std::uint8_t afterRefuse;   // after refuse()
    std::uint8_t afterTheScope; // when the guard has ended
};

class TunableWriteRefusalRule : public testing::TestWithParam<TunableWriteCase> {};

TEST_P(TunableWriteRefusalRule, WritesOnlyInsideTheSystemBlock) {
    const TunableWriteCase& c = GetParam();
    sysobj::SysObj sysObj;
    sysObj.inSystemBlock = c.inSystemBlock ? 1 : 0;
    sysObj.tunableWriteGuard = c.before;
    {
        TunableWriteRefusal guard(sysObj, c.atEntry);
        EXPECT_EQ(sysObj.tunableWriteGuard, c.atStart);
        guard.refuse();
        EXPECT_EQ(sysObj.tunableWriteGuard, c.afterRefuse);
    }
    EXPECT_EQ(sysObj.tunableWriteGuard, c.afterTheScope);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TunableWriteRefusalRule,
    testing::Values(TunableWriteCase{true, TunableWriteRefusal::AtEntry::refused, 0, 1, 1, 0},
                    TunableWriteCase{true, TunableWriteRefusal::AtEntry::allowed, 1, 0, 1, 0},
                    TunableWriteCase{false, TunableWriteRefusal::AtEntry::refused, 0, 0, 0, 0},
                    TunableWriteCase{false, TunableWriteRefusal::AtEntry::allowed, 1, 1, 1, 1}));

} // namespace
