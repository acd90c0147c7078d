#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the installed manual pages against the installed headers.

usage: man_check.py MANDIR INCLUDEDIR

Every function that VQ_functions.h, JX_functions.h and VQ_table.h declare or
define, and the callback types, must have a page under MANDIR/man3 named for
it (directly or through a .so link), and that page, as man shows it, must
give the declaration exactly as the header does (attribute macros and
`static inline` aside). The overview page vqhash(7) must be there too.
"""
import os
import re
import subprocess
import sys


def normal(text):
    text = re.sub(r"\s+", " ", text).strip().replace(" ;", ";")
    return re.sub(r"\*\s+", "*", text)


def declarations(header, inline_bodies=False):
    src = open(header).read()
    src = re.sub(r"/\*.*?\*/", " ", src, flags=re.S)
    src = "\n".join(l for l in src.splitlines() if not l.lstrip().startswith("#"))
    if inline_bodies:
        # A header of static inline functions: each body stands for a ";".
        while re.search(r"\{[^{}]*\}", src):
            src = re.sub(r"\{[^{}]*\}", "@", src)
        src = src.replace("@", ";")
    out = {}
    for decl in re.findall(r"[^;{}]*\)\s*(?:VQ_NONNULL\([^)]*\))?\s*;", src):
        decl = re.sub(r"VQ_NONNULL\([^)]*\)", "", decl)
        for word in ("VQ_API", "JX_API", 'extern "C"', "static inline"):
            decl = decl.replace(word, "")
        decl = normal(decl)
        m = re.search(r"\(\*(\w+)\)|(\w+)\(", decl)
        if m:
            out[m.group(1) or m.group(2)] = decl
    return out


def shown(mandir, name):
    for page in (os.path.join(mandir, "man3", name + ".3vqhash" + z) for z in ("", ".gz")):
        if os.path.exists(page):
            break
    else:
        return None
    env = dict(os.environ, MANWIDTH="400", MAN_KEEP_FORMATTING="0")
    text = subprocess.run(["man", "-l", page], cwd=mandir, env=env, capture_output=True,
                          text=True, check=True).stdout
    text = re.sub(r".\x08", "", text)
    return normal(text)


def main():
    mandir, includedir = sys.argv[1:3]
    faults = []
    decls = {}
    for h in ("VQ_functions.h", "JX_functions.h"):
        decls.update(declarations(os.path.join(includedir, h)))
    decls.update(declarations(os.path.join(includedir, "VQ_table.h"), inline_bodies=True))
    expected = {"VQ_new_table", "VQ_set", "VQ_add", "VQ_get", "VQ_del", "hash_func", "seek", "set", "del",
                "JX_iterate", "JX_drop", "JX_visitor", "VQ_count", "VQ_foreach", "VQ_free_table", "VQ_foreach_fn"}
    if set(decls) != expected:
        faults.append(f"headers declare {sorted(decls)}")
    # Types are shown on the page of the function that takes them.
    page_of = {"JX_visitor": "JX_iterate", "VQ_foreach_fn": "VQ_foreach"}
    for name, decl in sorted(decls.items()):
        page = shown(mandir, page_of.get(name, name))
        if page is None:
            faults.append(f"no page for {name}")
        elif decl not in page:
            faults.append(f"{name}: the page does not show '{decl}'")
    if not any(os.path.exists(os.path.join(mandir, "man7", "vqhash.7vqhash" + z)) for z in ("", ".gz")):
        faults.append("no vqhash(7vqhash)")
    # man -k vqhash lists a page when its NAME line says vqhash.
    for name in sorted(set(decls) - set(page_of)) + ["VQ_hash_element", "vqhash::table"]:
        page = shown(mandir, name)
        if page is None:
            faults.append(f"no page for {name}")
            continue
        m = re.search(r"NAME (.*?) SYNOPSIS", page)
        if not m or "vqhash" not in m.group(1):
            faults.append(f"{name}: the NAME line does not say vqhash, so man -k vqhash misses it")
    # The records' page shows every field as VQ_types.h declares it.
    records = shown(mandir, "VQ_hash_element") or ""
    types = normal(re.sub(r"/\*.*?\*/", " ", open(os.path.join(includedir, "VQ_types.h")).read(), flags=re.S))
    for struct in re.findall(r"typedef struct \w+ \{[^}]*\} \w+;|typedef [^;{}]*\*\*\w+;", types):
        if struct not in records:
            faults.append(f"VQ_hash_element page does not show '{struct}'")
    for f in faults:
        print("man_check:", f)
    print(f"man_check: {len(decls)} declarations, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
