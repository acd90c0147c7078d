// SPDX-License-Identifier: MIT
// vqhash_timed: times that hold on a shared machine. A core of such a
// machine runs now and then in a slow state, in bursts, for reasons outside
// the process (another tenant on the same physical core fits what is seen);
// and the layout of the heap and of the code moves a single process's
// times. Google Benchmark's repetitions see both as noise. This runner
// shuts out the first and averages over the second:
//
//  - one process on one core: the one --cpu names, or the one whose probes
//    pass most often in a short look at each core it may run on, and
//    another such when the probes keep failing for kWaitSeconds;
//  - before and after every repetition, a probe of the core's throughput:
//    about a microsecond of independent adds (long enough for a clock that
//    steps 10 ns at a time, as some virtual machines' do), and with
//    --vector-gate as many again in 16-byte vector registers (x86), since a
//    slow state can take from the vector unit and leave the scalar adds at
//    full speed; and a few hundred calls to strcmp, since another slow
//    state takes from calls alone (see call_probe). A repetition is kept
//    only if both its probes are within the gate of the floor (of each
//    part): kGate, or kCallGate for the calls, of the fastest probe of the
//    last Floor::kWindow seconds. Before a repetition, the probe is
//    repeated until it passes;
//  - the maps of a case run interleaved, repetition by repetition, in an
//    order that rotates, each repetition after one untimed warm-up pass and
//    about kRepetitionSeconds long;
//  - every case of every round puts the keys in new buffers at random
//    spacing, and builds its maps in new heap at a random offset and runs
//    them at a random depth of the stack: a map's time moves with where
//    its elements and keys sit against its stack, and a case that reused
//    the last case's blocks would sit alike in every round of a process.
//
// Each round prints, for each case, the least time per operation of its
// kept repetitions. scripts/bench runs several processes, and
// scripts/bench_timed.py turns their rounds into a figure per run.
//
// usage: vqhash_timed maps|hash [--rounds R] [--seed S] [--cpu C] [--smoke]
//                     [--only TEXT] [--sizes all|small|large] [--alike]
//                     [--vector-gate] [--no-call-gate]
//                     [VARIANT.so ...]
// maps: the workloads of vqhash_bench for the maps of bench::TimedMaps.
// hash: hash_func, and VQ_get of a present key at n = 8, by key length,
// for each build of the table library named (bench/CMakeLists.txt makes
// them: the same sources with one hash path left out, each in four layouts,
// of which each process loads one at random).
// --smoke runs every case once, ungated, as a check that all of it runs.
// --only runs the maps' cases whose name, with * for the map, holds TEXT
// ("overwrite/*/n:256/prefix:16", or just "n:256/").
// --sizes small runs the maps' cases of every size but the largest, --sizes
// large those of the largest alone (all: every size, the default).
// --alike puts every key of a round at one offset in its 16-byte block, as
// keys that each start a heap block of their own sit, where otherwise each
// sits at its own (so the stored key and the one sought mostly differ).
// --vector-gate adds the vector part to the probe. Off by default: where
// the host's vector unit is often slow, a gated process can wait minutes.
// --no-call-gate leaves the calls' part out of the probe.
#include <dlfcn.h>
#include <sched.h>
#include <time.h>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <vqhash/VQ_table.h>
#include "maps.hpp"
#include "workloads.hpp"

namespace {

constexpr double kGate = 1.03;         // a probe this much above the floor fails
constexpr double kCallGate = 1.10;     // the same for the calls' part
constexpr double kWaitSeconds = 3.0;   // then the process moves to another core
constexpr double kLookSeconds = 0.01;  // the look at each core, choosing one
constexpr double kRepetitionSeconds = 20e-6;
constexpr int kKeep = 3;       // kept repetitions a case wants per round
constexpr int kMaxTries = 15;  // repetitions a case may try per round
constexpr int kProbeSteps = 1280;

// The clock: the time-stamp counter where there is one (constant-rate on
// the processors this runs on, and cheap to read), else CLOCK_MONOTONIC.
inline uint64_t ticks() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_lfence();
    const uint64_t t = __rdtsc();
    _mm_lfence();
    return t;
#else
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
#endif
}

