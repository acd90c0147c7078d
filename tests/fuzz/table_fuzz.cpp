// SPDX-License-Identifier: MIT
// Differential fuzzing of the table against the reference model.
//
// The input is a script of operations on three tables at once. Every answer
// is checked against a model of key text -> (value, key pointer of the first
// store), and after every step each table is checked whole: null back link
// at each head, back links mirroring forward links, every key in the bucket
// that the plain signed byte sum gives, one element per key text, and
// exactly the model's entries with the model's values and key pointers.
//
// Most keys are short words over a small alphabet that includes the empty
// key and bytes of 0x80 and over, so chains grow long and anagrams collide;
// they are often passed in a fresh buffer holding the same text. The rest
// run up to 600 bytes of any value 0x01-0xff, with lengths near every block
// edge of the hash chosen often, and each key's first byte falls at any
// offset modulo 64 in a buffer whose bytes around the key are zero or not.
// A quarter of the keys are near misses of the one before (the same bytes
// but two neighbours from a chosen position, in the same bucket), and half
// of the new buffers put the key at the last key's offset.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "VQ_functions.h"
#include "support/list_variant.hpp"
#include "support/model.hpp"
#include "support/table_check.hpp"

namespace {

constexpr int kTables = 3;
constexpr char kAlphabet[] = {'a', 'b', 'c', 'A', ' ', '\x7f', '\x80', '\xc3', '\xa9', '\xff'};
constexpr size_t kMaxShortKey = 6;
constexpr size_t kMaxLongKey = 600;
// Lengths at the hash's block edges (16, 64, 128, 256 bytes), from the key's
// start and again past the first 64 bytes, where the long-key pass begins.
constexpr size_t kEdgeLengths[] = {15, 16, 17, 63,  64,  65,  127, 128, 129, 255, 256, 257,
                                   79, 80, 81, 127, 128, 129, 191, 192, 193, 319, 320, 321};

size_t g_operations = 0;
// Keys by the way the SIMD hash takes them: NUL within its one pass of five
// aligned 16-byte blocks, or a long key whose rest (from the fifth block on)
// is summed 16 or, past 256 bytes, 32 bytes at a time.
size_t g_one_pass = 0, g_long_narrow = 0, g_long_wide = 0;

struct Report {
    ~Report() {
        if (getenv("VQ_FUZZ_STATS") != nullptr) {
            fprintf(stderr,
                    "table_fuzz: %zu operations checked (list library: %s); keys by hash path: "
                    "%zu one pass, %zu long with a rest under 256 bytes, %zu long with a rest of 256 or more\n",
                    g_operations, vqtest::list_variant_name(), g_one_pass, g_long_narrow, g_long_wide);
        }
    }
} g_report;

[[noreturn]] void diverged(const std::string &what, const std::string &key) {
    std::string shown;
    for (unsigned char c : key.substr(0, 80)) {
        char buf[8];
        snprintf(buf, sizeof buf, c >= 0x20 && c < 0x7f ? "%c" : "\\x%02x", c);
        shown += buf;
    }
    fprintf(stderr, "table_fuzz: divergence: %s (key of %zu bytes \"%s\")\n", what.c_str(), key.size(), shown.c_str());
    abort();
}

void check_table(VQ_hash_table table, const vqtest::Model &model) {
    std::string fault = model.fault_in(table);
    if (!fault.empty()) diverged(fault, "");
    for (auto &e : vqtest::entries(table)) {
        if (e.bucket != vqtest::reference_bucket(e.element->key))
            diverged("element in the wrong bucket", e.element->key);
    }
}

// The text of the next key: short and over the alphabet most of the time,
// else long, of any bytes but 0.
std::string next_text(FuzzedDataProvider &in) {
    if (in.ConsumeIntegralInRange(0, 3) != 0) {
        std::string text(in.ConsumeIntegralInRange<size_t>(0, kMaxShortKey), 'a');
        for (auto &c : text) c = kAlphabet[in.ConsumeIntegralInRange<size_t>(0, sizeof kAlphabet - 1)];
        return text;
    }
    size_t len = in.ConsumeBool() ? kEdgeLengths[in.ConsumeIntegralInRange<size_t>(0, std::size(kEdgeLengths) - 1)]
                                  : in.ConsumeIntegralInRange<size_t>(0, kMaxLongKey);
    // A few bytes of input seed the rest, so that long keys cost little input.
    uint32_t x = in.ConsumeIntegral<uint32_t>() | 1u;
    auto top = in.ConsumeIntegralInRange<unsigned>(1, 255);  // the bytes run 1..top
    std::string text(len, 'a');
    for (auto &c : text) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(1 + x % top);
    }
    return text;
}

