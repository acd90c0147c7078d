// SPDX-License-Identifier: MIT
// vqhash.hpp - a header-only C++ layer over the vqhash C functions.
//
// It adds no export and no state, only typed values, const char* keys and a
// read-only walk over the entries. Two types:
//  - vqhash::unique_table<T> makes a table and owns it, and its keys: it
//    stores a copy of each new key, so the key you pass may go away as soon
//    as the call returns (a std::string that is reassigned, moved by a
//    growing vector, or a temporary). Move-only; its destructor frees the
//    table and the copies. Use it for every table you make from C++.
//  - vqhash::table<T> is a view: it wraps a handle it is given (a C handle,
//    or a unique_table's), as cheap to copy as a pointer, never allocates
//    anything of its own and never frees. It borrows keys exactly as the C
//    library does, for zero-copy use. Copies refer to the same table, and
//    must not outlive its owner.
//
// Values are borrowed with either type. The rules of ownership, of the key
// pointer an overwrite keeps, and of threads are the C library's, stated
// once in VQ_functions.h.
//
// Needs C++11 or later.
//
// The C functions take `char *` keys but never write through them, so this
// layer takes `const char *`. Nothing here throws, and the list operations
// must not either (JX_functions.h): every member is noexcept, so an
// exception from a program's own JX_iterate or JX_drop ends the program. A
// table made when the heap is exhausted is not valid(), and a store that
// cannot allocate stores nothing (see VQ_functions.h).
#ifndef VQHASH_HPP
#define VQHASH_HPP

#if !defined(__cplusplus) || __cplusplus < 201103L
#error "vqhash.hpp needs C++11 or later (-std=c++11)"
#else

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

// The C functions, without the chain visitors `seek`, `set` and `del`: a
// global `set` would make `set<int>` ambiguous in a file that says `using
// namespace std;`. Include VQ_functions.h as well (after this header too) to
// call the visitors directly.
#ifndef VQ_OMIT_VISITORS
#define VQ_OMIT_VISITORS
#define VQHASH_HPP_OMITTED_VISITORS
#endif
#include "VQ_functions.h"
#include "VQ_table.h"
#ifdef VQHASH_HPP_OMITTED_VISITORS
#undef VQ_OMIT_VISITORS
#undef VQHASH_HPP_OMITTED_VISITORS
#endif

namespace vqhash {

template <class T>
class table {
public:
    // One key and its value, as the table holds them.
    struct entry {
        const char *key;
        T *value;
    };

    // Walks the entries bucket by bucket (0 to 31), each chain from its
    // head. Any store or removal invalidates every iterator of the table.
    // Dereferencing yields an entry by value, not a reference into the
    // table, so by the classic iterator rules this is an input iterator; it
    // is multi-pass all the same, and C++20's std::forward_iterator concept
    // accepts it (iterator_concept).
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using iterator_concept = std::forward_iterator_tag;
        using value_type = entry;
        using difference_type = std::ptrdiff_t;
        using reference = entry;
        // What operator-> answers: the entry, held for the expression.
        struct arrow {
            entry e;
            const entry *operator->() const noexcept { return &e; }
        };
        using pointer = arrow;

        iterator() = default;
        entry operator*() const { return {element_->key, static_cast<T *>(element_->value)}; }
        arrow operator->() const { return {**this}; }
        iterator &operator++() {
            element_ = static_cast<const VQ_hash_element *>(element_->JX_next);
            settle();
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const iterator &a, const iterator &b) { return a.element_ == b.element_; }
        friend bool operator!=(const iterator &a, const iterator &b) { return !(a == b); }

    private:
        friend class table;
        iterator(VQ_hash_table t, int bucket) : table_(t), bucket_(bucket) {
            if (t != nullptr && bucket < VQ_BUCKET_COUNT) {
                element_ = t[bucket];
                settle();
            }
        }
        // Moves on to the next non-empty bucket when the chain has ended.
        void settle() {
            while (element_ == nullptr && ++bucket_ < VQ_BUCKET_COUNT) {
                element_ = table_[bucket_];
            }
        }
        VQ_hash_table table_ = nullptr;
        const VQ_hash_element *element_ = nullptr;
        long bucket_ = VQ_BUCKET_COUNT;  // as wide as a pointer: no padding
    };

    // A view makes no table: make one with unique_table<T> (or VQ_new_table
    // and wrap its handle).
    table() = delete;
    // Wraps an existing handle, which stays with whoever owns it; null gives
    // a view that is not valid().
    explicit table(VQ_hash_table handle) noexcept : t_(handle) {}