double g_ns_per_tick = 1.0;

void calibrate_clock() {
    using clock = std::chrono::steady_clock;
    const auto t0 = clock::now();
    const uint64_t k0 = ticks();
    while (clock::now() - t0 < std::chrono::milliseconds(50)) {
    }
    const uint64_t k1 = ticks();
    const double ns = std::chrono::duration<double, std::nano>(clock::now() - t0).count();
    g_ns_per_tick = ns / static_cast<double>(k1 - k0);
}

volatile uint64_t g_sink;

// The probe: eight independent chains of adds, so that its time is set by
// how many adds the core completes a cycle (what another thread on the same
// core takes away) rather than by the latency of one add. The empty asm
// keeps each chain in a register and out of the vectoriser's hands.
__attribute__((noinline, aligned(64))) uint64_t probe() {
    uint64_t a = 1, b = 2, c = 3, d = 4, e = 5, f = 6, g = 7, h = 8;
    const uint64_t t0 = ticks();
    for (int i = 0; i < kProbeSteps; ++i) {
        a += 1, b += 3, c += 5, d += 7, e += 9, f += 11, g += 13, h += 15;
        asm volatile("" : "+r"(a), "+r"(b), "+r"(c), "+r"(d), "+r"(e), "+r"(f), "+r"(g), "+r"(h));
    }
    const uint64_t t1 = ticks();
    g_sink = a ^ b ^ c ^ d ^ e ^ f ^ g ^ h;
    return t1 - t0;
}

// The same in 16-byte vector registers, where there are any (else 0, which
// always passes): --vector-gate.
__attribute__((noinline, aligned(64))) uint64_t vector_probe() {
#ifdef __SSE2__
    __m128i a = _mm_set1_epi64x(1), b = _mm_set1_epi64x(2), c = _mm_set1_epi64x(3), d = _mm_set1_epi64x(4);
    __m128i e = _mm_set1_epi64x(5), f = _mm_set1_epi64x(6), g = _mm_set1_epi64x(7), h = _mm_set1_epi64x(8);
    const __m128i step = _mm_set1_epi64x(3);
    const uint64_t t0 = ticks();
    for (int i = 0; i < kProbeSteps; ++i) {
        a = _mm_add_epi64(a, step), b = _mm_add_epi64(b, step), c = _mm_add_epi64(c, step);
        d = _mm_add_epi64(d, step), e = _mm_add_epi64(e, step), f = _mm_add_epi64(f, step);
        g = _mm_add_epi64(g, step), h = _mm_add_epi64(h, step);
        asm volatile("" : "+x"(a), "+x"(b), "+x"(c), "+x"(d), "+x"(e), "+x"(f), "+x"(g), "+x"(h));
    }
    const uint64_t t1 = ticks();
    const __m128i all = _mm_xor_si128(_mm_xor_si128(_mm_xor_si128(a, b), _mm_xor_si128(c, d)),
                                      _mm_xor_si128(_mm_xor_si128(e, f), _mm_xor_si128(g, h)));
    g_sink = static_cast<uint64_t>(_mm_cvtsi128_si64(all));
    return t1 - t0;
#else
    return 0;
#endif
}

// A third part: calls to the C library's strcmp, through the procedure
// linkage table as every map's compare goes, on keys that differ at their
// first byte, as most compares in a chain do. A core also runs, for tenths
// of a second to seconds at a time (and often for its first seconds of
// work after being idle), in states where such calls take far longer
// while both parts above keep full speed; each map's time moves with it by
// how much of its time goes to calls, so their ratios move too. Its gate,
// kCallGate, is wider than kGate: it is there to tell those states apart,
// and the fast state's own probes spread more than kGate.
// --no-call-gate leaves this part out.
constexpr int kCallKeys = 64;
constexpr int kCallPasses = 4;  // over the keys, a probe
char g_call_keys[kCallKeys][17];
char g_call_probe_key[17];
const char *volatile g_call_key_p[kCallKeys];

