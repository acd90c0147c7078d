// SPDX-License-Identifier: MIT
// vqhash_bench: the times of the performance page and the README, with
// Google Benchmark, for libvqhash and the maps a C or C++ programmer would
// use instead, on the same keys in the same binary.
//
//   vqhash_bench [--seed=N] [--placement=P] [Google Benchmark flags]
//
// --seed picks the key texts and --placement where they sit
// (workloads.hpp); scripts/bench runs many
// processes, each with a seed of its own, in each of the runner's code
// layouts, and reports the spread over all of them. Names:
//   WORKLOAD/MAP/n:N/len:16 or .../prefix:16   one operation on one key
//   memory/MAP/n:N/len:16                     heap per stored key
//   hash_func/len:L, get/len:L                one call on an L-byte key at a
//                                             random offset (the hash paths)
//   scale_lookup/MAP/n:N, scale_fill/MAP/n:N  the README's scale table
// Each reports items_per_second, one item being one operation on one key.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <vqhash/VQ_functions.h>
#include "maps.hpp"
#include "workloads.hpp"

namespace {

using bench::KeySet;
using bench::KeyShape;

template <class Map>
void lookup(benchmark::State &st, size_t n, KeyShape shape, bool present) {
    const KeySet &ks = bench::keys(n, shape);
    auto m = bench::filled<Map>(ks);
    for (auto _ : st) {
        bench::lookup_pass(*m, ks, present, [](void *v) { benchmark::DoNotOptimize(v); });
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * n));
}

template <class Map>
void add_remove(benchmark::State &st, size_t n, KeyShape shape) {
    const KeySet &ks = bench::keys(n, shape);
    auto m = std::make_unique<Map>();
    for (auto _ : st) bench::add_remove_pass(*m, ks);
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * 2 * n));
}

template <class Map>
void overwrite(benchmark::State &st, size_t n, KeyShape shape) {
    const KeySet &ks = bench::keys(n, shape);
    auto m = bench::filled<Map>(ks);
    size_t round = 0;
    for (auto _ : st) bench::overwrite_pass(*m, ks, round++);
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * n));
}

// Heap per stored key, from the allocator's own statistics: everything the
// map holds after n stores (its table included), divided by n. Run it with
// glibc's per-thread cache off (scripts/bench does), since blocks served
// from that cache do not show in mallinfo2.
template <class Map>
void memory(benchmark::State &st, size_t n, KeyShape shape) {
    const KeySet &ks = bench::keys(n, shape);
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
        auto m = bench::filled<Map>(ks);
        per_key = static_cast<double>(in_use() - before) / static_cast<double>(n);
    }
    st.counters["bytes_per_key"] = per_key;
}

// Filling an empty map with n new keys, the map's release left out.
template <class Map>
void fill_empty(benchmark::State &st, size_t n) {
    const KeySet &ks = bench::keys(n, {bench::Kind::random, 16});
    for (auto _ : st) {
        auto m = bench::filled<Map>(ks);
        st.PauseTiming();
        m.reset();
        st.ResumeTiming();
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * n));
}

template <class Map>
void register_map() {
    for (KeyShape shape : bench::kKeyShapes) {
        for (size_t n : bench::kSizes) {
            auto name = [&](const char *work) { return bench::case_name(work, Map::name, n, shape); };
            benchmark::RegisterBenchmark(name("lookup_hit").c_str(), lookup<Map>, n, shape, true);
            benchmark::RegisterBenchmark(name("lookup_miss").c_str(), lookup<Map>, n, shape, false);
            benchmark::RegisterBenchmark(name("add_remove").c_str(), add_remove<Map>, n, shape);
            benchmark::RegisterBenchmark(name("overwrite").c_str(), overwrite<Map>, n, shape);
            if (shape.kind == bench::Kind::random) {
                benchmark::RegisterBenchmark(name("memory").c_str(), memory<Map>, n, shape)->Iterations(1);
            }
        }
    }
}

template <class... Maps>
void register_maps(bench::map_list<Maps...>) {
    (register_map<Maps>(), ...);
}

template <class Map>
void register_scale() {
    for (size_t n : bench::kScaleSizes) {
        const std::string at = std::string("/") + Map::name + "/n:" + std::to_string(n);
        benchmark::RegisterBenchmark(("scale_lookup" + at).c_str(), lookup<Map>, n, KeyShape{bench::Kind::random, 16},
                                     true);
        benchmark::RegisterBenchmark(("scale_fill" + at).c_str(), fill_empty<Map>, n);
    }
}

// The hash paths through the exported calls: hash_func, and VQ_get of a
// present key in a table of 8, on 64 keys of one length whose first bytes
// sit at random offsets. scripts/bench runs these against each build of the
// library it compares (the shipped one, AVX2 turned off, the portable
// hash), loaded in place of the shipped one.
constexpr size_t kHashKeys = 64;
constexpr size_t kHashLengths[] = {8, 16, 32, 64, 128, 256, 1024};

// The key set's texts at random offsets, drawn from the seed.
struct Placed {
    std::vector<char> arena;
    std::vector<char *> keys;
    Placed(const std::vector<char *> &texts, size_t len) {
        std::mt19937_64 rng(bench::g_seed + len);
        keys = bench::spaced_copies(arena, texts, len, rng);
    }
};

void hash_calls(benchmark::State &st, size_t len) {
    Placed p(bench::keys(kHashKeys, {bench::Kind::random, len}).stored_p, len);
    for (auto _ : st) {
        for (char *k : p.keys) benchmark::DoNotOptimize(hash_func(k));
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * kHashKeys));
}

void get_calls(benchmark::State &st, size_t len) {
    const KeySet &ks = bench::keys(kHashKeys, {bench::Kind::random, len});
    Placed probes(ks.probes_p, len);
    VQ_hash_table t = VQ_new_table();
    for (size_t i = 0; i < 8; ++i) VQ_set(t, ks.stored_p[i], ks.stored_p[i]);
    for (auto _ : st) {
        for (size_t i = 0; i < kHashKeys; ++i) benchmark::DoNotOptimize(VQ_get(t, probes.keys[i % 8]));
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * kHashKeys));
    VQ_free_table(t);
}

}  // namespace

int main(int argc, char **argv) {
    // --seed=N and --placement=alike|spaced|mixed are ours; the rest goes to
    // Google Benchmark.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seed=", 7) == 0) {
            bench::g_seed = std::strtoull(argv[i] + 7, nullptr, 10);
        } else if (std::strncmp(argv[i], "--placement=", 12) == 0) {
            const std::string p = argv[i] + 12;
            if (p != "alike" && p != "spaced" && p != "mixed") {
                std::fprintf(stderr, "vqhash_bench: --placement is alike, spaced or mixed, not %s\n", p.c_str());
                return 2;
            }
            bench::g_placement = p == "alike"    ? bench::Placement::alike
                                 : p == "spaced" ? bench::Placement::spaced
                                                 : bench::Placement::mixed;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    bench::make_all_keys();
    register_maps(bench::AllMaps{});
    register_scale<bench::Vqhash>();
    register_scale<bench::StdUnordered>();
    for (size_t len : kHashLengths) {
        benchmark::RegisterBenchmark(("hash_func/len:" + std::to_string(len)).c_str(), hash_calls, len);
        benchmark::RegisterBenchmark(("get/len:" + std::to_string(len)).c_str(), get_calls, len);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
