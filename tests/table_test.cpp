// SPDX-License-Identifier: MIT
// Behaviour of the table, run once per list library: the same file is built
// against libjxlist and against the second conforming list library, and must
// pass unchanged under both.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "VQ_functions.h"
#include "VQ_table.h"
#include "support/failing_malloc.hpp"
#include "support/list_variant.hpp"
#include "support/model.hpp"
#include "support/table_check.hpp"

namespace {

// Every key buffer made by a test; they live until the fixture's teardown
// has checked the table that borrows them.
std::deque<std::vector<char>> &key_pool() {
    static std::deque<std::vector<char>> pool;
    return pool;
}

// A key held in a buffer of its own, so that tests can tell key pointers
// apart from key texts.
struct Key {
    explicit Key(const std::string &text) {
        key_pool().emplace_back(text.begin(), text.end());
        key_pool().back().push_back('\0');
        p = key_pool().back().data();
    }
    char *get() const { return p; }
    char *p;
};

char *as_value(void *p) { return static_cast<char *>(p); }

class Table : public ::testing::Test {
protected:
    void SetUp() override {
        table = VQ_new_table();
        ASSERT_NE(table, nullptr);
    }
    void TearDown() override {
        if (table != nullptr) {  // a test that freed the table leaves null here
            EXPECT_EQ(vqtest::chain_fault(table), "") << "list library: " << vqtest::list_variant_name();
        }
        vqtest::release_dropped_nodes();
        vqtest::release(table);
        key_pool().clear();
    }
    VQ_hash_table table = nullptr;
};

using vqtest::reference_bucket;

// ---------------------------------------------------------------- hash_func

TEST(HashFunc, GivesTheDocumentedBuckets) {
    struct Case {
        std::string key;
        int bucket;
    };
    const Case cases[] = {
        {"", 0},          {"a", 1},
        {"A", 1},         {"ab", 3},
        {"ba", 3},        {"key", 9},
        {"alpha", 6},     {"\xFF", 31},
        {"\xC3\xA9", 12}, {"\x80", 0},
        {"\x7F", 31},     {"\x80\x80", 0},
        {"\x81", 1},      {"hello world", reference_bucket("hello world")},
    };
    for (const auto &c : cases) {
        Key k(c.key);
        EXPECT_EQ(hash_func(k.get()), c.bucket) << "key of " << c.key.size() << " bytes";
    }
}

TEST(HashFunc, MatchesTheSignedByteSumForEveryByteAndRandomKeys) {
    for (int b = 1; b < 256; ++b) {
        Key k(std::string(1, static_cast<char>(b)));
        EXPECT_EQ(hash_func(k.get()), reference_bucket(k.get())) << "byte " << b;
    }
    // Up to 1,500 bytes: past every block-at-a-time pass of the hash, and
    // into what is left to strlen.
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        std::string s(rng() % 1500, 'x');
        for (auto &c : s) {
            c = static_cast<char>(1 + rng() % 255);
        }
        Key k(s);
        int h = hash_func(k.get());
        EXPECT_GE(h, 0);
        EXPECT_LT(h, 32);
        EXPECT_EQ(h, reference_bucket(s));
    }
}

// Every alignment of the key's first byte and every length up to a few
// blocks, so that each way through a block-at-a-time hash is taken. The bytes
// around the key are zero in one pass (a hash that looked for the NUL before
// the key would stop there) and non-zero in the others (a hash that added
// bytes outside the key would be off).
TEST(HashFunc, IsExactAtEveryAlignmentAndLength) {
    std::mt19937 rng(9);
    std::string text(400, 'x');
    for (auto &c : text) c = static_cast<char>(1 + rng() % 255);
    alignas(64) static char buf[512];
    for (int fill : {0x00, 0x55, 0xff}) {
        for (size_t offset = 0; offset < 64; ++offset) {
            for (size_t len = 0; len <= 400; ++len) {
                memset(buf, fill, sizeof buf);
                memcpy(buf + offset, text.data(), len);
                buf[offset + len] = '\0';
                ASSERT_EQ(hash_func(buf + offset), reference_bucket(text.substr(0, len)))
                    << "fill " << fill << ", offset " << offset << ", length " << len;
            }
        }
    }
}