// The same keys in every process.
void init_call_probe() {
    std::mt19937_64 rng(1);
    for (int i = 0; i < kCallKeys; ++i) {
        for (int j = 0; j < 16; ++j) g_call_keys[i][j] = static_cast<char>('a' + rng() % 26);
        g_call_keys[i][16] = 0;
        g_call_key_p[i] = g_call_keys[i];
    }
    std::memset(g_call_probe_key, 'A', 16);  // no key starts with it
}

__attribute__((noinline, aligned(64))) uint64_t call_probe() {
    int sum = 0;
    const uint64_t t0 = ticks();
    for (int pass = 0; pass < kCallPasses; ++pass) {
        for (int i = 0; i < kCallKeys; ++i) sum += std::strcmp(g_call_key_p[i], g_call_probe_key);
    }
    const uint64_t t1 = ticks();
    g_sink = static_cast<uint64_t>(sum);
    return t1 - t0;
}

// The cores this process may run on, and the one it is pinned to.
std::vector<int> g_cpus;
int g_cpu = -1;

void pin(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) {
        std::perror("sched_setaffinity");
        std::exit(2);
    }
    g_cpu = cpu;
}

// The floor of one part of the probe: the fastest probe of each of the
// last kWindow seconds, and the least of them. A host whose every core has
// become slower for minutes at a time has been seen; a floor fixed once
// would then fail every probe, where this one follows the host's state
// over seconds and still shuts out the shorter bursts.
struct Floor {
    static constexpr int kWindow = 10;
    uint64_t window[kWindow] = {};
    uint64_t second[kWindow] = {};
    uint64_t floor = UINT64_MAX;
    uint64_t lowest = UINT64_MAX, highest = 0;  // the floor's range over the run
    double gate;                                // a probe this much above the floor fails
    explicit Floor(double g = kGate) : gate(g) {}
    void note(uint64_t p) {
        const auto now = static_cast<uint64_t>(static_cast<double>(ticks()) * g_ns_per_tick * 1e-9);
        const int slot = static_cast<int>(now % kWindow);
        if (second[slot] != now) second[slot] = now, window[slot] = UINT64_MAX;
        window[slot] = std::min(window[slot], p);
        floor = UINT64_MAX;
        for (int i = 0; i < kWindow; ++i) {
            if (now - second[i] < kWindow) floor = std::min(floor, window[i]);
        }
        lowest = std::min(lowest, floor);
        highest = std::max(highest, floor);
    }
    bool within(uint64_t p) const { return static_cast<double>(p) <= static_cast<double>(floor) * gate; }
};

