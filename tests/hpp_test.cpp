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
    EXPECT_EQ(it->key, (*it).key);
    EXPECT_EQ(it->value, (*it).value);
    vqtest::release(t.handle());
}

TEST(CppTable, DestroyFreesTheTableAndLeavesTheHandleInvalid) {
    vqhash::table<int> t;
    ASSERT_TRUE(t.valid());
    int v = 1;
    t.set("a", &v);
    t.set("b", &v);
    t.destroy();
    EXPECT_FALSE(t.valid());
    t.destroy();  // not valid(): nothing happens
}

TEST(CppUniqueTable, OwnsOneTableAndFreesItOnce) {
    int v = 5;
    VQ_hash_table released = nullptr;
    {
        vqhash::unique_table<int> a;
        ASSERT_TRUE(a.valid());
        a.set("k", &v);
        vqhash::table<int> view = a;  // a non-owning copy of the handle
        EXPECT_EQ(view.get("k"), &v);

        vqhash::unique_table<int> b(std::move(a));  // ownership moves
        EXPECT_FALSE(a.valid());                    // NOLINT(bugprone-use-after-move): moved-from is documented
        EXPECT_EQ(b.get("k"), &v);
        vqhash::unique_table<int> c;
        c.set("other", &v);
        c = std::move(b);  // c's own table is freed first
        EXPECT_EQ(c.get("k"), &v);
        EXPECT_EQ(c.get("other"), nullptr);
        EXPECT_EQ(c.size(), 1u);
        released = c.release();  // c gives it up; nothing is freed at scope end
        EXPECT_FALSE(c.valid());
    }
    ASSERT_NE(released, nullptr);
    EXPECT_EQ(VQ_get(released, const_cast<char *>("k")), &v);
    VQ_free_table(released);
    // Run under memcheck and ASan: every table made above is freed exactly once.
}

}  // namespace
