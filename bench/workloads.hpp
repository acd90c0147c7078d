// SPDX-License-Identifier: MIT
// What both benchmark programs run: the key sets, the sizes, and one pass of
// each workload. vqhash_bench times the passes with Google Benchmark;
// vqhash_instructions counts their instructions under callgrind.
//
// The key texts come from g_seed: the same seed, the same texts. Counts use
// seed 0; each timed process takes a seed of its own, so that a time holds
// over key sets and not for one set of texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace bench {

// Two kinds of keys, each of a fixed length:
//  - random: letters and digits throughout, so most keys in a chain differ
//    already in their first byte;
//  - prefix: "user:" and a zero-padded number, like ids, paths and URLs:
//    keys in a chain share their first bytes and differ only near the end.
enum class Kind { random, prefix };

inline const char *kind_name(Kind k) { return k == Kind::random ? "len" : "prefix"; }

// The key sets and sizes every map is run at; the reports read them back
// from the names of the results (WORKLOAD/MAP/n:N/len:L or .../prefix:L).
struct KeyShape {
    Kind kind;
    size_t len;
};
constexpr KeyShape kKeyShapes[] = {{Kind::random, 16}, {Kind::prefix, 16}};
constexpr size_t kSizes[] = {8, 32, 256, 4096};
// The sizes at which the README shows what the fixed buckets cost (random
// 16-byte keys, vqhash and std::unordered_map).
constexpr size_t kScaleSizes[] = {1000, 10000, 100000};

inline uint64_t g_seed = 0;

// Where the keys sit: alike, each in a heap block of its own, as strdup
// gives (so all at one offset in their 16-byte blocks); spaced, stored and
// sought keys one after another in one buffer at random offsets, as in a
// parsed text; mixed, stored alike and sought spaced. Each process runs one
// (vqhash_bench --placement=); counts are of alike keys.
enum class Placement { alike, spaced, mixed };
inline Placement g_placement = Placement::alike;

// Copies of texts (each len bytes and a NUL) in arena, one after another,
// each at an offset of 0 to 15 past a 16-byte boundary drawn from rng. The
// arena is sized here, once, so the copies do not move.
inline std::vector<char *> spaced_copies(std::vector<char> &arena, const std::vector<char *> &texts, size_t len,
                                         std::mt19937_64 &rng) {
    const size_t slot = (len + 32) / 16 * 16;
    arena.assign(texts.size() * slot + 16, '\0');
    char *at = arena.data() + (16 - reinterpret_cast<uintptr_t>(arena.data()) % 16);
    std::vector<char *> copies;
    for (char *text : texts) {
        char *key = at + rng() % 16;
        std::memcpy(key, text, len + 1);
        copies.push_back(key);
        at += slot;
    }
    return copies;
}

// A case's name, in a buffer of its own: making it allocates nothing.
struct CaseName {
    char text[128];
};
inline CaseName case_name_text(const char *work, const char *map, size_t n, KeyShape s) {
    CaseName c{};
    std::snprintf(c.text, sizeof c.text, "%s/%s/n:%zu/%s:%zu", work, map, n, kind_name(s.kind), s.len);
    return c;
}
inline std::string case_name(const char *work, const char *map, size_t n, KeyShape s) {
    return case_name_text(work, map, n, s).text;
}

// n distinct keys of one shape, placed as g_placement says; the probes are
// second copies of the same texts, and the absent keys are texts of the
// same shape that are not stored.
struct KeySet {
    std::vector<std::vector<char>> stored, probes, absent;
    std::vector<char> stored_spaced, probes_spaced, absent_spaced;
    std::vector<int> values;
    std::vector<char *> stored_p, probes_p, absent_p;
};

inline std::vector<char> buffer(const std::string &s) {
    std::vector<char> b(s.begin(), s.end());
    b.push_back('\0');
    return b;
}