struct Gate {
    Floor scalar, vector, calls{kCallGate};
    bool smoke = false;
    bool with_vector = false;  // --vector-gate
    bool with_calls = true;    // not --no-call-gate
    uint64_t probes = 0, passed = 0, timeouts = 0, moves = 0;
    // One probe: its scalar part, its vector part with --vector-gate and its
    // calls unless --no-call-gate (a part left out is 0, which always passes).
    struct Probe {
        uint64_t scalar, vector, calls;
    };
    Probe measure() const { return {probe(), with_vector ? vector_probe() : 0, with_calls ? call_probe() : 0}; }
    void note(const Probe &m) { scalar.note(m.scalar), vector.note(m.vector), calls.note(m.calls); }
    bool within(const Probe &m) const {
        return scalar.within(m.scalar) && vector.within(m.vector) && calls.within(m.calls);
    }
    // A probe, noted against the floors: whether every part is within its gate.
    bool probe_all() {
        const Probe m = measure();
        note(m);
        return within(m);
    }
    bool pass() {
        if (smoke) {
            probe_all();  // run, so that the smoke test runs it, but ungated
            return true;
        }
        const bool ok = probe_all();
        ++probes;
        passed += ok ? 1 : 0;
        return ok;
    }
    // Pins the process to the core whose probes pass most often over a
    // short look at each, where it may run on more than one. The core it
    // is on is looked at first and kept on a tie: a core that has been
    // idle runs calls slowly at first (see call_probe), so a move that
    // gains nothing costs that again.
    void choose_core() {
        if (g_cpus.size() < 2) return;
        std::vector<int> order{g_cpu};
        for (int cpu : g_cpus) {
            if (cpu != g_cpu) order.push_back(cpu);
        }
        int best = g_cpu;
        double best_share = -1;
        for (int cpu : order) {
            pin(cpu);
            std::vector<Probe> seen;
            const uint64_t until = ticks() + static_cast<uint64_t>(kLookSeconds * 1e9 / g_ns_per_tick);
            while (ticks() < until) seen.push_back(measure());
            for (const Probe &m : seen) note(m);
            const double passing =
                static_cast<double>(std::count_if(seen.begin(), seen.end(), [&](const Probe &m) { return within(m); }));
            const double share = passing / static_cast<double>(seen.size());
            if (share > best_share) best_share = share, best = cpu;
        }
        pin(best);
    }
    // Probes until one passes; false if none did within kWaitSeconds, in
    // which case the process moves to the core that looks best now.
    bool wait() {
        if (smoke) return true;
        const uint64_t until = ticks() + static_cast<uint64_t>(kWaitSeconds * 1e9 / g_ns_per_tick);
        while (!pass()) {
            if (ticks() > until) {
                ++timeouts;
                if (g_cpus.size() > 1) {
                    ++moves;
                    choose_core();
                }
                return false;
            }
        }
        return true;
    }
};

// One contender of a case: a pass over its keys (answering the operations
// it made), with whatever the contender needs made beforehand and freed
// after, around the whole round of repetitions.
struct Contender {
    std::string name;
    std::function<size_t()> pass;
    int kept = 0;
    double best = 0;  // least ns per operation of the kept repetitions
    unsigned passes = 1;
};

// Runs the contenders of one case interleaved and prints each one's least
// time per operation.
void run_case(std::vector<Contender> &cs, Gate &gate, int round) {
    // How many passes make a repetition of about kRepetitionSeconds.
    for (Contender &c : cs) {
        c.pass();
        const uint64_t t0 = ticks();
        c.pass();
        const double one = static_cast<double>(ticks() - t0) * g_ns_per_tick * 1e-9;
        c.passes = std::max(1u, static_cast<unsigned>(kRepetitionSeconds / std::max(one, 1e-9)));
    }
    const int keep = gate.smoke ? 1 : kKeep;
    for (int tryno = 0; tryno < kMaxTries; ++tryno) {
        bool done = true;
        for (size_t i = 0; i < cs.size(); ++i) {
            Contender &c = cs[(i + static_cast<size_t>(tryno)) % cs.size()];
            if (c.kept >= keep) continue;
            done = false;
            c.pass();  // warm-up, untimed
            if (!gate.wait()) continue;
            size_t ops = 0;
            const uint64_t t0 = ticks();
            for (unsigned p = 0; p < c.passes; ++p) ops += c.pass();
            const uint64_t t1 = ticks();
            if (!gate.pass()) continue;
            const double ns = static_cast<double>(t1 - t0) * g_ns_per_tick / static_cast<double>(ops);
            c.best = c.kept == 0 ? ns : std::min(c.best, ns);
            ++c.kept;
        }
        if (done) break;
    }
    for (const Contender &c : cs) {
        if (c.kept > 0) std::printf("%d %s %.4f %d\n", round, c.name.c_str(), c.best, c.kept);
    }
    std::fflush(stdout);
}

// A key set of n keys at random spacing in one buffer of its own: the
// stored keys, second copies of them, and absent keys, in random order
// through the buffer. The texts are bench::keys', the same in every round
// and process (which keys share a bucket is part of the case, not of the
// noise); only their buffers and places are new.
struct RoundKeys {
    std::vector<char> arena;
    bench::KeySet ks;
};

