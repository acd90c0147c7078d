// SPDX-License-Identifier: MIT
// The C++ layer: typed values, const char* keys, the walk and the count, and
// who owns a table.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "support/failing_malloc.hpp"
#include "support/table_check.hpp"
#include "vqhash.hpp"

namespace {

// Only the owner makes a table; a view wraps one, and owners do not copy.
static_assert(!std::is_default_constructible<vqhash::table<int>>::value, "a view makes no table");
static_assert(std::is_default_constructible<vqhash::unique_table<int>>::value, "the owner makes one");
static_assert(!std::is_copy_constructible<vqhash::unique_table<int>>::value, "move-only");
static_assert(!std::is_copy_assignable<vqhash::unique_table<int>>::value, "move-only");
static_assert(std::is_nothrow_move_constructible<vqhash::unique_table<int>>::value, "moves cannot fail");
// The owner is not a view: no view reference or copy can be taken of it, so
// nothing can replace the table it owns behind its back.
static_assert(!std::is_base_of<vqhash::table<int>, vqhash::unique_table<int>>::value, "held by composition");
static_assert(!std::is_convertible<vqhash::unique_table<int> &, vqhash::table<int> &>::value, "no view reference");
static_assert(!std::is_convertible<const vqhash::unique_table<int> &, vqhash::table<int>>::value,
              "views come from view()");
// *it is a value, so by the classic rules an input iterator; multi-pass, as
// C++20's forward_iterator concept checks.
using Iter = vqhash::table<int>::iterator;
static_assert(std::is_same<std::iterator_traits<Iter>::iterator_category, std::input_iterator_tag>::value, "");
#if __cplusplus >= 202002L
static_assert(std::forward_iterator<Iter>);
#endif

struct Point {
    int x, y;
};

TEST(CppTable, StoresTypedValuesUnderConstKeys) {
    vqhash::unique_table<Point> t;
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
}

// The layer's own bucket is the library's: bytes of 0x80 and above (negative
// as char) and keys past the hash's first pass and its wide pass included.
TEST(CppTable, BucketIsHashFunc) {
    for (const std::string &k : {std::string(), std::string("\x80\xff\x01"), std::string("h\xc3\xa9llo"),
                                 std::string(70, '\xe9'), std::string(1000, 'q') + "\x9f"}) {
        EXPECT_EQ(vqhash::table<int>::bucket(k.c_str()), hash_func(const_cast<char *>(k.c_str()))) << k.size();
    }
    // Every length through a few 8-byte words, each byte's high bits set.
    std::string k;
    for (int len = 0; len <= 40; ++len) {
        EXPECT_EQ(vqhash::table<int>::bucket(k.c_str()), hash_func(const_cast<char *>(k.c_str()))) << len;
        k.push_back(static_cast<char>(0xe1 + len * 37 % 29));
    }
}

TEST(CppTable, ConstValuesAndSharedHandles) {
    vqhash::unique_table<const std::string> t;
    ASSERT_TRUE(t.valid());
    const std::string v = "value";
    t.set("k", &v);
    vqhash::table<const std::string> same(t.handle());
    auto copy = t.view();
    EXPECT_EQ(same.get("k"), &v);
    EXPECT_EQ(copy.get("k"), &v);
    const std::string w = "other";
    copy.set("k", &w);  // through any view, the one table changes
    EXPECT_EQ(t.get("k"), &w);
    EXPECT_FALSE(vqhash::table<int>(nullptr).valid());
}

TEST(CppTable, WalksEveryEntryOnceAndCountsThem) {
    vqhash::unique_table<int> t;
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
}

TEST(CppTable, WalksInBucketOrderEachChainFromItsHead) {
    vqhash::unique_table<int> t;
    ASSERT_TRUE(t.valid());
    // Chains of three (bucket 3: ab, ba; bucket 9: key, yek, eky), and the
    // first and last buckets (the empty key, 0xff).
    int v = 0;
    for (const char *k : {"ab", "key", "\xff", "ba", "yek", "", "eky", "alpha"}) t.set(k, &v);
    std::vector<std::string> walked, layout;
    for (auto e : t) walked.emplace_back(e.key);
    for (auto &e : vqtest::entries(t.handle())) layout.emplace_back(e.element->key);
    EXPECT_EQ(walked, layout);
    EXPECT_EQ(walked, (std::vector<std::string>{"", "ba", "ab", "alpha", "eky", "yek", "key", "\xff"}));
}

TEST(CppUniqueTable, FreesItsTableOnDestructionAndOnMoveAssignment) {
    int v = 1;
    const long before = failing_malloc::live_blocks();
    {
        vqhash::unique_table<int> t;
        t.set("a", &v);
        t.set("b", &v);
        EXPECT_EQ(failing_malloc::live_blocks() - before, 5);  // the array, two elements, two key copies
    }
    EXPECT_EQ(failing_malloc::live_blocks(), before) << "the destructor frees everything";
    {
        vqhash::unique_table<int> a, b;
        a.set("x", &v);
        b.set("y", &v);
        b.set("z", &v);
        EXPECT_EQ(failing_malloc::live_blocks() - before, 8);
        b = std::move(a);
        EXPECT_EQ(failing_malloc::live_blocks() - before, 3) << "b's own table and keys are freed, a's moved in";
        vqhash::unique_table<int> c(std::move(b));
        EXPECT_EQ(failing_malloc::live_blocks() - before, 3) << "a move frees nothing";
        EXPECT_EQ(c.get("x"), &v);
        // Moved into itself (through a reference, as generic code does):
        // it keeps its table and keys, and frees nothing.
        vqhash::unique_table<int> &same = c;
        c = std::move(same);
        EXPECT_TRUE(c.valid());
        EXPECT_EQ(c.get("x"), &v);
        EXPECT_EQ(failing_malloc::live_blocks() - before, 3) << "a move into itself frees nothing";
    }
    EXPECT_EQ(failing_malloc::live_blocks(), before);
}

TEST(CppUniqueTable, OwnsOneTableAndFreesItOnce) {
    int v = 5;
    VQ_hash_table released = nullptr;
    {
        vqhash::unique_table<int> a;
        ASSERT_TRUE(a.valid());
        a.set("k", &v);
        vqhash::table<int> view = a.view();  // a non-owning copy of the handle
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
    vqhash::unique_table<int> adopted(released);  // handed back: frees the table and its key copy
    EXPECT_EQ(adopted.get("k"), &v);
    // Run under memcheck and ASan: every table made above is freed exactly once.
}

// The owner copies a key on its first store, keeps that copy on an
// overwrite, and frees it on removal; a heap that fails either allocation
// of a new key (the copy, then the element) stores nothing and leaks
// nothing.
TEST(CppUniqueTable, CopiesNewKeysAndFreesThemOnRemoval) {
    int v = 1, w = 2;
    vqhash::unique_table<int> t;
    ASSERT_TRUE(t.valid());
    char key[] = "key";
    t.set(key, &v);
    const char *copy = t.begin()->key;
    EXPECT_NE(copy, static_cast<const char *>(key)) << "the owner stores a copy";
    EXPECT_STREQ(copy, "key");
    const long stored = failing_malloc::live_blocks();
    t.set("key", &w);
    t.add("key", &v);
    EXPECT_EQ(t.begin()->key, copy) << "an overwrite keeps the first copy";
    EXPECT_EQ(t.get("key"), &w);
    EXPECT_EQ(failing_malloc::live_blocks(), stored) << "an overwrite allocates nothing";
    t.remove("key");
    EXPECT_EQ(failing_malloc::live_blocks(), stored - 2) << "the element and its copy are freed";
    for (size_t fail_at : {0, 1}) {
        const long before = failing_malloc::live_blocks();
        {
            failing_malloc::Scope scope(fail_at, true);  // this allocation and every later one fail
            t.set("new", &v);
            t.add("other", &v);
        }
        EXPECT_TRUE(t.empty()) << "allocation " << fail_at << " failed";
        EXPECT_EQ(failing_malloc::live_blocks(), before) << "allocation " << fail_at << " failed";
    }
}

}  // namespace
