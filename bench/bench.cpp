// SPDX-License-Identifier: MIT
// Benchmarks of libvqhash against the string maps a C or C++ programmer
// would use instead, on the same keys in the same binary.
//
// Names: WORKLOAD/MAP/n:N/len:L. Each reports items_per_second, one item
// being one operation on one key; scripts/bench turns that into ns/op.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "VQ_functions.h"
#include "maps.hpp"

namespace {

// n distinct keys of one length, each in a buffer of its own; the probes are
// second buffers with the same texts, and the absent keys are texts of the
// same length that are not stored.
struct KeySet {
    std::vector<std::vector<char>> stored, probes, absent;
    std::vector<int> values;
    std::vector<char *> stored_p, probes_p, absent_p;
};

std::vector<char> buffer(const std::string &s) {
    std::vector<char> b(s.begin(), s.end());
    b.push_back('\0');
    return b;
}

const KeySet &keys(size_t n, size_t len) {
    static std::map<std::pair<size_t, size_t>, KeySet> cache;
    auto [it, fresh] = cache.try_emplace({n, len});
    KeySet &ks = it->second;
    if (!fresh) return ks;
    std::mt19937_64 rng(n * 1000003 + len);
    const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::set<std::string> seen;
    auto fresh_text = [&] {
        for (;;) {
            std::string s(len, 'a');
            for (auto &c : s) c = alphabet[rng() % 36];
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
    return ks;
}

template <class Map>
void fill(Map &m, const KeySet &ks) {
    for (size_t i = 0; i < ks.stored_p.size(); ++i) {
        m.add(ks.stored_p[i], const_cast<int *>(&ks.values[i]));
    }
}

// Lookups of present keys through second buffers, or of absent keys.
template <class Map>
void lookup(benchmark::State &st, size_t n, size_t len, bool present) {
    const KeySet &ks = keys(n, len);
    auto owned = bench::make<Map>(n);
    Map &m = *owned;
    fill(m, ks);
    const auto &probes = present ? ks.probes_p : ks.absent_p;
    for (auto _ : st) {
        for (char *k : probes) benchmark::DoNotOptimize(m.get(k));
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * n));
}

template <class Map>
void add_remove(benchmark::State &st, size_t n, size_t len) {
    const KeySet &ks = keys(n, len);
    auto owned = bench::make<Map>(n);
    Map &m = *owned;
    for (auto _ : st) {
        fill(m, ks);
        for (char *k : ks.probes_p) m.del(k);
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * 2 * n));
}

template <class Map>
void overwrite(benchmark::State &st, size_t n, size_t len) {
    const KeySet &ks = keys(n, len);
    auto owned = bench::make<Map>(n);
    Map &m = *owned;
    fill(m, ks);
    size_t round = 0;
    for (auto _ : st) {
        int *values = const_cast<int *>(ks.values.data()) + (round++ & 1) * n;
        for (size_t i = 0; i < n; ++i) m.set(ks.probes_p[i], &values[i]);
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * n));
}

// Heap per stored key, from the allocator's own statistics: everything the
// map holds after n stores (its table included), divided by n. Run it with
// glibc's per-thread cache off (scripts/bench does), since blocks served
// from that cache do not show in mallinfo2.
template <class Map>
void memory(benchmark::State &st, size_t n, size_t len) {
    const KeySet &ks = keys(n, len);
    double per_key = 0;
    for (auto _ : st) {
        malloc_trim(0);
        // Small blocks show in uordblks, blocks the allocator maps on their
        // own in hblkhd.
        auto in_use = [] {
            struct mallinfo2 mi = mallinfo2();
            return mi.uordblks + mi.hblkhd;
        };
        size_t before = in_use();
        {
            auto m = bench::make<Map>(n);
            fill(*m, ks);
            per_key = static_cast<double>(in_use() - before) / static_cast<double>(n);
            m.reset();
        }
    }
    st.counters["bytes_per_key"] = per_key;
}

// The sizes and key lengths every map is run at; the report reads them back
// from the results.
constexpr size_t kKeyLengths[] = {16, 256};
constexpr size_t kSizes[] = {8, 32, 256, 4096};

template <class Map>
void register_map() {
    for (size_t len : kKeyLengths) {
        for (size_t n : kSizes) {
            std::string tail = std::string("/") + Map::name + "/n:" + std::to_string(n) + "/len:" + std::to_string(len);
            benchmark::RegisterBenchmark(("lookup_hit" + tail).c_str(), lookup<Map>, n, len, true);
            benchmark::RegisterBenchmark(("lookup_miss" + tail).c_str(), lookup<Map>, n, len, false);
            if (Map::can_remove) {
                benchmark::RegisterBenchmark(("add_remove" + tail).c_str(), add_remove<Map>, n, len);
            }
            benchmark::RegisterBenchmark(("overwrite" + tail).c_str(), overwrite<Map>, n, len);
            if (len == 16) {
                benchmark::RegisterBenchmark(("memory" + tail).c_str(), memory<Map>, n, len)->Iterations(1);
            }
        }
    }
}

// One pass over the bytes is the floor for any string hash: hash_func side by
// side with strlen on the same keys.
constexpr size_t kHashKeys = 64;

void hash(benchmark::State &st, size_t len, bool use_strlen) {
    const KeySet &ks = keys(kHashKeys, len);
    for (auto _ : st) {
        for (char *k : ks.stored_p) {
            if (use_strlen) {
                benchmark::DoNotOptimize(strlen(k));
            } else {
                benchmark::DoNotOptimize(hash_func(k));
            }
        }
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * kHashKeys));
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * kHashKeys * len));
}

}  // namespace

// The maps compared, in the order the report lists them.
template <class... Maps>
void register_maps() {
    (register_map<Maps>(), ...);
}

int main(int argc, char **argv) {
    register_maps<bench::Vqhash, bench::Inline, bench::StdUnordered, bench::Boost, bench::AbslFlat, bench::GLib,
                  bench::Hsearch, bench::Uthash>();
    for (size_t len : {16, 1024}) {
        benchmark::RegisterBenchmark(("hash/hash_func/len:" + std::to_string(len)).c_str(), hash, len, false);
        benchmark::RegisterBenchmark(("hash/strlen/len:" + std::to_string(len)).c_str(), hash, len, true);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