bool g_alike = false;  // --alike

std::unique_ptr<RoundKeys> round_keys(size_t n, bench::KeyShape shape, std::mt19937_64 &rng) {
    auto out = std::make_unique<RoundKeys>();
    const bench::KeySet &texts = bench::keys(n, shape);
    // The stored, probe and absent text of each key, in a shuffled order.
    std::vector<std::pair<size_t, int>> slots;
    for (size_t i = 0; i < n; ++i) {
        for (int role = 0; role < 3; ++role) slots.emplace_back(i, role);
    }
    std::shuffle(slots.begin(), slots.end(), rng);
    std::vector<size_t> at(slots.size());
    size_t size = 0;
    const size_t offset = rng() % 16;  // the round's, with --alike
    for (size_t s = 0; s < slots.size(); ++s) {
        if (g_alike) {
            size = (size + 15) / 16 * 16 + 16 * (rng() % 3) + offset;
        } else {
            size += rng() % 48;  // a random gap, so every alignment comes up
        }
        at[s] = size;
        size += shape.len + 1;
    }
    // Places count from the arena's first 16-byte boundary.
    out->arena.resize(size + 15);
    const size_t base = (16 - reinterpret_cast<uintptr_t>(out->arena.data()) % 16) % 16;
    bench::KeySet &ks = out->ks;
    ks.stored_p.resize(n);
    ks.probes_p.resize(n);
    ks.absent_p.resize(n);
    ks.values.resize(2 * n);
    for (size_t s = 0; s < slots.size(); ++s) {
        const auto [i, role] = slots[s];
        const std::vector<char> &text = (role == 2 ? texts.absent : texts.stored)[i];
        char *p = out->arena.data() + base + at[s];
        std::memcpy(p, text.data(), text.size());
        (role == 0 ? ks.stored_p : role == 1 ? ks.probes_p : ks.absent_p)[i] = p;
        if (g_alike && reinterpret_cast<uintptr_t>(p) % 16 != offset) {
            std::fprintf(stderr, "--alike placed a key at %zu in its block, not %zu\n",
                         static_cast<size_t>(reinterpret_cast<uintptr_t>(p) % 16), offset);
            std::exit(1);
        }
    }
    return out;
}

// The maps' cases: each workload, size and key shape, every map of
// TimedMaps interleaved.
constexpr bench::KeyShape kShapes[] = {{bench::Kind::random, 16}, {bench::Kind::prefix, 16}};
enum class Work { hit, miss, add_remove, overwrite };
constexpr Work kWorks[] = {Work::hit, Work::miss, Work::add_remove, Work::overwrite};
const char *work_name(Work w) {
    return w == Work::hit          ? "lookup_hit"
           : w == Work::miss       ? "lookup_miss"
           : w == Work::add_remove ? "add_remove"
                                   : "overwrite";
}

template <class Map>
void add_contender(std::vector<Contender> &cs, std::vector<std::shared_ptr<void>> &keep, Work w, size_t n,
                   bench::KeyShape shape, const bench::KeySet &ks) {
    auto m = std::shared_ptr<Map>(bench::make<Map>(n));
    if (w != Work::add_remove) bench::fill(*m, ks);
    keep.push_back(m);
    Contender c;
    c.name = bench::case_name(work_name(w), Map::name, n, shape);
    Map *mp = m.get();
    auto sink = [](void *v) { g_sink = g_sink + reinterpret_cast<uintptr_t>(v); };
    switch (w) {
        case Work::hit:
            c.pass = [mp, &ks, sink] { return bench::lookup_pass(*mp, ks, true, sink); };
            break;
        case Work::miss:
            c.pass = [mp, &ks, sink] { return bench::lookup_pass(*mp, ks, false, sink); };
            break;
        case Work::add_remove:
            c.pass = [mp, &ks] { return bench::add_remove_pass(*mp, ks); };
            break;
        case Work::overwrite: {
            auto round = std::make_shared<size_t>(0);
            c.pass = [mp, &ks, round] { return bench::overwrite_pass(*mp, ks, (*round)++); };
            break;
        }
    }
    cs.push_back(std::move(c));
}

