// SPDX-License-Identifier: MIT
// vqhash_bench: the figures of the performance page and the README, for
// libvqhash and the maps a C or C++ programmer would use instead, on the
// same keys in the same binary.
//
//   vqhash_bench [--seed=N] [--placement=P] [Google Benchmark flags]
//   vqhash_bench --count [FILTER]
//
// --seed picks the key texts, --placement where they sit (below). Timed,
// each case reports items_per_second, an item being one operation:
//   WORKLOAD/MAP/n:N/len:16 or .../prefix:16   one operation on one key
//                                             (lookup_miss also counts the
//                                             absent keys in occupied buckets)
//   memory/MAP/n:N/len:16                     heap per stored key
//   hash_func/len:L, get/len:L                one call on an L-byte key at a
//                                             random offset (the hash paths)
//   scale_lookup/MAP/n:N, scale_fill/MAP/n:N  the README's scale table
// --count runs the workloads, reject/MAP/KIND/chain:C (misses in a chain of
// C keys of one bucket) and scale_lookup at 10^3 and 10^4 keys between
// callgrind client requests, each case in a process of its own, for
// valgrind --tool=callgrind --instr-atstart=no; it prints each case's name
// and operations. Without valgrind it checks that every case runs. FILTER
// runs only the cases whose name contains it.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <vqhash/VQ_functions.h>
#include "maps.hpp"

