#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Turn the benchmark results into the performance page's tables.

usage: bench_report.py [RESULTS.json ...] [--instructions DIR]
                       [--main-compiler NAME] [--compiler NAME DIR]
                       [--scale TIMES DIR] OUTDIR

RESULTS.json are Google Benchmark outputs of vqhash_bench (times, heap per
key); with --instructions, DIR holds a callgrind run of vqhash_instructions
(ops.txt and its dumps out.*), and each --compiler DIR another one, of
vqhash's cases with the library built by another compiler. Writes to OUTDIR:
  report.md   the page's tables, short: one table per operation in
              instructions (the maps of PAGE_MAPS, and prefixed keys for
              vqhash and the plain visitors), the cost of one more chain
              element, the hash by key length, the heap per key, and the
              compilers side by side (the page's times are
              bench_timed.py's);
  details.md  every case of every map and key shape, times and counts, and
              the cases whose repetitions scatter;
  headline.md the README's table;
  scale.md    with --scale (vqhash_scale's output, and a callgrind run of
              it), the README's figures for 10^3 ... 10^6 keys;
  WORKLOAD-lenL.dat, for gnuplot (first line: n and the maps' names).
The maps, their order and the sizes are read from the results, as the
benchmarks registered them.
"""
import glob
import os
import json
import re
import sys
from collections import defaultdict

SHAPES = {"len": "{}-byte keys", "prefix": "{}-byte keys that share their first bytes (user:0…)"}
CASE = re.compile(r"(\w+)/(.+?)/n:(\d+)/(len|prefix):(\d+)(?:/|$)")
# What one rejected element may cost (JX_iterate and the visitor), in
# instructions.
REJECT_TARGET = 18
WORKLOADS = [("lookup_hit", "lookup of present keys (second buffer)"),
             ("lookup_miss", "lookup of absent keys"),
             ("add_remove", "store new keys with add, then remove them (per operation)"),
             ("overwrite", "overwrite present keys with set")]
CV_LIMIT = 0.10
# The page's operation tables: these maps, 16-byte keys; the prefixed keys
# for vqhash and the plain visitors, the design's two visitors.
PAGE_MAPS = ["vqhash", "plain-visitors", "absl::flat_hash_map", "std::unordered_map", "GHashTable", "uthash"]
PREFIX_MAPS = ["vqhash", "plain-visitors"]
HEAP_MAPS = ["vqhash", "vqhash::unique_table", "absl::flat_hash_map", "std::unordered_map", "GHashTable", "uthash"]
# The key lengths of the page's hash table: the one pass's edges, and long keys.
HASH_LENGTHS = [0, 16, 64, 65, 256, 1024]


def instructions(folder):
    """{case name: instructions per operation} from a callgrind run."""
    ops = dict(fields for fields in (line.split() for line in open(os.path.join(folder, "ops.txt")))
               if len(fields) == 2)
    out = {}
    for dump in glob.glob(os.path.join(folder, "out.*")):
        name = total = None
        for line in open(dump):
            if line.startswith("desc: Trigger: Client Request: "):
                name = line[len("desc: Trigger: Client Request: "):].strip()
            elif line.startswith("totals: "):
                total = int(line.split()[1])
        if name in ops and total is not None:
            out[name] = total / int(ops[name])
    return out


def ratio_cells(table, mp, NS):
    return [f"{table[('vqhash', n)] / table[(mp, n)]:.2f}"
            for n in NS if (mp, n) in table and ("vqhash", n) in table]


# The README's headline: a few cases, in instructions, for these maps.
HEADLINE_MAPS = ["vqhash", "absl::flat_hash_map", "std::unordered_map"]
HEADLINE_CASES = [("lookup_hit", 8), ("lookup_hit", 32), ("lookup_hit", 4096), ("lookup_miss", 8),
                  ("add_remove", 8), ("overwrite", 8)]
# vqhash's own cases, compared across compilers.
COMPILER_CASES = [("lookup_hit", 8), ("lookup_hit", 32), ("lookup_miss", 8), ("lookup_miss", 32),
                  ("add_remove", 8), ("overwrite", 8)]


def reject_cost(counted, mp, kind):
    """Instructions that one more rejected element costs a lookup, or None."""
    c = {}
    for name, per_op in counted.items():
        m = re.match(r"reject/(.+)/(\w+)/chain:(\d+)$", name)
        if m and m.group(1) == mp and m.group(2) == kind:
            c[int(m.group(3))] = per_op
    return (c[128] - c[64]) / 64 if 64 in c and 128 in c else None


def cell(value, fmt):
    """A table cell: the figure, or a dash where there is none."""
    return "—" if value is None else fmt.format(value)


def case_count(counted, work, mp, n, shape="len", ln=16):
    return counted.get(f"{work}/{mp}/n:{n}/{shape}:{ln}")


def headline(counted):
    """The README's table, from the counts."""
    rows = ["| operation, 16-byte keys | n | " + " | ".join(f"`{m}`" for m in HEADLINE_MAPS) + " |",
            "|---|---:|" + "---:|" * len(HEADLINE_MAPS)]
    for work, n in HEADLINE_CASES:
        cells = [case_count(counted, work, mp, n) for mp in HEADLINE_MAPS]
        rows.append(f"| {work.replace('_', ' ')} | {n} | " +
                    " | ".join(cell(c, "{:.0f}") for c in cells) + " |")
    r = reject_cost(counted, "vqhash", "random")
    if r is not None:
        rows.append(f"\nOne more element in a chain costs a lookup {r:.1f} instructions.")
    return "\n".join(rows)


def compilers_table(by_compiler):
    """vqhash's counts under each compiler: {compiler: counted}."""
    names = list(by_compiler)
    out = ["### vqhash by compiler (instructions, -O3)",
           "| case | " + " | ".join(names) + " |", "|---|" + "---:|" * len(names)]
    rows = [(f"{w.replace('_', ' ')}, n={n}", [case_count(c, w, "vqhash", n) for c in by_compiler.values()])
            for w, n in COMPILER_CASES]
    for kind, label in (("random", "one rejected element, random keys"),
                        ("prefix", "one rejected element, keys sharing their first bytes")):
        rows.append((label, [reject_cost(c, "vqhash", kind) for c in by_compiler.values()]))
    for label, cells in rows:
        out.append(f"| {label} | " + " | ".join(cell(c, "{:.1f}") for c in cells) + " |")
    out.append("")
    return out


def page(counted, ir_op, memory, NS, by_compiler):
    """The performance page's tables of counts, as lines. ir_op is main()'s
    table of counts by workload and key shape; the times come from
    bench_timed.py."""
    out = []
    titles = dict(WORKLOADS)
    for work, _ in WORKLOADS:
        table = {}
        for (w, shape, ln), cases in ir_op.items():
            if w == work and ln == 16:
                for (mp, n), v in cases.items():
                    table[(mp if shape == "len" else f"{mp}, prefixed keys", n)] = v
        if not table:
            continue
        out.append(f"### {work.replace('_', ' ')}: {titles[work]}")
        out.append("| instructions, 16-byte keys | " + " | ".join(f"n={n}" for n in NS) + " |")
        out.append("|---|" + "---:|" * len(NS))
        for row in PAGE_MAPS + [f"{m}, prefixed keys" for m in PREFIX_MAPS]:
            if any((row, n) in table for n in NS):
                out.append(f"| {row} | " + " | ".join(cell(table.get((row, n)), "{:.0f}") for n in NS) + " |")
        out.append("")
    maps = [m for m in PAGE_MAPS if reject_cost(counted, m, "random") is not None]
    if maps:
        out.append("### One more element in a chain")
        out.append("What a lookup pays for each element it rejects, in instructions: misses in a chain of 128 keys "
                   "of one bucket, less misses in a chain of 64, per element.\n")
        out.append("| map | random keys | keys sharing their first bytes |")
        out.append("|---|---:|---:|")
        for mp in maps:
            out.append(f"| {mp} | " + " | ".join(cell(reject_cost(counted, mp, k), "{:.1f}")
                                                for k in ("random", "prefix")) + " |")
        out.append("")
    hashed = defaultdict(list)
    for name, per_op in counted.items():
        m = re.match(r"hash/len:(\d+)/align:(\d+)$", name)
        if m and int(m.group(1)) in HASH_LENGTHS:
            hashed[int(m.group(1))].append(per_op)
    if hashed:
        out.append("### hash_func by key length")
        out.append("Instructions per call, the caller's loop included, over the 16 offsets of the key's first byte.\n")
        out.append("| key length | fewest | most |")
        out.append("|---:|---:|---:|")
        for ln in sorted(hashed):
            out.append(f"| {ln} | {min(hashed[ln]):.0f} | {max(hashed[ln]):.0f} |")
        out.append("")
    if memory:
        out.append("### Heap per stored key")
        out.append("Bytes, allocator statistics, a process per case; 16-byte keys, borrowed by all but "
                   "`vqhash::unique_table`.\n")
        out.append("| map | " + " | ".join(f"n={n}" for n in NS) + " |")
        out.append("|---|" + "---:|" * len(NS))
        for mp in HEAP_MAPS:
            if mp in memory:
                out.append(f"| {mp} | " + " | ".join(cell(memory[mp].get(n), "{:.1f}") for n in NS) + " |")
        out.append("")
    if len(by_compiler) > 1:
        out.extend(compilers_table(by_compiler))
    return out


def scale(times_file, counted, hit):
    """The README's scale figures: lookups at 10^3 ... 10^6 keys, the
    chains' spread, and where a growing map does better. counted is the
    scale run's counts; hit the main run's lookup hits of 16-byte keys,
    {(map, n): instructions} at n = 8 ... 4096, for the crossing point."""
    times, fills, spread = {}, {}, {}
    for line in open(times_file):
        f = line.split()
        if f and f[0] == "time":
            times[(f[1], int(f[2]))] = float(f[3])
        elif f and f[0] == "fill":
            fills[(f[1], int(f[2]))] = float(f[3])
        elif f and f[0] == "chains":
            spread[f[1]] = (int(f[2]), int(f[3]), int(f[4]))
    sizes = sorted({n for (_, n) in times})
    if not sizes:
        return ""
    top, below = sizes[-1], sizes[-2]
    # Past the last measured size, vqhash's time grows as its chains do:
    # linearly, at the rate of the last decade measured.
    guess = times[("vqhash", top)] + (times[("vqhash", top)] - times[("vqhash", below)]) * (10 * top - top) / (top - below)
    head = "| keys | " + " | ".join(f"10^{len(str(n)) - 1}" for n in sizes) + " | 10^%d |" % len(str(top))
    rows = [head, "|---|" + "---:|" * (len(sizes) + 1)]

    def fmt_ns(ns):
        if ns >= 60e9:
            return f"{ns / 60e9:.0f} min"
        if ns >= 1e9:
            return f"{ns / 1e9:.1f} s"
        if ns >= 1e6:
            return f"{ns / 1e6:.1f} ms"
        return f"{ns / 1000:.1f} µs" if ns >= 1000 else f"{ns:.0f} ns"

    for mp, label in (("vqhash", "vqhash lookup"), ("std::unordered_map", "`std::unordered_map` lookup")):
        cells = [fmt_ns(times[(mp, n)]) if (mp, n) in times else "—" for n in sizes]
        last = f"about {fmt_ns(guess)} (extrapolated)" if mp == "vqhash" else "—"
        rows.append(f"| {label}, time | " + " | ".join(cells) + f" | {last} |")
        counts = [counted.get(f"scale/{mp}/n:{n}") for n in sizes]
        rows.append(f"| {label}, instructions | " + " | ".join(cell(c, "{:.0f}") for c in counts) + " | — |")
    # Filling an empty table with n new keys: each store walks a chain that
    # grows with n, so the whole fill grows with n squared.
    for mp, label in (("vqhash", "vqhash fill with n new keys"), ("std::unordered_map", "`std::unordered_map` fill")):
        if not any((mp, n) in fills for n in sizes):
            continue
        cells = [fmt_ns(fills[(mp, n)]) if (mp, n) in fills else "—" for n in sizes]
        last = "—"
        if mp == "vqhash" and (mp, top) in fills:
            last = f"about {fmt_ns(fills[(mp, top)] * 100)} (extrapolated, n squared)"
        rows.append(f"| {label}, time | " + " | ".join(cells) + f" | {last} |")
    text = "\n".join(rows) + "\n"
    if "numbered" in spread and "random" in spread:
        n = spread["random"][0]
        text += (f"\nAt {n} keys (n/32 = {n // 32}) the chains hold {spread['random'][1]} to {spread['random'][2]} "
                 f"random keys, and {spread['numbered'][1]} to {spread['numbered'][2]} numbered ones "
                 f"(`key1`, `key2`, ...): a byte sum spreads such keys unevenly.")
    # Where std::unordered_map's lookup hit starts to cost fewer instructions.
    ns = sorted({n for (_, n) in hit})
    cross = None
    for lo, hi in zip(ns, ns[1:]):
        d_lo = hit.get(("vqhash", lo), 0) - hit.get(("std::unordered_map", lo), 0)
        d_hi = hit.get(("vqhash", hi), 0) - hit.get(("std::unordered_map", hi), 0)
        if d_lo <= 0 < d_hi:
            cross = lo + (hi - lo) * (-d_lo) / (d_hi - d_lo)
            break
    faster = [n for n in sizes if times.get(("std::unordered_map", n), 1e300) < times.get(("vqhash", n), 0)]
    if cross is not None:
        text += (f" From about {cross:.0f} keys on, `std::unordered_map` finds a key in fewer instructions"
                 + (f", and at {faster[0]} keys it is {times[('vqhash', faster[0])] / times[('std::unordered_map', faster[0])]:.1f}"
                    f" times faster in time" if faster else "")
                 + ": past a few hundred keys a map that grows is the better choice.")
    return text + "\n"


def main():
    args = sys.argv[1:]
    counted, count_dir = {}, None
    if "--instructions" in args:
        i = args.index("--instructions")
        count_dir = args[i + 1]
        counted = instructions(count_dir)
        del args[i:i + 2]
    # --compiler NAME DIR: vqhash's cases counted with the library built by
    # another compiler, beside the main build's (named by --main-compiler).
    others = {}
    while "--compiler" in args:
        i = args.index("--compiler")
        others[args[i + 1]] = instructions(args[i + 2])
        del args[i:i + 3]
    scale_args = None
    if "--scale" in args:
        i = args.index("--scale")
        scale_args = (args[i + 1], instructions(args[i + 2]))
        del args[i:i + 3]
    main_compiler = "main build"
    if "--main-compiler" in args:
        i = args.index("--main-compiler")
        main_compiler = args[i + 1]
        del args[i:i + 2]
    *results, outdir = args
    data = {"benchmarks": [b for r in results for b in json.load(open(r))["benchmarks"]]}
    ns_op = defaultdict(dict)     # (workload, shape, len) -> {(map, n): ns}
    ir_op = defaultdict(dict)     # the same in instructions
    memory = defaultdict(dict)    # map -> {n: bytes}
    hashes = {}
    # Where a case was repeated, only its median counts; its coefficient of
    # variation says how far the repetitions scatter.
    cvs = {b["run_name"]: b["real_time"] for b in data["benchmarks"] if b.get("aggregate_name") == "cv"}
    medians = {b["run_name"] for b in data["benchmarks"] if b.get("aggregate_name") == "median"}
    data["benchmarks"] = [dict(b, name=b["run_name"]) if b.get("aggregate_name") == "median" else b
                          for b in data["benchmarks"]
                          if b.get("aggregate_name") == "median"
                          or (b.get("run_type") != "aggregate" and b.get("run_name", b["name"]) not in medians)]
    order, NS = {}, set()  # map -> the index of its first registered case
    for b in data["benchmarks"]:
        name = b["name"]
        m = CASE.match(name)
        if m:
            work, mp, n, shape, ln = m.group(1), m.group(2), int(m.group(3)), m.group(4), int(m.group(5))
            order.setdefault(mp, b.get("family_index", len(order)))
            NS.add(n)
            if work == "memory":
                memory[mp][n] = b["bytes_per_key"]
            elif "items_per_second" in b:
                ns_op[(work, shape, ln)][(mp, n)] = 1e9 / b["items_per_second"]
            continue
        m = re.match(r"hash/(\w+)/len:(\d+)", name)
        if m and "items_per_second" in b:
            hashes[(m.group(1), int(m.group(2)))] = 1e9 / b["items_per_second"]

    for name, per_op in counted.items():
        m = CASE.match(name)
        if m:
            work, mp, n, shape, ln = m.group(1), m.group(2), int(m.group(3)), m.group(4), int(m.group(5))
            ir_op[(work, shape, ln)][(mp, n)] = per_op
            NS.add(n)
    # Maps in the order the programs list them; the counts keep that order
    # in ops.txt, after any map the times named.
    if count_dir:
        for line in open(os.path.join(count_dir, "ops.txt")):
            m = CASE.match(line.split()[0])
            if m:
                order.setdefault(m.group(2), len(order) + 10000)
    NS = sorted(NS)
    MAPS = sorted(order, key=order.get)
    scattered = sorted((cv, name) for name, cv in cvs.items() if cv > CV_LIMIT)
    # Maps that ran in any workload: a map missing from one of them sat it out.
    present = {mp for table in list(ns_op.values()) + list(ir_op.values()) for (mp, _) in table}
    out = []
    shapes = sorted({(sh, ln) for (_, sh, ln) in list(ns_op) + list(ir_op)}, key=lambda x: (x[0] != "len", x[1]))

    def table_rows(table, fmt, what):
        rows = ["| map | " + " | ".join(f"n={n}" for n in NS) + f" | vqhash ÷ map ({what}) |",
                "|---|" + "---:|" * len(NS) + "---|"]
        for mp in MAPS:
            if not any((mp, n) in table for n in NS):
                if mp in present:
                    rows.append(f"| {mp} | " + " | ".join("—" for _ in NS) + " | cannot remove keys |")
                continue
            cells = [fmt.format(table[(mp, n)]) if (mp, n) in table else "—" for n in NS]
            rows.append(f"| {mp} | " + " | ".join(cells) + " | " + " / ".join(ratio_cells(table, mp, NS)) + " |")
        return rows

    for work, title in WORKLOADS:
        for shape, ln in shapes:
            times = ns_op.get((work, shape, ln), {})
            counts = ir_op.get((work, shape, ln), {})
            if not times and not counts:
                continue
            out.append(f"#### {work}, {SHAPES[shape].format(ln)}: {title}\n")
            if times:
                if shape == "len":
                    with open(f"{outdir}/{work}-len{ln}.dat", "w") as dat:
                        dat.write("n " + " ".join(f'"{m}"' for m in MAPS) + "\n")
                        for n in NS:
                            dat.write(f"{n} " + " ".join(
                                f"{times[(m, n)]:.2f}" if (m, n) in times else "NaN" for m in MAPS) + "\n")
                out.append("ns per operation:\n")
                out.extend(table_rows(times, "{:.1f}", "time"))
                out.append("")
            if counts:
                out.append("instructions per operation (callgrind):\n")
                out.extend(table_rows(counts, "{:.0f}", "instructions"))
                out.append("")
    if counted:
        reject_maps = [mp for mp in MAPS if any(reject_cost(counted, mp, k) is not None for k in ("random", "prefix"))]
        if reject_maps:
            out.append("#### one more element in a chain, rejected by a lookup (instructions, callgrind)\n")
            out.append(f"Misses in a chain of 128 keys of one bucket, less misses in a chain of 64, per element: "
                       f"the walk's step and the visitor's reject. Target for vqhash: at most {REJECT_TARGET}.\n")
            out.append("| map | random keys | keys sharing their first bytes |")
            out.append("|---|---:|---:|")
            for mp in reject_maps:
                cells = [reject_cost(counted, mp, kind) for kind in ("random", "prefix")]
                out.append(f"| {mp} | " + " | ".join(cell(c, "{:.1f}") for c in cells) + " |")
            out.append("")
            r = reject_cost(counted, "vqhash", "random")
            if r is not None and r > REJECT_TARGET:
                print(f"warning: a rejected element costs vqhash {r:.1f} instructions, "
                      f"over the target of {REJECT_TARGET}", file=sys.stderr)
        hashed = {}
        for name, per_op in counted.items():
            m = re.match(r"hash/len:(\d+)/align:(\d+)$", name)
            if m:
                hashed[(int(m.group(1)), int(m.group(2)))] = per_op
        if hashed:
            lens = sorted({l for l, _ in hashed})
            aligns = sorted({a for _, a in hashed})
            out.append("#### hash_func: instructions per call by key length and alignment (callgrind)\n")
            out.append("| key length | " + " | ".join(f"{a}" for a in aligns) + " |")
            out.append("|---:|" + "---:|" * len(aligns))
            for l in lens:
                out.append(f"| {l} | " + " | ".join(f"{hashed.get((l, a), 0):.0f}" for a in aligns) + " |")
            out.append("\n(columns: the key's first byte mod 16; the caller's loop included)\n")
        if "get_empty/len:16" in counted:
            out.append(f"VQ_get of a 16-byte key whose bucket is empty: {counted['get_empty/len:16']:.0f} "
                       "instructions per lookup (the caller's loop included).\n")
    if hashes:
        out.append("### hash_func against strlen (ns per key)\n")
        out.append("| key length | hash_func | strlen | ratio |")
        out.append("|---:|---:|---:|---:|")
        for ln in sorted({l for (_, l) in hashes}):
            h, s = hashes.get(("hash_func", ln)), hashes.get(("strlen", ln))
            if h and s:
                out.append(f"| {ln} | {h:.1f} | {s:.1f} | {h / s:.2f} |")
        out.append("")
    if memory:
        out.append("### heap per stored key (bytes, allocator statistics, 16-byte keys)\n")
        out.append("| map | " + " | ".join(f"n={n}" for n in NS) + " |")
        out.append("|---|" + "---:|" * len(NS))
        for mp in MAPS:
            if mp in memory:
                out.append(f"| {mp} | " + " | ".join(
                    f"{memory[mp][n]:.1f}" if n in memory[mp] else "—" for n in NS) + " |")
        out.append("")
    if scattered:
        out.append(f"### warning: {len(scattered)} cases scatter by more than {CV_LIMIT:.0%} "
                   "(coefficient of variation of their repetitions)\n")
        out.extend(f"- {name}: {cv:.0%}" for cv, name in reversed(scattered))
        out.append("")
        print(f"warning: {len(scattered)} cases have a coefficient of variation over {CV_LIMIT:.0%}; "
              "see the end of details.md", file=sys.stderr)
    if counted and others:
        out.extend(compilers_table({main_compiler: counted, **others}))
    open(f"{outdir}/details.md", "w").write("\n".join(out) + "\n")
    text = "\n".join(page(counted, ir_op, memory, NS, {main_compiler: counted, **others}))
    print(text)
    open(f"{outdir}/report.md", "w").write(text + "\n")
    if counted:
        open(f"{outdir}/headline.md", "w").write(headline(counted) + "\n")
    if scale_args:
        open(f"{outdir}/scale.md", "w").write(scale(scale_args[0], scale_args[1],
                                                           ir_op.get(("lookup_hit", "len", 16), {})))


if __name__ == "__main__":
    main()
