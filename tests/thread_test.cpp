// SPDX-License-Identifier: MIT
// Tables and threads, as the library promises them: separate tables share
// nothing, so threads may use one each with no lock; a table shared by
// several threads is sound when they serialise their calls. Under
// ThreadSanitizer (the suite's thread-sanitizer stage), helgrind and DRD
// (the memcheck builds) any state that the libraries shared behind the
// callers' backs would be reported here.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VQ_table.h"

namespace {

constexpr int kThreads = 4;
constexpr int kKeys = 2000;

std::vector<std::string> keys_of(int thread) {
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i) {
        std::string k = "t";
        k += std::to_string(thread);
        k += '-';
        k += std::to_string(i);
        // Every fourth key is longer than the hash's short pass, so that
        // the part that asks the processor's features runs in every thread.
        if (i % 4 == 0) k.append(100, 'x');
        keys.push_back(k);
    }
    return keys;
}

TEST(Threads, EachWithATableOfItsOwnNeedNoLock) {
    std::vector<std::vector<std::string>> keys;
    for (int t = 0; t < kThreads; ++t) keys.push_back(keys_of(t));
    std::vector<size_t> left(kThreads), wrong(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            VQ_hash_table table = VQ_new_table();
            auto &mine = keys[static_cast<size_t>(t)];
            for (auto &k : mine) VQ_set(table, k.data(), k.data());
            for (auto &k : mine) wrong[static_cast<size_t>(t)] += VQ_get(table, k.data()) != k.data();
            for (size_t i = 0; i < mine.size(); i += 2) VQ_del(table, mine[i].data());
            left[static_cast<size_t>(t)] = VQ_count(table);
            VQ_free_table(table);
        });
    }
    for (auto &th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(wrong[static_cast<size_t>(t)], 0u) << "thread " << t;
        EXPECT_EQ(left[static_cast<size_t>(t)], static_cast<size_t>(kKeys / 2)) << "thread " << t;
    }
}

TEST(Threads, ASharedTableWithSerialisedCalls) {
    VQ_hash_table table = VQ_new_table();
    ASSERT_NE(table, nullptr);
    std::mutex lock;
    std::vector<std::vector<std::string>> keys;
    for (int t = 0; t < kThreads; ++t) keys.push_back(keys_of(t));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            auto &mine = keys[static_cast<size_t>(t)];
            for (size_t i = 0; i < mine.size(); ++i) {
                std::lock_guard<std::mutex> hold(lock);
                VQ_add(table, mine[i].data(), mine[i].data());
                if (i % 3 == 0) VQ_del(table, mine[i].data());
                // Read another thread's keys while they are being stored.
                auto &theirs = keys[static_cast<size_t>((t + 1) % kThreads)];
                (void)VQ_get(table, theirs[i].data());
            }
        });
    }
    for (auto &th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        auto &mine = keys[static_cast<size_t>(t)];
        for (size_t i = 0; i < mine.size(); ++i) {
            EXPECT_EQ(VQ_get(table, mine[i].data()), i % 3 == 0 ? nullptr : mine[i].data()) << mine[i];
        }
    }
    EXPECT_EQ(VQ_count(table), static_cast<size_t>(kThreads * (kKeys - (kKeys + 2) / 3)));
    VQ_free_table(table);
}

}  // namespace