namespace {

// Two kinds of keys, each of a fixed length:
//  - random: letters and digits throughout, so most keys in a chain differ
//    already in their first byte;
//  - prefix: "user:" and a zero-padded number, like ids, paths and URLs:
//    keys in a chain share their first bytes and differ only near the end.
enum class Kind { random, prefix };

const char *kind_name(Kind k) { return k == Kind::random ? "len" : "prefix"; }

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

// The key texts come from it: the same seed, the same texts. Counts use 0.
uint64_t g_seed = 0;

// Where the keys sit (--placement): alike, each in a heap block of its own
// as strdup gives; spaced, stored and sought keys one after another in one
// buffer at random offsets, as in a parsed text; mixed, stored alike and
// sought spaced. Counts are of alike keys.
enum class Placement { alike, spaced, mixed };
Placement g_placement = Placement::alike;

// Copies of texts (each len bytes and a NUL) in arena, one after another,
// each at an offset of 0 to 15 past a 16-byte boundary drawn from rng. The
// arena is sized here, once, so the copies do not move.
std::vector<char *> spaced_copies(std::vector<char> &arena, const std::vector<char *> &texts, size_t len,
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
CaseName case_name_text(const char *work, const char *map, size_t n, KeyShape s) {
    CaseName c{};
    std::snprintf(c.text, sizeof c.text, "%s/%s/n:%zu/%s:%zu", work, map, n, kind_name(s.kind), s.len);
    return c;
}
std::string case_name(const char *work, const char *map, size_t n, KeyShape s) {
    return case_name_text(work, map, n, s).text;
}

// A pass goes through about kPicks keys in an order drawn once per process,
// which a branch predictor cannot learn as it learns a cycle over a few
// keys: the lookups, overwrites and hash calls through kPicks keys picked
// at random from the n (picks); insert + remove through rounds that store
// the n keys in one shuffled order and remove them in the next round's
// (orders, kPicks / n of them, at least two).
constexpr size_t kPicks = 4096;

// n distinct keys of one shape, placed as g_placement says; the probes are
// second copies of the same texts, and the absent keys are texts of the
// same shape that are not stored.
struct KeySet {
    std::vector<std::vector<char>> stored, probes, absent;
    std::vector<char> stored_spaced, probes_spaced, absent_spaced;
    std::vector<int> values;
    std::vector<char *> stored_p, probes_p, absent_p;
    std::vector<size_t> picks;
    std::vector<std::vector<size_t>> orders;
};

const KeySet &keys(size_t n, KeyShape shape) {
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
    // Each text in a heap block of its own; moving a block keeps its address.
    auto add = [](auto &blocks, auto &pointers, const std::string &s) {
        blocks.emplace_back(s.c_str(), s.c_str() + s.size() + 1);
        pointers.push_back(blocks.back().data());
    };
    for (size_t i = 0; i < n; ++i) {
        std::string s = fresh_text();
        add(ks.stored, ks.stored_p, s);
        add(ks.probes, ks.probes_p, s);
        add(ks.absent, ks.absent_p, fresh_text());
    }
    ks.values.resize(2 * n);
    if (g_placement != Placement::alike) {
        ks.probes_p = spaced_copies(ks.probes_spaced, ks.probes_p, len, rng);
        ks.absent_p = spaced_copies(ks.absent_spaced, ks.absent_p, len, rng);
    }
    if (g_placement == Placement::spaced) ks.stored_p = spaced_copies(ks.stored_spaced, ks.stored_p, len, rng);
    for (size_t i = 0; i < kPicks; ++i) ks.picks.push_back(rng() % n);
    ks.orders.resize(std::max<size_t>(2, kPicks / n));
    for (auto &order : ks.orders) {
        for (size_t i = 0; i < n; ++i) order.push_back(i);
        std::shuffle(order.begin(), order.end(), rng);
    }
    return ks;
}

// Every key set of the workloads, made before any map runs: making a set
// churns the heap, and done inside the first map's cases that churn would
// give the first map a heap of another history from the others'.
void make_all_keys() {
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

enum class Work { hit, miss, add_remove, overwrite };
constexpr Work kWorks[] = {Work::hit, Work::miss, Work::add_remove, Work::overwrite};
const char *work_name(Work w) {
    constexpr const char *names[] = {"lookup_hit", "lookup_miss", "add_remove", "overwrite"};
    return names[static_cast<int>(w)];
}

auto sink = [](void *v) { benchmark::DoNotOptimize(v); };

// Makes the map of a case (full, or empty for add_remove) and hands run()
// its pass: one run of the workload over the n keys, answering the
// operations it made.
template <class Map, class Run>
void with_pass(Work w, const KeySet &ks, Run &&run) {
    const size_t n = ks.probes_p.size();
    if (w == Work::add_remove) {  // every key stored with add, then removed, round by round
        auto m = std::make_unique<Map>();
        run([&] {
            const size_t rounds = ks.orders.size();
            for (size_t r = 0; r < rounds; ++r) {
                for (size_t i : ks.orders[r]) m->add(ks.stored_p[i], const_cast<int *>(&ks.values[i]));
                for (size_t i : ks.orders[(r + 1) % rounds]) m->del(ks.probes_p[i]);
            }
            return 2 * n * rounds;
        });
        return;
    }
    auto m = filled<Map>(ks);
    size_t round = 0;
    if (w == Work::overwrite) {  // the picked keys set again, to the values of round's half
        run([&] {
            int *values = const_cast<int *>(ks.values.data()) + (round++ & 1) * n;
            for (size_t i : ks.picks) m->set(ks.probes_p[i], &values[i]);
            return ks.picks.size();
        });
    } else {  // present keys through second buffers, or absent keys
        const auto &probes = w == Work::hit ? ks.probes_p : ks.absent_p;
        run([&] {
            for (size_t i : ks.picks) sink(m->get(probes[i]));
            return ks.picks.size();
        });
    }
}

// How many of the absent keys fall in a bucket that holds stored keys: a
// miss there walks a chain, elsewhere it stops at an empty bucket.
size_t occupied(const KeySet &ks) {
    bool used[32] = {};
    for (char *k : ks.stored_p) used[hash_func(k)] = true;
    size_t count = 0;
    for (char *k : ks.absent_p) count += used[hash_func(k)] ? 1 : 0;
    return count;
}

// Heap per stored key from the allocator's statistics: all the map holds
// after n stores, divided by n. Run with glibc's per-thread cache off
// (scripts/bench does): blocks from that cache do not show in mallinfo2.
template <class Map>
void memory(benchmark::State &st, size_t n, KeyShape shape) {
    const KeySet &ks = keys(n, shape);
    double per_key = 0;
    for (auto _ : st) {
        malloc_trim(0);
        // Small blocks show in uordblks, blocks mapped on their own in hblkhd.
        auto in_use = [] {
            struct mallinfo2 mi = mallinfo2();
            return mi.uordblks + mi.hblkhd;
        };
        size_t before = in_use();
        auto m = filled<Map>(ks);
        per_key = static_cast<double>(in_use() - before) / static_cast<double>(n);
    }
    st.counters["bytes_per_key"] = per_key;
}

template <class Map>
void timed(benchmark::State &st, Work w, size_t n, KeyShape shape) {
    const KeySet &ks = keys(n, shape);
    with_pass<Map>(w, ks, [&](auto &&pass) {
        size_t ops = 0;
        for (auto _ : st) ops += pass();
        st.SetItemsProcessed(static_cast<int64_t>(ops));
    });
    if (w == Work::miss) st.counters["occupied"] = static_cast<double>(occupied(ks));
}

// Filling an empty map with n new keys, the map's release left out.
template <class Map>
void fill_empty(benchmark::State &st, size_t n) {
    const KeySet &ks = keys(n, {Kind::random, 16});
    for (auto _ : st) {
        auto m = filled<Map>(ks);
        st.PauseTiming();
        m.reset();
        st.ResumeTiming();
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * n));
}

template <class Map>
void register_map() {
    for (KeyShape shape : kKeyShapes) {
        for (size_t n : kSizes) {
            for (Work w : kWorks) {
                benchmark::RegisterBenchmark(case_name(work_name(w), Map::name, n, shape).c_str(), timed<Map>, w, n,
                                             shape);
            }
            if (shape.kind == Kind::random) {
                benchmark::RegisterBenchmark(case_name("memory", Map::name, n, shape).c_str(), memory<Map>, n, shape)
                    ->Iterations(1);
            }
        }
    }
}

template <class Map>
void register_scale() {
    for (size_t n : kScaleSizes) {
        const std::string at = std::string("/") + Map::name + "/n:" + std::to_string(n);
        benchmark::RegisterBenchmark(("scale_lookup" + at).c_str(), timed<Map>, Work::hit, n,
                                     KeyShape{Kind::random, 16});
        benchmark::RegisterBenchmark(("scale_fill" + at).c_str(), fill_empty<Map>, n);
    }
}

// The hash paths through the exported calls: hash_func, and VQ_get of a
// present key in a table of 8, on 64 keys of one length whose first bytes
// sit at random offsets. scripts/bench runs these against each build of the
// library it compares, loaded in place of the shipped one.
constexpr size_t kHashKeys = 64;
constexpr size_t kHashLengths[] = {8, 16, 32, 64, 128, 256, 1024};

// Copies of the texts at random offsets in arena, drawn from the seed.
std::vector<char *> placed(std::vector<char> &arena, const std::vector<char *> &texts, size_t len) {
    std::mt19937_64 rng(g_seed + len);
    return spaced_copies(arena, texts, len, rng);
}

void hash_calls(benchmark::State &st, size_t len) {
    std::vector<char> arena;
    const KeySet &ks = keys(kHashKeys, {Kind::random, len});
    const std::vector<char *> p = placed(arena, ks.stored_p, len);
    for (auto _ : st) {
        for (size_t i : ks.picks) benchmark::DoNotOptimize(hash_func(p[i]));
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * kPicks));
}

void get_calls(benchmark::State &st, size_t len) {
    const KeySet &ks = keys(kHashKeys, {Kind::random, len});
    std::vector<char> arena;
    const std::vector<char *> probes = placed(arena, ks.probes_p, len);
    VQ_hash_table t = VQ_new_table();
    for (size_t i = 0; i < 8; ++i) VQ_set(t, ks.stored_p[i], ks.stored_p[i]);
    for (auto _ : st) {
        for (size_t i : ks.picks) benchmark::DoNotOptimize(VQ_get(t, probes[i % 8]));
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * kPicks));
    VQ_free_table(t);
}

