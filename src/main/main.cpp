// SPDX-License-Identifier: MIT
// The vqhash string table: every table function lives in this file.
//
// Built without the C++ runtime: no exceptions, no RTTI, no static objects,
// nothing from libstdc++. Everything the built library imports:
//  - from the C library, calloc (the bucket array), malloc (each element),
//    strcmp (where the compiler does not inline it, as s390x's does), and
//    in the x86-64 block path strlen (the rest of a long key);
//  - where the build turns the stack protector on, its failure call
//    (__stack_chk_fail, and on some targets its guard, __stack_chk_guard);
//  - in the x86-64 block path with glibc, the processor query that
//    cpu_features.c's CPU_FEATURE_ACTIVE expands to
//    (__x86_get_cpuid_feature_leaf);
//  - the list library's JX_iterate and JX_drop, which the loading process
//    provides.
// Sanitizer and coverage builds add their runtimes' names, and nothing else.
// tests/elf_check.sh holds the library to this list (tests/CMakeLists.txt).
//
// The operations hand the visitors to JX_iterate through hidden aliases
// (vq_local_*), so those calls bind to this library's own code even when the
// program that loads it defines a `set`, `del` or `seek` of its own. The
// operations never call hash_func through its exported name: each inlines
// the hash itself.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// Which reads this build makes of a key: VQ_HASH_X86, VQ_HASH_NEON or
// VQ_IN_BOUNDS (read_paths.h).
#include "read_paths.h"

#ifdef VQ_HASH_X86
#include <emmintrin.h>
#include <immintrin.h>
#elif defined(VQ_HASH_NEON)
#include <arm_neon.h>
#endif

#include "JX_functions.h"
#include "VQ_functions.h"

// The block paths' reading functions are always inlined, as they are on
// every operation's path.
#define VQ_KEY_READS __attribute__((always_inline))

// The names the operations call the visitors by, bound inside the library.
// In the shared library they are hidden aliases of the exported visitors.
// In the static archive the short names are weak, so that a program that
// defines a `set`, `del`, `seek` or `hash_func` of its own links against it
// and keeps its own; there the visitors' code lives under the local names,
// static functions, and the weak short names are wrappers that call it. (An
// alias of a weak definition would not do: where a function finds its data
// through its own symbol, as on MIPS, the program's definition would take
// that symbol.) The local names are static there rather than hidden: the
// archive's hidden names are made local after compilation, and on MIPS a
// call compiled for a global symbol goes wrong once the symbol is local.
#ifdef VQ_STATIC_ARCHIVE
#define VQ_LOCAL_STORAGE static
#define VQ_LOCAL(name)
#define VQ_SHORT_NAME __attribute__((weak))
#else
#define VQ_LOCAL_STORAGE
#define VQ_LOCAL(name) __attribute__((alias(#name), visibility("hidden")))
#define VQ_SHORT_NAME
#endif
// Kept out of its callers: the rare paths, so that the common ones stay lean.
#define VQ_OUT_OF_LINE __attribute__((noinline))

extern "C" {

VQ_LOCAL_STORAGE int vq_local_seek(void *operand, void *seek_data) VQ_NONNULL(1, 2) VQ_LOCAL(seek);
VQ_LOCAL_STORAGE int vq_local_set(void *operand, void *seek_data) VQ_NONNULL(1, 2) VQ_LOCAL(set);
VQ_LOCAL_STORAGE int vq_local_del(void *operand, void *seek_data) VQ_NONNULL(1, 2) VQ_LOCAL(del);

#ifdef VQ_HASH_X86
// Non-zero when the C library reports AVX2 as present and in use
// (cpu_features.c: the C library's header for this is C only).
int vq_cpu_has_avx2(void) __attribute__((visibility("hidden")));
#endif

}  // extern "C"