// Every block a case allocated, kept to the end of the process, so that
// the next case's come from new heap rather than from these.
std::vector<std::shared_ptr<void>> g_spent;

template <class... Maps>
void maps_case(bench::map_list<Maps...>, Work w, size_t n, bench::KeyShape shape, const bench::KeySet &ks, Gate &gate,
               int round) {
    std::vector<Contender> cs;
    (add_contender<Maps>(cs, g_spent, w, n, shape, ks), ...);
    run_case(cs, gate, round);
}

// Calls f below a frame of `depth` bytes.
template <class F>
__attribute__((noinline)) void at_depth(size_t depth, F &&f) {
    auto *pad = static_cast<volatile char *>(__builtin_alloca(depth));
    pad[0] = 0;
    f();
    pad[depth - 1] = 0;
}

std::string g_only;  // --only: the cases whose name holds this, or all

// --sizes: all of bench::kSizes, all but the largest, or the largest alone.
// The largest size's repetitions take most of a process's time, so
// scripts/bench runs it apart, in fewer processes than the other sizes.
enum class Sizes { all, small, large };
Sizes g_sizes = Sizes::all;

bool size_chosen(size_t n) {
    const size_t largest = *std::max_element(std::begin(bench::kSizes), std::end(bench::kSizes));
    return g_sizes == Sizes::all || (n == largest) == (g_sizes == Sizes::large);
}

void maps_round(Gate &gate, int round, std::mt19937_64 &rng) {
    struct Case {
        Work w;
        size_t n;
        bench::KeyShape shape;
    };
    std::vector<Case> cases;
    for (bench::KeyShape shape : kShapes) {
        for (size_t n : bench::kSizes) {
            for (Work w : kWorks) cases.push_back({w, n, shape});
        }
    }
    std::shuffle(cases.begin(), cases.end(), rng);
    for (const Case &c : cases) {
        if (!size_chosen(c.n)) continue;
        if (!g_only.empty() && bench::case_name(work_name(c.w), "*", c.n, c.shape).find(g_only) == std::string::npos)
            continue;
        g_spent.push_back(std::shared_ptr<char[]>(new char[16 + rng() % 65536]));
        std::shared_ptr<RoundKeys> keys = round_keys(c.n, c.shape, rng);
        g_spent.push_back(keys);
        at_depth(16 + 16 * (rng() % 512),
                 [&] { maps_case(bench::TimedMaps{}, c.w, c.n, c.shape, keys->ks, gate, round); });
    }
}

// A build of the table library, loaded on its own: its names are looked
// up in it alone, and its own calls stay within it.
struct Variant {
    std::string name;
    unsigned (*hash)(const char *);
    VQ_hash_table (*new_table)();
    void (*add)(VQ_hash_table, char *, char *);
    char *(*get)(VQ_hash_table, char *);
};

template <class F>
F symbol(void *lib, const char *name, const std::string &path) {
    void *p = dlsym(lib, name);
    if (p == nullptr) {
        std::fprintf(stderr, "%s: no %s\n", path.c_str(), name);
        std::exit(2);
    }
    return reinterpret_cast<F>(p);
}

// The build a library file is of, whatever its layout: "simd" for
// .../libvqhash_simd.2.so.
std::string build_of(const std::string &path) {
    std::string name = path.substr(path.rfind('/') + 1);
    if (name.rfind("libvqhash_", 0) == 0) name = name.substr(10);
    return name.substr(0, name.find('.'));
}

Variant load(const std::string &path) {
    void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        std::exit(2);
    }
    return {build_of(path), symbol<unsigned (*)(const char *)>(lib, "hash_func", path),
            symbol<VQ_hash_table (*)()>(lib, "VQ_new_table", path),
            symbol<void (*)(VQ_hash_table, char *, char *)>(lib, "VQ_add", path),
            symbol<char *(*)(VQ_hash_table, char *)>(lib, "VQ_get", path)};
}

