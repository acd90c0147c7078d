// SPDX-License-Identifier: MIT
// The C++ layer: typed values, const char* keys, the walk and the count.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/table_check.hpp"
#include "vqhash.hpp"

namespace {

struct Point {
    int x, y;
};

TEST(CppTable, StoresTypedValuesUnderConstKeys) {
    vqhash::table<Point> t;
    ASSERT_TRUE(t.valid());
    Point a{1, 2}, b{3, 4};
    t.set("alpha", &a);  // string literals are fine: the table never writes through a key
    t.add("alpha", &b);  // present: unchanged
    Point *got = t.get("alpha");
    ASSERT_EQ(got, &a);
    EXPECT_EQ(got->y, 2);
    t.set("alpha", &b);
    EXPECT_EQ(t.get("alpha"), &b);
    t.remove("alpha");
    EXPECT_EQ(t.get("alpha"), nullptr);
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(vqhash::table<Point>::bucket("alpha"), 6);
    vqtest::release(t.handle());
}

TEST(CppTable, ConstValuesAndSharedHandles) {
    vqhash::table<const std::string> t;
    ASSERT_TRUE(t.valid());
    const std::string v = "value";
    t.set("k", &v);
    vqhash::table<const std::string> same(t.handle());
    auto copy = t;
    EXPECT_EQ(same.get("k"), &v);
    EXPECT_EQ(copy.get("k"), &v);
    vqtest::release(t.handle());
}

TEST(CppTable, WalksEveryEntryOnceAndCountsThem) {
    vqhash::table<int> t;
    ASSERT_TRUE(t.valid());
    EXPECT_EQ(t.size(), 0u);
    EXPECT_EQ(t.begin(), t.end());
    // Keys in a few buckets, several sharing one (anagrams), plus the empty key.
    std::vector<std::string> keys = {"", "ab", "ba", "abc", "cab", "bca", "zz", "\xff", "hello"};
    std::vector<int> values(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) t.add(keys[i].c_str(), &values[i]);
    std::map<std::string, int *> seen;
    for (auto e : t) {
        EXPECT_TRUE(seen.emplace(e.key, e.value).second) << "visited twice: " << e.key;
    }
    ASSERT_EQ(seen.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(seen[keys[i]], &values[i]);
    }
    EXPECT_EQ(t.size(), keys.size());
    EXPECT_FALSE(t.empty());
    auto it = t.begin();
    auto was = it++;
    EXPECT_NE(was, it);
    vqtest::release(t.handle());
}

}  // namespace