namespace {

// The bucket of a key: the sum of its bytes, each taken as a signed 8-bit
// value, modulo 32. A signed byte and its unsigned reading differ by 256, a
// multiple of 32, and so do sums that wrap in 32 bits; so only the sum's low
// five bits matter, and bytes may be added in lanes that wrap freely. That is
// exact for any length, with no signed arithmetic at all.
//
// The block paths read the key in aligned blocks: 16 bytes for SSE2 and
// NEON, 32 for AVX2's wide pass. An aligned block never crosses a page
// boundary, so it cannot fault even where it reaches before the key's first
// byte or past its NUL; the bytes outside the key are neither searched for
// the NUL nor added. Only a block that holds at least one byte of the key is
// ever read. For valgrind they are aligned partial loads whose outside bytes
// never decide anything. The in-bounds path reads the key's bytes alone.

// short_pass's mark for a key that goes on past the one pass (x86 only;
// the other paths read every key in one pass and never answer it).
constexpr unsigned kLongKey = 0x80000000u;

#ifndef VQ_IN_BOUNDS
// Where key sits in its aligned block of `align` bytes (a power of two).
inline unsigned offset_in_block(const char *key, uintptr_t align) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(key) & (align - 1));
}
// The address of that block, as an integer until it is cast to what is read:
// the block may start before the key, where no pointer into the key may
// point, so the cast from an integer is the point here.
template <class T>
inline const T *block_at(const char *key, uintptr_t align, uintptr_t blocks_on = 0) {
    const uintptr_t at = (reinterpret_cast<uintptr_t>(key) & ~(align - 1)) + blocks_on * align;
    return reinterpret_cast<const T *>(at);  // NOLINT(performance-no-int-to-ptr): see above
}
#endif
inline bool is_long(unsigned b) { return __builtin_expect(static_cast<long>(b & kLongKey), 0) != 0; }

#if defined(VQ_HASH_X86) || defined(VQ_HASH_NEON)

// Masks for 16- and 32-byte blocks, loaded from one sliding window: 32 zero
// bytes, 32 of 0xff, 32 zero bytes. A block read at kOnesStart - from has
// its lanes [from, end) set; one read at kOnesEnd - until, its lanes
// [0, until), whatever its size.
constexpr unsigned kOnesStart = 32;
constexpr unsigned kOnesEnd = 64;
alignas(32) constexpr unsigned char kLaneWindow[96] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
};

#endif

#ifdef VQ_HASH_NEON

// Words of 8 bytes, for comparing keys in the NEON path. Bytes are taken in memory order whatever the machine's byte
// order.
typedef uint64_t __attribute__((may_alias, aligned(8))) vq_word;

constexpr uint64_t kLowBits = 0x7f7f7f7f7f7f7f7fULL;

// The word at p, with the byte at the lowest address in the low 8 bits.
VQ_KEY_READS inline uint64_t load_word(const vq_word *p) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return __builtin_bswap64(*p);
#else
    return *p;
#endif
}

// The index of the lowest set bit of w, which is not zero. On a machine of
// 32-bit words, in two halves: __builtin_ctzll would call libgcc's
// __ctzdi2 there, code that is not ours and carries no control-flow marks.
inline unsigned lowest_set_bit(uint64_t w) {
#if UINTPTR_MAX > 0xffffffffu
    return static_cast<unsigned>(__builtin_ctzll(w));
#else
    const auto low = static_cast<uint32_t>(w);
    return static_cast<unsigned>(low != 0 ? __builtin_ctz(low) : 32 + __builtin_ctz(static_cast<uint32_t>(w >> 32)));
#endif
}

// 0x80 in each byte of w that is zero, 0 in every other byte. Exact: no
// carry crosses a byte, so a byte never looks zero because of its neighbours.
inline uint64_t zero_bytes(uint64_t w) { return ~(((w & kLowBits) + kLowBits) | w | kLowBits); }
// The low n bits of a word set and the others clear, for n from 0 to 63
// (a shift by 64, which n = 0 would need, is undefined).
inline uint64_t low_bits(unsigned n) { return n == 0 ? 0 : ~uint64_t{0} >> (64 - n); }
// 0x80 in each byte of w that is not zero, 0 in every other byte; exact too.
inline uint64_t nonzero_bytes(uint64_t w) { return (((w & kLowBits) + kLowBits) | w) & ~kLowBits; }

#endif  // VQ_HASH_NEON

#if defined(VQ_HASH_X86)

// The SIMD path: short keys take one pass, 16 bytes at a time, with aligned
// loads. Past the first few blocks, a long key goes on with AVX2 in 32-byte
// blocks where the processor has it (wide_pass); the rest, without AVX2 or
// past that pass, is measured with the C library's strlen and summed over
// exactly its bytes, 64 bytes at a time, or 128 with AVX2, and the last
// few one at a time.