// A near miss of text, in the same bucket: two neighbouring bytes from a
// chosen position on swapped, or, where they are equal, moved one up and one
// down (the sum, and so the bucket, stays), or where that would make a NUL
// or wrap, a space more at the end (32 more in the sum). Keys that agree up
// to any position and then differ or end, which the visitors' block
// comparison must tell apart wherever it hands over to strcmp.
std::string near_miss(std::string text, FuzzedDataProvider &in) {
    if (text.size() < 2) return text + " ";
    size_t p = in.ConsumeIntegralInRange<size_t>(0, text.size() - 2);
    auto &a = reinterpret_cast<unsigned char &>(text[p]);
    auto &b = reinterpret_cast<unsigned char &>(text[p + 1]);
    if (a != b) {
        std::swap(a, b);
    } else if (a > 1 && a < 255) {
        ++a, --b;
    } else {
        text += ' ';
    }
    return text;
}

void count_path(const char *key, size_t len) {
    constexpr size_t kBlock = 16, kOnePass = 5 * kBlock;
    const size_t offset = reinterpret_cast<uintptr_t>(key) % kBlock;
    if (offset + len < kOnePass) {
        ++g_one_pass;
    } else if (offset + len - (kOnePass - kBlock) < 256) {
        ++g_long_narrow;
    } else {
        ++g_long_wide;
    }
}

// Key buffers, alive to the end of the input: the key starts at the given
// offset from a 64-byte boundary, and the bytes around it are `fill`.
class Buffers {
public:
    char *make(const std::string &text, size_t offset, char fill) {
        size_t size = text.size() + 64 + 64 + 1;
        blocks_.emplace_back(new char[size + 64]);
        auto base = reinterpret_cast<uintptr_t>(blocks_.back().get());
        char *aligned = blocks_.back().get() + ((64 - (base & 63)) & 63);
        memset(aligned, fill, size);
        char *key = aligned + offset;
        memcpy(key, text.data(), text.size());
        key[text.size()] = '\0';
        return key;
    }

private:
    std::deque<std::unique_ptr<char[]>> blocks_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    static int values[8];
    Buffers buffers;                                    // every key buffer, alive to the end
    std::unordered_map<std::string, char *> canonical;  // one reused buffer per text
    VQ_hash_table tables[kTables];
    vqtest::Model models[kTables];
    std::string last_text;
    size_t last_offset = 0;
    for (auto &t : tables) {
        t = VQ_new_table();
        if (t == nullptr) abort();
    }

    while (in.remaining_bytes() > 0) {
        int op = in.ConsumeIntegralInRange(0, 8);
        int which = in.ConsumeIntegralInRange(0, kTables - 1);
        VQ_hash_table table = tables[which];
        auto &model = models[which];
        // A new text, or a near miss of the last one, often at the last
        // key's offset in its block, where the visitors compare blocks inline.
        std::string text =
            !last_text.empty() && in.ConsumeIntegralInRange(0, 3) == 0 ? near_miss(last_text, in) : next_text(in);
        last_text = text;
        char *key;
        auto known = canonical.find(text);
        if (known == canonical.end() || in.ConsumeBool()) {
            auto offset = in.ConsumeBool() ? last_offset : in.ConsumeIntegralInRange<size_t>(0, 63);
            last_offset = offset;
            key = buffers.make(text, offset, in.ConsumeBool() ? '\0' : '\x55');
            canonical.emplace(text, key);
        } else {
            key = known->second;
        }
        count_path(key, text.size());
        if (hash_func(key) != vqtest::reference_bucket(text)) diverged("hash_func", text);
        int v = in.ConsumeIntegralInRange(0, 8);
        void *value = v == 8 ? nullptr : &values[v];
        ++g_operations;

        switch (op) {
            case 0:  // store or overwrite
                VQ_set(table, key, static_cast<char *>(value));
                model.set(text, key, value);
                break;
            case 1:  // store only when absent
                VQ_add(table, key, static_cast<char *>(value));
                model.add(text, key, value);
                break;
            case 2:
            case 3:  // lookup
                if (VQ_get(table, key) != model.get(text)) diverged("VQ_get answered another value", text);
                break;
            case 4:  // remove
                VQ_del(table, key);
                model.del(text);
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
                    if (match) model.set(text, key, value);
                }
                break;
            }
            default: {  // del called directly on a lone element
                auto *e = static_cast<VQ_hash_element *>(malloc(sizeof(VQ_hash_element)));
                if (e == nullptr) abort();
                std::string own = in.ConsumeBool() ? text : text + "x";
                *e = {nullptr, nullptr, buffers.make(own, 0, '\0'), value};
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
