#include "save/OrderedMap.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Lumenrun::OrderedMap;

namespace {

std::vector<std::string> Keys(const OrderedMap<int>& map) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : map) keys.push_back(key);
    return keys;
}

// Insertion order, one entry per key, and references that survive growth (of the index and of
// the entries) and copies that own their entries.
TEST(OrderedMap, KeepsInsertionOrderUniqueKeysAndStableReferences) {
    OrderedMap<int> map;
    EXPECT_EQ(map.Find("none"), nullptr);
    ASSERT_TRUE(map.Add("b", 1));
    ASSERT_TRUE(map.Add("a", 2));
    EXPECT_FALSE(map.Add("b", 9));
    int* first = map.Find("b");
    for (int i = 0; i < 20000; ++i) ASSERT_TRUE(map.Add("k" + std::to_string(i), i));
    EXPECT_EQ(map.Find("b"), first);
    EXPECT_EQ(*first, 1);
    EXPECT_EQ(map.size(), 20002u);
    EXPECT_EQ(*map.Find("k19999"), 19999);
    EXPECT_TRUE(map.Contains("k0"));
    EXPECT_FALSE(map.Contains("k20000"));
    const std::vector<std::string> keys = Keys(map);
    EXPECT_EQ(keys[0], "b");
    EXPECT_EQ(keys[1], "a");
    EXPECT_EQ(keys[2], "k0");
    EXPECT_EQ(keys.back(), "k19999");

    OrderedMap<int> copy = map;
    EXPECT_TRUE(copy == map);
    *copy.Find("a") = 5;
    EXPECT_EQ(*map.Find("a"), 2);
    EXPECT_FALSE(copy == map);
    int* lastInCopy = copy.Find("k19999");  // in a chunk the copy has not filled yet
    for (int i = 0; i < 1000; ++i) copy.Add("more" + std::to_string(i), i);
    EXPECT_EQ(copy.Find("k19999"), lastInCopy);
    EXPECT_EQ(*lastInCopy, 19999);

    OrderedMap<int> moved = std::move(copy);
    EXPECT_EQ(moved.Find("k19999"), lastInCopy);
    EXPECT_EQ(moved.size(), 21002u);
}

}  // namespace
