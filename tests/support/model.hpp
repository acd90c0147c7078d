// SPDX-License-Identifier: MIT
// The reference model of one table, shared by every differential check (the
// unit tests, the allocation-failure sweep and the fuzzer): key text ->
// (value, key pointer of the first store), with the table's documented
// semantics written the obvious way.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "support/table_check.hpp"

namespace vqtest {

class Model {
public:
    struct Stored {
        void *value;
        const char *key;                 // the pointer of the first store: an overwrite keeps it
        mutable unsigned long seen = 0;  // the last check that met its element
    };

    // Looked up by any string_view, so that checks allocate nothing.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Map = std::unordered_map<std::string, Stored, Hash, std::equal_to<>>;

    // VQ_set: overwrite the value, or store a new key with this pointer.
    void set(const std::string &text, const char *key, void *value) {
        auto [it, added] = entries_.try_emplace(text, Stored{value, key, 0});
        if (!added) it->second.value = value;
    }
    // VQ_add: store only when absent.
    void add(const std::string &text, const char *key, void *value) {
        entries_.try_emplace(text, Stored{value, key, 0});
    }
    // VQ_del.
    void del(const std::string &text) { entries_.erase(text); }
    // What VQ_get must answer: the value, or null when absent.
    void *get(const std::string &text) const {
        auto it = entries_.find(text);
        return it == entries_.end() ? nullptr : it->second.value;
    }
    // Whether the key is present (a null value is present).
    bool contains(const std::string &text) const { return entries_.count(text) != 0; }
    size_t size() const { return entries_.size(); }
    const Map &entries() const { return entries_; }

    // Empty when the table holds exactly this model, else the first fault:
    // every head has a null back link and every back link mirrors a forward
    // link; there is one element per key, in the bucket the plain signed
    // byte sum gives, with the model's value and key pointer; and there is
    // no other element. Allocates nothing unless it finds a fault, since the
    // fuzzer runs it on every table after every step.
    std::string fault_in(VQ_hash_table table) const {
        ++check_;
        size_t count = 0;
        for (int b = 0; b < VQ_BUCKET_COUNT; ++b) {
            const VQ_hash_element *prev = nullptr;
            for (const VQ_hash_element *e = table[b]; e != nullptr;
                 e = static_cast<const VQ_hash_element *>(e->JX_next)) {
                if (++count > entries_.size()) return "more elements than keys, or a cycle";
                if (e->JX_prev != prev) return "bucket " + std::to_string(b) + ": back link does not match";
                auto it = entries_.find(std::string_view(e->key));
                if (it == entries_.end()) return std::string("element for the absent key '") + e->key + "'";
                if (it->second.seen == check_) return "key '" + it->first + "' stored twice";
                it->second.seen = check_;
                if (it->second.value != e->value) return "key '" + it->first + "' holds another value";
                if (it->second.key != e->key) return "key '" + it->first + "' holds another key pointer";
                if (reference_bucket(it->first) != b) return "key '" + it->first + "' in the wrong bucket";
                prev = e;
            }
        }
        if (count != entries_.size()) {
            return "the table holds " + std::to_string(count) + " elements, not " + std::to_string(entries_.size());
        }
        return {};
    }

private:
    Map entries_;
    mutable unsigned long check_ = 0;
};

}  // namespace vqtest
