// SPDX-License-Identifier: MIT
// Allocation-failure sweep: a scripted sequence of operations is run again
// and again, failing the k-th allocation for k = 1, 2, 3 ... until the script
// runs without a failure. After every operation the tables are compared with
// a model; after an operation whose allocation failed, it must have changed
// nothing and left errno at ENOMEM. Each k is run with a single failure and
// with every later allocation failing too.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "VQ_functions.h"
#include "support/failing_malloc.hpp"
#include "support/model.hpp"
#include "support/table_check.hpp"

namespace {

enum class Op { NewTable, Set, Add, Get, Del };

struct Step {
    Op op;
    int table;
    const char *key;
    int value;
};

// Two tables; keys that share buckets (ab/ba, a/A), the empty key, a high
// byte; stores into empty and chained buckets, overwrites, removals of
// heads and tails, and keys stored again after removal.
const std::vector<Step> kScript = [] {
    std::vector<Step> s = {
        {Op::NewTable, 0, nullptr, 0}, {Op::NewTable, 1, nullptr, 0}, {Op::Set, 0, "ab", 1},
        {Op::Set, 0, "ba", 2},         {Op::Add, 0, "a", 3},          {Op::Add, 0, "A", 4},
        {Op::Set, 0, "", 5},           {Op::Set, 0, "\xff", 6},       {Op::Set, 1, "ab", 7},
        {Op::Add, 1, "alpha", 8},      {Op::Set, 0, "ab", 9},         {Op::Add, 0, "ba", 10},
        {Op::Get, 0, "ab", 0},         {Op::Del, 0, "ba", 0},         {Op::Del, 0, "a", 0},
        {Op::Add, 0, "ba", 11},        {Op::Set, 1, "key", 12},       {Op::Del, 1, "ab", 0},
        {Op::Add, 1, "ab", 13},        {Op::Del, 0, "missing", 0},
    };
    static const char *more[] = {"k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7", "0k", "1k", "2k", "3k"};
    for (int i = 0; i < 12; ++i) s.push_back({i % 3 == 0 ? Op::Set : Op::Add, i % 2, more[i], 20 + i});
    for (int i = 0; i < 12; i += 2) s.push_back({Op::Del, i % 2, more[i], 0});
    return s;
}();

int g_values[64];

using vqtest::Model;

// Compares a table with its model, and reads every key back through another
// buffer; returns a fault or "".
std::string compare(VQ_hash_table t, const Model &m) {
    std::string fault = m.fault_in(t);
    if (!fault.empty()) return fault;
    for (auto &[text, stored] : m.entries()) {
        std::string probe = text;
        if (VQ_get(t, probe.data()) != stored.value) return "key '" + text + "' reads another value";
    }
    return {};
}

// Runs the script with allocation `fail_at` (1-based) failing, and every
// later one too when persistent. Returns the number of failures seen.
size_t run_script(size_t fail_at, bool persistent) {
    VQ_hash_table tables[2] = {nullptr, nullptr};
    Model models[2];
    std::vector<std::string> keys;  // one buffer per step, alive to the end
    keys.reserve(kScript.size());
    failing_malloc::fail_after(fail_at - 1, persistent);
    for (size_t i = 0; i < kScript.size(); ++i) {
        const Step &s = kScript[i];
        failing_malloc::pause();
        keys.emplace_back(s.key != nullptr ? s.key : "");
        char *key = keys.back().data();
        VQ_hash_table t = tables[s.table];
        Model &m = models[s.table];
        std::vector<VQ_hash_element> before;
        std::vector<VQ_hash_element *> heads;
        if (t != nullptr) {
            before = vqtest::snapshot(t);
            heads.assign(t, t + VQ_BUCKET_COUNT);
        }
        SCOPED_TRACE("fail_at " + std::to_string(fail_at) + (persistent ? " (persistent)" : "") + ", step " +
                     std::to_string(i));
        size_t failures_before = failing_malloc::failures();
        void *value = &g_values[s.value];
        errno = 0;
        failing_malloc::resume();
        switch (s.op) {
            case Op::NewTable:
                tables[s.table] = VQ_new_table();
                break;
            case Op::Set:
                if (t != nullptr) VQ_set(t, key, static_cast<char *>(value));
                break;
            case Op::Add:
                if (t != nullptr) VQ_add(t, key, static_cast<char *>(value));
                break;
            case Op::Get:
                if (t != nullptr) (void)VQ_get(t, key);
                break;
            case Op::Del:
                if (t != nullptr) VQ_del(t, key);
                break;
        }
        int err = errno;
        failing_malloc::pause();
        bool failed = failing_malloc::failures() != failures_before;
        if (failed) {
            EXPECT_EQ(err, ENOMEM);
            EXPECT_TRUE(s.op == Op::NewTable || s.op == Op::Set || s.op == Op::Add) << "only stores allocate";
            if (s.op == Op::NewTable) {
                EXPECT_EQ(tables[s.table], nullptr);
            } else {
                EXPECT_TRUE(vqtest::same(before, vqtest::snapshot(t))) << "a failed store changed the table";
                EXPECT_TRUE(std::equal(heads.begin(), heads.end(), t)) << "a failed store moved a head";
            }
        } else if (t != nullptr) {
            if (s.op == Op::Set) {
                m.set(key, key, value);
            } else if (s.op == Op::Add) {
                m.add(key, key, value);
            } else if (s.op == Op::Del) {
                m.del(key);
            }
        }
        for (int k = 0; k < 2; ++k) {
            if (tables[k] != nullptr) {
                EXPECT_EQ(compare(tables[k], models[k]), "") << "table " << k;
            }
        }
        failing_malloc::resume();
    }
    size_t failures = failing_malloc::failures();
    failing_malloc::disarm();
    vqtest::release(tables[0]);
    vqtest::release(tables[1]);
    return failures;
}

class AllocationSweep : public ::testing::TestWithParam<bool> {};

TEST_P(AllocationSweep, EveryFailedAllocationLeavesTheTablesSound) {
    bool persistent = GetParam();
    size_t k = 1;
    for (; k < 10000; ++k) {
        if (run_script(k, persistent) == 0) break;
        if (::testing::Test::HasFailure()) break;
    }
    // The script makes two tables and stores 23 new keys; overwrites, reads
    // and removals allocate nothing. So 25 allocations, and the first clean
    // run is k = 26.
    EXPECT_EQ(k, 26u);
}

INSTANTIATE_TEST_SUITE_P(Failures, AllocationSweep, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "EveryLaterOneFailsToo" : "OneFails"; });

}  // namespace