    bool valid() const noexcept { return t_ != nullptr; }
    VQ_hash_table handle() const noexcept { return t_; }

    // Stores value under key, overwriting, with the key borrowed: VQ_set.
    // @pre valid(); key is not null.
    void set(const char *key, T *value) const noexcept { ::VQ_set(t_, mutable_key(key), as_char(value)); }
    // Stores value under key only when key is absent, with the key
    // borrowed: VQ_add. @pre valid(); key is not null.
    void add(const char *key, T *value) const noexcept { ::VQ_add(t_, mutable_key(key), as_char(value)); }
    // The value stored under key, or null (absent, or stored as null).
    // @pre valid(); key is not null.
    T *get(const char *key) const noexcept { return static_cast<T *>(::VQ_get(t_, mutable_key(key))); }
    // Removes key; an absent key changes nothing. @pre valid(); key is not null.
    void remove(const char *key) const noexcept { ::VQ_del(t_, mutable_key(key)); }

    // The bucket key falls in, 0 to 31: the byte sum that hash_func(3vqhash)
    // defines, worked out here rather than asked of the exported hash_func,
    // so that a program's own hash_func cannot change which chain this
    // layer looks in. Only the sum's low five bits matter, so each byte is
    // cut to its low five bits (a signed byte and its unsigned reading
    // differ by 0 or 256, a multiple of 32), and eight of them at a time are
    // gathered by one multiplication into the top byte of a 64-bit word,
    // where they add up to at most 248: no carry between them. Linear in
    // the key's length (strlen, then one pass). @pre key is not null.
    static int bucket(const char *key) noexcept {
        const std::size_t len = std::strlen(key);
        std::size_t i = 0;
        unsigned sum = 0;
        for (; i + 8 <= len; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, key + i, sizeof w);
            sum += static_cast<unsigned>(((w & 0x1f1f1f1f1f1f1f1fULL) * 0x0101010101010101ULL) >> 56);
        }
        for (; i < len; ++i) {
            sum += static_cast<unsigned char>(key[i]);
        }
        return static_cast<int>(sum & (VQ_BUCKET_COUNT - 1u));
    }

    // Entries, by walking every chain: linear in the number of keys.
    iterator begin() const noexcept { return iterator(t_, 0); }
    iterator end() const noexcept { return iterator(); }
    // The number of keys (VQ_count): linear in the number of keys. @pre valid().
    std::size_t size() const noexcept { return ::VQ_count(t_); }
    bool empty() const noexcept { return begin() == end(); }

private:
    template <class>
    friend class unique_table;
    // The C interface is written with `char *`, but never writes through a key.
    static char *mutable_key(const char *key) noexcept { return const_cast<char *>(key); }
    static char *as_char(T *value) noexcept {
        return static_cast<char *>(const_cast<void *>(static_cast<const void *>(value)));
    }

    VQ_hash_table t_;
};

// A table with one owner, which owns its keys too: a new key is copied
// (malloc) when it is first stored, an overwrite keeps the first copy, and
// each copy is freed when its key is removed through the owner or when the
// owner frees the table (in its destructor, or when it is assigned another
// table). Values stay borrowed. Move-only.
//
// The owner holds its table by composition: code that takes a table<T> gets
// one from view(), which borrows keys as every view does. Through a view of
// an owner, read, overwrite and walk; store new keys and remove keys
// through the owner, which alone copies and frees them. A view would store
// a borrowed key that the owner later frees; and a key removed through a
// view leaks its copy, since the owner frees only the copies still in its
// table.
//
// Cost beside the view's: a store of a new key allocates its copy (one
// malloc and a copy of the key) and walks the key's chain once more,
// through the public layout, before handing it to VQ_set; an overwrite
// walks the chain once so and writes the value into the element in place,
// calling neither VQ_set nor the list library; a removal walks it once
// more before VQ_del and frees the copy.
template <class T>
class unique_table {
public:
    using entry = typename table<T>::entry;
    using iterator = typename table<T>::iterator;

    // A new, empty table; not valid() when the heap is exhausted.
    unique_table() noexcept : view_(::VQ_new_table()) {}
    // Takes ownership of handle, which must not be freed elsewhere: null, a
    // new table from VQ_new_table, or one given up by release(). Every key
    // in it must be a malloc() block that this owner may free.
    explicit unique_table(VQ_hash_table handle) noexcept : view_(handle) {}
    unique_table(const unique_table &) = delete;
    unique_table &operator=(const unique_table &) = delete;
    unique_table(unique_table &&other) noexcept : view_(other.take()) {}
    // Frees this owner's table and its keys, then takes other's; other is
    // left not valid().
    unique_table &operator=(unique_table &&other) noexcept {
        if (this != &other) {
            destroy(take());
            view_.t_ = other.take();
        }
        return *this;
    }
    ~unique_table() { destroy(take()); }

