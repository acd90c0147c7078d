// SPDX-License-Identifier: MIT
// The table under heap exhaustion, and its use of the heap: run with a malloc
// that fails on demand and counts blocks, and with libjxlist.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "VQ_functions.h"
#include "support/failing_malloc.hpp"
#include "support/table_check.hpp"

namespace {

TEST(HeapExhaustion, NewTableAnswersNull) {
    VQ_hash_table t;
    {
        failing_malloc::Scope fail(0);
        errno = 0;
        t = VQ_new_table();
    }
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(errno, ENOMEM);
}

// Storing a new key, into an empty bucket and into one that has a chain,
// through VQ_set and through VQ_add: nothing changes, errno says ENOMEM.
TEST(HeapExhaustion, AFailedStoreLeavesTheTableAsItWas) {
    using Store = void (*)(VQ_hash_table, char *, char *);
    struct Case {
        const char *name;
        Store store;
        char key[8];
    };
    Case cases[] = {
        {"VQ_set, empty bucket", VQ_set, "alpha"},
        {"VQ_set, chained bucket", VQ_set, "ba"},
        {"VQ_add, empty bucket", VQ_add, "alpha"},
        {"VQ_add, chained bucket", VQ_add, "ba"},
    };
    for (auto &c : cases) {
        VQ_hash_table t = VQ_new_table();
        ASSERT_NE(t, nullptr);
        char ab[] = "ab", key[] = "key";
        VQ_set(t, ab, ab);
        VQ_set(t, key, key);
        auto before = vqtest::snapshot(t);
        std::vector<VQ_hash_element *> heads(t, t + VQ_BUCKET_COUNT);
        // Nothing below allocates while the heap is failed: results are kept
        // in locals and checked once it has recovered.
        int err = 0;
        size_t failures = 0;
        {
            failing_malloc::Scope fail(0, true);
            errno = 0;
            c.store(t, c.key, c.key);
            err = errno;
            failures = failing_malloc::failures();
        }
        EXPECT_EQ(err, ENOMEM) << c.name;
        EXPECT_EQ(failures, 1u) << c.name;
        EXPECT_TRUE(vqtest::same(before, vqtest::snapshot(t))) << c.name;
        EXPECT_TRUE(std::equal(heads.begin(), heads.end(), t)) << c.name;
        EXPECT_EQ(VQ_get(t, c.key), nullptr) << c.name;
        // With the heap still exhausted, reading, overwriting and removing
        // work and allocate nothing.
        char ab2[] = "ab";
        void *after_set = nullptr, *after_add = nullptr, *after_del = nullptr, *other = nullptr;
        size_t attempts = 0;
        {
            failing_malloc::Scope fail(0, true);
            VQ_set(t, ab2, key);
            after_set = VQ_get(t, ab);
            VQ_add(t, ab2, ab);
            after_add = VQ_get(t, ab);
            VQ_del(t, ab2);
            after_del = VQ_get(t, ab);
            other = VQ_get(t, key);
            attempts = failing_malloc::attempts();
        }
        EXPECT_EQ(after_set, key) << c.name;
        EXPECT_EQ(after_add, key) << c.name;
        EXPECT_EQ(after_del, nullptr) << c.name;
        EXPECT_EQ(other, key) << c.name;
        EXPECT_EQ(attempts, 0u) << c.name;
        EXPECT_EQ(vqtest::chain_fault(t), "") << c.name;
        // Once the heap recovers the same call stores the key.
        c.store(t, c.key, c.key);
        EXPECT_EQ(VQ_get(t, c.key), c.key) << c.name;
        vqtest::release(t);
    }
}

TEST(HeapUse, OneBlockPerTableAndPerKeyAndNoneForOverwrites) {
    long base = failing_malloc::live_blocks();
    VQ_hash_table t = VQ_new_table();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(failing_malloc::live_blocks() - base, 1);
    EXPECT_EQ(failing_malloc::last_size(), VQ_BUCKET_COUNT * sizeof(VQ_hash_element *)) << "32 heads, no more";
    std::vector<std::string> keys;
    for (int i = 0; i < 1000; ++i) keys.push_back(vqtest::numbered("key", static_cast<unsigned>(i)));
    base = failing_malloc::live_blocks();
    for (auto &k : keys) VQ_add(t, k.data(), k.data());
    EXPECT_EQ(failing_malloc::live_blocks() - base, 1000);
    EXPECT_EQ(failing_malloc::last_size(), sizeof(VQ_hash_element)) << "one element per block";
    for (auto &k : keys) VQ_set(t, k.data(), nullptr);
    for (auto &k : keys) VQ_add(t, k.data(), k.data());
    EXPECT_EQ(failing_malloc::live_blocks() - base, 1000);
    // libjxlist frees what it drops, so removal returns every element.
    for (auto &k : keys) VQ_del(t, k.data());
    EXPECT_EQ(failing_malloc::live_blocks() - base, 0);
    free(t);
}

// A million stores and removals through libjxlist: afterwards the live heap
// is back to the tables alone.
TEST(HeapUse, ChurnLeavesOnlyTheTables) {
    std::vector<std::string> keys;
    for (int i = 0; i < 4096; ++i) keys.push_back(vqtest::numbered("churn-", i * 2654435761u));
    long base = failing_malloc::live_blocks();
    VQ_hash_table tables[2] = {VQ_new_table(), VQ_new_table()};
    ASSERT_NE(tables[0], nullptr);
    ASSERT_NE(tables[1], nullptr);
    long peak = 0;
    size_t ops = 0;
    for (int round = 0; ops < 1'000'000; ++round) {
        VQ_hash_table t = tables[round % 2];
        size_t n = 64 + static_cast<size_t>(round * 97) % (keys.size() - 64);
        for (size_t i = 0; i < n; ++i, ++ops) VQ_add(t, keys[i].data(), keys[i].data());
        peak = std::max(peak, failing_malloc::live_blocks() - base);
        for (size_t i = n; i-- > 0; ++ops) VQ_del(t, keys[i].data());
        ASSERT_EQ(vqtest::size(t), 0u) << "round " << round;
    }
    EXPECT_GT(peak, 64);
    EXPECT_EQ(failing_malloc::live_blocks() - base, 2);
    free(tables[0]);
    free(tables[1]);
}

}  // namespace
