// SPDX-License-Identifier: MIT
// The maps the benchmark compares, behind one small interface. Every map is
// handed each key as a C caller has it: a pointer to NUL-terminated text
// that outlives the entry. A map that needs a length pays for the strlen.
#pragma once

#include <string.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <absl/container/flat_hash_map.h>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <unordered_map>

extern "C" {
#include <glib.h>
#include <uthash.h>
}

#include <vqhash/JX_functions.h>
#include <vqhash/VQ_table.h>
#include <vqhash/vqhash.hpp>

namespace bench {

// libvqhash with libjxlist.
struct Vqhash {
    static constexpr const char *name = "vqhash";
    VQ_hash_table t = VQ_new_table();
    ~Vqhash() { VQ_free_table(t); }
    void add(char *k, void *v) { VQ_add(t, k, static_cast<char *>(v)); }
    void set(char *k, void *v) { VQ_set(t, k, static_cast<char *>(v)); }
    void *get(char *k) { return VQ_get(t, k); }
    void del(char *k) { VQ_del(t, k); }
};

// The C++ owner, which copies each new key and frees it on removal: what
// that costs beside the C table's borrowed keys.
struct VqhashOwner {
    static constexpr const char *name = "vqhash::unique_table";
    vqhash::unique_table<void> t;
    void add(char *k, void *v) { t.add(k, v); }
    void set(char *k, void *v) { t.set(k, v); }
    void *get(char *k) { return t.get(k); }
    void del(char *k) { t.remove(k); }
};

// The same design through the same list library, written plainly: the
// same 32 buckets, hash_func, libjxlist's walk and drop, and visitors that
// call strcmp on every element they are handed. What vqhash's own visitors
// must not cost more than, whatever the keys. Its operations are kept out of
// the benchmark's loops (VQ_BENCH_CALL), as a library's are: a table of this
// design is a library, and vqhash pays for that call on every operation.
#define VQ_BENCH_CALL __attribute__((noinline))
struct Plain {
    static constexpr const char *name = "plain-visitors";
    VQ_hash_table t = VQ_new_table();
    ~Plain() { VQ_free_table(t); }
    // A visitor as plainly written: strcmp on every element handed to it.
    template <class Act>
    static int visit(void *op, void *sd, Act act) {
        auto *e = static_cast<VQ_hash_element *>(op);
        auto *d = static_cast<iterator_data *>(sd);
        if (strcmp(e->key, d->key) != 0) return 0;
        return act(e, d);
    }
    static int seek(void *op, void *sd) {
        return visit(op, sd, [](VQ_hash_element *e, iterator_data *d) {
            d->exists = 1;
            d->value = e->value;
            return -1;
        });
    }
    static int overwrite(void *op, void *sd) {
        return visit(op, sd, [](VQ_hash_element *e, iterator_data *d) {
            d->exists = 1;
            e->value = d->value;
            return -1;
        });
    }
    static int drop(void *op, void *sd) {
        return visit(op, sd, [](VQ_hash_element *e, iterator_data *d) {
            if (JX_drop(e) == -1) d->exists = 1;
            return -1;
        });
    }
    void store(VQ_hash_element **slot, char *k, void *v) {
        if (*slot != nullptr) {
            iterator_data d = {0, k, v};
            JX_iterate(*slot, &d, overwrite);
            if (d.exists) return;
        }
        auto *e = static_cast<VQ_hash_element *>(malloc(sizeof(VQ_hash_element)));
        *e = {*slot, nullptr, k, v};
        if (*slot != nullptr) (*slot)->JX_prev = e;
        *slot = e;
    }
    VQ_BENCH_CALL void add(char *k, void *v) {
        VQ_hash_element **slot = &t[hash_func(k)];
        iterator_data d = {0, k, nullptr};
        JX_iterate(*slot, &d, seek);
        if (*slot == nullptr || !d.exists) store(slot, k, v);
    }
    VQ_BENCH_CALL void set(char *k, void *v) { store(&t[hash_func(k)], k, v); }
    VQ_BENCH_CALL void *get(char *k) {
        VQ_hash_element *head = t[hash_func(k)];
        if (head == nullptr) return nullptr;
        iterator_data d = {0, k, nullptr};
        JX_iterate(head, &d, seek);
        return d.value;
    }
    VQ_BENCH_CALL void del(char *k) {
        VQ_hash_element **slot = &t[hash_func(k)];
        VQ_hash_element *head = *slot;
        char *head_key = head != nullptr ? head->key : nullptr;
        VQ_hash_element *after = head != nullptr ? static_cast<VQ_hash_element *>(head->JX_next) : nullptr;
        iterator_data d = {0, k, nullptr};
        JX_iterate(head, &d, drop);
        if (d.exists == 1) {
            *slot = nullptr;
        } else if (head_key != nullptr && strcmp(head_key, k) == 0) {
            *slot = after;
        }
    }
};

// The same design written out straight, calling nothing: 32 buckets, the
// byte-sum hash inline and doubly-linked chains walked inline with the keys
// compared inline (both 16 bytes at a time with SSE2, else a byte at a
// time), one malloc per element, new elements at the head. No list
// library, no visitor, no strcmp: the least an operation of this design
// can cost.
struct Inline {
    static constexpr const char *name = "inline-floor";
    struct Node {
        Node *next, *prev;
        char *key;
        void *value;
    };
    Node *heads[32] = {};
    ~Inline() {
        for (Node *h : heads) {
            while (h != nullptr) {
                Node *n = h->next;
                free(h);
                h = n;
            }
        }
    }
#ifdef __SSE2__
    // Aligned blocks, which never cross a page: the lanes before the key
    // and from its NUL on are left out of the sum.
    static unsigned bucket(const char *k) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const auto at = reinterpret_cast<uintptr_t>(k);
        const auto offset = static_cast<unsigned>(at & 15);
        const auto *block = reinterpret_cast<const __m128i *>(at & ~uintptr_t{15});
        __m128i v = _mm_load_si128(block);
        auto nul = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) & (0xffffu << offset);
        v = _mm_and_si128(v, _mm_cmpgt_epi8(lane, _mm_set1_epi8(static_cast<char>(offset) - 1)));
        __m128i acc = zero;
        while (nul == 0) {
            acc = _mm_add_epi8(acc, v);
            v = _mm_load_si128(++block);
            nul = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
        }
        const auto until = static_cast<char>(__builtin_ctz(nul));
        acc = _mm_add_epi8(acc, _mm_and_si128(v, _mm_cmplt_epi8(lane, _mm_set1_epi8(until))));
        const __m128i halves = _mm_sad_epu8(acc, zero);
        return static_cast<unsigned>(_mm_cvtsi128_si32(halves) + _mm_extract_epi16(halves, 4)) & 31;
    }
    // 16 bytes at a time wherever neither 16-byte load can cross into the
    // next page, a byte at a time elsewhere.
    static bool same(const char *a, const char *b) {
        const __m128i zero = _mm_setzero_si128();
        for (;;) {
            if ((reinterpret_cast<uintptr_t>(a) & 4095) <= 4096 - 16 &&
                (reinterpret_cast<uintptr_t>(b) & 4095) <= 4096 - 16) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a));
                const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b));
                // Lanes where a ends or the two differ.
                const __m128i kept = _mm_min_epu8(x, _mm_cmpeq_epi8(x, y));
                const auto ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(kept, zero)));
                if (ends != 0) {
                    const auto i = static_cast<unsigned>(__builtin_ctz(ends));
                    return a[i] == b[i];
                }
                a += 16, b += 16;
            } else {
                if (*a != *b) return false;
                if (*a == '\0') return true;
                ++a, ++b;
            }
        }
    }
