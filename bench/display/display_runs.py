#!/usr/bin/env python3
"""Runs display_bench several times and prints the ratio table over the runs.

Each run is a new process: the window, its browser engine and the heap start
afresh, and on a shared machine their speed differs more from one process to
the next than between repetitions inside one. Each run writes Google Benchmark's
JSON report (--benchmark_out); per measurement the table gives the median of
the runs' times and ratios and the lowest and highest ratio. The pairs and their
targets are in bench/targets.json ("display").

  bench/display/display_runs.py --runs 3 -- --db-dir build-bench/db --benchmark_repetitions=5

Everything after "--" goes to display_bench unchanged (but --benchmark_out, which
this script sets).
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_BINARY = os.path.join(HERE, "..", "..", "build-bench", "bench", "display", "display_bench")
TARGETS_FILE = os.path.join(HERE, "..", "targets.json")

SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def load_pairs(path=TARGETS_FILE):
    with open(path) as f:
        return json.load(f)["display"]["pairs"]


def base_name(run_name):
    """'BM_ShowTask/small/manual_time' -> 'BM_ShowTask/small'."""
    for suffix in ("/manual_time", "/real_time"):
        if run_name.endswith(suffix):
            return run_name[: -len(suffix)]
    return run_name


def median_seconds(report):
    """{benchmark: median seconds per iteration (wall clock)} from one JSON report: the median of the
    repetitions where they are reported, else Google Benchmark's own median aggregate."""
    repetitions, aggregates = {}, {}
    for b in report["benchmarks"]:
        name = base_name(b.get("run_name", b["name"]))
        if b.get("error_occurred"):
            raise SystemExit("%s: %s" % (name, b.get("error_message", "error")))
        seconds = b["real_time"] * SECONDS[b.get("time_unit", "ns")]
        if b.get("run_type", "iteration") == "iteration":
            repetitions.setdefault(name, []).append(seconds)
        elif b.get("aggregate_name") == "median":
            aggregates[name] = seconds
    medians = dict(aggregates)
    medians.update({name: statistics.median(times) for name, times in repetitions.items()})
    return medians


def run_once(binary, args):
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "report.json")
        subprocess.run([binary] + args + ["--benchmark_out=" + out, "--benchmark_out_format=json"], check=True,
                       stdout=subprocess.DEVNULL)
        with open(out) as f:
            return json.load(f)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--binary", default=DEFAULT_BINARY)
    parser.add_argument("--json", help="also save the raw reports here (a list, one per run)")
    parser.add_argument("--from-json", help="make the table from reports saved with --json instead of running")
    parser.add_argument("args", nargs=argparse.REMAINDER, help="display_bench's arguments, after --")
    options = parser.parse_args()
    args = options.args[1:] if options.args[:1] == ["--"] else options.args

    if options.from_json:
        with open(options.from_json) as f:
            reports = json.load(f)
        if isinstance(reports, dict):  # one report written by display_bench itself
            reports = [reports]
    else:
        reports = [run_once(options.binary, args) for _ in range(options.runs)]
    if options.json:
        with open(options.json, "w") as f:
            json.dump(reports, f, indent=1)
    for number, report in enumerate(reports):
        load = report.get("context", {}).get("load_avg", [])
        print("run %d: load average %s" % (number + 1, " ".join("%.2f" % x for x in load)))

    runs = [median_seconds(report) for report in reports]
    print("\n%d run(s); medians over the runs of each run's medians; ratio = time / reference time\n" % len(runs))
    print("| measurement | time | reference | ratio | %d runs | target | |" % len(runs))
    print("|---|---:|---:|---:|---:|---:|---|")
    for pair in load_pairs():
        found = [(run[pair["measured"]], run[pair["reference"]]) for run in runs
                 if run.get(pair["measured"], 0) > 0 and run.get(pair["reference"], 0) > 0]
        if not found:
            continue
        ratios = [time / reference for time, reference in found]
        ratio = statistics.median(ratios)
        target = pair["max_ratio"]
        verdict = "" if target is None else ("PASS" if ratio <= target else "MISS")
        print("| %s | %.2f ms | %.2f ms | %.3f | %.3f-%.3f | %s | %s |" % (
            pair["what"], 1e3 * statistics.median(t for t, _ in found), 1e3 * statistics.median(r for _, r in found),
            ratio, min(ratios), max(ratios), "" if target is None else "%.2f" % target, verdict))
    return 0


if __name__ == "__main__":
    sys.exit(main())