constexpr size_t kHashLengths[] = {8, 16, 32, 64, 128, 256, 1024};
constexpr size_t kHashKeys = 64;  // keys hashed in one pass
constexpr size_t kGetKeys = 8;    // the table's keys, for VQ_get

void hash_round(const std::vector<Variant> &variants, Gate &gate, int round, std::mt19937_64 &rng) {
    std::vector<size_t> lengths(std::begin(kHashLengths), std::end(kHashLengths));
    std::shuffle(lengths.begin(), lengths.end(), rng);
    for (size_t len : lengths) {
        const bench::KeyShape shape{bench::Kind::random, len};
        auto keys = round_keys(kHashKeys, shape, rng);
        const bench::KeySet &ks = keys->ks;
        std::vector<Contender> hashes;
        for (const Variant &v : variants) {
            Contender c;
            c.name = "hash_func/" + v.name + "/len:" + std::to_string(len);
            auto hash = v.hash;
            c.pass = [hash, &ks] {
                unsigned sum = 0;
                for (char *k : ks.stored_p) sum += hash(k);
                g_sink = g_sink + sum;
                return ks.stored_p.size();
            };
            hashes.push_back(std::move(c));
        }
        run_case(hashes, gate, round);

        std::vector<Contender> gets;
        std::vector<std::shared_ptr<void>> tables;
        for (const Variant &v : variants) {
            VQ_hash_table t = v.new_table();
            // Freed by the header's VQ_free_table: the elements are the
            // standard heap's whichever build made them.
            tables.emplace_back(t, [](void *p) { VQ_free_table(static_cast<VQ_hash_table>(p)); });
            for (size_t i = 0; i < kGetKeys; ++i) v.add(t, ks.stored_p[i], ks.stored_p[i]);
            Contender c;
            c.name = "get/" + v.name + "/n:8/len:" + std::to_string(len);
            auto get = v.get;
            c.pass = [get, t, &ks] {
                for (size_t i = 0; i < kGetKeys; ++i)
                    g_sink = g_sink + reinterpret_cast<uintptr_t>(get(t, ks.probes_p[i]));
                return kGetKeys;
            };
            gets.push_back(std::move(c));
        }
        run_case(gets, gate, round);
    }
}

// The cores this process may run on: the one given, or every core of its
// affinity mask.
void find_cores(int cpu) {
    if (cpu >= 0) {
        g_cpus = {cpu};
        return;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        std::perror("sched_getaffinity");
        std::exit(2);
    }
    for (int i = 0; i < CPU_SETSIZE; ++i) {
        if (CPU_ISSET(i, &set)) g_cpus.push_back(i);
    }
}