TEST(HashFunc, AnagramsShareABucket) {
    Key a("listen"), b("silent"), c("enlist");
    EXPECT_EQ(hash_func(a.get()), hash_func(b.get()));
    EXPECT_EQ(hash_func(a.get()), hash_func(c.get()));
}

TEST(HashFunc, IsExactWhenTheSumOverflows32Bits) {
    // 20,000,001 bytes of 0x7F sum to 2,540,000,127, past INT32_MAX; and
    // 20,000,001 bytes of 0x80 sum to -2,560,000,128, past INT32_MIN.
    std::string big(20'000'001, '\x7F');
    EXPECT_EQ(hash_func(big.data()), reference_bucket(big));
    EXPECT_EQ(reference_bucket(big), 31);
    std::string low(20'000'001, '\x80');
    EXPECT_EQ(hash_func(low.data()), reference_bucket(low));
    EXPECT_EQ(reference_bucket(low), 0);
}

// ---------------------------------------------------------------- new table

TEST(NewTable, HasThirtyTwoNullHeadsAndFindsNothing) {
    VQ_hash_table t = VQ_new_table();
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < VQ_BUCKET_COUNT; ++i) {
        EXPECT_EQ(t[i], nullptr) << "bucket " << i;
    }
    for (const char *k : {"", "a", "alpha", "\xFF"}) {
        Key key(k);
        EXPECT_EQ(VQ_get(t, key.get()), nullptr);
    }
    free(t);
}

TEST_F(Table, TablesAreIndependent) {
    VQ_hash_table other = VQ_new_table();
    ASSERT_NE(other, nullptr);
    Key k("shared");
    int v1 = 1, v2 = 2;
    VQ_set(table, k.get(), as_value(&v1));
    VQ_set(other, k.get(), as_value(&v2));
    EXPECT_EQ(VQ_get(table, k.get()), &v1);
    EXPECT_EQ(VQ_get(other, k.get()), &v2);
    VQ_del(other, k.get());
    EXPECT_EQ(VQ_get(table, k.get()), &v1);
    EXPECT_EQ(VQ_get(other, k.get()), nullptr);
    free(other);
}

// ------------------------------------------------------- storing and lookup

TEST_F(Table, GetAnswersTheStoredPointerItself) {
    Key k("alpha");
    int v = 42;
    VQ_set(table, k.get(), as_value(&v));
    EXPECT_EQ(VQ_get(table, k.get()), &v);
    ASSERT_NE(table[6], nullptr);
    EXPECT_EQ(table[6]->key, k.get());
    EXPECT_EQ(table[6]->JX_next, nullptr);
    EXPECT_EQ(table[6]->JX_prev, nullptr);
}

TEST_F(Table, KeysAreFoundByTextThroughAnotherBuffer) {
    Key stored("key"), probe("key");
    ASSERT_NE(stored.get(), probe.get());
    int v = 1;
    VQ_set(table, stored.get(), as_value(&v));
    EXPECT_EQ(VQ_get(table, probe.get()), &v);
}

TEST_F(Table, KeysMatchExactlyCaseAndPrefixCount) {
    Key lower("a"), upper("A"), longer("aa"), empty("");
    int v1 = 1, v2 = 2;
    VQ_set(table, lower.get(), as_value(&v1));
    VQ_set(table, upper.get(), as_value(&v2));
    EXPECT_EQ(VQ_get(table, lower.get()), &v1);
    EXPECT_EQ(VQ_get(table, upper.get()), &v2);
    EXPECT_EQ(VQ_get(table, longer.get()), nullptr);
    EXPECT_EQ(VQ_get(table, empty.get()), nullptr);
    EXPECT_EQ(vqtest::size(table), 2u);
}

TEST_F(Table, EmptyKeyIsAValidKeyInBucketZero) {
    Key k("");
    int v = 5;
    VQ_set(table, k.get(), as_value(&v));
    EXPECT_EQ(VQ_get(table, k.get()), &v);
    ASSERT_NE(table[0], nullptr);
    EXPECT_EQ(table[0]->key, k.get());
}