// Lanes [from, 16) set; from is 0 to 16.
inline __m128i lanes_from(unsigned from) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(kLaneWindow + kOnesStart - from));
}
// Lanes [0, until) set; until is 0 to 16.
inline __m128i lanes_until(unsigned until) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(kLaneWindow + kOnesEnd - until));
}

inline unsigned lane_total(__m128i acc) {
    // psadbw sums each half's eight bytes into a 64-bit lane.
    __m128i halves = _mm_sad_epu8(acc, _mm_setzero_si128());
    return static_cast<unsigned>(_mm_cvtsi128_si32(halves) + _mm_extract_epi16(halves, 4));
}

// The byte sum of exactly p[0, len), where p is 16-aligned and p[len] is
// the key's NUL. The last bytes, fewer than 16, are added one at a time:
// taking them from one masked block instead gained no time that held over
// code layouts and key sets.
VQ_KEY_READS inline unsigned exact_sum(const unsigned char *p, size_t len) {
    __m128i acc = _mm_setzero_si128();
    size_t i = 0;
    // Four blocks a round, added in pairs before the running sum: fewer
    // instructions than four running sums, and as little waiting on each.
    for (; i + 64 <= len; i += 64) {
        const auto *q = reinterpret_cast<const __m128i *>(p + i);
        const __m128i pair0 = _mm_add_epi8(_mm_load_si128(q), _mm_load_si128(q + 1));
        const __m128i pair1 = _mm_add_epi8(_mm_load_si128(q + 2), _mm_load_si128(q + 3));
        acc = _mm_add_epi8(acc, _mm_add_epi8(pair0, pair1));
    }
    for (; i + 16 <= len; i += 16) {
        acc = _mm_add_epi8(acc, _mm_load_si128(reinterpret_cast<const __m128i *>(p + i)));
    }
    unsigned tail = 0;
    for (; i < len; ++i) tail += p[i];
    return lane_total(acc) + tail;
}

// Lanes [0, until) of a 32-byte block set; until is 0 to 32.
__attribute__((target("avx2"))) inline __m256i wide_lanes_until(unsigned until) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(kLaneWindow + kOnesEnd - until));
}
__attribute__((target("avx2"))) inline unsigned wide_nul_lanes(__m256i v) {
    return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
}
__attribute__((target("avx2"))) inline unsigned wide_total(__m256i acc) {
    return lane_total(_mm_add_epi8(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1)));
}

// The same with 32-byte AVX2 loads, for long runs on processors that have
// AVX2. Compiled for AVX2 alone, and reached only when vq_cpu_has_avx2()
// says the C library found AVX2 on this processor and uses it.
__attribute__((target("avx2"))) unsigned exact_sum_avx2(const unsigned char *p, size_t len) {
    __m256i acc = _mm256_setzero_si256();
    size_t i = 0;
    for (; i + 128 <= len; i += 128) {
        const auto *q = reinterpret_cast<const __m256i *>(p + i);
        const __m256i pair0 = _mm256_add_epi8(_mm256_loadu_si256(q), _mm256_loadu_si256(q + 1));
        const __m256i pair1 = _mm256_add_epi8(_mm256_loadu_si256(q + 2), _mm256_loadu_si256(q + 3));
        acc = _mm256_add_epi8(acc, _mm256_add_epi8(pair0, pair1));
    }
    return wide_total(acc) + exact_sum(p + i, len - i);
}

// The one pass covers this many aligned blocks: every key of up to 64
// bytes, at any alignment (64 bytes and the NUL span at most 5 blocks).
constexpr int kOnePassBlocks = 5;

// The short pass, inline in every operation. Answers the bucket, or, for a
// key that goes on past the one pass, kLongKey with the sum of the blocks
// read so far in the low bits, for long_key_bucket to finish.
VQ_KEY_READS inline unsigned short_pass(const char *key) {
    const __m128i zero = _mm_setzero_si128();
    const unsigned offset = offset_in_block(key, 16);
    const auto *block = block_at<__m128i>(key, 16);
    // In the first block, the lanes before the key's first byte are neither
    // searched for the NUL nor added.
    __m128i v = _mm_load_si128(block);
    auto nul = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) & (0xffffu << offset);
    v = _mm_and_si128(v, lanes_from(offset));
    __m128i acc = zero;
    for (int n = 1; nul == 0; ++n) {
        if (n == kOnePassBlocks) {
            // A long key: the blocks before this one are summed, and the
            // exact sum of the rest starts at this one, which holds no NUL.
            return kLongKey | (lane_total(acc) & (VQ_BUCKET_COUNT - 1u));
        }
        acc = _mm_add_epi8(acc, v);
        v = _mm_load_si128(++block);
        nul = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
    }
    // The block with the NUL: only the lanes before it are added.
    acc = _mm_add_epi8(acc, _mm_and_si128(v, lanes_until(static_cast<unsigned>(__builtin_ctz(nul)))));
    return lane_total(acc) & (VQ_BUCKET_COUNT - 1u);
}

