// The vqhash string table: every table function lives in this file.
//
// Built without the C++ runtime: no exceptions, no RTTI, no static objects,
// nothing from libstdc++. The only calls out are to the C library (malloc,
// strcmp) and to the list library's JX_iterate and JX_drop, which the
// loading process provides.
//
// Internal calls go through hidden aliases (vq_local_*) of the exported
// functions, so they bind to this library's own code even when the program
// that loads it defines a `set`, `del`, `seek` or `hash_func` of its own.

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "JX_functions.h"
#include "VQ_functions.h"

#define VQ_LOCAL_ALIAS(name) __attribute__((alias(#name), visibility("hidden")))

extern "C" {

int vq_local_hash_func(char *key) VQ_NONNULL(1) VQ_LOCAL_ALIAS(hash_func);
int vq_local_seek(void *operand, void *seek_data) VQ_NONNULL(1, 2) VQ_LOCAL_ALIAS(seek);
int vq_local_set(void *operand, void *seek_data) VQ_NONNULL(1, 2) VQ_LOCAL_ALIAS(set);
int vq_local_del(void *operand, void *seek_data) VQ_NONNULL(1, 2) VQ_LOCAL_ALIAS(del);
void vq_local_VQ_set(VQ_hash_table table, char *key, char *value) VQ_NONNULL(1, 2) VQ_LOCAL_ALIAS(VQ_set);

}  // extern "C"

namespace {

inline bool same_key(const char *a, const char *b) { return strcmp(a, b) == 0; }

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

}  // namespace

extern "C" {

VQ_hash_table VQ_new_table(void) {
    auto table = static_cast<VQ_hash_table>(malloc(VQ_BUCKET_COUNT * sizeof(VQ_hash_element *)));
    if (table != nullptr) {
        for (int i = 0; i < VQ_BUCKET_COUNT; ++i) {
            table[i] = nullptr;
        }
    }
    return table;
}

int hash_func(char *key) {
    // Each byte counts as a signed 8-bit value; a signed byte and its
    // unsigned reading differ by 256, a multiple of 32, and wrapping the sum
    // in 32 bits leaves its five lowest bits alone. So the bucket is the low
    // five bits of the unsigned byte sum, computed without signed overflow.
    unsigned int sum = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(key); *p != 0; ++p) {
        sum += *p;
    }
    return static_cast<int>(sum & (VQ_BUCKET_COUNT - 1));
}

int seek(void *operand, void *seek_data) {
    auto *element = static_cast<VQ_hash_element *>(operand);
    auto *data = static_cast<iterator_data *>(seek_data);
    if (!same_key(element->key, data->key)) {
        return 0;
    }
    data->exists = 1;
    data->value = element->value;
    return -1;
}

int set(void *operand, void *seek_data) {
    auto *element = static_cast<VQ_hash_element *>(operand);
    auto *data = static_cast<iterator_data *>(seek_data);
    if (!same_key(element->key, data->key)) {
        return 0;
    }
    data->exists = 1;
    element->value = data->value;
    return -1;
}

int del(void *operand, void *seek_data) {
    auto *element = static_cast<VQ_hash_element *>(operand);
    auto *data = static_cast<iterator_data *>(seek_data);
    if (!same_key(element->key, data->key)) {
        return 0;
    }
    if (JX_drop(element) == -1) {
        data->exists = 1;
    }
    return -1;
}

void *VQ_get(VQ_hash_table table, char *key) {
    VQ_hash_element *head = table[vq_local_hash_func(key)];
    if (head == nullptr) {
        return nullptr;
    }
    iterator_data data = {0, key, nullptr};
    JX_iterate(head, &data, vq_local_seek);
    return data.value;
}

void VQ_set(VQ_hash_table table, char *key, char *value) {
    VQ_hash_element **slot = &table[vq_local_hash_func(key)];
    VQ_hash_element *head = *slot;
    if (head != nullptr) {
        iterator_data data = {0, key, value};
        JX_iterate(head, &data, vq_local_set);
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
    // New elements join at the head of the chain: constant time.
    if (head != nullptr) {
        element->JX_next = head;
        head->JX_prev = element;
    }
    *slot = element;
}

void VQ_add(VQ_hash_table table, char *key, char *value) {
    VQ_hash_element *head = table[vq_local_hash_func(key)];
    iterator_data data = {0, key, nullptr};
    JX_iterate(head, &data, vq_local_seek);
    if (head != nullptr && data.exists != 0) {
        return;
    }
    vq_local_VQ_set(table, key, value);
}

void VQ_del(VQ_hash_table table, char *key) {
    VQ_hash_element **slot = &table[vq_local_hash_func(key)];
    VQ_hash_element *head = *slot;
    // The drop may free the element it removes, so whatever is needed of the
    // head is read before the walk: whether it holds the key, and what
    // follows it.
    bool head_goes = head != nullptr && same_key(head->key, key);
    VQ_hash_element *after_head = head != nullptr ? static_cast<VQ_hash_element *>(head->JX_next) : nullptr;
    iterator_data data = {0, key, nullptr};
    JX_iterate(head, &data, vq_local_del);
    if (data.exists == 1) {
        *slot = nullptr;  // the drop emptied the chain
    } else if (head_goes) {
        *slot = after_head;  // the head went; its successor now leads
    }
}

}  // extern "C"
