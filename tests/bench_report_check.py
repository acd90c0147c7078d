#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""scripts/bench_report.py on a small fixture of results, whose answers are
known: in two cells (two code layouts, one key set, one repeat each),
vqhash takes half the time of every peer on lookup hits, twice their time
on misses, half in one cell and twice in the other on overwrites, and the
same as theirs on insert + remove. The README's verdict must say faster,
slower and mixed accordingly, for each peer it names.

    bench_report_check.py SOURCE_DIR
"""
import json
import pathlib
import re
import subprocess
import sys
import tempfile

src = pathlib.Path(sys.argv[1])
MAPS = ["vqhash", "plain-visitors", "absl::flat_hash_map", "std::unordered_map<string>",
        "std::unordered_map<string_view>", "uthash", "GHashTable"]
# vqhash's time over every peer's, per workload and cell (layout).
RATIO = {"lookup_hit": (0.5, 0.5), "lookup_miss": (2.0, 2.0), "overwrite": (0.5, 2.0), "add_remove": (1.0, 1.0)}
faults = []
with tempfile.TemporaryDirectory() as work:
    times = pathlib.Path(work) / "times"
    times.mkdir()
    for layout in (0, 1):
        records = []
        for w, ratios in RATIO.items():
            for n in (8, 32, 256):
                for shape in ("len", "prefix"):
                    for mp in MAPS:
                        ns = 10.0 * (ratios[layout] if mp == "vqhash" else 1.0)
                        records.append({"name": f"{w}/{mp}/n:{n}/{shape}:16", "items_per_second": 1e9 / ns})
        (times / f"{layout}-1-1.json").write_text(json.dumps({"benchmarks": records}))
    done = subprocess.run([sys.executable, str(src / "scripts" / "bench_report.py"), work], capture_output=True, text=True)
    if done.returncode != 0:
        faults.append(f"the report failed on the fixture:\n{done.stderr}")
    else:
        verdict = (pathlib.Path(work) / "verdict.md").read_text()
        lines = [line for line in verdict.splitlines() if line.startswith("- Against ")]
        want = ["faster in every cell for lookup hit at n = 8, 32, 256",
                "slower in every cell for lookup miss at n = 8, 32, 256",
                "mixed for insert + remove at n = 8, 32, 256; overwrite at n = 8, 32, 256"]
        if len(lines) < 2:
            faults.append(f"the verdict names fewer than two peers:\n{verdict}")
        for line in lines:
            for words in want:
                if words not in line:
                    faults.append(f"the verdict does not say '{words}': {line}")
        table = (pathlib.Path(work) / "times.md").read_text()
        if not re.search(r"\| lookup hit \| random \| 8 \| 5\.0 \[5\.0, 5\.0\] \| 0\.50 \[0\.50, 0\.50\] faster", table):
            faults.append(f"the time table's lookup hit row is not vqhash's 5.0 ns, 0.50 faster:\n{table}")
for f in faults:
    print(f"bench_report_check: {f}", file=sys.stderr)
print(f"bench_report_check: {'ok' if not faults else f'{len(faults)} faults'}")
sys.exit(1 if faults else 0)