TEST_F(Table, SetTwiceOverwritesTheValueAndKeepsTheFirstKeyPointer) {
    Key first("key"), second("key");
    int v1 = 1, v2 = 2;
    VQ_set(table, first.get(), as_value(&v1));
    VQ_set(table, second.get(), as_value(&v2));
    EXPECT_EQ(VQ_get(table, first.get()), &v2);
    ASSERT_EQ(vqtest::size(table), 1u);
    EXPECT_EQ(table[9]->key, first.get());
}

TEST_F(Table, OverwriteDeepInAChainKeepsTheChain) {
    std::vector<Key> keys;
    for (const char *k : {"ab", "ba", "\x41\x22", "\x22\x41"}) {  // all bucket 3
        keys.emplace_back(k);
    }
    int values[4] = {};
    for (size_t i = 0; i < keys.size(); ++i) {
        VQ_set(table, keys[i].get(), as_value(&values[i]));
    }
    auto before = vqtest::snapshot(table);
    int fresh = 9;
    Key probe("ab");
    VQ_set(table, probe.get(), as_value(&fresh));
    auto after = vqtest::snapshot(table);
    ASSERT_EQ(after.size(), 4u);
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].JX_next, before[i].JX_next);
        EXPECT_EQ(after[i].key, before[i].key);
    }
    EXPECT_EQ(VQ_get(table, keys[0].get()), &fresh);
    for (size_t i = 1; i < keys.size(); ++i) {
        EXPECT_EQ(VQ_get(table, keys[i].get()), &values[i]);
    }
}

TEST_F(Table, AddChangesNothingWhenTheKeyIsPresent) {
    Key first("alpha"), second("alpha");
    int v1 = 1, v2 = 2;
    VQ_add(table, first.get(), as_value(&v1));
    auto before = vqtest::snapshot(table);
    VQ_add(table, second.get(), as_value(&v2));
    EXPECT_TRUE(vqtest::same(before, vqtest::snapshot(table)));
    EXPECT_EQ(VQ_get(table, second.get()), &v1);
    EXPECT_EQ(table[6]->key, first.get());
}

TEST_F(Table, AddStoresAnAbsentKeyAsSetWould) {
    Key a("ab"), b("ba");
    int v1 = 1, v2 = 2;
    VQ_add(table, a.get(), as_value(&v1));  // empty bucket
    VQ_add(table, b.get(), as_value(&v2));  // bucket already holds ab
    EXPECT_EQ(VQ_get(table, a.get()), &v1);
    EXPECT_EQ(VQ_get(table, b.get()), &v2);
    EXPECT_EQ(vqtest::size(table), 2u);
}

TEST_F(Table, NullValueReadsAsAbsentButCountsAsPresentForAdd) {
    Key k("k");
    VQ_set(table, k.get(), nullptr);
    EXPECT_EQ(VQ_get(table, k.get()), nullptr);
    EXPECT_EQ(vqtest::size(table), 1u);
    int v = 1;
    VQ_add(table, k.get(), as_value(&v));
    EXPECT_EQ(VQ_get(table, k.get()), nullptr);
    VQ_set(table, k.get(), as_value(&v));
    EXPECT_EQ(VQ_get(table, k.get()), &v);
}

TEST_F(Table, ManyKeysInOneBucketEachAnswerTheirOwnValue) {
    // "k<i>" plus one byte that brings its byte sum to 5 mod 32.
    std::vector<Key> keys;
    for (int i = 0; i < 300; ++i) {
        std::string s = vqtest::numbered("k", static_cast<unsigned>(i));
        int pad = (5 - reference_bucket(s) + 32) % 32;
        s.push_back(static_cast<char>(pad == 0 ? 32 : pad));
        keys.emplace_back(s);
    }
    std::vector<int> values(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(hash_func(keys[i].get()), 5) << keys[i].get();
        VQ_add(table, keys[i].get(), as_value(&values[i]));
    }
    EXPECT_EQ(vqtest::size(table), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        Key probe(keys[i].get());
        EXPECT_EQ(VQ_get(table, probe.get()), &values[i]);
    }
    for (int b = 0; b < VQ_BUCKET_COUNT; ++b) {
        EXPECT_EQ(table[b] == nullptr, b != 5);
    }
}

