// The globals state the SysObj keeps for the System block: the temporary workspace, the block's
// record of the globals and the names per author method.
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <in/Workspace.hpp>
#include <qx/qxArray.hpp>
#include <sysobj/GlobalVarsInfoCache.hpp>
#include <sysobj/SysObj.hpp>

namespace {

TEST(GlobalsState, TheTemporaryWorkspaceIsMadeOnceAndOwned) {
    const std::int64_t live = qxLiveArrayCount();
    {
        sysobj::SysObj s;
        EXPECT_EQ(s.getTempWSPointer(), nullptr);
        s.createTempWorkspace();
        inWorkspace* ws = s.getTempWSPointer();
        ASSERT_NE(ws, nullptr);
        const matrix::unique_array v(qxCreateDoubleScalar(1));
        inAssignInDesiredWS(ws, "a", v.get());
        s.createTempWorkspace();
        EXPECT_EQ(s.getTempWSPointer(), ws) << "a second call keeps it";
        s.loadedGlobals()["a"].reset(qxCreateDoubleScalar(2));
    }
    EXPECT_EQ(qxLiveArrayCount(), live) << "destroyed with the SysObj, values and all";
}

TEST(GlobalsState, TheInfoCacheKeepsCopies) {
    sysobj::SysObj s;
    EXPECT_EQ(s.getGlobalVarsInfoCache(), nullptr);
    auto cache = std::make_shared<sysobj::GlobalVarsInfoCache>();
    s.setGlobalVarsInfoCache(cache);
    EXPECT_EQ(s.getGlobalVarsInfoCache(), cache);
    cache->setNames({"b", "a"});
    EXPECT_EQ(cache->names(), (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(cache->value("a"), nullptr);
    matrix::unique_array v(qxCreateDoubleScalar(1));
    cache->store("a", v.get());
    qxGetPr(v.get())[0] = 9;
    const matrix::unique_array first(cache->value("a"));
    const matrix::unique_array second(cache->value("a"));
    EXPECT_EQ(qxGetScalar(first.get()), 1.0);
    EXPECT_NE(first.get(), second.get()) << "each answer is a new array";
    cache->setNames({"b"});
    const matrix::unique_array stillKept(cache->value("a"));
    EXPECT_NE(stillKept, nullptr);
    cache->store("a", nullptr);
    EXPECT_EQ(cache->value("a"), nullptr);
}

TEST(GlobalsState, NamesPerMethodAreRecordedOnce) {
    sysobj::SysObj s;
    EXPECT_TRUE(s.getGlobalDSMStringByMethodConst("stepImpl").empty());
    EXPECT_TRUE(s.cacheGlobalDSMStringsForMethod("stepImpl", {"a"}));
    EXPECT_FALSE(s.cacheGlobalDSMStringsForMethod("stepImpl", {"b"}));
    EXPECT_EQ(s.getGlobalDSMStringByMethodConst("stepImpl"), (std::set<std::string>{"a"}));
    EXPECT_TRUE(s.getGlobalDSMStringByMethodConst("resetImpl").empty());
    EXPECT_EQ(s.hostGlobalsAside, 0);
}

} // namespace
