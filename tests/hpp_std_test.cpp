// SPDX-License-Identifier: MIT
// The C++ layer beside the standard library: a file that includes
// vqhash.hpp and says `using namespace std;` can still use std::set by its
// short name, since the header declares no global `set`, `del` or `seek`
// (the C functions VQ_* and hash_func it does declare).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "vqhash.hpp"

using namespace std;  // NOLINT(google-build-using-namespace): the point of this test

namespace {

TEST(CppTableBesideStd, SetMeansStdSet) {
    set<string> names = {"alpha", "beta"};
    vqhash::unique_table<const string> t;
    ASSERT_TRUE(t.valid());
    for (const auto &n : names) t.set(n.c_str(), &n);
    size_t found = 0;
    for (auto e : t) {
        EXPECT_EQ(names.count(e.key), 1u);
        EXPECT_EQ(*e.value, e.key);
        ++found;
    }
    EXPECT_EQ(found, names.size());
    for (const auto &n : names) t.remove(n.c_str());
    EXPECT_TRUE(t.empty());
    // The C table functions are there too, by their own names.
    char key[] = "alpha";
    EXPECT_EQ(hash_func(key), 6);
}

}  // namespace
