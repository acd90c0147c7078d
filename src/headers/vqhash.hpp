// SPDX-License-Identifier: MIT
// vqhash.hpp - a header-only C++ layer over the vqhash C functions.
//
// It adds no export and no state, only typed values, const char* keys and a
// read-only walk over the entries. Two types:
//  - vqhash::unique_table<T> makes a table and owns it: move-only, it frees
//    the table (VQ_free_table) in its destructor. Use it for every table you
//    make from C++.
//  - vqhash::table<T> is a view: it wraps a handle it is given (a C handle,
//    or a unique_table's), as cheap to copy as a pointer, never allocates
//    and never frees. Copies refer to the same table, and must not outlive
//    its owner.
//
// Ownership of keys and values is the C library's: they are borrowed, never
// copied. The key buffer of the first store of a key must stay valid and
// unchanged while the key is in the table (an overwrite keeps that first
// pointer); a value pointer is handed back exactly as stored. One thread at
// a time may use a table.
//
// Needs C++11 or later.
//
// The C functions take `char *` keys but never write through them, so this
// layer takes `const char *`. Nothing here throws: a table made when the heap
// is exhausted is not valid(), and a store that cannot allocate stores
// nothing (see VQ_functions.h).
#ifndef VQHASH_HPP
#define VQHASH_HPP

#if !defined(__cplusplus) || __cplusplus < 201103L
#error "vqhash.hpp needs C++11 or later (-std=c++11)"
#else

#include <cstddef>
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

    // Stores value under key, overwriting; the first key pointer is kept.
    // @pre valid(); key is not null.
    void set(const char *key, T *value) const noexcept { ::VQ_set(t_, mutable_key(key), as_char(value)); }
    // Stores value under key only when key is absent. @pre valid(); key is not null.
    void add(const char *key, T *value) const noexcept { ::VQ_add(t_, mutable_key(key), as_char(value)); }
    // The value stored under key, or null (absent, or stored as null).
    // @pre valid(); key is not null.
    T *get(const char *key) const noexcept { return static_cast<T *>(::VQ_get(t_, mutable_key(key))); }
    // Removes key; an absent key changes nothing. @pre valid(); key is not null.
    void remove(const char *key) const noexcept { ::VQ_del(t_, mutable_key(key)); }

    // The bucket key falls in, 0 to 31. @pre key is not null.
    static int bucket(const char *key) noexcept { return ::hash_func(mutable_key(key)); }

    // Entries, by walking every chain: linear in the number of keys.
    iterator begin() const noexcept { return iterator(t_, 0); }
    iterator end() const noexcept { return iterator(); }
    // The number of keys (VQ_count): linear in the number of keys. @pre valid().
    std::size_t size() const noexcept { return ::VQ_count(t_); }
    bool empty() const noexcept { return begin() == end(); }

protected:
    // For unique_table: hands the table over and leaves this handle null.
    VQ_hash_table take() noexcept {
        VQ_hash_table t = t_;
        t_ = nullptr;
        return t;
    }

private:
    // The C interface is written with `char *`, but never writes through a key.
    static char *mutable_key(const char *key) noexcept { return const_cast<char *>(key); }
    static char *as_char(T *value) noexcept {
        return static_cast<char *>(const_cast<void *>(static_cast<const void *>(value)));
    }

    VQ_hash_table t_;
};

// A table with one owner, which frees it (VQ_free_table: the elements and the
// bucket array; keys and values stay the caller's) when it goes out of scope
// or is assigned another table. Move-only. It is a table<T> in every other
// way and may be passed where one is taken: such copies are views, which do
// not own the table and must not outlive the owner.
template <class T>
class unique_table : public table<T> {
public:
    // A new, empty table; not valid() when the heap is exhausted.
    unique_table() noexcept : table<T>(::VQ_new_table()) {}
    // Takes ownership of handle (from VQ_new_table, or null), which must not
    // be freed elsewhere.
    explicit unique_table(VQ_hash_table handle) noexcept : table<T>(handle) {}
    unique_table(const unique_table &) = delete;
    unique_table &operator=(const unique_table &) = delete;
    unique_table(unique_table &&other) noexcept : table<T>(other.take()) {}
    // Frees this owner's table, then takes other's; other is left not valid().
    unique_table &operator=(unique_table &&other) noexcept {
        if (this != &other) {
            ::VQ_free_table(this->take());
            table<T>::operator=(table<T>(other.take()));
        }
        return *this;
    }
    ~unique_table() { ::VQ_free_table(this->take()); }

    // A view of the table, for code that takes a table<T>.
    table<T> view() const noexcept { return table<T>(this->handle()); }
    // Gives up ownership: the caller now frees the handle returned (with
    // VQ_free_table), and this owner is left not valid().
    VQ_hash_table release() noexcept { return this->take(); }
};

}  // namespace vqhash

#endif  // C++11 or later
#endif  // VQHASH_HPP
