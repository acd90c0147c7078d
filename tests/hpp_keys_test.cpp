// SPDX-License-Identifier: MIT
// The natural C++ code over an owning table: keys whose buffers go away as
// soon as they are stored. unique_table copies them, so each gives the same
// answers as std::map. Built without the test malloc, so that
// AddressSanitizer and memcheck see any use of a key buffer after it is
// freed or moved.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "vqhash.hpp"

namespace {

// Everything the owner holds, as a std::map of key text to value pointer.
template <class T>
std::map<std::string, T *> contents(const vqhash::unique_table<T> &t) {
    std::map<std::string, T *> out;
    for (auto e : t) out.emplace(e.key, e.value);
    return out;
}

// A word counter that keeps its words in a growing vector: each push_back
// may move every short string the table was handed.
TEST(CppOwnedKeys, WordCounterOverAGrowingVector) {
    const char *text[] = {"the", "cat", "and", "the", "hat", "and", "the", "bat", "a", "cat"};
    vqhash::unique_table<int> t;
    ASSERT_TRUE(t.valid());
    std::vector<std::string> words;
    std::vector<int> counts;
    counts.reserve(sizeof text / sizeof *text);  // values stay borrowed: they must not move
    std::map<std::string, int> expected;
    for (const char *w : text) {
        ++expected[w];
        if (int *c = t.get(w)) {
            ++*c;
            continue;
        }
        words.emplace_back(w);
        counts.push_back(1);
        t.set(words.back().c_str(), &counts.back());
    }
    std::map<std::string, int> got;
    for (auto e : t) got.emplace(e.key, *e.value);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(t.size(), expected.size());
}

// Temporaries and reassigned strings: the key text is the one of the call.
TEST(CppOwnedKeys, TemporaryAndReassignedKeys) {
    vqhash::unique_table<int> t;
    ASSERT_TRUE(t.valid());
    std::vector<int> values(100);
    std::map<std::string, int *> expected;
    for (int i = 0; i < 100; ++i) {
        t.set(("key" + std::to_string(i)).c_str(), &values[i]);
        expected["key" + std::to_string(i)] = &values[i];
    }
    std::string reused = "first";
    t.set(reused.c_str(), &values[0]);
    expected["first"] = &values[0];
    reused = "second, long enough to leave the small-string buffer";
    t.add(reused.c_str(), &values[1]);
    expected[reused] = &values[1];
    reused.assign("third");
    t.set(reused.c_str(), &values[2]);
    expected["third"] = &values[2];
    EXPECT_EQ(contents(t), expected);
    EXPECT_EQ(t.get("first"), &values[0]);
    EXPECT_EQ(t.get("key42"), &values[42]);
    for (int i = 0; i < 100; i += 2) {
        t.remove(("key" + std::to_string(i)).c_str());
        expected.erase("key" + std::to_string(i));
    }
    EXPECT_EQ(contents(t), expected);
}

}  // namespace
