// The lock status of a System object's run-time record, asked either way round.
#include <sysobj/SysObj.hpp>

#include <gtest/gtest.h>

namespace {

TEST(SysObjLockStatus, UnlockedIsTheOppositeOfLocked) {
    sysobj::SysObj s;
    EXPECT_TRUE(s.isUnlocked());
    s.setLocked(true);
    EXPECT_FALSE(s.isUnlocked());
    EXPECT_TRUE(s.isLocked());
    s.setLocked(false);
    EXPECT_TRUE(s.isUnlocked());
}

} // namespace
