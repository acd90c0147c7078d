#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Turn vqhash_timed's output into the performance page's times.

usage: bench_timed.py RESULTS OUTDIR

RESULTS holds maps/runR/*.txt, hash/runR/*.txt and alike/runR/*.txt: the
output of each process of each run of `vqhash_timed maps`, `vqhash_timed
hash` and `vqhash_timed maps --alike` (scripts/bench --timed makes them).
In each run, a case's time is the mean of its times over every round of
every process, leaving out the rounds above TRIM times their median (a
slow state of the host that the probes let through). The mean, not a
quantile: a map's time moves with where its blocks sit, in more than one
mode for some cases, and a quantile of a mixture jumps with the share of
its modes that a run happened to meet, where the mean moves with it in
proportion. A ratio is the ratio of two such means. The spread of a figure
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

SPREAD_LIMIT = 0.03
TRIM = 1.3
# A process whose fastest call probe, as a share of its fastest scalar
# probe, is above SLOW_CALLS times the median share ran its calls slowly
# from start to end, and the runner's gate, which follows the fastest
# probes of the process itself, could not see it: its times are left out.
# The share sits near one value for every other process, whatever the
# host's speed, and far above it in that state.
SLOW_CALLS = 1.25
WORKS = [("lookup_hit", "lookup hit"), ("lookup_miss", "lookup miss"), ("add_remove", "insert + remove"),
         ("overwrite", "overwrite")]
SHAPES = [("len", "random 16-byte keys"), ("prefix", "16-byte keys sharing their first bytes (`user:0…`)")]
SIZES = [8, 32, 256, 4096]
PEERS = [("plain-visitors", "plain-visitors"), ("std::unordered_map", "`std::unordered_map`")]
FLOOR = "inline-floor"
# The hash paths, each against the build that leaves it out: (the path the
# verdict is about, the comparison, the build with it, the build without
# it, the shortest key it serves). AVX2 takes over past the first 64
# bytes; the masked tail ends a sum past them without AVX2, and past the
# wide pass (about 320 bytes) with it.
GAINS = [("the SSE2 pass", "SSE2 against the portable hash", "sse2", "portable", 0),
         ("AVX2", "AVX2 and the wide pass against SSE2 alone", "simd", "sse2", 65),
         ("the masked tail", "the masked tail against bytes one at a time, with AVX2", "simd", "bytetail", 321),
         ("the masked tail", "the masked tail against bytes one at a time, SSE2 alone", "sse2", "sse2-bytetail", 65)]


def read_process(path):
    """A process's results, {case: [ns per operation by round]}, and the
    fastest probe it saw (its lowest floor) and fastest call probe, in
    clock ticks (None where it printed none)."""
    rounds, floor, calls = defaultdict(list), None, None
    for line in open(path):
        f = line.split()
        if line.startswith("# floor"):
            floor = int(f[2])
            m = re.search(r" call floor (\d+)", line)
            calls = (int(m.group(1)) or None) if m else None
        elif len(f) == 4 and not line.startswith("#"):
            rounds[f[1]].append(float(f[2]))
    return rounds, floor, calls


def read_runs(folder):
    """Each run's {case: (mean ns per operation, rounds)}, how much the
    host's speed moved between processes, and how many processes of how
    many were left out for slow calls (SLOW_CALLS).

    The host's own speed moves from minute to minute, by a tenth here, and
    the probes follow it: a process's times are scaled by the fastest probe
    of all processes over the fastest probe it saw itself, to what they
    would be at the fastest state seen."""
    runs = [[read_process(p) for p in sorted(glob.glob(os.path.join(d, "*.txt")))]
            for d in sorted(glob.glob(os.path.join(folder, "run*")))]
    total = sum(len(run) for run in runs)
    shares = [calls / floor for run in runs for _, floor, calls in run if floor and calls]
    usual = statistics.median(shares) if shares else None
    runs = [[(v, floor) for v, floor, calls in run
             if not (usual and floor and calls and calls / floor > SLOW_CALLS * usual)] for run in runs]
    left_out = total - sum(len(run) for run in runs)
    floors = [floor for run in runs for _, floor in run if floor]
    best = min(floors, default=None)
    out = []
    for run in runs:
        rounds = defaultdict(list)
        for values, floor in run:
            scale = best / floor if best and floor else 1.0
            for case, vs in values.items():
                rounds[case].extend(v * scale for v in vs)
        means = {}
        for case, values in rounds.items():
            median = statistics.median(values)
            means[case] = (statistics.fmean(v for v in values if v <= TRIM * median), len(values))
        if means:  # a run whose every process was left out is no run
            out.append(means)
    moved = max(floors) / best - 1 if floors else 0.0
    return out, moved, (left_out, total)


def spread(values):
    return (max(values) - min(values)) / statistics.fmean(values) if len(values) > 1 else float("nan")


def figure(values, fmt, with_spread=True):
    """A cell: the mean over the runs, and its spread, marked when above the limit."""
    if not values:
        return "—"
    if len(values) < 2:  # one run has it: no spread, and it decides nothing
        return fmt.format(values[0]) + (" (1 run)" if with_spread else "") + " ✗"
    s = spread(values)
    mark = " ✗" if s > SPREAD_LIMIT else ""
    return fmt.format(statistics.fmean(values)) + (f" ({s:.1%})" if with_spread else "") + mark


def over_runs(all_runs, num, den=None):
    """The value of case num (divided by case den) in each run that has it."""
    out = []
    for means in all_runs:
        if num in means and (den is None or den in means):
            out.append(means[num][0] / (means[den][0] if den else 1.0))
    return out


def name(work, mp, n, shape):
    return f"{work}/{mp}/n:{n}/{shape}:16"


def add_remove_ratio(runs, n, shape):
    """vqhash's insert + remove over plain-visitors' in each run that has both."""
    return over_runs(runs, name("add_remove", "vqhash", n, shape), name("add_remove", "plain-visitors", n, shape))


def slow_sentence(slow):
    left_out, total = slow
    return (f" {left_out} of {total} processes ran their calls slowly throughout and are left out "
            f"(`scripts/bench_timed.py`, SLOW_CALLS)." if left_out else "")


def maps_section(all_runs, moved, alike, slow):
    out = []
    def least_rounds(big):
        return min((m[1] for means in all_runs for case, m in means.items() if (f"/n:{SIZES[-1]}/" in case) == big),
                   default=0)

    rounds, rounds_big = least_rounds(False), least_rounds(True)
    out.append(f"ns per operation for vqhash, and vqhash's time divided by each peer's, as the mean of "
               f"{len(all_runs)} runs; in brackets, the spread over the runs, (largest − least) / mean. "
               f"A figure marked ✗ spread more than {SPREAD_LIMIT:.0%} and decides nothing. Each run's "
               f"figure is the mean of at least {rounds} rounds ({rounds_big} at n = {SIZES[-1]}, whose long repetitions "
               f"pass the probes less often), leaving out rounds above {TRIM} times their "
               f"median (`bench/timed.cpp` gives the method, `scripts/bench_timed.py` why the mean). The "
               f"host's speed moved by up to {moved:.0%} between processes, as the probes saw it; each "
               f"process's times are scaled to the fastest state seen.{slow_sentence(slow)}\n")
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
    out.append("How far vqhash is from the floor, and why: a lookup through vqhash calls `VQ_get`, which calls "
               "the list library's `JX_iterate`, which calls the visitor through a pointer for each element of "
               "the chain; where the first bytes agree, the visitor's second step is one jump more, and keys "
               "that sit at different offsets in their 16-byte blocks are compared by `strcmp`, one call more. "
               "The floor inlines all of it into the benchmark's loop. The runs' keys sit at random spacing, so "
               "fifteen hits in sixteen take that `strcmp`; keys that each start a heap block of their own sit "
               "alike, and are compared inline.\n")
    # Storing and removing, against the same design's plain visitors.
    # vqhash's insert + remove over plain-visitors', by key shape and n.
    plain = {(shape, n): add_remove_ratio(all_runs, n, shape) for shape, _ in SHAPES for n in (8, 32, 256)}
    worst = [(statistics.fmean(r), spread(r), n, shape) for (shape, n), r in plain.items() if r]
    if worst:
        top = max(worst)
        ceiling = max(r * (1 + sp) for r, sp, _, _ in worst)
        out.append(f"Insert + remove at n ≤ 256 takes at most {top[0]:.2f} of plain-visitors' time, on either key "
                   f"shape (n = {top[2]}, {'random' if top[3] == 'len' else 'prefixed'} keys, spread {top[1]:.1%}); "
                   f"raised by its own spread, no case comes above {ceiling:.2f}.\n")
    if worst and alike:
        # The same, with the keys placed as separate heap blocks place them.
        parts, held = [], []
        for shape, label in (("prefix", "prefixed"), ("len", "random")):
            pairs = [(add_remove_ratio(alike, n, shape), plain[shape, n]) for n in (8, 32, 256)]
            if all(a for a, _ in pairs):
                cells = [figure(a, "{:.2f}") for a, _ in pairs]
                parts.append(f"with {label} keys {cells[0]}, {cells[1]} and {cells[2]}")
                held += [(statistics.fmean(a), statistics.fmean(r)) for a, r in pairs
                         if r and spread(a) <= SPREAD_LIMIT and spread(r) <= SPREAD_LIMIT]
        if parts:
            why = ""
            # Named only where figures that held show it: keys alike at most
            # 1.00 of plain-visitors' time in every such case, and above it
            # at random offsets in one at least.
            if held and all(a <= 1.0 for a, _ in held) and any(r > 1.0 for _, r in held):
                why = (". The time vqhash loses at random offsets goes to the `strcmp` its visitor calls for keys "
                       "at different offsets after a first step of its own, where plain-visitors calls `strcmp` "
                       "at once")
            out.append("With every key of a round at one offset in its 16-byte block instead, as keys that each "
                       "start a heap block of their own sit (`vqhash_timed --alike`), insert + remove takes "
                       + parts[0] + " of plain-visitors' time at n = 8, 32 and 256"
                       + "".join("; " + p for p in parts[1:]) + f"{why}.\n")
    return out


def hash_section(all_runs, slow):
    out = ["### Hash paths, in time",
           "Each path against the same library built without it, loaded side by side in one process: the "
           "gain is the time without the path divided by the time with it, less one, for `hash_func` over 64 "
           "keys at random offsets and for `VQ_get` of a present key at n = 8. In brackets, the spread of the "
           f"gain's ratio over {len(all_runs)} runs; ✗ marks one above {SPREAD_LIMIT:.0%}."
           f"{slow_sentence(slow)}\n"]
    lengths = sorted({int(m.group(1)) for means in all_runs for c in means
                      for m in [re.search(r"/len:(\d+)$", c)] if m})
    builds = sorted({c.split("/")[1] for means in all_runs for c in means})
    out.append("| path | call | " + " | ".join(str(n) for n in lengths) + " |")
    out.append("|---|---|" + "---:|" * len(lengths))
    calls = (("`hash_func`", "hash_func/{}/len:{}"), ("`VQ_get`", "get/{}/n:8/len:{}"))
    rows = []  # (path, label, call, [(length, gain, spread, served)])
    for path, label, kept, without, serves in GAINS:
        if kept not in builds or without not in builds:
            continue
        for call, case in calls:
            cells = []
            for ln in lengths:
                ratios = over_runs(all_runs, case.format(without, ln), case.format(kept, ln))
                if ratios:
                    cells.append((ln, statistics.fmean(ratios) - 1, spread(ratios), ln >= serves))
            rows.append((path, label, call, cells))
    # Where a path is not reached, its two builds run the same code: what
    # they differ by there is layout and noise, a bar for the gains too.
    # A figure that spread above the limit decides nothing, the bar included.
    noise = max((abs(g) for *_, cells in rows for _, g, sp, served in cells if not served and sp <= SPREAD_LIMIT),
                default=0.0)
    verdicts = {}
    for path, label, call, cells in rows:
        text = {ln: f"{g:+.0%} ({sp:.1%})" + (" ✗" if sp > SPREAD_LIMIT else "") for ln, g, sp, _ in cells}
        out.append(f"| {label} | {call} | " + " | ".join(
            (text[ln] if served else f"*{text[ln]}*") for ln, _, _, served in cells) + " |")
        beyond = [str(ln) for ln, g, sp, served in cells if served and sp <= SPREAD_LIMIT and g > max(sp, noise)]
        verdicts.setdefault(path, [])
        if beyond:
            verdicts[path].append(f"{call} at {', '.join(beyond)} bytes ({label.split(', ')[-1]})"
                                  if ", " in label else f"{call} at {', '.join(beyond)} bytes")
    out.append("\nIn italics, lengths the path does not serve: there the two builds run the same code, and the "
               f"largest of those figures that held within the limit, {noise:.0%}, is what layout and noise alone "
               "make. A path is kept where, at a length it serves, it gains more than both that and its "
               "spread, and the spread held within the limit:\n")
    for path, where in verdicts.items():
        out.append(f"- {path[0].upper() + path[1:]}: " + (f"gains so through {'; '.join(where)}; kept." if where
                                     else "no such gain at any length it serves."))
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

    for work, wlabel in WORKS:
        for shape, slabel in (("len", "random"), ("prefix", "prefixed")):
            cells = []
            for n in sizes:
                vq = name(work, "vqhash", n, shape)
                parts = [figure(over_runs(all_runs, vq), "{:.1f}", False)]
                parts += [figure(over_runs(all_runs, vq, name(work, p, n, shape)), "{:.2f}", False) for p, _ in PEERS]
                cells.append(" · ".join(parts))
            rows.append(f"| {wlabel} | {slabel} | " + " | ".join(cells) + " |")
    return "\n".join(rows) + "\n"


def main():
    results, outdir = sys.argv[1:]
    page = ["### Times"]
    maps, moved, slow = read_runs(os.path.join(results, "maps"))
    alike, _, _ = read_runs(os.path.join(results, "alike"))
    if maps:
        page += maps_section(maps, moved, alike, slow)
        with open(os.path.join(outdir, "timed_headline.md"), "w") as f:
            f.write(headline(maps))
    hashes, _, hash_slow = read_runs(os.path.join(results, "hash"))
    if hashes:
        page += hash_section(hashes, hash_slow)
    if not maps and not hashes:
        page.append("No timed run (`scripts/bench --timed`) has been made.\n")
    with open(os.path.join(outdir, "timed.md"), "w") as f:
        f.write("\n".join(page) + "\n")


if __name__ == "__main__":
    main()
