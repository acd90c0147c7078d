// Differential fuzzing of the table against std::unordered_map.
//
// The input is a script of operations on three tables at once. Every answer
// is checked against a model of key text -> (value, key pointer of the first
// store), and after every step each table's chains are checked whole: null
// back link at each head, back links mirroring forward links, every key in
// its hash bucket, one element per key text, and exactly the model's
// entries with the model's values and key pointers.
//
// Keys are short words over a small alphabet that includes the empty key and
// bytes of 0x80 and over, so chains grow long and anagrams collide; they are
// often passed in a fresh buffer holding the same text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "VQ_functions.h"
#include "support/list_variant.hpp"
#include "support/table_check.hpp"

namespace {

constexpr int kTables = 3;
constexpr char kAlphabet[] = {'a', 'b', 'c', 'A', ' ', '\x7f', '\x80', '\xc3', '\xa9', '\xff'};
constexpr size_t kMaxKeyLength = 6;

struct Stored {
    void *value;
    char *key;  // the pointer of the first store
};

size_t g_operations = 0;

struct Report {
    ~Report() {
        if (getenv("VQ_FUZZ_STATS") != nullptr) {
            fprintf(stderr, "table_fuzz: %zu operations checked (list library: %s)\n", g_operations,
                    vqtest::list_variant_name());
        }
    }
} g_report;

[[noreturn]] void diverged(const char *what, const std::string &key) {
    std::string shown;
    for (unsigned char c : key) {
        char buf[8];
        snprintf(buf, sizeof buf, c >= 0x20 && c < 0x7f ? "%c" : "\\x%02x", c);
        shown += buf;
    }
    fprintf(stderr, "table_fuzz: divergence: %s (key \"%s\")\n", what, shown.c_str());
    abort();
}

void check_table(VQ_hash_table table, const std::unordered_map<std::string, Stored> &model) {
    std::string fault = vqtest::chain_fault(table, model.size() + 1);
    if (!fault.empty()) diverged(fault.c_str(), "");
    size_t count = 0;
    for (int b = 0; b < VQ_BUCKET_COUNT; ++b) {
        for (auto *e = table[b]; e != nullptr; e = static_cast<VQ_hash_element *>(e->JX_next)) {
            ++count;
            auto it = model.find(e->key);
            if (it == model.end()) diverged("element for a key the model lacks", e->key);
            if (it->second.value != e->value) diverged("element holds the wrong value", e->key);
            if (it->second.key != e->key) diverged("element holds another key pointer", e->key);
        }
    }
    if (count != model.size()) diverged("element count differs from the model", "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    static int values[8];
    std::deque<std::string> buffers;                    // every key buffer, alive to the end
    std::unordered_map<std::string, char *> canonical;  // one reused buffer per text
    VQ_hash_table tables[kTables];
    std::unordered_map<std::string, Stored> models[kTables];
    for (auto &t : tables) {
        t = VQ_new_table();
        if (t == nullptr) abort();
    }

    while (in.remaining_bytes() > 0) {
        int op = in.ConsumeIntegralInRange(0, 8);
        int which = in.ConsumeIntegralInRange(0, kTables - 1);
        VQ_hash_table table = tables[which];
        auto &model = models[which];
        std::string text(in.ConsumeIntegralInRange<size_t>(0, kMaxKeyLength), 'a');
        for (auto &c : text) c = kAlphabet[in.ConsumeIntegralInRange<size_t>(0, sizeof kAlphabet - 1)];
        char *key;
        auto known = canonical.find(text);
        if (known == canonical.end() || in.ConsumeBool()) {
            buffers.push_back(text);
            key = buffers.back().data();
            canonical.emplace(text, key);
        } else {
            key = known->second;
        }
        int v = in.ConsumeIntegralInRange(0, 8);
        void *value = v == 8 ? nullptr : &values[v];
        ++g_operations;

        switch (op) {
            case 0:  // store or overwrite
                VQ_set(table, key, static_cast<char *>(value));
                if (auto it = model.find(text); it != model.end()) {
                    it->second.value = value;
                } else {
                    model.emplace(text, Stored{value, key});
                }
                break;
            case 1:  // store only when absent
                VQ_add(table, key, static_cast<char *>(value));
                model.try_emplace(text, Stored{value, key});
                break;
            case 2:
            case 3: {  // lookup
                auto it = model.find(text);
                if (VQ_get(table, key) != (it == model.end() ? nullptr : it->second.value)) {
                    diverged("VQ_get answered another value", text);
                }
                break;
            }
            case 4:  // remove
                VQ_del(table, key);
                model.erase(text);
                break;
            case 5:  // the hash
                if (hash_func(key) != vqtest::reference_bucket(text)) diverged("hash_func", text);
                break;
            case 6:
            case 7: {  // seek or set called directly on one of the table's elements
                auto all = vqtest::entries(table);
                if (all.empty()) break;
                auto *e =
                    const_cast<VQ_hash_element *>(all[in.ConsumeIntegralInRange<size_t>(0, all.size() - 1)].element);
                bool match = text == e->key;
                void *old = e->value;
                iterator_data record = {0, key, value};
                int answer = op == 6 ? seek(e, &record) : set(e, &record);
                if (answer != (match ? -1 : 0)) diverged("visitor answer", text);
                if (record.exists != (match ? 1 : 0)) diverged("visitor exists flag", text);
                if (op == 6) {
                    if (e->value != old) diverged("seek changed the element", text);
                    if (record.value != (match ? old : value)) diverged("seek record value", text);
                } else {
                    if (e->value != (match ? value : old)) diverged("set element value", text);
                    if (match) model[text].value = value;
                }
                break;
            }
            default: {  // del called directly on a lone element
                auto *e = static_cast<VQ_hash_element *>(malloc(sizeof(VQ_hash_element)));
                if (e == nullptr) abort();
                std::string own = in.ConsumeBool() ? text : text + "x";
                buffers.push_back(own);
                *e = {nullptr, nullptr, buffers.back().data(), value};
                iterator_data record = {0, key, nullptr};
                bool match = own == text;
                int answer = del(e, &record);
                if (answer != (match ? -1 : 0)) diverged("del answer", text);
                if (record.exists != (match ? 1 : 0)) diverged("del exists flag", text);
                if (!match) free(e);  // not dropped: still ours
                break;
            }
        }
        for (int t = 0; t < kTables; ++t) check_table(tables[t], models[t]);
    }

    for (auto &t : tables) {
        vqtest::release(t);
    }
    vqtest::release_dropped_nodes();
    return 0;
}
