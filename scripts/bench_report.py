#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Turn scripts/bench's results into the performance page and the README's blocks.

usage: bench_report.py RESULTS [ROOT MACHINE COMPILER]

Writes in RESULTS report.md and times.md (the page's tables), headline.md,
verdict.md and scale.md (the README's blocks); given ROOT, also
docs/performance.md from bench/performance.md.in and the README's blocks.
A timed figure is each cell's median over its repeats (a ratio taken
within each process first), given over the cells as median [least,
largest]; a ratio is faster or slower where every cell says so, else
mixed. A table's noise is the range between the repeats of one cell.
"""
import datetime
import glob
import json
import os
import random
import re
import statistics
import sys
import textwrap
from collections import defaultdict

CASE = re.compile(r"(\w+)/(.+?)/n:(\d+)(?:/(len|prefix):(\d+))?(?:/iterations:\d+)?$")
WORKLOADS = [("lookup_hit", "lookup hit"), ("lookup_miss", "lookup miss"), ("add_remove", "insert + remove"),
             ("overwrite", "overwrite")]
STD, STD_VIEW = "std::unordered_map<string>", "std::unordered_map<string_view>"
COUNT_MAPS = ["vqhash", "plain-visitors", "absl::flat_hash_map", STD, STD_VIEW, "GHashTable", "uthash"]
PREFIX_MAPS = ["vqhash", "plain-visitors"]
HEAP_MAPS = ["vqhash", "vqhash::unique_table", "absl::flat_hash_map", STD, STD_VIEW, "GHashTable", "uthash"]
# The time table's peers: vqhash's time divided by each of theirs.
ABSL = "absl::flat_hash_map"
TIME_PEERS = [("plain-visitors", "plain"), (ABSL, "absl"), (STD, "std<string>"), (STD_VIEW, "std<string_view>"),
              ("uthash", "uthash"), ("GHashTable", "GHashTable")]
VERDICT_PEERS = [(ABSL, "`absl::flat_hash_map<std::string_view>`"),
                 (STD, "`std::unordered_map<std::string>` (transparent hash, codes cached)"),
                 (STD_VIEW, "`std::unordered_map<std::string_view>`")]
# The C++ maps a program would pick instead; each row names the fastest.
STRONG = [(ABSL, "absl"), (STD, "std<string>"), (STD_VIEW, "std<string_view>")]
TIME_SIZES = [8, 32, 256]
SHAPES = [("len", "random"), ("prefix", "prefixed")]
# The hash paths: (what, the build with it, the build without it).
PATHS = [("SSE2 against the portable hash", "sse2", "portable"),
         ("AVX2 (the wide pass, and glibc's AVX2 functions) against neither", "shipped", "sse2")]
HEADLINE = [("lookup_hit", 8), ("lookup_hit", 32), ("lookup_hit", 4096)] + [
    (w, 8) for w in ("lookup_miss", "add_remove", "overwrite")]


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


def benchmarks(path):
    """{case: its Google Benchmark record, with ns per item} of one process."""
    return {b["name"]: dict(b, ns=1e9 / b["items_per_second"])
            for b in json.load(open(path))["benchmarks"] if "items_per_second" in b}


def cells(pattern):
    """{(layout, seed): [each repeat's benchmarks, in repeat order]} of files named ...LAYOUT-SEED-REPEAT.json."""
    out = defaultdict(list)
    for path in sorted(glob.glob(pattern), key=lambda p: int(p[:-5].rsplit("-", 1)[1])):
        layout, seed, _ = os.path.basename(path)[:-5].split("-")[-3:]
        out[(layout, seed)].append(benchmarks(path))
    return out


class Figures:
    """Figures over cells, gathering the noise between repeats for the table they go in."""

    def __init__(self):
        self.noise = []

    def medians(self, grid, value):
        """Each cell's median of value(repeat), which is None where the repeat lacks it."""
        out = []
        for runs in grid.values():
            if vals := [v for v in map(value, runs) if v is not None]:
                out.append(statistics.median(vals))
                self.noise.append((max(vals) - min(vals)) / out[-1])
        return out

    def ratios(self, grid, a, b):
        """Each cell's median of a's time over b's."""
        return self.medians(grid, lambda r: r[a]["ns"] / r[b]["ns"] if a in r and b in r else None)

    def ratio(self, grid, a, b):
        """a's time over b's: 0.59 [0.55, 0.62] faster."""
        return sign_cell(self.ratios(grid, a, b), "{:.2f}", 1, ("faster", "slower"))

    def ns(self, grid, a):
        return sign_cell(self.medians(grid, lambda r: r[a]["ns"] if a in r else None), "{:.1f}")

    def said(self):
        n = sorted(self.noise)
        return (f"Noise, the range between the repeats of one cell: {statistics.median(n):.1%} at the median, "
                f"{n[-1]:.1%} at most.") if n else ""


def side(m, one=1, words=("faster", "slower")):
    """The side of one that every cell's figure is on, else mixed."""
    return "—" if not m else words[0] if max(m) < one else words[1] if min(m) > one else "mixed"


def sign_cell(m, fmt, one=None, words=None):
    """Median [least, largest] of the cells' figures and, given one, their side of it."""
    figures = f"{fmt.format(statistics.median(m))} [{fmt.format(min(m))}, {fmt.format(max(m))}]" if m else "—"
    return f"{figures} {side(m, one, words)}" if m and one is not None else figures


def name(work, mp, n, shape="len"):
    return f"{work}/{mp}/n:{n}/{shape}:16"


def reject_cost(counted, mp, kind):
    c = {int(m.group(1)): v for k, v in counted.items()
         if (m := re.fullmatch(rf"reject/{re.escape(mp)}/{kind}/chain:(\d+)", k))}
    return (c[128] - c[64]) / 64 if 64 in c and 128 in c else None


cell = lambda v, fmt="{:.0f}": "—" if v is None else fmt.format(v)


def count_tables(counted, memory):
    sizes = sorted({int(m.group(3)) for k in counted if (m := CASE.match(k)) and m.group(4)})
    cols = [(mp, "len") for mp in COUNT_MAPS] + [(mp, "prefix") for mp in PREFIX_MAPS]
    out = ["### Instructions per operation",
           "| operation | n | " + " | ".join(mp if sh == "len" else f"{mp}, prefixed" for mp, sh in cols) + " |",
           "|---|---:|" + "---:|" * len(cols)]
    for work, label in WORKLOADS:
        out += [f"| {label} | {n} | " + " | ".join(cell(counted.get(name(work, mp, n, sh))) for mp, sh in cols) + " |"
                for n in sizes]
    rej = {(mp, k): cell(reject_cost(counted, mp, k), "{:.1f}") for mp in PREFIX_MAPS for k in ("random", "prefix")}
    out += ["", f"One more element in a chain (misses in a chain of 128 keys of one bucket, less misses in a chain "
            f"of 64, per element) costs a lookup {rej[('vqhash', 'random')]} instructions with random keys and "
            f"{rej[('vqhash', 'prefix')]} with prefixed ones; {rej[('plain-visitors', 'random')]} and "
            f"{rej[('plain-visitors', 'prefix')]} with plain visitors."]
    if memory:
        out += ["", "### Heap per stored key",
                "Bytes, allocator statistics, a process per case; 16-byte keys, borrowed by all but "
                "`vqhash::unique_table` and `std::unordered_map<string>`.\n",
                "| map | " + " | ".join(f"n={n}" for n in sizes) + " |", "|---|" + "---:|" * len(sizes)]
        out += [f"| {mp} | " + " | ".join(cell(memory.get((mp, n)), "{:.1f}") for n in sizes) + " |"
                for mp in HEAP_MAPS if any((mp, n) in memory for n in sizes)]
    return out + [""]


def time_rows(cells_of):
    """A row per timed case: its operation, keys and n, then cells_of(work, shape, n)."""
    return [f"| {label} | {kind} | {n} | " + " | ".join(cells_of(work, shape, n)) + " |"
            for work, label in WORKLOADS for shape, kind in SHAPES for n in TIME_SIZES]


def occupied(grid):
    """How many absent keys of each key set fall in a bucket that holds stored keys, at n = 8 and 32."""
    sets = sorted((c for c in grid if c[0] == "0"), key=lambda c: int(c[1]))
    return "; ".join(f"{kind}, n = {n}: " + ", ".join(
        str(int(grid[c][0].get(name("lookup_miss", "vqhash", n, shape), {}).get("occupied", -1))) for c in sets) +
        f" of {n}" for shape, kind in SHAPES for n in (8, 32))


def time_tables(grid, placed, hashed):
    main = Figures()
    out = ["### Times",
           f"vqhash's ns per operation, and its time divided by each peer's in the same process, over "
           f"{len(grid)} cells.\n",
           "| operation | keys | n | vqhash, ns | " + " | ".join(f"÷ {p}" for _, p in TIME_PEERS) + " | strongest |",
           "|---|---|---:|---:|" + "---:|" * len(TIME_PEERS) + "---|"]
    # The strongest peer of a row: the one whose time vqhash's is the largest multiple of, by the median.
    strongest = lambda w, s, n: max(STRONG, key=lambda p: statistics.median(
        Figures().ratios(grid, name(w, "vqhash", n, s), name(w, p[0], n, s)) or [0]))[1]
    out += time_rows(lambda w, s, n: [main.ns(grid, name(w, "vqhash", n, s))] +
                     [main.ratio(grid, name(w, "vqhash", n, s), name(w, p, n, s)) for p, _ in TIME_PEERS] +
                     [strongest(w, s, n)])
    out += ["", main.said(), "", "Absent keys that fall in a bucket holding stored keys, "
            f"key set by key set: {occupied(grid)}. A miss elsewhere stops at an empty bucket."]
    if placed:
        where = Figures()
        out += ["", "### Where the keys sit",
                "vqhash's time divided by `std::unordered_map<string_view>`'s with the keys spaced (stored and "
                "sought at random offsets in one buffer, as in a parsed text) and mixed (stored alike, sought spaced).\n",
                "| operation | keys | n | " + " | ".join(f"÷ std<string_view>, {pl}" for pl in placed) + " |",
                "|---|---|---:|" + "---:|" * len(placed)]
        out += time_rows(lambda w, s, n: [where.ratio(runs, name(w, "vqhash", n, s), name(w, STD_VIEW, n, s))
                                          for runs in placed.values()])
        out += ["", where.said()]
    if hashed:
        paths = Figures()
        lengths = sorted({int(k.split(":")[1]) for runs in hashed["shipped"].values() for k in runs[0] if "get/" in k})
        out += ["", "### Hash paths, in time",
                "The gain of each path: the time of the library built (or run) without it over the time with "
                "it, less one, paired by layout, key set and repeat, for `hash_func` over 64 keys at random "
                "offsets and `VQ_get` of a present key at n = 8, each probe at a random offset. AVX2 is turned "
                "off by glibc's tunable `glibc.cpu.hwcaps=-AVX2`, as on a processor without it, which turns off "
                "glibc's own AVX2 `strlen` and `strcmp` too; the portable hash (`-DVQ_PORTABLE_HASH=ON`) is "
                "another build of the library, whose own layout moves its times as well.\n",
                "| path | call | " + " | ".join(str(ln) for ln in lengths) + " |", "|---|---|" + "---:|" * len(lengths)]
        said = {"gain": [], "loss": []}
        for what, with_, without in PATHS:
            found = {"gain": [], "loss": []}
            # Each repeat's time without the path over its time with it.
            gains = {cell: [{k: {"ns": b[k]["ns"] / a[k]["ns"]} for k in a if k in b}
                            for a, b in zip(runs, hashed[without].get(cell, []))] for cell, runs in hashed[with_].items()}
            for call, label in (("hash_func", "`hash_func`"), ("get", "`VQ_get`")):
                m = {ln: paths.medians(gains, lambda r: r.get(f"{call}/len:{ln}", {}).get("ns")) for ln in lengths}
                out.append(f"| {what} | {label} | " +
                           " | ".join(sign_cell([x - 1 for x in m[ln]], "{:+.0%}", 0, ("loss", "gain")) for ln in lengths) + " |")
                for verdict, at in found.items():
                    lens = [str(ln) for ln in lengths if side(m[ln], 1, ("loss", "gain")) == verdict]
                    at += [f"{label} at {', '.join(lens)}"] if lens else []
            for verdict, at in found.items():
                said[verdict] += [f"{what}, for " + " and ".join(at)] if at else []
        out += ["", paths.said(), "", "A path stays where it gains in every cell at a length it serves: " +
                ("; ".join(said["gain"]) or "nowhere") + ". It loses in every cell: " +
                ("; ".join(said["loss"]) or "nowhere") + "."]
    return out + [""]


def verdict(grid):
    """The README's words: where vqhash is faster or slower than each std form in every cell."""
    lines = []
    for peer, label in VERDICT_PEERS:
        sides = defaultdict(lambda: defaultdict(list))
        for work, op in WORKLOADS:
            for n in TIME_SIZES:
                said = {side(Figures().ratios(grid, name(work, "vqhash", n, s), name(work, peer, n, s))) for s, _ in SHAPES}
                sides[said.pop() if len(said) == 1 else "mixed"][op].append(str(n))
        parts = [f"{side if side == 'mixed' else side + ' in every cell'} for " +
                 "; ".join(f"{op} at n = {', '.join(ns)}" for op, ns in sides[side].items())
                 for side in ("faster", "slower", "mixed") if sides[side]]
        lines.append(f"- Against {label}: " + "; ".join(parts) + ".")
    return (f"In time, over {len(grid)} cells (3 code layouts × {len({s for _, s in grid})} key sets; a size "
            f"counts where random and prefixed keys agree), vqhash is:\n\n" + "\n".join(lines))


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


def scale(runs, counted):
    """The README's scale table, at the measured sizes alone: a walk's cost per element rises as the table
    leaves the caches, so no larger size follows from these."""
    sizes = sorted({int(m.group(3)) for r in runs for k in r if (m := CASE.match(k))})
    if not sizes:
        return ""
    t = {(w, mp, n): [r[f"{w}/{mp}/n:{n}"]["ns"] for r in runs if f"{w}/{mp}/n:{n}" in r]
         for w in ("scale_lookup", "scale_fill") for mp in ("vqhash", STD_VIEW) for n in sizes}
    spread = max((max(v) - min(v)) / statistics.median(v) for v in t.values() if v)
    top = sizes[-1]
    look = lambda mp, n: statistics.median(t[("scale_lookup", mp, n)])
    rows = ["| keys | " + " | ".join(f"10^{len(str(n)) - 1}" for n in sizes) + " |", "|---|" + "---:|" * len(sizes)]
    for mp, label in (("vqhash", "vqhash"), (STD_VIEW, "`std::unordered_map<std::string_view>`")):
        rows.append(f"| {label} lookup, time | " + " | ".join(fmt_ns(look(mp, n)) for n in sizes) + " |")
        rows.append(f"| {label} lookup, instructions | " +
                    " | ".join(cell(counted.get(f"scale_lookup/{mp}/n:{n}")) for n in sizes) + " |")
    for mp, label in (("vqhash", "vqhash fill with n new keys"), (STD_VIEW, "`std::unordered_map<std::string_view>` fill")):
        rows.append(f"| {label}, time | " +
                    " | ".join(fmt_ns(statistics.median(t[("scale_fill", mp, n)]) * n) for n in sizes) + " |")
    rng = random.Random(1)
    rand = chains("".join(rng.choice("abcdefghijklmnopqrstuvwxyz0123456789") for _ in range(16)) for _ in range(top))
    numbered = chains(f"key{i}" for i in range(1, top + 1))
    return "\n".join(rows) + (
        f"\n\nTimes are medians of {len(runs)} processes, one per code layout, spread at most {spread:.1%}. "
        f"At {top} keys (n/32 = {top // 32}) the chains hold {rand[0]} to {rand[1]} random keys, and {numbered[0]} "
        f"to {numbered[1]} numbered ones (`key1`, `key2`, ...): a byte sum spreads such keys unevenly.")


def headline(counted):
    maps = ["vqhash", "absl::flat_hash_map", STD_VIEW, STD]
    rows = ["| operation, 16-byte keys | n | " + " | ".join(f"`{m}`" for m in maps) + " |",
            "|---|---:|" + "---:|" * len(maps)]
    rows += [f"| {w.replace('_', ' ')} | {n} | " + " | ".join(cell(counted.get(name(w, m, n))) for m in maps) + " |"
             for w, n in HEADLINE]
    return "\n".join(rows) + f"\n\nOne more element in a chain costs a lookup " \
                             f"{reject_cost(counted, 'vqhash', 'random'):.1f} instructions."


def main():
    results, *publish = sys.argv[1:]
    counted = counts(os.path.join(results, "callgrind"))
    memory = {}
    for path in glob.glob(os.path.join(results, "memory", "*.json")):
        for b in json.load(open(path))["benchmarks"]:
            m = CASE.match(b["name"])
            memory[(m.group(2), int(m.group(3)))] = b["bytes_per_key"]
    grid = cells(os.path.join(results, "times", "*.json"))
    placed = {pl: found for pl in ("spaced", "mixed")
              if (found := cells(os.path.join(results, "placed", f"{pl}-*.json")))}
    hashed = {os.path.basename(d): cells(os.path.join(d, "*.json")) for d in glob.glob(os.path.join(results, "hash", "*"))}
    write = lambda f, text: open(os.path.join(results, f), "w").write(text + "\n")
    if counted:
        write("report.md", "\n".join(count_tables(counted, memory)))
        write("headline.md", headline(counted))
    if grid:
        write("times.md", "\n".join(time_tables(grid, placed, hashed)))
        write("verdict.md", verdict(grid))
    scale_runs = [benchmarks(p) for p in sorted(glob.glob(os.path.join(results, "scale", "*.json")))]
    if scale_runs:
        write("scale.md", scale(scale_runs, counted))
    if publish:
        root, machine, compiler = publish
        when = datetime.date.today().isoformat()
        read = lambda f: open(os.path.join(results, f)).read().strip()
        doc = open(os.path.join(root, "bench/performance.md.in")).read().replace("<!-- SPDX-License-Identifier: MIT -->\n", "")
        for key, value in {"@DATE@": when, "@MACHINE@": machine, "@COMPILER@": compiler, "@CELLS@": str(len(grid)),
                           "@KEYSETS@": str(len({s for _, s in grid})),
                           "@REPEATS@": str(min(len(r) for r in grid.values())),
                           "@COUNTS@": read("report.md"), "@TIMES@": read("times.md")}.items():
            doc = doc.replace(key, value)
        # Prose in lines of at most 78 columns; tables, headings and lists as they are.
        doc = "\n".join(l if len(l) <= 78 or l.startswith(("|", "#", "<", "-")) else textwrap.fill(l, 78)
                        for l in doc.split("\n"))
        open(os.path.join(root, "docs/performance.md"), "w").write(doc)
        readme = open(os.path.join(root, "README.md")).read()
        note = f"({machine}; {compiler}; {when})"
        for block, source in (("scale", "scale.md"), ("headline", "headline.md"), ("times", "verdict.md")):
            readme = re.sub(rf"(<!-- {block}:begin [^>]*-->\n).*?(<!-- {block}:end -->)",
                            lambda m: f"{m.group(1)}{read(source)}\n\n{note}\n{m.group(2)}", readme, flags=re.S)
        open(os.path.join(root, "README.md"), "w").write(readme)


if __name__ == "__main__":
    main()
