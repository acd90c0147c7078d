// SPDX-License-Identifier: MIT
// Benchmarks of libvqhash against the string maps a C or C++ programmer
// would use instead, on the same keys in the same binary.
//
// Names: WORKLOAD/MAP/n:N/len:L. Each reports items_per_second, one item
// being one operation on one key; scripts/bench turns that into ns/op.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <string>

#include <vqhash/VQ_functions.h>
#include "maps.hpp"
#include "workloads.hpp"

namespace {

using bench::KeySet;
using bench::KeyShape;

template <class Map>
void lookup(benchmark::State &st, size_t n, KeyShape shape, bool present) {
    const KeySet &ks = bench::keys(n, shape);
    auto owned = bench::make<Map>(n);
    Map &m = *owned;
    bench::fill(m, ks);
    for (auto _ : st) {
        bench::lookup_pass(m, ks, present, [](void *v) { benchmark::DoNotOptimize(v); });
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * n));
}

template <class Map>
void add_remove(benchmark::State &st, size_t n, KeyShape shape) {
    const KeySet &ks = bench::keys(n, shape);
    auto owned = bench::make<Map>(n);
    Map &m = *owned;
    for (auto _ : st) bench::add_remove_pass(m, ks);
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * 2 * n));
}

template <class Map>
void overwrite(benchmark::State &st, size_t n, KeyShape shape) {
    const KeySet &ks = bench::keys(n, shape);
    auto owned = bench::make<Map>(n);
    Map &m = *owned;
    bench::fill(m, ks);
    size_t round = 0;
    for (auto _ : st) bench::overwrite_pass(m, ks, round++);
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
        {
            auto m = bench::make<Map>(n);
            bench::fill(*m, ks);
            per_key = static_cast<double>(in_use() - before) / static_cast<double>(n);
            m.reset();
        }
    }
    st.counters["bytes_per_key"] = per_key;
}

template <class Map>
void register_map() {
    for (KeyShape shape : bench::kKeyShapes) {
        for (size_t n : bench::kSizes) {
            auto name = [&](const char *work) { return bench::case_name(work, Map::name, n, shape); };
            benchmark::RegisterBenchmark(name("lookup_hit").c_str(), lookup<Map>, n, shape, true);
            benchmark::RegisterBenchmark(name("lookup_miss").c_str(), lookup<Map>, n, shape, false);
            if (Map::can_remove) {
                benchmark::RegisterBenchmark(name("add_remove").c_str(), add_remove<Map>, n, shape);
            }
            benchmark::RegisterBenchmark(name("overwrite").c_str(), overwrite<Map>, n, shape);
            if (shape.kind == bench::Kind::random && shape.len == 16) {
                benchmark::RegisterBenchmark(name("memory").c_str(), memory<Map>, n, shape)->Iterations(1);
            }
        }
    }
}

// One pass over the bytes is the floor for any string hash: hash_func side by
// side with strlen on the same keys.
constexpr size_t kHashKeys = 64;

void hash(benchmark::State &st, size_t len, bool use_strlen) {
    const KeySet &ks = bench::keys(kHashKeys, {bench::Kind::random, len});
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

template <class... Maps>
void register_maps(bench::map_list<Maps...>) {
    (register_map<Maps>(), ...);
}

int main(int argc, char **argv) {
    bench::make_all_keys();
    register_maps(bench::AllMaps{});
    for (size_t len : {16, 1024}) {
        benchmark::RegisterBenchmark(("hash/hash_func/len:" + std::to_string(len)).c_str(), hash, len, false);
        benchmark::RegisterBenchmark(("hash/strlen/len:" + std::to_string(len)).c_str(), hash, len, true);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