TEST_F(Table, HighBytesAndLongKeysAreOrdinaryKeys) {
    Key e1("\xC3\xA9"), e2("\xA9\xC3"), ff("\xFF"), lng(std::string(5000, 'q'));
    int v[4] = {};
    VQ_set(table, e1.get(), as_value(&v[0]));
    VQ_set(table, e2.get(), as_value(&v[1]));
    VQ_set(table, ff.get(), as_value(&v[2]));
    VQ_set(table, lng.get(), as_value(&v[3]));
    EXPECT_EQ(VQ_get(table, e1.get()), &v[0]);
    EXPECT_EQ(VQ_get(table, e2.get()), &v[1]);
    EXPECT_EQ(VQ_get(table, ff.get()), &v[2]);
    EXPECT_EQ(VQ_get(table, lng.get()), &v[3]);
    EXPECT_NE(table[12], nullptr);
    EXPECT_NE(table[31], nullptr);
    // A long key through every other operation, and a second long key that
    // differs from it only in its last byte.
    Key lng2(std::string(4999, 'q') + "r"), probe(std::string(5000, 'q'));
    VQ_add(table, lng2.get(), as_value(&v[0]));
    VQ_add(table, probe.get(), as_value(&v[1]));
    EXPECT_EQ(VQ_get(table, lng.get()), &v[3]);
    EXPECT_EQ(VQ_get(table, lng2.get()), &v[0]);
    VQ_del(table, probe.get());
    EXPECT_EQ(VQ_get(table, lng.get()), nullptr);
    EXPECT_EQ(VQ_get(table, lng2.get()), &v[0]);
}

// Keys compared where the visitors' inline block comparison can go wrong: the
// stored and the sought key at every offset 0-15 in their 16-byte blocks
// (which covers 0-7 in the plain path's 8-byte words), at the same offset
// and at different ones, agreeing up to every position through the inline
// blocks (32 bytes) and a little past them, then differing in two swapped
// neighbours (the same byte sum, so the same bucket) or one of them ending
// there (the other has a space more, 32 in the byte sum). The bytes around
// the two keys are alike and not zero, alike and zero, or zero around one
// and not around the other: a comparison that let a byte before a key or
// past its NUL decide would answer wrongly in one of them. VQ_get, VQ_set
// and VQ_del must each answer as strcmp does.
TEST(KeyComparison, AgreesWithStrcmpAtEveryOffsetAndPosition) {
    constexpr size_t kOffsets = 16, kPositions = 48;
    constexpr std::pair<char, char> kSurroundings[] = {{'z', 'z'}, {'\0', '\0'}, {'\0', 'z'}};
    std::string base(kPositions + 2, 'a');
    for (size_t i = 0; i < base.size(); ++i) base[i] = static_cast<char>('a' + i % 23);
    alignas(64) static char stored_buf[128], sought_buf[128];
    int stored_value = 1, sought_value = 2;
    size_t failures = 0;
    for (size_t p = 0; p < kPositions; ++p) {
        std::string swapped = base;
        std::swap(swapped[p], swapped[p + 1]);
        const std::string cases[][2] = {
            {base, base},                                  // equal
            {base, swapped},                               // differ at p
            {base.substr(0, p) + " ", base.substr(0, p)},  // the sought key ends at p
            {base.substr(0, p), base.substr(0, p) + " "},  // the stored key ends at p
        };
        for (const auto &c : cases) {
            const bool equal = c[0] == c[1];
            for (const auto &[stored_fill, sought_fill] : kSurroundings) {
                for (size_t so = 0; so < kOffsets; ++so) {
                    for (size_t fo = 0; fo < kOffsets; ++fo) {
                        memset(stored_buf, stored_fill, sizeof stored_buf);
                        memset(sought_buf, sought_fill, sizeof sought_buf);
                        char *stored = strcpy(stored_buf + so, c[0].c_str());
                        char *sought = strcpy(sought_buf + fo, c[1].c_str());
                        ASSERT_EQ(hash_func(stored), hash_func(sought));
                        VQ_hash_table t = VQ_new_table();
                        ASSERT_NE(t, nullptr);
                        VQ_set(t, stored, as_value(&stored_value));
                        const bool got_ok = VQ_get(t, sought) == (equal ? &stored_value : nullptr);
                        VQ_set(t, sought, as_value(&sought_value));  // overwrite, or a second key
                        const bool set_ok = VQ_get(t, stored) == (equal ? &sought_value : &stored_value) &&
                                            vqtest::size(t) == (equal ? 1u : 2u);
                        VQ_del(t, sought);
                        const bool del_ok =
                            VQ_get(t, stored) == (equal ? nullptr : &stored_value) && VQ_get(t, sought) == nullptr;
                        if (!got_ok || !set_ok || !del_ok) {
                            ADD_FAILURE()
                                << "stored \"" << c[0] << "\" at offset " << so << ", sought \"" << c[1]
                                << "\" at offset " << fo << ", around them " << int{stored_fill} << " and "
                                << int{sought_fill} << ": get " << got_ok << ", set " << set_ok << ", del " << del_ok;
                            ASSERT_LT(++failures, 10u);
                        }
                        vqtest::release_dropped_nodes();
                        vqtest::release(t);
                    }
                }
            }
        }
    }
}

