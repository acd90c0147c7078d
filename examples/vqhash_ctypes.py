#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Use the vqhash table from Python, with ctypes and nothing else.

    python3 vqhash_ctypes.py

What any FFI has to get right, shown on a small table:
  - load order: libvqhash finds JX_iterate and JX_drop by name in the
    process, so the list library is loaded first, with RTLD_GLOBAL;
  - types: the handle and the values are pointers (c_void_p), keys are
    pointers to NUL-terminated bytes; without restype = c_void_p ctypes
    would cut the handle to an int;
  - lifetime: the table keeps the key pointer, never a copy, so each key
    lives in a buffer that this program keeps for as long as the table
    holds the key (a temporary bytes object would be freed under it);
  - counting, walking and freeing: VQ_count, VQ_foreach and VQ_free_table
    are inline in VQ_table.h, so they are not in the library; they are done
    here through the public layout of VQ_types.h.
The libraries are found as the dynamic loader finds them (installed, or
through LD_LIBRARY_PATH).
"""
import ctypes
import sys

BUCKETS = 32  # VQ_BUCKET_COUNT


class Element(ctypes.Structure):
    """VQ_hash_element: the two list links, then the key and the value."""
    _fields_ = [("JX_next", ctypes.c_void_p), ("JX_prev", ctypes.c_void_p),
                ("key", ctypes.c_void_p), ("value", ctypes.c_void_p)]


def load():
    ctypes.CDLL("libjxlist.so.1", mode=ctypes.RTLD_GLOBAL)  # first, and global
    vq = ctypes.CDLL("libvqhash.so.1")
    vq.VQ_new_table.argtypes = []
    vq.VQ_new_table.restype = ctypes.c_void_p
    for name in ("VQ_set", "VQ_add"):
        getattr(vq, name).argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]
        getattr(vq, name).restype = None
    vq.VQ_get.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    vq.VQ_get.restype = ctypes.c_void_p
    vq.VQ_del.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    vq.VQ_del.restype = None
    vq.hash_func.argtypes = [ctypes.c_char_p]
    vq.hash_func.restype = ctypes.c_int
    return vq


def heads(table):
    """The 32 bucket heads: the table handle points at them."""
    return ctypes.cast(table, ctypes.POINTER(ctypes.c_void_p * BUCKETS)).contents


def walk(table):
    """(key, value) for every stored key: bucket 0 to 31, each chain from its head."""
    for head in heads(table):
        e = head
        while e:
            element = Element.from_address(e)
            yield ctypes.string_at(element.key), element.value
            e = element.JX_next


def free_table(table):
    """What VQ_free_table does: free() every element still held, then the array."""
    libc = ctypes.CDLL(None)
    libc.free.argtypes = [ctypes.c_void_p]
    for head in heads(table):
        e = head
        while e:
            following = Element.from_address(e).JX_next  # read before the free
            libc.free(e)
            e = following
    libc.free(table)


def main():
    vq = load()
    table = vq.VQ_new_table()
    if not table:
        sys.exit("VQ_new_table: out of memory")
    # Keys in buffers that outlive their entries; values are C ints that
    # this program owns, handed over as their addresses.
    keys = {word: ctypes.create_string_buffer(word.encode()) for word in ("alpha", "ab", "ba", "key", "")}
    values = {word: ctypes.c_int(len(word)) for word in keys}
    for word in keys:
        vq.VQ_set(table, keys[word], ctypes.addressof(values[word]))
    vq.VQ_add(table, keys["ab"], None)  # present: unchanged

    failures = []
    for word in keys:
        # Any buffer with the same text finds the entry.
        found = vq.VQ_get(table, word.encode())
        if found != ctypes.addressof(values[word]):
            failures.append("get %r" % word)
    if vq.hash_func(b"alpha") != 6:
        failures.append("hash_func")
    vq.VQ_del(table, keys["ab"])
    if vq.VQ_get(table, b"ab") is not None:
        failures.append("del")
    seen = dict(walk(table))
    if sorted(seen) != sorted(w.encode() for w in keys if w != "ab"):
        failures.append("walk: %r" % sorted(seen))
    for key, value in seen.items():
        if ctypes.c_int.from_address(value).value != len(key):
            failures.append("value of %r" % key)
    free_table(table)
    table = None  # the handle is gone; keys and values may go now too

    if failures:
        sys.exit("vqhash_ctypes: failed: " + ", ".join(failures))
    print("vqhash_ctypes: stored %d keys, removed one, walked %d, freed the table" % (len(keys), len(seen)))


if __name__ == "__main__":
    main()
