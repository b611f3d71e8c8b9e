#!/usr/bin/env python3
"""Runs display_bench several times and prints its ratio table over the runs.

Each run is a new process: the window, its browser engine and the heap start
afresh, and on a shared machine their speed differs more from one process to
the next than between repetitions inside one. Per measurement the table gives
the median of the runs' times and ratios and the lowest and highest ratio.

  bench/display/display_runs.py --runs 3 -- --db-dir build-bench/db --benchmark_repetitions=5

Everything after "--" goes to display_bench unchanged.
"""

import argparse
import os
import statistics
import subprocess
import sys

DEFAULT_BINARY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build-bench", "bench",
                              "display", "display_bench")


def table_rows(output):
    """The rows of display_bench's closing table: {measurement: (time, reference, ratio, target)}."""
    rows = {}
    for line in output.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 6 or cells[0] == "measurement" or cells[0].startswith("---"):
            continue
        rows[cells[0]] = (cells[1], cells[2], float(cells[3]), cells[4])
    return rows


def milliseconds(text):
    return float(text.split()[0])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--binary", default=DEFAULT_BINARY)
    parser.add_argument("args", nargs=argparse.REMAINDER, help="display_bench's arguments, after --")
    options = parser.parse_args()
    args = options.args[1:] if options.args[:1] == ["--"] else options.args

    runs = []
    for number in range(options.runs):
        done = subprocess.run([options.binary] + args, check=True, stdout=subprocess.PIPE, text=True)
        if "ERROR OCCURRED" in done.stdout:
            sys.exit("run %d reported an error:\n%s" % (number + 1, done.stdout))
        for line in done.stdout.splitlines():
            if line.startswith("Load average"):
                print("run %d: %s" % (number + 1, line.split(";")[0]))
        runs.append(table_rows(done.stdout))

    print("\n%d run(s); medians over the runs of each run's medians; ratio = time / reference time\n" % len(runs))
    print("| measurement | time | reference | ratio | %d runs | target | |" % len(runs))
    print("|---|---:|---:|---:|---:|---:|---|")
    for what in runs[0]:
        found = [run[what] for run in runs if what in run]
        ratios = [f[2] for f in found]
        ratio = statistics.median(ratios)
        target = found[0][3]
        verdict = ("PASS" if ratio <= float(target) else "MISS") if target else ""
        print("| %s | %.2f ms | %.2f ms | %.3f | %.3f-%.3f | %s | %s |" % (
            what, statistics.median(milliseconds(f[0]) for f in found),
            statistics.median(milliseconds(f[1]) for f in found), ratio, min(ratios), max(ratios), target, verdict))


if __name__ == "__main__":
    main()