// ------------------------------------------------------------------ removal

TEST_F(Table, RemovingAnAbsentKeyChangesNothing) {
    Key a("ab"), b("ba"), absent_same_bucket("\x41\x22"), absent_empty_bucket("a");
    int v1 = 1, v2 = 2;
    VQ_set(table, a.get(), as_value(&v1));
    VQ_set(table, b.get(), as_value(&v2));
    auto before = vqtest::snapshot(table);
    VQ_hash_element *heads[VQ_BUCKET_COUNT];
    std::copy(table, table + VQ_BUCKET_COUNT, heads);
    VQ_del(table, absent_same_bucket.get());
    VQ_del(table, absent_empty_bucket.get());
    EXPECT_TRUE(vqtest::same(before, vqtest::snapshot(table)));
    EXPECT_TRUE(std::equal(heads, heads + VQ_BUCKET_COUNT, table));
}

TEST_F(Table, RemovingTheOnlyKeyEmptiesTheBucket) {
    Key k("alpha"), probe("alpha");
    int v = 1;
    VQ_set(table, k.get(), as_value(&v));
    VQ_del(table, probe.get());
    EXPECT_EQ(table[6], nullptr);
    EXPECT_EQ(VQ_get(table, k.get()), nullptr);
}

TEST_F(Table, ARemovedKeyCanBeAddedAnew) {
    Key k("key"), again("key");
    int v1 = 1, v2 = 2;
    VQ_set(table, k.get(), as_value(&v1));
    VQ_del(table, k.get());
    VQ_add(table, again.get(), as_value(&v2));
    EXPECT_EQ(VQ_get(table, k.get()), &v2);
    EXPECT_EQ(table[9]->key, again.get());
}

// Remove each position of a three-element chain: the others stay readable
// and the head follows.
TEST_F(Table, RemovingAnyPositionOfAChainKeepsTheRest) {
    for (int victim = 0; victim < 3; ++victim) {
        VQ_hash_table t = VQ_new_table();
        ASSERT_NE(t, nullptr);
        Key keys[3] = {Key("ab"), Key("ba"), Key("\x41\x22")};
        int values[3] = {};
        for (int i = 0; i < 3; ++i) {
            VQ_set(t, keys[i].get(), as_value(&values[i]));
        }
        // New keys join at the head: the chain reads 2, 1, 0.
        Key probe(keys[victim].get());
        VQ_del(t, probe.get());
        EXPECT_EQ(vqtest::chain_fault(t), "") << "victim " << victim;
        EXPECT_EQ(vqtest::size(t), 2u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(VQ_get(t, keys[i].get()), i == victim ? nullptr : &values[i]) << "victim " << victim;
        }
        ASSERT_NE(t[3], nullptr);
        EXPECT_NE(t[3]->key, keys[victim].get());
        vqtest::release(t);
        vqtest::release_dropped_nodes();
    }
}

