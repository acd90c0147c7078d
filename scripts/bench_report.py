#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Turn Google Benchmark JSON from vqhash_bench into tables and a chart.

usage: bench_report.py RESULTS.json [MORE.json ...] OUTDIR

Prints one Markdown table per workload and key length: ns/op for each map
at each n, and vqhash's time divided by each peer's (below 1 means vqhash is
faster). Writes OUTDIR/report.md and, for gnuplot, OUTDIR/WORKLOAD-lenL.dat
(first line: n and the maps' names). The maps, their order and the sizes are
read from the results, as the benchmark registered them. A case whose
repetitions scatter (coefficient of variation over 10%) is flagged.
"""
import json
import re
import sys
from collections import defaultdict

WORKLOADS = [("lookup_hit", "lookup of present keys (second buffer)"),
             ("lookup_miss", "lookup of absent keys"),
             ("add_remove", "store new keys with add, then remove them (per operation)"),
             ("overwrite", "overwrite present keys with set")]
CV_LIMIT = 0.10


def main():
    *results, outdir = sys.argv[1:]
    data = {"benchmarks": [b for r in results for b in json.load(open(r))["benchmarks"]]}
    ns_op = defaultdict(dict)     # (workload, len) -> {(map, n): ns}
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
        m = re.match(r"(\w+)/(.+)/n:(\d+)/len:(\d+)", name)
        if m:
            work, mp, n, ln = m.group(1), m.group(2), int(m.group(3)), int(m.group(4))
            order.setdefault(mp, b.get("family_index", len(order)))
            NS.add(n)
            if work == "memory":
                memory[mp][n] = b["bytes_per_key"]
            elif "items_per_second" in b:
                ns_op[(work, ln)][(mp, n)] = 1e9 / b["items_per_second"]
            continue
        m = re.match(r"hash/(\w+)/len:(\d+)", name)
        if m and "items_per_second" in b:
            hashes[(m.group(1), int(m.group(2)))] = 1e9 / b["items_per_second"]

    NS = sorted(NS)
    MAPS = sorted(order, key=order.get)
    scattered = sorted((cv, name) for name, cv in cvs.items() if cv > CV_LIMIT)
    # Maps that ran in any workload: a map missing from one of them sat it out.
    present = {mp for table in ns_op.values() for (mp, _) in table}
    out = []
    for work, title in WORKLOADS:
        for ln in (16, 256):
            table = ns_op.get((work, ln), {})
            if not table:
                continue
            out.append(f"### {work}, {ln}-byte keys: {title}\n")
            out.append("| map | " + " | ".join(f"n={n}" for n in NS) + " | vqhash ÷ map |")
            out.append("|---|" + "---:|" * len(NS) + "---|")
            with open(f"{outdir}/{work}-len{ln}.dat", "w") as dat:
                dat.write("n " + " ".join(f'"{m}"' for m in MAPS) + "\n")
                for n in NS:
                    dat.write(f"{n} " + " ".join(
                        f"{table[(m, n)]:.2f}" if (m, n) in table else "NaN" for m in MAPS) + "\n")
            for mp in MAPS:
                if not any((mp, n) in table for n in NS):
                    if mp in present:
                        out.append(f"| {mp} | " + " | ".join("—" for _ in NS) + " | cannot remove keys |")
                    continue
                cells = [f"{table[(mp, n)]:.1f}" if (mp, n) in table else "—" for n in NS]
                ratios = [f"{table[('vqhash', n)] / table[(mp, n)]:.2f}"
                          for n in NS if (mp, n) in table and ("vqhash", n) in table]
                out.append(f"| {mp} | " + " | ".join(cells) + " | " + " / ".join(ratios) + " |")
            out.append("")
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
              "see the end of report.md", file=sys.stderr)
    text = "\n".join(out)
    print(text)
    open(f"{outdir}/report.md", "w").write(text + "\n")


if __name__ == "__main__":
    main()