#else
    static unsigned bucket(const char *k) {
        unsigned sum = 0;
        for (auto *p = reinterpret_cast<const unsigned char *>(k); *p; ++p) sum += *p;
        return sum & 31;
    }
    static bool same(const char *a, const char *b) {
        while (*a != '\0' && *a == *b) ++a, ++b;
        return *a == *b;
    }
#endif
    Node *find(Node *n, const char *k) {
        for (; n != nullptr; n = n->next) {
            if (same(n->key, k)) return n;
        }
        return nullptr;
    }
    void insert(Node *&head, char *k, void *v) {
        auto *n = static_cast<Node *>(malloc(sizeof(Node)));
        *n = {head, nullptr, k, v};
        if (head != nullptr) head->prev = n;
        head = n;
    }
    void add(char *k, void *v) {
        Node *&h = heads[bucket(k)];
        if (find(h, k) == nullptr) insert(h, k, v);
    }
    void set(char *k, void *v) {
        Node *&h = heads[bucket(k)];
        if (Node *n = find(h, k)) {
            n->value = v;
        } else {
            insert(h, k, v);
        }
    }
    void *get(char *k) {
        Node *n = find(heads[bucket(k)], k);
        return n != nullptr ? n->value : nullptr;
    }
    void del(char *k) {
        Node *&h = heads[bucket(k)];
        Node *n = find(h, k);
        if (n == nullptr) return;
        if (n->prev != nullptr)
            n->prev->next = n->next;
        else
            h = n->next;
        if (n->next != nullptr) n->next->prev = n->prev;
        free(n);
    }
};