// With AVX2, the rest of a long key is read in one pass of aligned 32-byte
// blocks, up to kWidePassBlocks of them: 256 bytes past the short pass, so
// keys of up to about 320 bytes end there. What is left of a longer key is
// measured with strlen and summed 128 bytes at a time, which has a fixed
// cost to set up but costs less a block: the wide pass spares keys that end
// within it that setup, and costs longer keys a little for each block that
// it read. docs/design.md gives the counts that chose the cut-off.
constexpr int kWidePassBlocks = 8;

// What is left of a key past the wide pass: its sum, plus `before`. Out of
// line and reached by a jump, so that the pass keeps nothing for it.
__attribute__((target("avx2"))) VQ_OUT_OF_LINE unsigned wide_pass_rest(const unsigned char *left, unsigned before) {
    return before + exact_sum_avx2(left, strlen(reinterpret_cast<const char *>(left)));
}

// One block of the wide pass, v, whose NUL lanes are nul: false if it holds
// the NUL; otherwise it is added and the next block is read, which holds a
// byte of the key, since this one holds no NUL.
__attribute__((target("avx2"))) VQ_KEY_READS inline bool wide_step(const __m256i *&block, __m256i &v, unsigned &nul,
                                                                   __m256i &acc) {
    if (nul != 0) {
        return false;
    }
    acc = _mm256_add_epi8(acc, v);
    v = _mm256_load_si256(++block);
    nul = wide_nul_lanes(v);
    return true;
}

// The sum of the rest of a long key with AVX2. rest is the one pass's last
// block, 16-aligned, and holds no NUL; the 32-byte block that holds it may
// start 16 bytes before it, on bytes of the key that the one pass summed,
// which are left out.
__attribute__((target("avx2"))) VQ_OUT_OF_LINE unsigned wide_pass(const unsigned char *rest) {
    const unsigned skip = offset_in_block(reinterpret_cast<const char *>(rest), 32);
    const auto *block = block_at<__m256i>(reinterpret_cast<const char *>(rest), 32);
    __m256i v = _mm256_load_si256(block);
    unsigned nul = wide_nul_lanes(v);  // the lanes before rest hold none
    v = _mm256_andnot_si256(wide_lanes_until(skip), v);
    __m256i acc = _mm256_setzero_si256();
    for (int n = 0; n < kWidePassBlocks; ++n) {
        if (!wide_step(block, v, nul, acc)) {
            // The block with the NUL: only the lanes before it are added.
            acc =
                _mm256_add_epi8(acc, _mm256_and_si256(v, wide_lanes_until(static_cast<unsigned>(__builtin_ctz(nul)))));
            return wide_total(acc);
        }
    }
    return wide_pass_rest(reinterpret_cast<const unsigned char *>(block), wide_total(acc));
}

// The rest of a long key, out of line so that no operation keeps registers
// for it on the short path. It starts at the last block of the one pass,
// which holds no NUL; partial is short_pass's answer: kLongKey and the sum
// of the blocks before. Without AVX2: strlen, then an exact sum.
VQ_OUT_OF_LINE unsigned long_key_bucket(const char *key, unsigned partial) {
    const auto *rest = block_at<unsigned char>(key, 16, kOnePassBlocks - 1);
    const unsigned sum =
        vq_cpu_has_avx2() != 0 ? wide_pass(rest) : exact_sum(rest, strlen(reinterpret_cast<const char *>(rest)));
    return (partial + sum) & (VQ_BUCKET_COUNT - 1u);
}

#elif defined(VQ_HASH_NEON)