TEST_F(Table, RemovingEveryKeyEmptiesEveryBucket) {
    std::vector<Key> keys;
    for (int i = 0; i < 500; ++i) {
        keys.emplace_back(vqtest::numbered("w", static_cast<unsigned>(i * 7919)));
    }
    for (auto &k : keys) {
        VQ_set(table, k.get(), k.get());
    }
    std::mt19937 rng(3);
    std::shuffle(keys.begin(), keys.end(), rng);
    for (auto &k : keys) {
        Key probe(k.get());
        VQ_del(table, probe.get());
        EXPECT_EQ(VQ_get(table, k.get()), nullptr);
    }
    for (int b = 0; b < VQ_BUCKET_COUNT; ++b) {
        EXPECT_EQ(table[b], nullptr) << "bucket " << b;
    }
}

// ----------------------------------------------------------------- visitors

TEST(Visitors, AnswerZeroAndChangeNothingOnAnotherKey) {
    Key mine("mine"), other("other");
    int v = 1, w = 2;
    VQ_hash_element e = {nullptr, nullptr, mine.get(), &v};
    for (auto visitor : {seek, set, del}) {
        iterator_data d = {0, other.get(), &w};
        EXPECT_EQ(visitor(&e, &d), 0);
        EXPECT_EQ(d.exists, 0);
        EXPECT_EQ(d.value, &w);
        EXPECT_EQ(e.value, &v);
        EXPECT_EQ(e.key, mine.get());
    }
}

TEST(Visitors, SeekCopiesTheElementValueOut) {
    Key mine("mine"), probe("mine");
    int v = 1;
    VQ_hash_element e = {nullptr, nullptr, mine.get(), &v};
    iterator_data d = {0, probe.get(), nullptr};
    EXPECT_EQ(seek(&e, &d), -1);
    EXPECT_EQ(d.exists, 1);
    EXPECT_EQ(d.value, &v);
    EXPECT_EQ(e.value, &v);
}

TEST(Visitors, SetCopiesTheRecordValueInAndKeepsTheKey) {
    Key mine("mine"), probe("mine");
    int v = 1, w = 2;
    VQ_hash_element e = {nullptr, nullptr, mine.get(), &v};
    iterator_data d = {0, probe.get(), &w};
    EXPECT_EQ(set(&e, &d), -1);
    EXPECT_EQ(d.exists, 1);
    EXPECT_EQ(e.value, &w);
    EXPECT_EQ(e.key, mine.get());
}

TEST(Visitors, DelDropsTheElementAndFlagsAnEmptiedChain) {
    Key mine("mine"), probe("mine");
    auto *e = static_cast<VQ_hash_element *>(malloc(sizeof(VQ_hash_element)));
    ASSERT_NE(e, nullptr);
    *e = {nullptr, nullptr, mine.get(), nullptr};
    iterator_data d = {0, probe.get(), nullptr};
    EXPECT_EQ(del(e, &d), -1);  // e is gone (freed or kept by the list library)
    EXPECT_EQ(d.exists, 1);     // it was alone
    vqtest::release_dropped_nodes();
}

// ------------------------------------------------------------ against a model