template <class Map>
struct ViewMap {
    Map m;
    void add(char *k, void *v) { m.try_emplace(std::string_view(k, strlen(k)), v); }
    void set(char *k, void *v) { m.insert_or_assign(std::string_view(k, strlen(k)), v); }
    void *get(char *k) {
        auto it = m.find(std::string_view(k, strlen(k)));
        return it != m.end() ? it->second : nullptr;
    }
    void del(char *k) { m.erase(std::string_view(k, strlen(k))); }
};

struct StdUnordered : ViewMap<std::unordered_map<std::string_view, void *>> {
    static constexpr const char *name = "std::unordered_map";
};
struct AbslFlat : ViewMap<absl::flat_hash_map<std::string_view, void *>> {
    static constexpr const char *name = "absl::flat_hash_map";
};

struct GLib {
    static constexpr const char *name = "GHashTable";
    GHashTable *t = g_hash_table_new(g_str_hash, g_str_equal);
    ~GLib() { g_hash_table_destroy(t); }
    void add(char *k, void *v) {
        if (!g_hash_table_contains(t, k)) g_hash_table_insert(t, k, v);
    }
    void set(char *k, void *v) { g_hash_table_insert(t, k, v); }
    void *get(char *k) { return g_hash_table_lookup(t, k); }
    void del(char *k) { g_hash_table_remove(t, k); }
};

struct Uthash {
    static constexpr const char *name = "uthash";
    struct Item {
        char *key;
        void *value;
        UT_hash_handle hh;
    };
    Item *head = nullptr;
    ~Uthash() {
        Item *it, *tmp;
        HASH_ITER(hh, head, it, tmp) {
            HASH_DEL(head, it);
            free(it);
        }
    }
    Item *find(char *k) {
        Item *it = nullptr;
        HASH_FIND_STR(head, k, it);
        return it;
    }
    void add(char *k, void *v) {
        if (find(k) != nullptr) return;
        auto *it = static_cast<Item *>(malloc(sizeof(Item)));
        it->key = k;
        it->value = v;
        HASH_ADD_KEYPTR(hh, head, it->key, strlen(it->key), it);
    }
    void set(char *k, void *v) {
        if (Item *it = find(k)) {
            it->value = v;
        } else {
            add(k, v);
        }
    }
    void *get(char *k) {
        Item *it = find(k);
        return it != nullptr ? it->value : nullptr;
    }
    void del(char *k) {
        if (Item *it = find(k)) {
            HASH_DEL(head, it);
            free(it);
        }
    }
};

// The maps compared, in the order the reports list them: the one list that
// both benchmark programs run.
template <class... Maps>
struct map_list {};
using AllMaps = map_list<Vqhash, VqhashOwner, Plain, Inline, StdUnordered, AbslFlat, GLib, Uthash>;

}  // namespace bench