// The NEON path: one pass, 16 bytes at a time, with aligned loads. Each lane
// adds its bytes modulo 256, a multiple of 32, so the lanes never need to
// be widened inside the loop, whatever the key's length.
VQ_KEY_READS inline unsigned short_pass(const char *key) {
    const unsigned offset = offset_in_block(key, 16);
    const auto *block = block_at<uint8_t>(key, 16);
    // In the first block, the lanes before the key's first byte are neither
    // searched for the NUL nor added.
    const uint8x16_t keep = vld1q_u8(kLaneWindow + kOnesStart - offset);
    uint8x16_t v = vandq_u8(vld1q_u8(block), keep);
    uint8x16_t nul = vandq_u8(vceqzq_u8(v), keep);
    uint8x16_t acc = vdupq_n_u8(0);
    while (vmaxvq_u8(nul) == 0) {
        acc = vaddq_u8(acc, v);
        block += 16;
        v = vld1q_u8(block);
        nul = vceqzq_u8(v);
    }
    // The block with the NUL: only the lanes before it are added. Narrowing
    // each 16-bit pair of lanes by 4 bits leaves four bits per lane.
    const uint64_t nul_bits = vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(nul), 4)), 0);
    const auto until = static_cast<unsigned>(__builtin_ctzll(nul_bits)) / 4u;
    acc = vaddq_u8(acc, vandq_u8(v, vld1q_u8(kLaneWindow + kOnesEnd - until)));
    return static_cast<unsigned>(vaddlvq_u8(acc)) & (VQ_BUCKET_COUNT - 1u);
}

#else  // the in-bounds path

// Byte by byte up to the key's NUL, four bytes a round, each tested for the
// NUL before the next is read: no byte outside the key is read, and the
// loop's own branch is taken once per four bytes. Unsigned bytes in an
// unsigned sum, which wraps freely: its low five bits are the signed sum's.
inline unsigned short_pass(const char *key) {
    unsigned sum = 0;
    for (const auto *p = reinterpret_cast<const unsigned char *>(key);; p += 4) {
        if (p[0] == 0) break;
        sum += p[0];
        if (p[1] == 0) break;
        sum += p[1];
        if (p[2] == 0) break;
        sum += p[2];
        if (p[3] == 0) break;
        sum += p[3];
    }
    return sum & (VQ_BUCKET_COUNT - 1u);
}

#endif  // the hash paths

#ifndef VQ_HASH_X86
// The other paths read every key in their one pass and never answer
// kLongKey, so this is never reached.
inline unsigned long_key_bucket(const char *, unsigned partial) { return partial; }
#endif

// Keys match by exact byte equality, as strcmp reports it, tested first on
// the keys' first bytes, in which most keys of a chain already differ.
inline bool same_key(const char *a, const char *b) { return a[0] == b[0] && strcmp(a, b) == 0; }

// Keys that share their first bytes (ids, paths, URLs) go on past the first
// byte: in the in-bounds path with strcmp alone. In the block paths, where
// the two keys sit at the same offset in their aligned blocks, as heap
// buffers do, their first blocks are compared with aligned reads alone,
// inline and calling nothing; the reads follow the hash's rule (an aligned
// block never crosses a page, so it cannot fault; the bytes before a key are
// masked out, and the bytes after the first NUL or the first difference
// never decide anything). Only blocks that hold a byte of both keys are
// read: the walk stops at the block that holds the first difference or the
// first key's NUL, which is no later than the other's. Keys that agree past
// those blocks go on with strcmp, out of line, which is faster over long
// runs. Keys at different offsets go to strcmp from their first byte: to
// line such keys up from aligned reads alone, each further block of a key
// has to wait for the test that the block before it holds no NUL, and that
// made every such comparison tried slower than glibc's strcmp
// (docs/design.md lists them).
#ifdef VQ_IN_BOUNDS

// The rest of a visitor, once the first bytes agree: strcmp, out of line,
// so that the first step keeps nothing for it.
template <int (*Act)(VQ_hash_element *, iterator_data *)>
VQ_OUT_OF_LINE int visit_rest(VQ_hash_element *element, iterator_data *data) {
    if (strcmp(element->key, data->key) == 0) {
        return Act(element, data);
    }
    return 0;
}

#else  // the block paths

enum class Blocks { differ, equal, undecided };

#ifdef VQ_HASH_X86
constexpr uintptr_t kCompareBlock = 16;
constexpr int kInlineBlocks = 2;