TEST_F(Table, RandomOperationsAgreeWithAMap) {
    // Few short keys over a few letters, so that chains collide and keys
    // repeat, and long ones of 1,100 to 1,500 bytes, past the hash's
    // block-at-a-time passes, that share all but their last few letters;
    // every step is checked against the reference model.
    std::mt19937 rng(11);
    std::vector<std::string> texts;
    const char alphabet[] = {'a', 'b', 'A', '\x80', '\xFF'};
    std::string stem(1500, 'x');
    for (auto &c : stem) c = static_cast<char>(1 + rng() % 255);
    for (int i = 0; i < 240; ++i) {
        std::string s = i < 200 ? std::string() : stem.substr(0, 1100 + rng() % 400);
        s.append(rng() % 4, 'a');
        for (size_t j = s.size() - (s.size() > 3 ? 3 : s.size()); j < s.size(); ++j) {
            s[j] = alphabet[rng() % sizeof alphabet];
        }
        texts.push_back(s);
    }
    std::vector<std::unique_ptr<Key>> buffers;  // every buffer stays alive
    vqtest::Model model;
    int values[16] = {};
    for (int step = 0; step < 20000; ++step) {
        const std::string &text = texts[rng() % texts.size()];
        buffers.push_back(std::make_unique<Key>(text));
        char *key = buffers.back()->get();
        void *value = &values[rng() % 16];
        switch (rng() % 4) {
            case 0:
                VQ_set(table, key, as_value(value));
                model.set(text, key, value);
                break;
            case 1:
                VQ_add(table, key, as_value(value));
                model.add(text, key, value);
                break;
            case 2:
                VQ_del(table, key);
                model.del(text);
                break;
            default:
                ASSERT_EQ(VQ_get(table, key), model.get(text)) << "step " << step;
        }
        if (step % 97 == 0) {
            ASSERT_EQ(model.fault_in(table), "") << "step " << step;
        }
    }
}

// ------------------------------------------ VQ_table.h: count, walk, free

// What a VQ_foreach walk saw, in order; stops when `stop_at` is reached and
// removes the keys it is told to.
struct Walk {
    VQ_hash_table table = nullptr;
    std::vector<std::string> seen;
    std::vector<void *> values;
    std::optional<std::string> stop_at;  // answer `answer` on this key
    int answer = 7;
    std::string remove_if_first;  // remove keys that start with this letter
    static int visit(char *key, void *value, void *arg) {
        auto *w = static_cast<Walk *>(arg);
        w->seen.emplace_back(key);
        w->values.push_back(value);
        if (!w->remove_if_first.empty() && key[0] == w->remove_if_first[0]) {
            VQ_del(w->table, key);
        }
        return w->stop_at == w->seen.back() ? w->answer : 0;
    }
};

// Keys in the order VQ_foreach must give them: bucket 0 to 31, each chain
// from its head, read through the public layout.
std::vector<std::string> layout_order(VQ_hash_table t) {
    std::vector<std::string> out;
    for (auto &e : vqtest::entries(t)) out.emplace_back(e.element->key);
    return out;
}

TEST_F(Table, CountIsTheNumberOfKeysThroughStoresOverwritesAndRemovals) {
    EXPECT_EQ(VQ_count(table), 0u);
    std::vector<Key> keys;
    for (int i = 0; i < 100; ++i) keys.emplace_back(vqtest::numbered("k", static_cast<unsigned>(i)));
    for (auto &k : keys) VQ_add(table, k.get(), k.get());
    EXPECT_EQ(VQ_count(table), 100u);
    for (auto &k : keys) VQ_set(table, k.get(), nullptr);  // overwrites, even to null, count
    EXPECT_EQ(VQ_count(table), 100u);
    for (size_t i = 0; i < keys.size(); i += 2) VQ_del(table, keys[i].get());
    EXPECT_EQ(VQ_count(table), 50u);
    VQ_del(table, keys[0].get());  // already gone
    EXPECT_EQ(VQ_count(table), 50u);
}

TEST_F(Table, ForeachVisitsEveryKeyOnceInBucketThenChainOrder) {
    Walk w;
    EXPECT_EQ(VQ_foreach(table, Walk::visit, &w), 0);
    EXPECT_TRUE(w.seen.empty()) << "an empty table visits nothing";

    // Anagrams share bucket 3 and 9; the empty key is bucket 0, 0xFF bucket 31.
    std::vector<Key> keys;
    for (const char *k : {"ab", "ba", "key", "yek", "eky", "", "\xFF", "alpha"}) keys.emplace_back(k);
    int values[8] = {};
    for (size_t i = 0; i < keys.size(); ++i) VQ_set(table, keys[i].get(), as_value(&values[i]));
    w = Walk{};
    EXPECT_EQ(VQ_foreach(table, Walk::visit, &w), 0);
    EXPECT_EQ(w.seen, layout_order(table));
    ASSERT_EQ(w.seen.size(), keys.size());
    EXPECT_EQ(w.seen.front(), "") << "bucket 0 first";
    EXPECT_EQ(w.seen.back(), "\xFF") << "bucket 31 last";
    for (size_t i = 0; i < keys.size(); ++i) {
        auto at = std::find(w.seen.begin(), w.seen.end(), std::string(keys[i].get()));
        ASSERT_NE(at, w.seen.end());
        EXPECT_EQ(w.values[static_cast<size_t>(at - w.seen.begin())], &values[i]) << "value of " << keys[i].get();
    }
}

