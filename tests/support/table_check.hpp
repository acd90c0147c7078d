// SPDX-License-Identifier: MIT
// Structural checks on a table, read through the public layout. Used by the
// unit tests, the allocation-failure sweep and the fuzzer.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "VQ_functions.h"

namespace vqtest {

// The bucket a key belongs in, computed the slow and obvious way: the signed
// byte sum, reduced to 0..31.
inline int reference_bucket(std::string_view key) {
    int64_t sum = 0;
    for (char c : key) sum += static_cast<signed char>(c);
    return static_cast<int>(((sum % 32) + 32) % 32);
}

// prefix followed by the decimal digits of n, for test keys. Built by
// appending: GCC 12 at -O3 misreads `"k" + std::to_string(n)` as an
// overlapping copy (-Wrestrict), a false positive in its own headers.
inline std::string numbered(const char *prefix, unsigned long long n) {
    std::string s(prefix);
    s += std::to_string(n);
    return s;
}

struct Entry {
    const VQ_hash_element *element;
    int bucket;
};

// Every element of the table, bucket by bucket, head first.
inline std::vector<Entry> entries(VQ_hash_table table) {
    std::vector<Entry> out;
    for (int b = 0; b < VQ_BUCKET_COUNT; ++b) {
        for (auto *e = table[b]; e != nullptr; e = static_cast<VQ_hash_element *>(e->JX_next)) {
            out.push_back({e, b});
        }
    }
    return out;
}

// Empty when the chains are sound, else a description of the first fault:
// each head has a null back link, every back link mirrors a forward link,
// every key sits in its hash bucket, and no key text appears twice.
// Chains are bounded by max_elements so that a cycle is reported, not looped.
inline std::string chain_fault(VQ_hash_table table, size_t max_elements = 1u << 24) {
    std::unordered_set<std::string_view> seen;
    size_t total = 0;
    for (int b = 0; b < VQ_BUCKET_COUNT; ++b) {
        const VQ_hash_element *prev = nullptr;
        for (auto *e = table[b]; e != nullptr; e = static_cast<VQ_hash_element *>(e->JX_next)) {
            if (++total > max_elements) {
                return "bucket " + std::to_string(b) + ": chain too long or cyclic";
            }
            if (e->JX_prev != prev) {
                return "bucket " + std::to_string(b) + ": back link does not match";
            }
            if (hash_func(e->key) != b) {
                return std::string("key '") + e->key + "' in bucket " + std::to_string(b);
            }
            if (!seen.insert(e->key).second) {
                return std::string("key '") + e->key + "' stored twice";
            }
            prev = e;
        }
    }
    return {};
}

inline size_t size(VQ_hash_table table) { return entries(table).size(); }

// A copy of every element (links, key pointer, value), bucket by bucket.
inline std::vector<VQ_hash_element> snapshot(VQ_hash_table table) {
    std::vector<VQ_hash_element> out;
    for (auto &e : entries(table)) out.push_back(*e.element);
    return out;
}

inline bool same(const std::vector<VQ_hash_element> &a, const std::vector<VQ_hash_element> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].JX_next != b[i].JX_next || a[i].JX_prev != b[i].JX_prev || a[i].key != b[i].key ||
            a[i].value != b[i].value)
            return false;
    }
    return true;
}

// Frees a table and the elements left in it (tests clean up what the
// library never frees, so leak checkers see only real leaks).
inline void release(VQ_hash_table table) {
    if (table == nullptr) return;
    for (auto &e : entries(table)) free(const_cast<VQ_hash_element *>(e.element));
    free(table);
}

}  // namespace vqtest