// The lanes of a 16-byte block pair that end a comparison: where a has its
// NUL or the two differ (the byte of a where they agree, 0 where they do
// not, is 0 exactly there).
inline unsigned end_lanes(__m128i x, __m128i y) {
    const __m128i kept = _mm_min_epu8(x, _mm_cmpeq_epi8(x, y));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(kept, _mm_setzero_si128())));
}

// The first kInlineBlocks blocks of a and b, which sit at the same offset in
// their 16-byte blocks; *done is how many bytes of the keys they held.
VQ_KEY_READS inline Blocks first_blocks(const char *a, const char *b, size_t *done) {
    const auto *pa = block_at<__m128i>(a, kCompareBlock);
    const auto *pb = block_at<__m128i>(b, kCompareBlock);
    const unsigned offset = offset_in_block(a, kCompareBlock);
    __m128i x = _mm_load_si128(pa);
    __m128i y = _mm_load_si128(pb);
    // In the first block, the lanes before the keys end nothing.
    unsigned ends = end_lanes(x, y) & (~0u << offset);
    for (int n = 1; ends == 0; ++n) {
        if (n == kInlineBlocks) {
            *done = kInlineBlocks * kCompareBlock - offset;
            return Blocks::undecided;
        }
        x = _mm_load_si128(pa + n);
        y = _mm_load_si128(pb + n);
        ends = end_lanes(x, y);
    }
    // The first lane that ends the walk: the keys are equal if they agree
    // there, which is then the NUL of both.
    const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
    return ((same >> __builtin_ctz(ends)) & 1u) != 0 ? Blocks::equal : Blocks::differ;
}
#else  // VQ_HASH_NEON
constexpr uintptr_t kCompareBlock = 8;
constexpr int kInlineBlocks = 4;

// The first kInlineBlocks words of a and b, which sit at the same offset in
// their 8-byte words; *done is how many bytes of the keys they held.
VQ_KEY_READS inline Blocks first_blocks(const char *a, const char *b, size_t *done) {
    const unsigned offset = offset_in_block(a, kCompareBlock);
    const auto *pa = block_at<vq_word>(a, kCompareBlock);
    const auto *pb = block_at<vq_word>(b, kCompareBlock);
    // In the first word, the bytes before the keys are set alike in both:
    // equal, and not NUL.
    const uint64_t before = low_bits(8 * offset);
    uint64_t x = load_word(pa) | before;
    uint64_t y = load_word(pb) | before;
    uint64_t differ = nonzero_bytes(x ^ y);
    uint64_t ends = differ | zero_bytes(x);
    for (int n = 1; ends == 0; ++n) {
        if (n == kInlineBlocks) {
            *done = kInlineBlocks * kCompareBlock - offset;
            return Blocks::undecided;
        }
        x = load_word(++pa);
        y = load_word(++pb);
        differ = nonzero_bytes(x ^ y);
        ends = differ | zero_bytes(x);
    }
    // The first byte that ends the walk: the keys are equal if they agree
    // there, which is then the NUL of both.
    return ((differ >> lowest_set_bit(ends)) & 1u) == 0 ? Blocks::equal : Blocks::differ;
}
#endif

inline bool same_offset(const char *a, const char *b) {
    return ((reinterpret_cast<uintptr_t>(a) ^ reinterpret_cast<uintptr_t>(b)) & (kCompareBlock - 1)) == 0;
}

// The keys from their byte `skip` on, with strcmp, out of line: the bytes
// before it are known to agree.
template <int (*Act)(VQ_hash_element *, iterator_data *)>
VQ_OUT_OF_LINE int visit_by_strcmp(VQ_hash_element *element, iterator_data *data, size_t skip) {
    if (strcmp(element->key + skip, data->key + skip) == 0) {
        return Act(element, data);
    }
    return 0;
}

