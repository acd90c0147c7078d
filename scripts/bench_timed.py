#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Turn vqhash_timed's output into the performance page's times.

usage: bench_timed.py RESULTS OUTDIR

RESULTS holds maps/runR/*.txt and hash/runR/*.txt: the output of each
process of each run of `vqhash_timed maps` and `vqhash_timed hash`
(scripts/bench --timed makes them). In each run, a case's time is the mean
over every round of every process, leaving out rounds above OUTLIER times
the median; a ratio is the ratio of two such means. The spread of a figure
is (largest - least) / mean over the runs, and a figure whose spread is
above SPREAD_LIMIT is marked, and decides nothing. Writes to OUTDIR:
  timed.md           the page's times: the maps' table by key shape, the
                     floor, and the hash paths' gains;
  timed_headline.md  the README's times: vqhash's ns, and its ratio to each
                     peer, each marked ✗ where it spread above the limit.
"""
import glob
import os
import re
import statistics
import sys
from collections import defaultdict

OUTLIER = 1.3
SPREAD_LIMIT = 0.03
WORKS = [("lookup_hit", "lookup hit"), ("lookup_miss", "lookup miss"), ("add_remove", "insert + remove"),
         ("overwrite", "overwrite")]
SHAPES = [("len", "random 16-byte keys"), ("prefix", "16-byte keys sharing their first bytes (`user:0…`)")]
SIZES = [8, 32, 256, 4096]
PEERS = [("plain-visitors", "plain-visitors"), ("std::unordered_map", "`std::unordered_map`")]
FLOOR = "inline-floor"
# The hash paths, each against the build that leaves it out: (what is kept,
# the build with it, the build without it).
GAINS = [("SSE2 against the portable hash", "sse2", "portable"),
         ("AVX2 and the wide pass against SSE2 alone", "simd", "sse2"),
         ("the masked tail against bytes one at a time, with AVX2", "simd", "bytetail"),
         ("the masked tail against bytes one at a time, SSE2 alone", "sse2", "sse2-bytetail")]


def read_run(folder):
    """{case: mean ns per operation} of one run, and its processes' gate lines."""
    rounds, gates = defaultdict(list), []
    for path in sorted(glob.glob(os.path.join(folder, "*.txt"))):
        for line in open(path):
            f = line.split()
            if line.startswith("# floor"):
                gates.append(line.strip())
            elif len(f) == 4 and not line.startswith("#"):
                rounds[f[1]].append(float(f[2]))
    means = {}
    for case, values in rounds.items():
        med = statistics.median(values)
        kept = [v for v in values if v <= OUTLIER * med]
        means[case] = (statistics.fmean(kept), len(kept))
    return means, gates


def runs(folder):
    return [read_run(d) for d in sorted(glob.glob(os.path.join(folder, "run*")))]


def spread(values):
    return (max(values) - min(values)) / statistics.fmean(values) if len(values) > 1 else float("nan")


def figure(values, fmt):
    """A cell: the mean over the runs, and its spread, marked when above the limit."""
    if not values:
        return "—"
    s = spread(values)
    mark = " ✗" if s > SPREAD_LIMIT else ""
    return f"{fmt.format(statistics.fmean(values))} ({s:.1%}){mark}"


def over_runs(all_runs, num, den=None):
    """The value of case num (divided by case den) in each run that has it."""
    out = []
    for means, _ in all_runs:
        if num in means and (den is None or den in means):
            out.append(means[num][0] / (means[den][0] if den else 1.0))
    return out


def name(work, mp, n, shape):
    return f"{work}/{mp}/n:{n}/{shape}:16"


def maps_section(all_runs):
    out = []
    rounds = min((m[1] for means, _ in all_runs for m in means.values()), default=0)
    out.append(f"ns per operation for vqhash, and vqhash's time divided by each peer's, as the mean of "
               f"{len(all_runs)} runs; in brackets, the spread over the runs, (largest − least) / mean. "
               f"A figure marked ✗ spread more than {SPREAD_LIMIT:.0%} and decides nothing. Each run is "
               f"the mean of at least {rounds} rounds (`bench/timed.cpp` gives the method).\n")
    for shape, label in SHAPES:
        out.append(f"#### {label}")
        out.append("| operation | n | vqhash, ns | ÷ " + " | ÷ ".join(p for _, p in PEERS) + " | ÷ inline floor |")
        out.append("|---|---:|---:|" + "---:|" * (len(PEERS) + 1))
        for work, wlabel in WORKS:
            for n in SIZES:
                vq = name(work, "vqhash", n, shape)
                cells = [figure(over_runs(all_runs, vq), "{:.1f}")]
                cells += [figure(over_runs(all_runs, vq, name(work, p, n, shape)), "{:.2f}") for p, _ in PEERS]
                cells.append(figure(over_runs(all_runs, vq, name(work, FLOOR, n, shape)), "{:.2f}"))
                out.append(f"| {wlabel} | {n} | " + " | ".join(cells) + " |")
        out.append("")
    return out


def hash_section(all_runs):
    out = ["### Hash paths, in time",
           "Each path against the same library built without it, loaded side by side in one process: the "
           "gain is the time without the path divided by the time with it, less one, for `hash_func` over 64 "
           "keys at random offsets and for `VQ_get` of a present key at n = 8. In brackets, the spread of the "
           f"gain's ratio over {len(all_runs)} runs; ✗ marks one above {SPREAD_LIMIT:.0%}.\n"]
    lengths = sorted({int(m.group(1)) for means, _ in all_runs for c in means
                      for m in [re.search(r"/len:(\d+)$", c)] if m})
    builds = sorted({c.split("/")[1] for means, _ in all_runs for c in means})
    out.append("| path | call | " + " | ".join(str(n) for n in lengths) + " |")
    out.append("|---|---|" + "---:|" * len(lengths))
    for label, kept, without in GAINS:
        if kept not in builds or without not in builds:
            continue
        for call, case in (("`hash_func`", "hash_func/{}/len:{}"), ("`VQ_get`", "get/{}/n:8/len:{}")):
            cells = []
            for ln in lengths:
                ratios = over_runs(all_runs, case.format(without, ln), case.format(kept, ln))
                if not ratios:
                    cells.append("—")
                    continue
                s = spread(ratios)
                cells.append(f"{statistics.fmean(ratios) - 1:+.0%} ({s:.1%})" + (" ✗" if s > SPREAD_LIMIT else ""))
            out.append(f"| {label} | {call} | " + " | ".join(cells) + " |")
    out.append("\nns per call of the build as shipped (`simd`):\n")
    out.append("| call | " + " | ".join(str(n) for n in lengths) + " |")
    out.append("|---|" + "---:|" * len(lengths))
    for call, case in (("`hash_func`", "hash_func/simd/len:{}"), ("`VQ_get`", "get/simd/n:8/len:{}")):
        out.append(f"| {call} | " + " | ".join(figure(over_runs(all_runs, case.format(ln)), "{:.1f}")
                                             for ln in lengths) + " |")
    out.append("")
    return out


def headline(all_runs):
    """The README's times: each operation at n = 8, 32 and 256, on both key
    shapes; a cell is vqhash's ns, then its ratio to each peer."""
    sizes = (8, 32, 256)
    rows = ["| operation | keys | " + " | ".join(f"n = {n}" for n in sizes) + " |",
            "|---|---|" + "---:|" * len(sizes)]

    def short(values, fmt):
        return "—" if not values else fmt.format(statistics.fmean(values)) + (" ✗" if spread(values) > SPREAD_LIMIT else "")

    for work, wlabel in WORKS:
        for shape, slabel in (("len", "random"), ("prefix", "prefixed")):
            cells = []
            for n in sizes:
                vq = name(work, "vqhash", n, shape)
                parts = [short(over_runs(all_runs, vq), "{:.1f}")]
                parts += [short(over_runs(all_runs, vq, name(work, p, n, shape)), "{:.2f}") for p, _ in PEERS]
                cells.append(" · ".join(parts))
            rows.append(f"| {wlabel} | {slabel} | " + " | ".join(cells) + " |")
    return "\n".join(rows) + "\n"


def main():
    results, outdir = sys.argv[1:]
    page = ["### Times"]
    maps = runs(os.path.join(results, "maps"))
    if maps:
        page += maps_section(maps)
        with open(os.path.join(outdir, "timed_headline.md"), "w") as f:
            f.write(headline(maps))
    hashes = runs(os.path.join(results, "hash"))
    if hashes:
        page += hash_section(hashes)
    if not maps and not hashes:
        page.append("No timed run (`scripts/bench --timed`) has been made.\n")
    with open(os.path.join(outdir, "timed.md"), "w") as f:
        f.write("\n".join(page) + "\n")


if __name__ == "__main__":
    main()