    bool valid() const noexcept { return view_.valid(); }
    VQ_hash_table handle() const noexcept { return view_.handle(); }
    // A view of the table, for code that takes a table<T> (see above for
    // what to do through it).
    table<T> view() const noexcept { return view_; }
    // Gives up ownership of the table and of its key copies: the caller
    // frees them, by handing the handle back to a unique_table, or by
    // freeing every key (VQ_foreach) and then calling VQ_free_table. This
    // owner is left not valid().
    VQ_hash_table release() noexcept { return take(); }

    // Stores value under a copy of key, or overwrites the value of a present
    // key, whose first copy stays. When the heap is exhausted nothing is
    // stored and nothing leaks. @pre valid(); key is not null.
    void set(const char *key, T *value) noexcept {
        VQ_hash_element *const *chain = chain_of(key);
        VQ_hash_element *e = find(*chain, key);
        if (e != nullptr) {
            e->value = table<T>::as_char(value);
            return;
        }
        store_copy(chain, key, value);
    }
    // Stores value under a copy of key only when key is absent.
    // @pre valid(); key is not null.
    void add(const char *key, T *value) noexcept {
        VQ_hash_element *const *chain = chain_of(key);
        if (find(*chain, key) == nullptr) {
            store_copy(chain, key, value);
        }
    }
    // The value stored under key, or null (absent, or stored as null).
    // @pre valid(); key is not null.
    T *get(const char *key) const noexcept { return view_.get(key); }
    // Removes key and frees its copy; an absent key changes nothing.
    // @pre valid(); key is not null.
    void remove(const char *key) noexcept {
        VQ_hash_element *e = find(*chain_of(key), key);
        if (e == nullptr) {
            return;
        }
        char *copy = e->key;  // the drop may free the element: read it first
        ::VQ_del(view_.t_, copy);
        std::free(copy);
    }

    static int bucket(const char *key) noexcept { return table<T>::bucket(key); }
    iterator begin() const noexcept { return view_.begin(); }
    iterator end() const noexcept { return view_.end(); }
    std::size_t size() const noexcept { return view_.size(); }
    bool empty() const noexcept { return view_.empty(); }

private:
    // The head of key's chain, in the table: the key is hashed once per
    // operation, and the head read again after VQ_set has linked into it.
    VQ_hash_element *const *chain_of(const char *key) const noexcept { return &view_.t_[table<T>::bucket(key)]; }
    // The element of the chain from e that holds key, or null: walked
    // through the public layout as VQ_table.h walks it, compared as the
    // table compares (exact bytes), the first byte first.
    static VQ_hash_element *find(VQ_hash_element *e, const char *key) noexcept {
        while (e != nullptr && (e->key[0] != key[0] || std::strcmp(e->key, key) != 0)) {
            e = static_cast<VQ_hash_element *>(e->JX_next);
        }
        return e;
    }
    // Stores value under a new copy of key, which is absent from chain.
    void store_copy(VQ_hash_element *const *chain, const char *key, T *value) noexcept {
        const std::size_t size = std::strlen(key) + 1;
        auto *copy = static_cast<char *>(std::malloc(size));
        if (copy == nullptr) {
            return;
        }
        std::memcpy(copy, key, size);
        ::VQ_set(view_.t_, copy, table<T>::as_char(value));
        // VQ_set reports nothing: the copy went in only if the element that
        // now holds the key points at it (the table links a new element at
        // its chain's head, so that is looked at first).
        VQ_hash_element *head = *chain;
        if (head != nullptr && head->key == copy) {
            return;
        }
        const VQ_hash_element *e = find(head, copy);
        if (e == nullptr || e->key != copy) {
            std::free(copy);  // the element could not be allocated
        }
    }
    VQ_hash_table take() noexcept {
        VQ_hash_table t = view_.t_;
        view_.t_ = nullptr;
        return t;
    }
    // Frees the key copies (VQ_foreach), then the table (VQ_free_table).
    static void destroy(VQ_hash_table t) noexcept {
        if (t == nullptr) {
            return;
        }
        ::VQ_foreach(t, free_key, nullptr);
        ::VQ_free_table(t);
    }
    static int free_key(char *key, void *, void *) noexcept {
        std::free(key);
        return 0;
    }

    table<T> view_;
};

}  // namespace vqhash

#endif  // C++11 or later
#endif  // VQHASH_HPP