// --count: each case once untimed (to warm the caches and bind every
// symbol), then kPasses times while counted.
constexpr int kPasses = 3;
const char *g_filter = "";

bool wanted(const char *name) { return std::strstr(name, g_filter) != nullptr; }

// Runs a case, set-up included, in a child process of its own, so that
// every case starts from the heap that main() leaves once the key sets are
// made (the parent allocates nothing more; names are made in buffers), and
// not from the free chunks of the cases before it.
template <class F>
void in_child(const char *name, F &&run) {
    if (!wanted(name)) return;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (pid == 0) {
        run();
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s: the case's process failed\n", name);
        std::exit(1);
    }
}

template <class F>
void counted(const char *name, F &&pass) {
    if (!wanted(name)) return;
    pass();
    size_t ops = 0;
    CALLGRIND_ZERO_STATS;
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < kPasses; ++i) ops += pass();
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS_AT(name);
    std::printf("%s %zu\n", name, ops);
}

template <class Map>
void count_map() {
    for (KeyShape shape : kKeyShapes) {
        for (size_t n : kSizes) {
            for (Work w : kWorks) {
                const CaseName name = case_name_text(work_name(w), Map::name, n, shape);
                in_child(name.text,
                         [&] { with_pass<Map>(w, keys(n, shape), [&](auto &&pass) { counted(name.text, pass); }); });
            }
        }
    }
}

