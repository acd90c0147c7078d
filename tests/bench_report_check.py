#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""scripts/bench_timed.py leaves out a process whose calls ran slowly from
start to end, and a run left with no process, and counts them on the page;
and it marks a figure that only one run has.

usage: bench_report_check.py SCRIPTS_DIR"""
import os
import sys
import tempfile

sys.path.insert(0, sys.argv[1])
import bench_timed  # noqa: E402

HIT = "lookup_hit/{}/n:8/len:16"


def process(path, vqhash, calls, floor=4000):
    with open(path, "w") as f:
        f.write("# ns_per_tick 0.4 cpu 1\n")
        f.write(f"0 {HIT.format('vqhash')} {vqhash} 3\n0 {HIT.format('plain-visitors')} 10.0 3\n")
        f.write(f"# floor {floor} to {floor + 100} probes 9 passed 9 timeouts 0 moves 0 cpu 1 "
                f"vector floor 0 to 0 call floor {calls} to {calls + 50}\n")


def fixture(root, slow_run):
    """Three runs of two processes that time vqhash at 8 ns; one process
    of the first run, or both of the third (slow_run), run their calls
    slowly and time vqhash at 16 ns."""
    for run in (1, 2, 3):
        d = os.path.join(root, f"run{run}")
        os.makedirs(d)
        for p in (1, 2):
            slow = (run == 3) if slow_run else (run == 1 and p == 1)
            process(os.path.join(d, f"{p}.txt"), 16.0 if slow else 8.0, 1700 if slow else 1150, 4000 + 100 * p)


failures = []
for slow_run, runs_left, left_out in ((False, 3, (1, 6)), (True, 2, (2, 6))):
    with tempfile.TemporaryDirectory() as root:
        fixture(root, slow_run)
        runs, _, slow = bench_timed.read_runs(root)
        ratios = bench_timed.over_runs(runs, HIT.format("vqhash"), HIT.format("plain-visitors"))
        if len(runs) != runs_left or slow != left_out or any(abs(r - 0.8) > 1e-9 for r in ratios):
            failures.append(f"slow run {slow_run}: {len(runs)} runs, left out {slow}, ratios {ratios}")
        if bench_timed.slow_sentence(slow).split()[:3] != [str(left_out[0]), "of", str(left_out[1])]:
            failures.append(f"slow run {slow_run}: sentence {bench_timed.slow_sentence(slow)!r}")
# A figure that only one run has cannot show that it held.
if not bench_timed.figure([0.8], "{:.2f}").endswith("✗"):
    failures.append(f"one run's figure unmarked: {bench_timed.figure([0.8], '{:.2f}')!r}")
print("\n".join(failures) or "ok")
sys.exit(1 if failures else 0)
