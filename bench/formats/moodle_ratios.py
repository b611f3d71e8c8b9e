#!/usr/bin/env python3
"""Moodle XML against qel import, in one run: 10,000 tasks with 100,000 answers
(gen_large_db's pages) written as Moodle XML and read back through the format
layer (moodle_roundtrip), against `qel import` copying the same bank between two
SQLite files. Prints each time, the ratio (target at most 2) and the peak memory
of each process.

  bench/formats/moodle_ratios.py [--runs N] [--tasks N --answers-per-task K]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from machine import processor_model  # noqa: E402

TARGET = 2.0


def timed(command, env):
    """(seconds, peak RSS in MB) of one run: the wall time of the process, or the
    seconds it prints of its own phase ("seconds S"); exits on failure."""
    with tempfile.TemporaryFile() as err, tempfile.TemporaryFile() as out:
        start = time.monotonic()
        proc = subprocess.Popen(command, env=env, stdout=out, stderr=err)
        _, status, usage = os.wait4(proc.pid, 0)
        seconds = time.monotonic() - start
        if os.waitstatus_to_exitcode(status) != 0:
            err.seek(0)
            sys.exit("%s failed:\n%s" % (" ".join(command[:2]), err.read().decode(errors="replace")))
        out.seek(0)
        for line in out.read().decode(errors="replace").splitlines():
            if line.startswith("seconds "):
                seconds = float(line.split()[1])
    return seconds, usage.ru_maxrss / 1024.0


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    build = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build")
    p.add_argument("--qel", default=os.path.join(build, "cli", "qel"))
    p.add_argument("--gen", default=os.path.join(build, "bench", "gen_large_db"))
    p.add_argument("--roundtrip", default=os.path.join(build, "bench", "formats", "moodle_roundtrip"))
    p.add_argument("--tasks", type=int, default=10000)
    p.add_argument("--answers-per-task", type=int, default=10)
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--smoke", action="store_true", help="one short round on 20 tasks")
    a = p.parse_args()
    if a.smoke:
        a.tasks, a.answers_per_task, a.runs = 20, 5, 1

    work = tempfile.mkdtemp(prefix="qel-moodle-bench-")
    os.chmod(work, 0o700)
    try:
        prefix_file = os.path.join(work, "bench.ini")
        source = os.path.join(work, "source.sqlite")
        subprocess.run([a.gen, "--tasks", str(a.tasks), "--answers-per-task", str(a.answers_per_task), "--force",
                        "--prefix-file", prefix_file, source], check=True, stdout=subprocess.DEVNULL)
        env = dict(os.environ)
        with open(prefix_file, encoding="ascii") as f:
            for line in f:
                if line.startswith("ContentKeyPrefix="):
                    env["QEL_CONTENT_KEY_PREFIX"] = line.strip()[len("ContentKeyPrefix="):]
        env.pop("QEL_DATABASE_PASSWORD", None)
        xml = os.path.join(work, "bank.xml")
        rows = []
        for _ in range(a.runs):
            target = os.path.join(work, "copy.sqlite")
            if os.path.exists(target):
                os.remove(target)
            imported = timed([a.qel, "import", source, target], env)
            written = timed([a.roundtrip, "write", xml, str(a.tasks), str(a.answers_per_task)], env)
            read = timed([a.roundtrip, "read", xml], env)
            rows.append((imported, written, read))
        size = os.path.getsize(xml) / 1e6
    finally:
        shutil.rmtree(work, ignore_errors=True)

    med = lambda k, i: statistics.median(r[k][i] for r in rows)  # noqa: E731
    ratio = (med(1, 0) + med(2, 0)) / med(0, 0)
    print("machine: %s, %d CPUs, load %s" % (processor_model(), os.cpu_count(),
                                            " ".join("%.1f" % x for x in os.getloadavg())))
    print("%d tasks, %d answers, Moodle XML %.1f MB; medians of %d runs" % (
        a.tasks, a.tasks * a.answers_per_task, size, a.runs))
    print("qel import sqlite -> sqlite  %7.2f s  peak %6.1f MB" % (med(0, 0), med(0, 1)))
    print("Moodle XML write             %7.2f s  peak %6.1f MB" % (med(1, 0), med(1, 1)))
    print("Moodle XML read              %7.2f s  peak %6.1f MB" % (med(2, 0), med(2, 1)))
    for name, k in (("write", 1), ("read", 2)):
        print("ratio %-5s / import            x%.2f  (target at most x%.1f): %s" % (
            name, med(k, 0) / med(0, 0), TARGET, "pass" if med(k, 0) / med(0, 0) <= TARGET else "FAIL"))
    print("ratio (write + read) / import    x%.2f  (target at most x%.1f): %s" % (
        ratio, TARGET, "pass" if ratio <= TARGET else "FAIL"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
