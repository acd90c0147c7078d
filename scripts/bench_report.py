#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Turn scripts/bench's results into the performance page and the README's
blocks.

usage: bench_report.py RESULTS [ROOT MACHINE COMPILERS]

RESULTS is scripts/bench's folder (it names what each part holds). Writes
there report.md, times.md (the page's tables), headline.md, scale.md
(the README's blocks) and WORKLOAD.dat (the
chart's data); given ROOT, also docs/performance.md from
bench/performance.md.in and the README's blocks.

A time is the median over the processes; a ratio is taken within each
process, then its median given. The spread is (largest - least) / median
over the processes; over LIMIT, a figure holds nothing and is marked.
"""
import datetime
import glob
import json
import os
import random
import re
import statistics
import sys
from collections import defaultdict

LIMIT = 0.03
CASE = re.compile(r"(\w+)/(.+?)/n:(\d+)(?:/(len|prefix):(\d+))?(?:/iterations:\d+)?$")
WORKLOADS = [("lookup_hit", "lookup hit", "lookup of present keys through second buffers"),
             ("lookup_miss", "lookup miss", "lookup of absent keys"),
             ("add_remove", "insert + remove", "store new keys with add, then remove them (per operation)"),
             ("overwrite", "overwrite", "overwrite present keys with set")]
COUNT_MAPS = ["vqhash", "plain-visitors", "absl::flat_hash_map", "std::unordered_map", "GHashTable", "uthash"]
PREFIX_MAPS = ["vqhash", "plain-visitors"]
HEAP_MAPS = ["vqhash", "vqhash::unique_table", "absl::flat_hash_map", "std::unordered_map", "GHashTable", "uthash"]
# The time table's peers: vqhash's time divided by each of theirs.
TIME_PEERS = [("plain-visitors", "plain"), ("std::unordered_map", "std"), ("uthash", "uthash"),
              ("GHashTable", "GHashTable"), ("inline-floor", "floor")]
TIME_SIZES = [8, 32, 256]
# Where the keys sit (bench/workloads.hpp): the main runs' keys are alike.
PLACEMENTS = ["alike", "spaced", "mixed"]
PLACED_PEERS = [("std::unordered_map", "std"), ("inline-floor", "floor")]
SHAPES = [("len", "random"), ("prefix", "prefixed")]
# The hash paths: (what, the build with it, the build without it).
PATHS = [("SSE2 against the portable hash", "sse2", "portable"),
         ("AVX2 (the wide pass, and glibc's AVX2 functions) against neither", "shipped", "sse2")]
HEADLINE = [("lookup_hit", 8), ("lookup_hit", 32), ("lookup_hit", 4096), ("lookup_miss", 8),
            ("add_remove", 8), ("overwrite", 8)]
COMPILER_CASES = [("lookup_hit", 8), ("lookup_miss", 8), ("add_remove", 8), ("overwrite", 8)]


def counts(folder):
    """{case: instructions per operation} from a callgrind run."""
    if not os.path.isdir(folder):
        return {}
    ops = dict(f for f in (line.split() for line in open(os.path.join(folder, "ops.txt"))) if len(f) == 2)
    out = {}
    for dump in glob.glob(os.path.join(folder, "out.*")):
        name = total = None
        for line in open(dump):
            if line.startswith("desc: Trigger: Client Request: "):
                name = line.split(": ", 3)[3].strip()
            elif line.startswith("totals: "):
                total = int(line.split()[1])
        if name in ops and total is not None:
            out[name] = total / int(ops[name])
    return out


def processes(pattern):
    """{process: {case: ns per item}} of the Google Benchmark outputs."""
    out = {}
    for path in sorted(glob.glob(pattern)):
        out[os.path.basename(path)[:-5]] = {b["name"]: 1e9 / b["items_per_second"]
                                           for b in json.load(open(path))["benchmarks"] if "items_per_second" in b}
    return out


def summary(values):
    """(median, spread) of a list of figures, or None."""
    values = [v for v in values if v is not None]
    if not values:
        return None
    mid = statistics.median(values)
    return mid, (max(values) - min(values)) / mid


def fig(s, fmt="{:.2f}"):
    """A figure with its spread, marked where the spread is over LIMIT."""
    if s is None:
        return "—"
    return f"{fmt.format(s[0])} ({s[1]:.1%})" + (" ✗" if s[1] > LIMIT else "")


def name(work, mp, n, shape="len"):
    return f"{work}/{mp}/n:{n}/{shape}:16"


def ratio(runs, a, b):
    """The per-process ratio a / b over runs: (median, spread)."""
    return summary([r[a] / r[b] for r in runs.values() if a in r and b in r])


def reject_cost(counted, mp, kind):
    c = {int(m.group(1)): v for k, v in counted.items()
         if (m := re.fullmatch(rf"reject/{re.escape(mp)}/{kind}/chain:(\d+)", k))}
    return (c[128] - c[64]) / 64 if 64 in c and 128 in c else None


def cell(v, fmt="{:.0f}"):
    return "—" if v is None else fmt.format(v)


def count_tables(counted, by_compiler, memory):
    out = []
    sizes = sorted({int(m.group(3)) for k in counted if (m := CASE.match(k)) and m.group(4)})
    cols = [(mp, "len") for mp in COUNT_MAPS] + [(mp, "prefix") for mp in PREFIX_MAPS]
    out += ["### Instructions per operation",
            "| operation | n | " + " | ".join(mp if sh == "len" else f"{mp}, prefixed" for mp, sh in cols) + " |",
            "|---|---:|" + "---:|" * len(cols)]
    for work, label, _ in WORKLOADS:
        out += [f"| {label} | {n} | " + " | ".join(cell(counted.get(name(work, mp, n, sh))) for mp, sh in cols) + " |"
                for n in sizes]
    rej = {(mp, k): cell(reject_cost(counted, mp, k), "{:.1f}") for mp in ("vqhash", "plain-visitors")
           for k in ("random", "prefix")}
    out += ["", f"One more element in a chain (misses in a chain of 128 keys of one bucket, less misses in a chain "
            f"of 64, per element) costs a lookup {rej[('vqhash', 'random')]} instructions with random keys and "
            f"{rej[('vqhash', 'prefix')]} with prefixed ones; {rej[('plain-visitors', 'random')]} and "
            f"{rej[('plain-visitors', 'prefix')]} with plain visitors."]
    hashed = defaultdict(list)
    for k, v in counted.items():
        if (m := re.fullmatch(r"hash/len:(\d+)/align:\d+", k)):
            hashed[int(m.group(1))].append(v)
    lens = sorted(hashed)
    out += ["", "`hash_func` per call by key length, the caller's loop included, over the 16 offsets of the "
            "key's first byte:\n", "| key length | " + " | ".join(str(ln) for ln in lens) + " |",
            "|---|" + "---:|" * len(lens),
            "| fewest | " + " | ".join(f"{min(hashed[ln]):.0f}" for ln in lens) + " |",
            "| most | " + " | ".join(f"{max(hashed[ln]):.0f}" for ln in lens) + " |"]
    if memory:
        out += ["", "### Heap per stored key",
                "Bytes, allocator statistics, a process per case; 16-byte keys, borrowed by all but "
                "`vqhash::unique_table`.\n", "| map | " + " | ".join(f"n={n}" for n in sizes) + " |",
                "|---|" + "---:|" * len(sizes)]
        out += [f"| {mp} | " + " | ".join(cell(memory.get((mp, n)), "{:.1f}") for n in sizes) + " |"
                for mp in HEAP_MAPS if any((mp, n) in memory for n in sizes)]
    if len(by_compiler) > 1:
        out += ["", "### vqhash by compiler (instructions, -O3)",
                "| case | " + " | ".join(by_compiler) + " |", "|---|" + "---:|" * len(by_compiler)]
        for work, n in COMPILER_CASES:
            out.append(f"| {work.replace('_', ' ')}, n={n} | " +
                       " | ".join(cell(c.get(name(work, 'vqhash', n)), "{:.1f}") for c in by_compiler.values()) + " |")
        for kind in ("random", "prefix"):
            out.append(f"| one rejected element, {kind} keys | " +
                       " | ".join(cell(reject_cost(c, "vqhash", kind), "{:.1f}") for c in by_compiler.values()) + " |")
    return out + [""]


def time_rows(cells):
    """A row per timed case: its operation, keys and n, then cells(work, shape, n)."""
    return [f"| {label} | {kind} | {n} | " + " | ".join(cells(work, shape, n)) + " |"
            for work, label, _ in WORKLOADS for shape, kind in SHAPES for n in TIME_SIZES]


def placed_table(placed):
    """vqhash's time over its peers' with the keys in each placement."""
    cols = [(pl, p, label) for p, label in PLACED_PEERS for pl in PLACEMENTS]
    out = ["", "### Where the keys sit",
           "vqhash's time divided by each peer's, with the keys alike (above), spaced (stored and sought at "
           "random offsets in one buffer, as in a parsed text) and mixed (stored alike, sought spaced); "
           f"medians of {min(len(r) for r in placed.values())} processes each, spreads in brackets.\n",
           "| operation | keys | n | " + " | ".join(f"÷ {label}, {pl}" for pl, _, label in cols) + " |",
           "|---|---|---:|" + "---:|" * len(cols)]
    return out + time_rows(lambda w, s, n: [fig(ratio(placed[pl], name(w, "vqhash", n, s), name(w, p, n, s)))
                                            for pl, p, _ in cols])


def time_tables(runs, hash_runs, placed):
    nprocs = len(runs)
    out = ["### Times", f"vqhash's ns per operation, and its time divided by each peer's in the same process: "
           f"medians of {nprocs} processes, spreads in brackets.\n"]
    out += ["| operation | keys | n | vqhash, ns | " + " | ".join(f"÷ {p}" for _, p in TIME_PEERS) + " |",
            "|---|---|---:|---:|" + "---:|" * len(TIME_PEERS)]
    out += time_rows(lambda w, s, n: [fig(summary([r.get(name(w, "vqhash", n, s)) for r in runs.values()]), "{:.1f}")] +
                     [fig(ratio(runs, name(w, "vqhash", n, s), name(w, p, n, s))) for p, _ in TIME_PEERS])
    out.append("")
    # n = 8 over the key sets: each seed's median over the layouts.
    seeds = sorted({p.split("-")[1] for p in runs})
    per_set = []
    for work, label, _ in WORKLOADS:
        cells = []
        for s in seeds:
            part = {p: r for p, r in runs.items() if p.endswith(f"-{s}")}
            r = ratio(part, name(work, "vqhash", 8), name(work, "std::unordered_map", 8))
            cells.append(cell(r and r[0], "{:.2f}"))
        per_set.append(f"{label} {' / '.join(cells)}")
    out.append(f"At n = 8, random keys, vqhash ÷ `std::unordered_map` key set by key set (each the median of its "
               f"layouts): {'; '.join(per_set)}.")
    if len(placed) > 1:
        out += placed_table(placed)
    if hash_runs:
        out += ["", "### Hash paths, in time",
                "The gain of each path: the time of the library built (or run) without it divided by the time "
                "with it, less one, in the same layout with the same keys, for `hash_func` over 64 keys at "
                "random offsets and `VQ_get` of a present key at n = 8, each probe at a random offset; in "
                "brackets its spread. AVX2 is turned off by glibc's tunable `glibc.cpu.hwcaps=-AVX2`, as on "
                "a processor without it: glibc's `strlen` and `strcmp` then lose theirs too. The portable hash "
                "(`-DVQ_PORTABLE_HASH=ON`, the in-bounds path: a byte loop and `strcmp`) is "
                "another build of the library, whose own layout moves its times as well: two builds that "
                "differed in a define only moved `hash_func` at 8 to 64 bytes, where they ran the same code, "
                "by 23 to 39% (2027-01-03).\n"]
        lengths = sorted({int(k.split(":")[1]) for r in hash_runs["shipped"].values() for k in r if k.startswith("get/")})
        out += ["| path | call | " + " | ".join(str(ln) for ln in lengths) + " |",
                "|---|---|" + "---:|" * len(lengths)]
        verdicts = []
        for what, with_, without in PATHS:
            cleared = []
            for call in ("hash_func", "get"):
                cells = []
                for ln in lengths:
                    k = f"{call}/len:{ln}"
                    gains = [hash_runs[without][p][k] / r[k] - 1 for p, r in hash_runs[with_].items()
                             if k in r and p in hash_runs[without] and k in hash_runs[without][p]]
                    s = summary([1 + g for g in gains])
                    cells.append("—" if s is None else f"{s[0] - 1:+.0%} ({s[1]:.1%})" + (" ✗" if s[1] > LIMIT else ""))
                    if s and s[0] - 1 > s[1]:
                        cleared.append(f"{'VQ_get' if call == 'get' else call} at {ln}")
                label = "`VQ_get`" if call == "get" else "`hash_func`"
                out.append(f"| {what} | {label} | " + " | ".join(cells) + " |")
            verdicts.append(f"{what}: " + (", ".join(cleared) if cleared else "nowhere"))
        for call in ("hash_func", "get"):
            out.append(f"| ns per call as shipped | `{'VQ_get' if call == 'get' else call}` | " +
                       " | ".join(fig(summary([r.get(f"{call}/len:{ln}") for r in hash_runs["shipped"].values()]),
                                      "{:.1f}") for ln in lengths) + " |")
        out += ["", "A path stays where its gain, at a length it serves, is larger than its spread over the "
                "layouts and key sets. Gains that are: " + "; ".join(verdicts) + ".",
                ]
    return out + [""]


def fmt_ns(ns):
    for limit, div, unit in ((60e9, 60e9, "min"), (1e9, 1e9, "s"), (1e6, 1e6, "ms"), (1e3, 1e3, "µs")):
        if ns >= limit:
            return f"{ns / div:.1f} {unit}"
    return f"{ns:.0f} ns"


def chains(keys):
    """The shortest and longest chain of these keys over the 32 buckets."""
    b = [0] * 32
    for k in keys:
        b[sum(c - 256 if c > 127 else c for c in k.encode()) % 32] += 1
    return min(b), max(b)


def scale(scale_runs, counted):
    sizes = sorted({int(m.group(3)) for r in scale_runs.values() for k in r if (m := CASE.match(k))})
    if not sizes:
        return ""
    t = {(w, mp, n): summary([r.get(f"{w}/{mp}/n:{n}") for r in scale_runs.values()])
         for w in ("scale_lookup", "scale_fill") for mp in ("vqhash", "std::unordered_map") for n in sizes}
    spread = max(s[1] for s in t.values() if s)
    top = sizes[-1]
    look = lambda mp, n: t[("scale_lookup", mp, n)][0]  # ns per lookup
    # Measured sizes alone: a walk's cost per element rises as the table
    # leaves the caches, so no larger size follows from these.
    rows = ["| keys | " + " | ".join(f"10^{len(str(n)) - 1}" for n in sizes) + " |",
            "|---|" + "---:|" * len(sizes)]
    for mp, label in (("vqhash", "vqhash"), ("std::unordered_map", "`std::unordered_map`")):
        rows.append(f"| {label} lookup, time | " + " | ".join(fmt_ns(look(mp, n)) for n in sizes) + " |")
        rows.append(f"| {label} lookup, instructions | " +
                    " | ".join(cell(counted.get(f"scale_lookup/{mp}/n:{n}")) for n in sizes) + " |")
    for mp, label in (("vqhash", "vqhash fill with n new keys"), ("std::unordered_map", "`std::unordered_map` fill")):
        fill = lambda n: t[("scale_fill", mp, n)][0] * n  # the whole fill
        rows.append(f"| {label}, time | " + " | ".join(fmt_ns(fill(n)) for n in sizes) + " |")
    rng = random.Random(1)
    rand = chains("".join(rng.choice("abcdefghijklmnopqrstuvwxyz0123456789") for _ in range(16)) for _ in range(top))
    numbered = chains(f"key{i}" for i in range(1, top + 1))
    text = "\n".join(rows) + (
        f"\n\nTimes are medians of {len(scale_runs)} processes, one per code layout, spread at most {spread:.1%}. "
        f"At {top} keys (n/32 = {top // 32}) the chains hold {rand[0]} to {rand[1]} random keys, and {numbered[0]} "
        f"to {numbered[1]} numbered ones (`key1`, `key2`, ...): a byte sum spreads such keys unevenly.")
    # Where std::unordered_map's hit starts to cost fewer instructions.
    hit = {(mp, n): counted.get(name("lookup_hit", mp, n)) for mp in ("vqhash", "std::unordered_map")
           for n in (8, 32, 256, 4096)}
    ns = [8, 32, 256, 4096]
    for lo, hi in zip(ns, ns[1:]):
        d = [(hit[("vqhash", x)] or 0) - (hit[("std::unordered_map", x)] or 0) for x in (lo, hi)]
        if d[0] <= 0 < d[1]:
            text += (f" From about {lo + (hi - lo) * -d[0] / (d[1] - d[0]):.0f} keys on, `std::unordered_map` finds "
                     f"a key in fewer instructions, and at {sizes[0]} keys it is "
                     f"{look('vqhash', sizes[0]) / look('std::unordered_map', sizes[0]):.1f} times faster in time: past "
                     "a few hundred keys a map that grows is the better choice.")
            break
    return text


def headline(counted):
    maps = ["vqhash", "absl::flat_hash_map", "std::unordered_map"]
    rows = ["| operation, 16-byte keys | n | " + " | ".join(f"`{m}`" for m in maps) + " |",
            "|---|---:|" + "---:|" * len(maps)]
    rows += [f"| {w.replace('_', ' ')} | {n} | " + " | ".join(cell(counted.get(name(w, m, n))) for m in maps) + " |"
             for w, n in HEADLINE]
    return "\n".join(rows) + f"\n\nOne more element in a chain costs a lookup " \
                             f"{reject_cost(counted, 'vqhash', 'random'):.1f} instructions."


def dat_files(results, runs):
    maps = sorted({CASE.match(k).group(2) for r in runs.values() for k in r if CASE.match(k) and "/len:" in k})
    for work, _, _ in WORKLOADS:
        with open(os.path.join(results, f"{work}.dat"), "w") as dat:
            dat.write("n " + " ".join(f'"{m}"' for m in maps) + "\n")
            for n in (8, 32, 256, 4096):
                vals = [summary([r.get(name(work, m, n)) for r in runs.values()]) for m in maps]
                dat.write(f"{n} " + " ".join(f"{v[0]:.2f}" if v else "NaN" for v in vals) + "\n")


def main():
    results, *publish = sys.argv[1:]
    counted = counts(os.path.join(results, "callgrind"))
    by_compiler = {}
    for folder in sorted(glob.glob(os.path.join(results, "callgrind*"))):
        compiler = open(os.path.join(folder, "compiler.txt")).read().strip()
        by_compiler[compiler] = counts(folder)
    memory = {}
    for path in glob.glob(os.path.join(results, "memory", "*.json")):
        for b in json.load(open(path))["benchmarks"]:
            m = CASE.match(b["name"])
            memory[(m.group(2), int(m.group(3)))] = b["bytes_per_key"]
    runs = processes(os.path.join(results, "times", "*.json"))
    hash_runs = {os.path.basename(d): processes(os.path.join(d, "*.json"))
                 for d in glob.glob(os.path.join(results, "hash", "*"))}
    write = lambda f, text: open(os.path.join(results, f), "w").write(text + "\n")
    if counted:
        write("report.md", "\n".join(count_tables(counted, by_compiler, memory)))
        write("headline.md", headline(counted))
    if runs:
        placed = {"alike": runs}
        for pl in PLACEMENTS[1:]:
            if (found := processes(os.path.join(results, "placed", f"{pl}-*.json"))):
                placed[pl] = found
        write("times.md", "\n".join(time_tables(runs, hash_runs, placed)))
        dat_files(results, runs)
    scale_runs = processes(os.path.join(results, "scale", "*.json"))
    if scale_runs:
        write("scale.md", scale(scale_runs, counted))
    if publish:
        root, machine, compilers = publish
        when = datetime.date.today().isoformat()
        read = lambda f: open(os.path.join(results, f)).read().strip()
        doc = open(os.path.join(root, "bench/performance.md.in")).read().replace("<!-- SPDX-License-Identifier: MIT -->\n", "")
        for key, value in {"@DATE@": when, "@MACHINE@": machine, "@COMPILERS@": compilers,
                           "@PROCESSES@": str(len(runs)), "@KEYSETS@": str(len({p.split('-')[1] for p in runs})),
                           "@COUNTS@": read("report.md"), "@TIMES@": read("times.md")}.items():
            doc = doc.replace(key, value)
        open(os.path.join(root, "docs/performance.md"), "w").write(doc)
        readme = open(os.path.join(root, "README.md")).read()
        note = f"({machine}; {compilers.split(' and ')[0]}; {when})"
        for block, source in (("scale", "scale.md"), ("headline", "headline.md")):
            readme = re.sub(rf"(<!-- {block}:begin [^>]*-->\n).*?(<!-- {block}:end -->)",
                            lambda m: f"{m.group(1)}{read(source)}\n\n{note}\n{m.group(2)}", readme, flags=re.S)
        open(os.path.join(root, "README.md"), "w").write(readme)


if __name__ == "__main__":
    main()
