// SPDX-License-Identifier: MIT
// vqhash_scale: what the fixed 32 buckets cost as a table grows, for the
// README's limits. For n = 10^3, 10^4 and 10^5 random 16-byte keys it
// times lookups of present keys in vqhash and in std::unordered_map (the
// best of five passes, ns per lookup), and reports how evenly two kinds of
// keys spread over the buckets at 10^5 keys: numbered ones (key1, key2, ...)
// and random ones. Run under callgrind it counts instead, for n = 10^3 and
// 10^4 (10^5 would take callgrind many minutes): the instructions of one
// pass of lookups each. It also times filling an empty map with n new keys
// (ns for all n), which at n/32 keys a chain grows with n squared. Prints
// lines for scripts/bench_report.py:
//   time MAP N NS        fill MAP N NS        chains KIND N SHORTEST LONGEST
// and, under callgrind, the counted cases as vqhash_instructions does.
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "maps.hpp"
#include "workloads.hpp"

namespace {

volatile uintptr_t g_sink;

// The best of five timed passes of lookups of every key, in ns per lookup;
// under callgrind, the instructions of one more pass are counted as NAME.
template <class Map>
void time_lookups(const char *map, size_t n) {
    const bench::KeySet &ks = bench::keys(n, {bench::Kind::random, 16});
    auto m = bench::make<Map>(n);
    bench::fill(*m, ks);
    auto pass = [&] {
        for (char *k : ks.probes_p) g_sink = g_sink + reinterpret_cast<uintptr_t>(m->get(k));
    };
    pass();  // warm
    if (!RUNNING_ON_VALGRIND) {
        double best = 1e300;
        for (int i = 0; i < 5; ++i) {
            auto start = std::chrono::steady_clock::now();
            pass();
            std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
            best = std::min(best, took.count() / static_cast<double>(n));
        }
        std::printf("time %s %zu %.1f\n", map, n, best);
        return;
    }
    const std::string name = std::string("scale/") + map + "/n:" + std::to_string(n);
    CALLGRIND_ZERO_STATS;
    CALLGRIND_START_INSTRUMENTATION;
    pass();
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS_AT(name.c_str());
    std::printf("%s %zu\n", name.c_str(), n);
}

// The time to store n new keys into an empty map, in ns for all of them:
// the best of three fills of fresh maps, one at 10^5 keys and more (each
// store walks a chain of up to n/32 keys, so that fill takes seconds).
template <class Map>
void time_fill(const char *map, size_t n) {
    const bench::KeySet &ks = bench::keys(n, {bench::Kind::random, 16});
    double best = 1e300;
    for (int i = 0; i < (n >= 100000 ? 1 : 3); ++i) {
        auto m = bench::make<Map>(n);
        auto start = std::chrono::steady_clock::now();
        bench::fill(*m, ks);
        std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    std::printf("fill %s %zu %.0f\n", map, n, best);
}

// The shortest and longest chain that n keys made by make(i) give.
template <class Make>
void chains(const char *kind, size_t n, Make make) {
    std::vector<size_t> count(VQ_BUCKET_COUNT);
    std::string key;
    for (size_t i = 1; i <= n; ++i) {
        key = make(i);
        ++count[static_cast<size_t>(hash_func(key.data()))];
    }
    auto [lo, hi] = std::minmax_element(count.begin(), count.end());
    std::printf("chains %s %zu %zu %zu\n", kind, n, *lo, *hi);
}

}  // namespace

int main() {
    for (size_t n : {1000, 10000, 100000}) {
        if (RUNNING_ON_VALGRIND && n > 10000) break;
        time_lookups<bench::Vqhash>("vqhash", n);
        time_lookups<bench::StdUnordered>("std::unordered_map", n);
        if (!RUNNING_ON_VALGRIND) {
            time_fill<bench::Vqhash>("vqhash", n);
            time_fill<bench::StdUnordered>("std::unordered_map", n);
        }
    }
    constexpr size_t kSpread = 100000;
    chains("numbered", kSpread, [](size_t i) { return "key" + std::to_string(i); });
    const bench::KeySet &random = bench::keys(kSpread, {bench::Kind::random, 16});
    chains("random", kSpread, [&](size_t i) { return std::string(random.stored_p[i - 1]); });
    return 0;
}