inline const KeySet &keys(size_t n, KeyShape shape) {
    static std::map<std::tuple<size_t, Kind, size_t>, KeySet> cache;
    auto [it, fresh] = cache.try_emplace({n, shape.kind, shape.len});
    KeySet &ks = it->second;
    if (!fresh) return ks;
    const size_t len = shape.len;
    std::mt19937_64 rng(n * 1000003 + len * 7 + static_cast<size_t>(shape.kind) + g_seed * 0x9e3779b97f4a7c15ULL);
    const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::set<std::string> seen;
    auto fresh_text = [&] {
        for (;;) {
            std::string s;
            if (shape.kind == Kind::random) {
                s.assign(len, 'a');
                for (auto &c : s) c = alphabet[rng() % 36];
            } else {
                std::string digits = std::to_string(rng() % 100000000);
                s = "user:" + std::string(len - 5 - digits.size(), '0') + digits;
            }
            if (seen.insert(s).second) return s;
        }
    };
    for (size_t i = 0; i < n; ++i) {
        std::string s = fresh_text();
        ks.stored.push_back(buffer(s));
        ks.probes.push_back(buffer(s));
        ks.absent.push_back(buffer(fresh_text()));
    }
    ks.values.resize(2 * n);
    for (size_t i = 0; i < n; ++i) {
        ks.stored_p.push_back(ks.stored[i].data());
        ks.probes_p.push_back(ks.probes[i].data());
        ks.absent_p.push_back(ks.absent[i].data());
    }
    if (g_placement != Placement::alike) {
        ks.probes_p = spaced_copies(ks.probes_spaced, ks.probes_p, len, rng);
        ks.absent_p = spaced_copies(ks.absent_spaced, ks.absent_p, len, rng);
    }
    if (g_placement == Placement::spaced) ks.stored_p = spaced_copies(ks.stored_spaced, ks.stored_p, len, rng);
    return ks;
}

// Every key set of the workloads, made before any map runs. Making a set
// allocates and frees a good deal (the buffers, and the texts it checks for
// repeats); done on first use, inside the first map's cases, that churn
// would leave the first map a different heap from the others, and its
// elements would come from other chunks: a difference of the heap's
// history, not of the map.
inline void make_all_keys() {
    for (KeyShape shape : kKeyShapes) {
        for (size_t n : kSizes) keys(n, shape);
    }
}

template <class Map>
void fill(Map &m, const KeySet &ks) {
    for (size_t i = 0; i < ks.stored_p.size(); ++i) {
        m.add(ks.stored_p[i], const_cast<int *>(&ks.values[i]));
    }
}

// A new map holding the key set's stored keys.
template <class Map>
std::unique_ptr<Map> filled(const KeySet &ks) {
    auto m = std::make_unique<Map>();
    fill(*m, ks);
    return m;
}

// One pass of each workload over the n keys; each answers the number of
// operations it made.

// Lookups of present keys through second buffers, or of absent keys.
template <class Map, class Sink>
size_t lookup_pass(Map &m, const KeySet &ks, bool present, Sink &&sink) {
    const auto &probes = present ? ks.probes_p : ks.absent_p;
    for (char *k : probes) sink(m.get(k));
    return probes.size();
}

// Stores every key with add, then removes them all: the map ends empty.
template <class Map>
size_t add_remove_pass(Map &m, const KeySet &ks) {
    fill(m, ks);
    for (char *k : ks.probes_p) m.del(k);
    return 2 * ks.probes_p.size();
}

// Overwrites every (present) key with set, with the values of round's half.
template <class Map>
size_t overwrite_pass(Map &m, const KeySet &ks, size_t round) {
    size_t n = ks.probes_p.size();
    int *values = const_cast<int *>(ks.values.data()) + (round & 1) * n;
    for (size_t i = 0; i < n; ++i) m.set(ks.probes_p[i], &values[i]);
    return n;
}

}  // namespace bench
