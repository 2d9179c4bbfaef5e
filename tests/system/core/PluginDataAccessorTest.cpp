// Typed access to one key of an object's plug-in data: the first get makes the data from its
// arguments, later gets return the same data without making any.
#include <gtest/gtest.h>

#include "core/Instance.hpp"

namespace {

struct Tally {
    explicit Tally(int start = 0) : value(start) {}
    int value;
};

TEST(PluginDataAccessor, FirstGetMakesTheDataFromItsArgumentsLaterGetsKeepIt) {
    soqcos::PluginDataStore store;
    soqcos::PluginDataAccessor<Tally> access(store, 7);
    Tally* made = access.get(5);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->value, 5);
    EXPECT_EQ(store.size(), 1u);
    EXPECT_EQ(store.find<Tally>(7), made);
    made->value = 6;
    EXPECT_EQ(access.get(9), made) << "the kept data, not made again";
    EXPECT_EQ(made->value, 6);
    EXPECT_EQ(store.size(), 1u);
}

TEST(PluginDataAccessor, FindsDataThatTheStoreAlreadyHolds) {
    soqcos::PluginDataStore store;
    Tally* held = store.getOrCreate<Tally>(3, 4);
    soqcos::PluginDataAccessor<Tally> access(store, 3);
    EXPECT_EQ(access.get(), held);
    EXPECT_EQ(held->value, 4);
}

} // namespace
