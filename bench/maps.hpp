// SPDX-License-Identifier: MIT
// The maps the benchmark compares, behind one small interface. Every map is
// handed each key as a C caller has it: a pointer to NUL-terminated text
// that outlives the entry. A map that needs a length pays for the strlen.
#pragma once

#include <string.h>

#include <absl/container/flat_hash_map.h>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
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

// The same design through the same list library, written plainly: 32
// buckets, hash_func, libjxlist's walk and drop, and visitors that call
// strcmp on every element: what vqhash's own visitors must not cost more
// than. Its operations stay out of the benchmark's loops (VQ_BENCH_CALL),
// as a library's do, since vqhash pays for that call on every operation.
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

// Borrowed keys as views, with std::hash: libstdc++ does not count that
// hash as fast, so up to 20 elements it finds a key by scanning them all.
struct StdUnordered : ViewMap<std::unordered_map<std::string_view, void *>> {
    static constexpr const char *name = "std::unordered_map<string_view>";
};
// What a C++ user with NUL-terminated keys writes: the map owns std::string
// copies and finds by the text, no std::string made, through a transparent
// hash and std::equal_to<> (C++20). Every find hashes the key. The hash is
// not noexcept, as most users write it: libstdc++ then keeps each node's
// hash code and compares codes before texts; a noexcept hash would make it
// hash again at every step of a bucket's walk, the weaker form.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct StdString {
    static constexpr const char *name = "std::unordered_map<string>";
    std::unordered_map<std::string, void *, TextHash, std::equal_to<>> m;
    auto find(char *k) { return m.find(std::string_view(k, strlen(k))); }
    void add(char *k, void *v) {
        if (find(k) == m.end()) m.emplace(k, v);
    }
    void set(char *k, void *v) {
        if (auto it = find(k); it != m.end())
            it->second = v;
        else
            m.emplace(k, v);
    }
    void *get(char *k) {
        auto it = find(k);
        return it != m.end() ? it->second : nullptr;
    }
    void del(char *k) {
        if (auto it = find(k); it != m.end()) m.erase(it);
    }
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
        if (Item *it = find(k))
            it->value = v;
        else
            add(k, v);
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

// The maps compared, in the order the reports list them.
template <class... Maps>
struct map_list {};
using AllMaps = map_list<Vqhash, VqhashOwner, Plain, StdString, StdUnordered, AbslFlat, GLib, Uthash>;

}  // namespace bench
