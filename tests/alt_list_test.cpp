// SPDX-License-Identifier: MIT
// What the table asks of its list library, seen from the second conforming
// list library: which walks it makes, and that it never reaches through a
// dropped node or frees one itself.
#include <gtest/gtest.h>

#include <cstdlib>

#include "VQ_functions.h"
#include "support/alt_list.hpp"
#include "support/list_variant.hpp"
#include "support/table_check.hpp"
#include "vqhash.hpp"

namespace {

class AltList : public ::testing::Test {
protected:
    void SetUp() override {
        table = VQ_new_table();
        ASSERT_NE(table, nullptr);
        alt_list::reset_counters();
    }
    void TearDown() override {
        vqtest::release_dropped_nodes();
        vqtest::release(table);
    }
    VQ_hash_table table = nullptr;
    char alpha[6] = "alpha";
    char ab[3] = "ab";
    char ba[3] = "ba";
    char a22[3] = "\x41\x22";
};

TEST_F(AltList, GetOnAnEmptyBucketMakesNoWalk) {
    EXPECT_EQ(VQ_get(table, alpha), nullptr);
    EXPECT_EQ(alt_list::counters().iterate_calls, 0u);
    VQ_set(table, ab, ab);
    alt_list::reset_counters();
    EXPECT_EQ(VQ_get(table, alpha), nullptr);
    EXPECT_EQ(VQ_get(table, ab), ab);
    EXPECT_EQ(alt_list::counters().iterate_calls, 1u);
}

TEST_F(AltList, SetOnAnEmptyBucketStoresWithoutAWalk) {
    VQ_set(table, alpha, alpha);
    EXPECT_EQ(alt_list::counters().iterate_calls, 0u);
    VQ_set(table, ab, ab);
    VQ_set(table, ba, ba);  // bucket 3 now has a head: one walk
    EXPECT_EQ(alt_list::counters().iterate_calls, 1u);
}

TEST_F(AltList, AddAndDelWalkEvenAnEmptyBucket) {
    VQ_del(table, alpha);
    EXPECT_EQ(alt_list::counters().null_walks, 1u);
    VQ_add(table, alpha, alpha);
    EXPECT_EQ(alt_list::counters().null_walks, 2u);
    EXPECT_EQ(alt_list::counters().iterate_calls, 2u);  // the store into the empty bucket walks nothing more
    EXPECT_EQ(alt_list::counters().visits, 0u);
    EXPECT_EQ(VQ_get(table, alpha), alpha);
}

// The walks each store makes, from C and from the C++ owner, which finds a
// key itself through the public layout: an overwrite of a present key in
// place, with no call; a new key stored by VQ_set alone.
TEST_F(AltList, StoresWalkAsDocumentedFromCAndFromTheCxxOwner) {
    vqhash::unique_table<char> owner;
    ASSERT_TRUE(owner.valid());
    VQ_set(table, ab, ab);
    owner.set("ab", ab);
    struct Step {
        const char *what;
        void (*store)(VQ_hash_table, vqhash::unique_table<char> &, char *);
        size_t walks;
    };
    const Step steps[] = {
        {"VQ_add of a new key into a bucket with elements: seek, then set",
         [](VQ_hash_table t, vqhash::unique_table<char> &, char *k) { VQ_add(t, k, k); }, 2},
        {"VQ_set of a present key", [](VQ_hash_table t, vqhash::unique_table<char> &, char *k) { VQ_set(t, k, k); }, 1},
        {"VQ_add of a present key", [](VQ_hash_table t, vqhash::unique_table<char> &, char *k) { VQ_add(t, k, k); }, 1},
        {"unique_table::add of a new key: VQ_set's walk alone",
         [](VQ_hash_table, vqhash::unique_table<char> &o, char *k) { o.add(k, k); }, 1},
        {"unique_table::set of a present key: in place, no call",
         [](VQ_hash_table, vqhash::unique_table<char> &o, char *k) { o.set(k, k); }, 0},
        {"unique_table::add of a present key: no call",
         [](VQ_hash_table, vqhash::unique_table<char> &o, char *k) { o.add(k, k); }, 0},
    };
    for (const Step &step : steps) {
        alt_list::reset_counters();
        step.store(table, owner, ba);
        EXPECT_EQ(alt_list::counters().iterate_calls, step.walks) << step.what;
    }
    EXPECT_EQ(VQ_get(table, ba), ba);
    EXPECT_EQ(owner.get("ba"), ba);
    EXPECT_EQ(owner.size(), 2u);
}

TEST_F(AltList, DroppedElementsAreHandedOverNotFreed) {
    VQ_set(table, ab, ab);
    VQ_set(table, ba, ba);
    VQ_hash_element *victim = table[3];  // ba, the newest, heads the chain
    ASSERT_EQ(victim->key, ba);
    VQ_del(table, ba);
    ASSERT_EQ(alt_list::dropped().size(), 1u);
    EXPECT_EQ(alt_list::dropped()[0], victim);
    // The table left the element as the drop made it, and forgot it.
    EXPECT_EQ(victim->key, ba);
    EXPECT_EQ(victim->JX_next, alt_list::poison());
    EXPECT_EQ(table[3]->key, ab);
    EXPECT_EQ(table[3]->JX_prev, nullptr);
}

// The drop answers something other than -1 for a longer chain (1, 2, 3, or
// -2, -3, INT_MIN); the table must treat every such answer as "nodes
// remain" and move the head only when the head went.
TEST_F(AltList, EveryOtherDropAnswerMeansTheChainRemains) {
    for (char *victim : {a22, ba, ab}) {  // head, middle, tail of a22, ba, ab
        VQ_hash_table t = VQ_new_table();
        ASSERT_NE(t, nullptr);
        VQ_set(t, ab, ab);
        VQ_set(t, ba, ba);
        VQ_set(t, a22, a22);
        VQ_del(t, victim);
        EXPECT_EQ(vqtest::chain_fault(t), "") << victim;
        ASSERT_NE(t[3], nullptr);
        EXPECT_EQ(vqtest::size(t), 2u);
        for (char *k : {ab, ba, a22}) {
            EXPECT_EQ(VQ_get(t, k), k == victim ? nullptr : k);
        }
        vqtest::release(t);
    }
}

}  // namespace