TEST_F(Table, ForeachStopsAtTheFirstNonZeroAnswerAndReturnsIt) {
    std::vector<Key> keys;
    for (const char *k : {"ab", "ba", "key", "yek", "alpha", "omega"}) keys.emplace_back(k);
    for (auto &k : keys) VQ_set(table, k.get(), k.get());
    const auto order = layout_order(table);
    // Any non-zero answer stops the walk, negative ones included.
    for (int answer : {7, 1, -1, INT_MIN, INT_MAX}) {
        for (size_t stop = 0; stop < order.size(); ++stop) {
            Walk w;
            w.stop_at = order[stop];
            w.answer = answer;
            EXPECT_EQ(VQ_foreach(table, Walk::visit, &w), answer) << "stop at " << order[stop];
            EXPECT_EQ(w.seen, std::vector<std::string>(order.begin(), order.begin() + static_cast<long>(stop) + 1))
                << "answer " << answer;
        }
    }
}

TEST_F(Table, ForeachMayRemoveTheKeyItIsHanded) {
    // Heads, middles and tails of chains (the anagram families) and lone keys
    // all go; the others stay, each visited once.
    std::vector<Key> keys;
    for (const char *k : {"xab", "xba", "bxa", "xkey", "kxey", "yekx", "xalpha", "beta", "gamma", "bgamma"})
        keys.emplace_back(k);
    for (auto &k : keys) VQ_set(table, k.get(), k.get());
    const auto order = layout_order(table);
    Walk w;
    w.table = table;
    w.remove_if_first = "x";
    EXPECT_EQ(VQ_foreach(table, Walk::visit, &w), 0);
    EXPECT_EQ(w.seen, order) << "every key visited once, in order, removals and all";
    std::vector<std::string> kept;
    for (auto &k : order)
        if (k[0] != 'x') kept.push_back(k);
    EXPECT_EQ(layout_order(table), kept);
    for (auto &k : keys) EXPECT_EQ(VQ_get(table, k.get()) == nullptr, k.get()[0] == 'x') << k.get();

    // Removing everything while walking empties every bucket.
    struct All {
        static int visit(char *key, void *, void *arg) {
            VQ_del(static_cast<VQ_hash_table>(arg), key);
            return 0;
        }
    };
    EXPECT_EQ(VQ_foreach(table, All::visit, table), 0);
    for (int b = 0; b < VQ_BUCKET_COUNT; ++b) EXPECT_EQ(table[b], nullptr) << "bucket " << b;
}

TEST_F(Table, FreeTableReleasesTheElementsAndTheArrayAndNothingOfTheCaller) {
    // The values are heap blocks of the test's own: the table must not free
    // them (a double free below would abort), nor read them.
    std::vector<Key> keys;
    for (int i = 0; i < 200; ++i) keys.emplace_back(vqtest::numbered("free-", static_cast<unsigned>(i)));
    std::vector<std::unique_ptr<int>> values;
    for (auto &k : keys) {
        values.push_back(std::make_unique<int>(1));
        VQ_set(table, k.get(), as_value(values.back().get()));
    }
    for (size_t i = 0; i < keys.size(); i += 3) VQ_del(table, keys[i].get());
    // Every element still in the table and the bucket array go back to the
    // heap; nothing else does.
    const long before = failing_malloc::live_blocks();
    const auto held = static_cast<long>(VQ_count(table));
    VQ_free_table(table);
    EXPECT_EQ(before - failing_malloc::live_blocks(), held + 1);
    table = nullptr;
    VQ_free_table(nullptr);  // like free(NULL)
    for (auto &v : values) EXPECT_EQ(*v, 1);
}

}  // namespace