int usage() {
    std::fprintf(stderr,
                 "usage: vqhash_timed maps|hash [--rounds R] [--seed S] [--cpu C] [--smoke] [--only TEXT] "
                 "[--sizes all|small|large] [--alike] [--vector-gate] [--no-call-gate] [VARIANT.so ...]\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) return usage();
    const std::string mode = argv[1];
    int cpu = -1, rounds = 5;
    uint64_t seed = 1;
    Gate gate;
    std::vector<std::string> libs;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&] {
            if (i + 1 >= argc) std::exit(usage());
            return argv[++i];
        };
        if (a == "--cpu")
            cpu = std::atoi(value());
        else if (a == "--rounds")
            rounds = std::atoi(value());
        else if (a == "--seed")
            seed = std::strtoull(value(), nullptr, 10);
        else if (a == "--only")
            g_only = value();
        else if (a == "--sizes") {
            const std::string v = value();
            if (v == "small")
                g_sizes = Sizes::small;
            else if (v == "large")
                g_sizes = Sizes::large;
            else if (v != "all")
                return usage();
        } else if (a == "--alike")
            g_alike = true;
        else if (a == "--vector-gate")
            gate.with_vector = true;
        else if (a == "--no-call-gate")
            gate.with_calls = false;
        else if (a == "--smoke")
            gate.smoke = true;
        else if (a.rfind("--", 0) != 0)
            libs.push_back(a);
        else
            return usage();
    }
    if (mode != "maps" && mode != "hash") return usage();
    find_cores(cpu);
    pin(g_cpus.back());
    calibrate_clock();
    init_call_probe();
    if (gate.smoke) {
        // The floor must find each key in the bucket the library does, or
        // it would not be the same design.
        std::vector<char> buf(256);
        for (size_t len = 0; len < 100; ++len) {
            for (size_t offset = 0; offset < 16; ++offset) {
                char *k = buf.data() + offset;
                for (size_t i = 0; i < len; ++i) k[i] = static_cast<char>(1 + (i * 37 + len) % 255);
                k[len] = '\0';
                if (static_cast<int>(bench::Inline::bucket(k)) != hash_func(k)) {
                    std::fprintf(stderr, "inline-floor's bucket differs from hash_func at length %zu\n", len);
                    return 1;
                }
            }
        }
        // And match keys as strcmp does: equal keys, and keys that differ
        // or end at each position, around a page boundary too.
        std::unique_ptr<char, decltype(&std::free)> page(static_cast<char *>(std::aligned_alloc(4096, 8192)),
                                                         &std::free);
        for (size_t at : {size_t{0}, size_t{4096 - 40}, size_t{4096 - 17}, size_t{4096 - 3}}) {
            for (size_t len = 0; len < 36; ++len) {
                for (size_t pos = 0; pos <= len; ++pos) {
                    char *a = page.get() + at;
                    char *b = page.get() + 8192 - 40 - (at % 23);
                    for (size_t i = 0; i < len; ++i) a[i] = b[i] = static_cast<char>('a' + i % 26);
                    a[len] = b[len] = '\0';
                    if (pos < len) b[pos] = pos % 2 == 0 ? '\0' : 'Z';
                    if (bench::Inline::same(a, b) != (std::strcmp(a, b) == 0)) {
                        std::fprintf(stderr, "inline-floor's compare differs from strcmp (length %zu, at %zu)\n", len,
                                     pos);
                        return 1;
                    }
                }
            }
        }
    }
    std::mt19937_64 rng(seed);
    // A heap moved by a random amount for this process.
    std::unique_ptr<char[]> shift(new char[16 + rng() % 65536]);
    g_sink = g_sink + reinterpret_cast<uintptr_t>(shift.get());
    // Of the layouts of each build named (NAME.LAYOUT.so), one at random.
    std::vector<Variant> variants;
    std::shuffle(libs.begin(), libs.end(), rng);
    std::set<std::string> loaded;
    for (const std::string &l : libs) {
        if (loaded.insert(build_of(l)).second) variants.push_back(load(l));
    }
    std::sort(variants.begin(), variants.end(), [](const Variant &a, const Variant &b) { return a.name < b.name; });
    if (mode == "hash" && variants.empty()) return usage();
    if (!gate.smoke) gate.choose_core();
    std::printf("# ns_per_tick %.6f cpu %d\n", g_ns_per_tick, g_cpu);
    for (int r = 0; r < rounds; ++r) {
        if (mode == "maps") {
            maps_round(gate, r, rng);
        } else {
            hash_round(variants, gate, r, rng);
        }
    }
    std::printf("# floor %" PRIu64 " to %" PRIu64 " probes %" PRIu64 " passed %" PRIu64 " timeouts %" PRIu64
                " moves %" PRIu64 " cpu %d vector floor %" PRIu64 " to %" PRIu64 " call floor %" PRIu64 " to %" PRIu64
                "\n",
                gate.scalar.lowest, gate.scalar.highest, gate.probes, gate.passed, gate.timeouts, gate.moves, g_cpu,
                gate.vector.lowest, gate.vector.highest, gate.calls.lowest, gate.calls.highest);
    return 0;
}
