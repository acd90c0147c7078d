// SPDX-License-Identifier: MIT
// vqhash_instructions: the workloads of vqhash_bench, for every map, key set
// and n, each run between callgrind client requests, so that
//   valgrind --tool=callgrind --collect-atstart=no vqhash_instructions
// counts the instructions of each case on its own (scripts/bench
// does this). Counts do not move with the machine's load,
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
//  - reject/MAP/KIND: what one more element in a chain costs a lookup that
//    rejects it: misses in a chain of 128 keys of one bucket, less misses in
//    a chain of 64, per element;
//  - scale_lookup/MAP/n:N: lookups at 10^3 and 10^4 keys, for the README.
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <vqhash/VQ_table.h>
#include "maps.hpp"
#include "workloads.hpp"

namespace {

constexpr int kPasses = 3;

volatile uintptr_t g_sink;  // what the lookups answer, so they are not optimised away
const char *g_filter = "";  // only cases whose name contains this run

bool wanted(const char *name) { return std::strstr(name, g_filter) != nullptr; }

// Runs one case, set-up included, in a child process of its own, so that
// every case starts from the same heap: the one main() leaves once the key
// sets are made (from then on, the parent allocates nothing; the case names
// are made in buffers). In one process, each case would find the free
// chunks that the cases before it left, and a map's elements could come
// from chunks of another size, whose frees then miss the allocator's
// per-size caches on every pass: a cost of the order the cases ran in and of
// the lengths of their names, not of the map.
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

// Counts kPasses passes of a case, after one untimed pass. The cases that
// allocate nothing while counted (rejects, hashes) run in the main process.
template <class F>
void measure(const char *name, F &&pass) {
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

auto sink = [](void *v) { g_sink = g_sink + reinterpret_cast<uintptr_t>(v); };

template <class Map>
void workloads() {
    for (bench::KeyShape shape : bench::kKeyShapes) {
        for (size_t n : bench::kSizes) {
            const bench::KeySet &ks = bench::keys(n, shape);
            // Each case makes its map in its own process: full for the
            // lookups and overwrites, empty for add_remove.
            const bench::CaseName hit = bench::case_name_text("lookup_hit", Map::name, n, shape);
            in_child(hit.text, [&] {
                auto m = bench::filled<Map>(ks);
                measure(hit.text, [&] { return bench::lookup_pass(*m, ks, true, sink); });
            });
            const bench::CaseName miss = bench::case_name_text("lookup_miss", Map::name, n, shape);
            in_child(miss.text, [&] {
                auto m = bench::filled<Map>(ks);
                measure(miss.text, [&] { return bench::lookup_pass(*m, ks, false, sink); });
            });
            const bench::CaseName add_remove = bench::case_name_text("add_remove", Map::name, n, shape);
            in_child(add_remove.text, [&] {
                auto m = std::make_unique<Map>();
                measure(add_remove.text, [&] { return bench::add_remove_pass(*m, ks); });
            });
            const bench::CaseName overwrite = bench::case_name_text("overwrite", Map::name, n, shape);
            in_child(overwrite.text, [&] {
                auto m = bench::filled<Map>(ks);
                size_t round = 0;
                measure(overwrite.text, [&] { return bench::overwrite_pass(*m, ks, round++); });
            });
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
            auto m = std::make_unique<Map>();
            for (auto &k : b.stored) m->add(const_cast<char *>(k.data()), const_cast<char *>(k.data()));
            measure((base + "/chain:" + std::to_string(chain)).c_str(), [&] {
                for (auto &k : b.absent) sink(m->get(const_cast<char *>(k.data())));
                return b.absent.size();
            });
        }
    }
}

void hashes() {
    std::vector<char> buf(2048 + 128);
    for (size_t len : {0, 16, 64, 65, 256, 1024}) {
        for (size_t align = 0; align < 16; ++align) {
            char *key = buf.data() + (64 - reinterpret_cast<uintptr_t>(buf.data()) % 64) + align;
            memset(key, 'q', len);
            key[len] = '\0';
            measure(("hash/len:" + std::to_string(len) + "/align:" + std::to_string(align)).c_str(), [&] {
                for (int i = 0; i < 64; ++i) g_sink = g_sink + static_cast<uintptr_t>(hash_func(key));
                return size_t{64};
            });
        }
    }
}

// The README's scale table: lookups of present keys at 10^3 and 10^4 keys
// (10^5 would take callgrind many minutes), the keys made in the case's own
// process.
template <class Map>
void scale() {
    for (size_t n : {size_t{1000}, size_t{10000}}) {
        char name[64];
        std::snprintf(name, sizeof name, "scale_lookup/%s/n:%zu", Map::name, n);
        in_child(name, [&] {
            const bench::KeySet &ks = bench::keys(n, {bench::Kind::random, 16});
            auto m = bench::filled<Map>(ks);
            measure(name, [&] { return bench::lookup_pass(*m, ks, true, sink); });
        });
    }
}

template <class... Maps>
void all(bench::map_list<Maps...>) {
    (workloads<Maps>(), ...);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc > 1) g_filter = argv[1];
    bench::make_all_keys();
    all(bench::AllMaps{});
    reject<bench::Vqhash>();
    reject<bench::Plain>();
    hashes();
    scale<bench::Vqhash>();
    scale<bench::StdUnordered>();
    return 0;
}
