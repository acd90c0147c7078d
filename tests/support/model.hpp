// SPDX-License-Identifier: MIT
// The reference model of one table, shared by every differential check (the
// unit tests, the allocation-failure sweep and the fuzzer): key text ->
// (value, key pointer of the first store), with the table's documented
// semantics written the obvious way.
#pragma once

#include <string>
#include <unordered_map>

#include "support/table_check.hpp"

namespace vqtest {

class Model {
public:
    struct Stored {
        void *value;
        const char *key;  // the pointer of the first store: an overwrite keeps it
    };

    // VQ_set: overwrite the value, or store a new key with this pointer.
    void set(const std::string &text, const char *key, void *value) {
        auto [it, added] = entries_.try_emplace(text, Stored{value, key});
        if (!added) it->second.value = value;
    }
    // VQ_add: store only when absent.
    void add(const std::string &text, const char *key, void *value) { entries_.try_emplace(text, Stored{value, key}); }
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
    const std::unordered_map<std::string, Stored> &entries() const { return entries_; }

    // Empty when the table holds exactly this model, else the first fault:
    // the chains are sound (chain_fault), and there is one element per key
    // with the model's value and key pointer, and no other element.
    std::string fault_in(VQ_hash_table table) const {
        std::string fault = chain_fault(table, entries_.size() + 1);
        if (!fault.empty()) return fault;
        size_t count = 0;
        for (auto &e : vqtest::entries(table)) {
            ++count;
            auto it = entries_.find(e.element->key);
            if (it == entries_.end()) return std::string("element for the absent key '") + e.element->key + "'";
            if (it->second.value != e.element->value) return "key '" + it->first + "' holds another value";
            if (it->second.key != e.element->key) return "key '" + it->first + "' holds another key pointer";
        }
        if (count != entries_.size())
            return "the table holds " + std::to_string(count) + " elements, not " + std::to_string(entries_.size());
        return {};
    }

private:
    std::unordered_map<std::string, Stored> entries_;
};

}  // namespace vqtest
