// The scope guards of the per-object flags: a saved field or setting comes back on every way
// out, and the tunable-write guard writes only inside the System block.
#include <cstdint>
#include <stdexcept>

#include <gtest/gtest.h>

#include <sysobj/SysObj.hpp>

#include "core/FlagGuard.hpp"

namespace {

using soqcos::detail::SaveAndRestore;
using soqcos::detail::TunableWriteGuard;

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
    TunableWriteGuard::AtEntry atEntry;
    std::uint8_t before;        // the guard byte before the scope
    std::uint8_t atStart;       // after the guard is made
    std::uint8_t afterOpen;     // after open()
    std::uint8_t afterTheScope; // when the guard has ended
};

class TunableWriteGuardRule : public testing::TestWithParam<TunableWriteCase> {};

TEST_P(TunableWriteGuardRule, WritesOnlyInsideTheSystemBlock) {
    const TunableWriteCase& c = GetParam();
    sysobj::SysObj sysObj;
    sysObj.inSystemBlock = c.inSystemBlock ? 1 : 0;
    sysObj.tunableWriteGuard = c.before;
    {
        TunableWriteGuard guard(sysObj, c.atEntry);
        EXPECT_EQ(sysObj.tunableWriteGuard, c.atStart);
        guard.open();
        EXPECT_EQ(sysObj.tunableWriteGuard, c.afterOpen);
    }
    EXPECT_EQ(sysObj.tunableWriteGuard, c.afterTheScope);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TunableWriteGuardRule,
    testing::Values(TunableWriteCase{true, TunableWriteGuard::AtEntry::open, 0, 1, 1, 0},
                    TunableWriteCase{true, TunableWriteGuard::AtEntry::closed, 1, 0, 1, 0},
                    TunableWriteCase{false, TunableWriteGuard::AtEntry::open, 0, 0, 0, 0},
                    TunableWriteCase{false, TunableWriteGuard::AtEntry::closed, 1, 1, 1, 1}));

} // namespace