// The rest of a visitor, once the first bytes agree and the keys sit at
// the same offset: the keys' first blocks, then the act on a match. Out of
// line, so that the first step keeps nothing for it; a leaf itself, calling
// nothing, but leaving by a jump (a tail call) for keys that agree past
// those blocks, and for an act that calls out (del's drop).
template <int (*Act)(VQ_hash_element *, iterator_data *)>
VQ_OUT_OF_LINE int visit_rest(VQ_hash_element *element, iterator_data *data) {
    const char *a = element->key;
    const char *b = data->key;
    size_t done = 0;
    // The switch's branch for a value outside the three cannot be taken, so
    // the coverage count leaves this line's branches out (all three cases
    // are taken by the suite).
    switch (first_blocks(a, b, &done)) {  // GCOVR_EXCL_BR_LINE
        case Blocks::differ:
            return 0;
        case Blocks::equal:
            return Act(element, data);
        case Blocks::undecided:
            break;
    }
    return visit_by_strcmp<Act>(element, data, done);
}

#endif  // the block paths

// A visitor in two steps. The first, inline in each visitor, compares the
// keys' first bytes: the path most elements of a chain take, laid out to
// run straight through to its return. It keeps nothing for later, so
// it compiles to a leaf with no frame, and when the bytes agree it ends in
// a jump to the second step: the blocks, for keys at the same offset, or
// strcmp, straight away, for keys at different ones. Keys at one offset,
// the common case of keys from strdup or malloc, are marked the likely
// ones, so that they run through to their jump and the others branch away:
// one taken branch fewer on the way to the blocks.
template <int (*Act)(VQ_hash_element *, iterator_data *)>
inline int visit(void *operand, void *seek_data) {
    auto *element = static_cast<VQ_hash_element *>(operand);
    auto *data = static_cast<iterator_data *>(seek_data);
    if (__builtin_expect(element->key[0] != data->key[0], 1)) {
        return 0;
    }
#ifndef VQ_IN_BOUNDS
    if (__builtin_expect(!same_offset(element->key, data->key), 0)) {
        return visit_by_strcmp<Act>(element, data, 0);
    }
#endif
    return visit_rest<Act>(element, data);
}

int seek_act(VQ_hash_element *element, iterator_data *data) {
    data->exists = 1;
    data->value = element->value;
    return -1;
}

int set_act(VQ_hash_element *element, iterator_data *data) {
    data->exists = 1;
    element->value = data->value;
    return -1;
}

// Out of line: the drop is a call, and the visitors reach this by a jump.
VQ_OUT_OF_LINE int del_act(VQ_hash_element *element, iterator_data *data) {
    if (JX_drop(element) == -1) {
        data->exists = 1;
    }
    return -1;
}

// A new element, alone (both links null), or null when the heap is exhausted.
inline VQ_hash_element *make_element(char *key, char *value) {
    auto *e = static_cast<VQ_hash_element *>(malloc(sizeof(VQ_hash_element)));
    if (e != nullptr) {
        e->JX_next = nullptr;
        e->JX_prev = nullptr;
        e->key = key;
        e->value = value;
    }
    return e;
}

// Each operation has the same two halves: the short pass of the hash, inline,
// then the work in the key's bucket. A key longer than the short pass covers
// goes to an out-of-line copy of the operation that finishes the hash first,
// by a jump, so that the short path keeps no registers for the long one.

inline void *get_in(VQ_hash_element *head, char *key) {
    if (head == nullptr) {
        return nullptr;
    }
    iterator_data data = {0, key, nullptr};
    JX_iterate(head, &data, vq_local_seek);
    return data.value;
}

// VQ_set's work once the key's bucket is known; VQ_add comes here too,
// without hashing the key again.
inline void store_in_bucket(VQ_hash_element **slot, char *key, char *value) {
    if (*slot != nullptr) {
        iterator_data data = {0, key, value};
        JX_iterate(*slot, &data, vq_local_set);
        if (data.exists != 0) {
            return;
        }
    }
    // The key is absent. Allocate before touching any link, so that a failed
    // allocation leaves the table exactly as it was.
    VQ_hash_element *element = make_element(key, value);
    if (element == nullptr) {
        return;
    }
    // New elements join at the head of the chain: constant time. The head is
    // read again only now: neither the walk nor the allocation changes it,
    // and nothing is kept in a register across those calls for it.
    VQ_hash_element *head = *slot;
    if (head != nullptr) {
        element->JX_next = head;
        head->JX_prev = element;
    }
    *slot = element;
}

