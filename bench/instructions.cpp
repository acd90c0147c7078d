// SPDX-License-Identifier: MIT
// vqhash_instructions: the workloads of vqhash_bench, for every map, key set
// and n, each run between callgrind client requests, so that
//   valgrind --tool=callgrind --collect-atstart=no vqhash_instructions
// counts the instructions of each case on its own (scripts/bench
// --instructions does this). Counts do not move with the machine's load,
// as times do. Run without valgrind, the requests do nothing and the
// program is a quick check that every case runs.
//
// Each case runs once untimed (to warm the caches and bind every symbol),
// then kPasses times while counted. Stdout gets one line per case: its name
// and the operations it counted, for the report to divide by. An argument
// runs only the cases whose name contains it.
//
// Beyond the workloads:
//  - hash/len:L/align:A: one hash_func call on an L-byte key whose first
//    byte sits at A mod 16;
//  - get_empty/len:16: VQ_get of a key whose bucket is empty;
//  - reject/MAP/KIND: what one more element in a chain costs a lookup that
//    rejects it: misses in a chain of 128 keys of one bucket, less misses in
//    a chain of 64, per element.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <vqhash/VQ_table.h>
#include "maps.hpp"
#include "workloads.hpp"

namespace {

constexpr int kPasses = 3;

volatile uintptr_t g_sink;
const char *g_filter =
    "";  // only cases whose name contains this run  // what the lookups answer, so they are not optimised away

template <class F>
void measure(const std::string &name, F &&pass) {
    if (name.find(g_filter) == std::string::npos) return;
    pass();
    size_t ops = 0;
    CALLGRIND_ZERO_STATS;
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < kPasses; ++i) ops += pass();
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS_AT(name.c_str());
    std::printf("%s %zu\n", name.c_str(), ops);
}

auto sink = [](void *v) { g_sink = g_sink + reinterpret_cast<uintptr_t>(v); };

template <class Map>
void workloads() {
    for (bench::KeyShape shape : bench::kKeyShapes) {
        for (size_t n : bench::kSizes) {
            const bench::KeySet &ks = bench::keys(n, shape);
            auto name = [&](const char *work) { return bench::case_name(work, Map::name, n, shape); };
            auto full = bench::make<Map>(n);
            bench::fill(*full, ks);
            measure(name("lookup_hit"), [&] { return bench::lookup_pass(*full, ks, true, sink); });
            measure(name("lookup_miss"), [&] { return bench::lookup_pass(*full, ks, false, sink); });
            if (Map::can_remove) {
                auto empty = bench::make<Map>(n);
                measure(name("add_remove"), [&] { return bench::add_remove_pass(*empty, ks); });
            }
            size_t round = 0;
            measure(name("overwrite"), [&] { return bench::overwrite_pass(*full, ks, round++); });
        }
    }
}

// count keys of the given kind that all fall in one bucket, and as many
// absent ones of the same bucket.
struct OneBucket {
    std::vector<std::vector<char>> stored, absent;
};

// The same buffers for every map, so that strcmp sees the same addresses.
const OneBucket &one_bucket(bench::Kind kind, size_t count) {
    static std::map<std::pair<bench::Kind, size_t>, OneBucket> cache;
    auto [it, fresh] = cache.try_emplace({kind, count});
    OneBucket &b = it->second;
    if (!fresh) return b;
    const bench::KeySet &pool = bench::keys(count * 64, {kind, 16});
    for (size_t i = 0; i < pool.stored_p.size() && b.stored.size() < 2 * count; ++i) {
        if (hash_func(pool.stored_p[i]) == 7) b.stored.push_back(pool.stored[i]);
    }
    for (size_t i = 0; i < pool.absent_p.size() && b.absent.size() < count; ++i) {
        if (hash_func(pool.absent_p[i]) == 7) b.absent.push_back(pool.absent[i]);
    }
    b.stored.resize(count);
    return b;
}

template <class Map>
void reject() {
    for (bench::Kind kind : {bench::Kind::random, bench::Kind::prefix}) {
        std::string base =
            std::string("reject/") + Map::name + "/" + (kind == bench::Kind::random ? "random" : "prefix");
        for (size_t chain : {64, 128}) {
            const OneBucket &b = one_bucket(kind, chain);
            auto m = bench::make<Map>(chain);
            for (auto &k : b.stored) m->add(const_cast<char *>(k.data()), const_cast<char *>(k.data()));
            measure(base + "/chain:" + std::to_string(chain), [&] {
                for (auto &k : b.absent) sink(m->get(const_cast<char *>(k.data())));
                return b.absent.size();
            });
        }
    }
}

void hashes() {
    std::vector<char> buf(2048 + 128);
    for (size_t len : {0, 16, 48, 63, 64, 65, 80, 256, 1024}) {
        for (size_t align = 0; align < 16; ++align) {
            char *key = buf.data() + (64 - reinterpret_cast<uintptr_t>(buf.data()) % 64) + align;
            memset(key, 'q', len);
            key[len] = '\0';
            measure("hash/len:" + std::to_string(len) + "/align:" + std::to_string(align), [&] {
                for (int i = 0; i < 64; ++i) g_sink = g_sink + static_cast<uintptr_t>(hash_func(key));
                return size_t{64};
            });
        }
    }
}

void get_empty() {
    VQ_hash_table t = VQ_new_table();
    const bench::KeySet &ks = bench::keys(64, {bench::Kind::random, 16});
    measure("get_empty/len:16", [&] {
        for (char *k : ks.probes_p) sink(VQ_get(t, k));
        return ks.probes_p.size();
    });
    VQ_free_table(t);
}

template <class... Maps>
void all(bench::map_list<Maps...>) {
    (workloads<Maps>(), ...);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc > 1) g_filter = argv[1];
    all(bench::AllMaps{});
    reject<bench::Vqhash>();
    reject<bench::Plain>();
    reject<bench::Inline>();
    hashes();
    get_empty();
    return 0;
}
