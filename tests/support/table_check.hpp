// Structural checks on a table, read through the public layout. Used by the
// unit tests, the allocation-failure sweep and the fuzzer.
#pragma once

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "VQ_functions.h"

namespace vqtest {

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
    std::unordered_set<std::string> seen;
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

}  // namespace vqtest
