// The input-cache bracket: an object whose class has source sets keeps the argument pointers
// of the outermost open call; other objects get no cache at all.
#include <vector>

#include <gtest/gtest.h>

#include "ImplCallsTestSupport.hpp"
#include "core/InputCache.hpp"

namespace {

using namespace implcalls_test::names;

// Bit 0 of the class record's source-set bits: the class has source sets.
constexpr std::uint32_t kHasSourceSets = 1u;

soqcos::impl::InputCache* cacheOf(TestObject& o) {
    return o.impl().pluginData().find<soqcos::impl::InputCache>(soqcos::impl::kInputCacheKey);
}

TEST(InputCache, ClassWithoutSourceSetsGetsNoCache) {
    ClassDef("t.inputcache.Plain").inherits("quarn.System").define();
    TestObject o("t.inputcache.Plain");
    o.record().sourceSetBits = 2u; // other bits do not count
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    const qcos::COSValue in[] = {o.obj(), u.get()};
    {
        const soqcos::impl::InputCacheBracket bracket(o.impl(), 2, in);
        EXPECT_EQ(cacheOf(o), nullptr);
    }
    EXPECT_EQ(cacheOf(o), nullptr);
}

TEST(InputCache, OutermostCallsArgumentsAreKeptUntilItsBracketCloses) {
    ClassDef("t.inputcache.SourceSets").inherits("quarn.System").define();
    TestObject o("t.inputcache.SourceSets");
    o.record().sourceSetBits = kHasSourceSets;
    const matrix::unique_array u(qxCreateDoubleScalar(1));
    const matrix::unique_array v(qxCreateDoubleScalar(2));
    const matrix::unique_array w(qxCreateDoubleScalar(3));
    const qcos::COSValue outer[] = {o.obj(), u.get(), v.get()};
    const qcos::COSValue inner[] = {o.obj(), w.get()};
    const std::vector<const qxArray*> outerPointers = {o.array(), u.get(), v.get()};
    {
        const soqcos::impl::InputCacheBracket outerBracket(o.impl(), 3, outer);
        soqcos::impl::InputCache* cache = cacheOf(o);
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->inputs, outerPointers);
        EXPECT_EQ(cache->depth, 1u);
        {
            const soqcos::impl::InputCacheBracket innerBracket(o.impl(), 2, inner);
            EXPECT_EQ(cache->inputs, outerPointers) << "a nested call keeps the outer arguments";
            EXPECT_EQ(cache->depth, 2u);
        }
        EXPECT_EQ(cache->inputs, outerPointers);
        EXPECT_EQ(cache->depth, 1u);
    }
    ASSERT_NE(cacheOf(o), nullptr);
    EXPECT_TRUE(cacheOf(o)->inputs.empty());
    EXPECT_EQ(cacheOf(o)->depth, 0u);

    // The next outermost call brings its own arguments.
    const soqcos::impl::InputCacheBracket next(o.impl(), 2, inner);
    EXPECT_EQ(cacheOf(o)->inputs, (std::vector<const qxArray*>{o.array(), w.get()}));
}

} // namespace