inline void add_in(VQ_hash_element **slot, char *key, char *value) {
    iterator_data data = {0, key, nullptr};
    JX_iterate(*slot, &data, vq_local_seek);
    // A null head visits nothing, so `exists` is then still 0: the record
    // alone says whether the key is present.
    if (data.exists != 0) {
        return;
    }
    // Absent: stored exactly as VQ_set stores it, its walk with `set`
    // included, so a new key's chain is walked twice, once by each visitor.
    // That is deliberate: VQ_add is defined as "VQ_set when absent", and a
    // list library sees (and callers and list libraries may count on) the
    // same calls from it as from VQ_set. Storing here after the first walk
    // would save one walk but change what a list library sees.
    store_in_bucket(slot, key, value);
}

inline void del_in(VQ_hash_element **slot, char *key) {
    VQ_hash_element *head = *slot;
    // The drop may free the element it removes, so whatever is needed of the
    // head is read before the walk: its key pointer (the key text is the
    // caller's and outlives the call) and what follows it. Whether the head
    // held the key is asked only when the chain did not become empty.
    char *head_key = head != nullptr ? head->key : nullptr;
    VQ_hash_element *after_head = head != nullptr ? static_cast<VQ_hash_element *>(head->JX_next) : nullptr;
    iterator_data data = {0, key, nullptr};
    JX_iterate(head, &data, vq_local_del);
    if (data.exists == 1) {
        *slot = nullptr;  // the drop emptied the chain
    } else if (head_key != nullptr && same_key(head_key, key)) {
        *slot = after_head;  // the head went; its successor now leads
    }
}

VQ_OUT_OF_LINE void *get_long(VQ_hash_table table, char *key, unsigned partial) {
    return get_in(table[long_key_bucket(key, partial)], key);
}
VQ_OUT_OF_LINE void set_long(VQ_hash_table table, char *key, char *value, unsigned partial) {
    store_in_bucket(&table[long_key_bucket(key, partial)], key, value);
}
VQ_OUT_OF_LINE void add_long(VQ_hash_table table, char *key, char *value, unsigned partial) {
    add_in(&table[long_key_bucket(key, partial)], key, value);
}
VQ_OUT_OF_LINE void del_long(VQ_hash_table table, char *key, unsigned partial) {
    del_in(&table[long_key_bucket(key, partial)], key);
}

}  // namespace

// The exported functions, all in one place.
extern "C" {

// calloc, in every build: a cleared block is 32 null heads on every
// platform this library is built for, where a null pointer is all zero bits.
VQ_hash_table VQ_new_table(void) {
    return static_cast<VQ_hash_table>(calloc(VQ_BUCKET_COUNT, sizeof(VQ_hash_element *)));
}

VQ_SHORT_NAME int hash_func(char *key) {
    unsigned b = short_pass(key);
    return static_cast<int>(is_long(b) ? long_key_bucket(key, b) : b);
}

// The visitors: visit<> with each act, under the names above (in the
// archive, the code under the local name and the short name a wrapper).
#ifdef VQ_STATIC_ARCHIVE
#define VQ_DEFINE_VISITOR(name, act)                                                                                \
    VQ_LOCAL_STORAGE int vq_local_##name(void *operand, void *seek_data) { return visit<act>(operand, seek_data); } \
    VQ_SHORT_NAME int name(void *operand, void *seek_data) { return vq_local_##name(operand, seek_data); }
#else
#define VQ_DEFINE_VISITOR(name, act) \
    int name(void *operand, void *seek_data) { return visit<act>(operand, seek_data); }
#endif
VQ_DEFINE_VISITOR(seek, seek_act)
VQ_DEFINE_VISITOR(set, set_act)
VQ_DEFINE_VISITOR(del, del_act)

void *VQ_get(VQ_hash_table table, char *key) {
    unsigned b = short_pass(key);
    if (is_long(b)) {
        return get_long(table, key, b);
    }
    return get_in(table[b], key);
}

void VQ_set(VQ_hash_table table, char *key, char *value) {
    unsigned b = short_pass(key);
    if (is_long(b)) {
        return set_long(table, key, value, b);
    }
    store_in_bucket(&table[b], key, value);
}

void VQ_add(VQ_hash_table table, char *key, char *value) {
    unsigned b = short_pass(key);
    if (is_long(b)) {
        return add_long(table, key, value, b);
    }
    add_in(&table[b], key, value);
}

void VQ_del(VQ_hash_table table, char *key) {
    unsigned b = short_pass(key);
    if (is_long(b)) {
        return del_long(table, key, b);
    }
    del_in(&table[b], key);
}

}  // extern "C"