// What one more element in a chain costs a lookup that rejects it: misses
// in chains of 64 and of 128 keys of one bucket, the absent keys of that
// bucket too, the same buffers for every map.
template <class Map>
void count_rejects() {
    for (Kind kind : {Kind::random, Kind::prefix}) {
        std::vector<char *> stored, absent;
        const KeySet &pool = keys(128 * 64, {kind, 16});
        for (size_t i = 0; i < pool.stored_p.size(); ++i) {
            if (hash_func(pool.stored_p[i]) == 7) stored.push_back(pool.stored_p[i]);
            if (hash_func(pool.absent_p[i]) == 7 && absent.size() < 128) absent.push_back(pool.absent_p[i]);
        }
        for (size_t chain : {64, 128}) {
            char name[96];
            std::snprintf(name, sizeof name, "reject/%s/%s/chain:%zu", Map::name,
                          kind == Kind::random ? "random" : "prefix", chain);
            in_child(name, [&] {
                Map m;
                for (size_t i = 0; i < chain; ++i) m.add(stored[i], stored[i]);
                counted(name, [&] {
                    for (size_t i = 0; i < chain; ++i) sink(m.get(absent[i]));
                    return chain;
                });
            });
        }
    }
}

// The README's scale table: lookups at 10^3 and 10^4 keys (10^5 would take
// callgrind many minutes), the keys made in the case's own process.
template <class Map>
void count_scale() {
    for (size_t n : {size_t{1000}, size_t{10000}}) {
        char name[64];
        std::snprintf(name, sizeof name, "scale_lookup/%s/n:%zu", Map::name, n);
        in_child(name, [&] {
            with_pass<Map>(Work::hit, keys(n, {Kind::random, 16}), [&](auto &&pass) { counted(name, pass); });
        });
    }
}

template <class... Maps>
void each_map(bench::map_list<Maps...>, bool count) {
    ((count ? count_map<Maps>() : register_map<Maps>()), ...);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "--count") == 0) {
        if (argc > 2) g_filter = argv[2];
        make_all_keys();
        each_map(bench::AllMaps{}, true);
        count_rejects<bench::Vqhash>();
        count_rejects<bench::Plain>();
        count_scale<bench::Vqhash>();
        count_scale<bench::StdUnordered>();
        return 0;
    }
    // --seed=N and --placement=alike|spaced|mixed are ours; the rest goes to
    // Google Benchmark.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seed=", 7) == 0) {
            g_seed = std::strtoull(argv[i] + 7, nullptr, 10);
        } else if (std::strncmp(argv[i], "--placement=", 12) == 0) {
            const std::string p = argv[i] + 12;
            if (p != "alike" && p != "spaced" && p != "mixed") {
                std::fprintf(stderr, "vqhash_bench: --placement is alike, spaced or mixed, not %s\n", p.c_str());
                return 2;
            }
            g_placement = p == "alike" ? Placement::alike : p == "spaced" ? Placement::spaced : Placement::mixed;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    make_all_keys();
    each_map(bench::AllMaps{}, false);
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
