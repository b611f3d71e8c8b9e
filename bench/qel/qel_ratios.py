#!/usr/bin/env python3
"""qel against the one-thread OpenSSL reference on one generated database.

Each round runs, one after another: the reference (qel_reference: every page of
both tables read through sqlite3 and deciphered with OpenSSL, writing nothing),
`qel search` over all pages, `qel export` of all tasks into an empty folder,
`qel verify`, and batch_bench (bulk deciphering alone, rows in memory). The
table gives, per measurement, the median over the rounds of

    ratio = qel's rows per second / the reference's rows per second,

each qel run compared with the reference run of its own round (both handle
every row of t_Tasks and t_Answers), and the peak resident memory of
`qel export`. Nothing here is a test; the smoke mode only checks that every
program runs and agrees on the row count.

The content key prefix is read from the prefix file (`ContentKeyPrefix=...`,
as gen_large_db writes it) and handed to the programs in the environment
variable QEL_CONTENT_KEY_PREFIX, never on a command line; it is printed nowhere.

usage: qel_ratios.py --db DB --prefix-file FILE [--build DIR] [--runs N]
                     [--export-dir DIR] [--pattern TEXT] [--jobs N] [--smoke] [--json FILE]
"""

import argparse
import datetime
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# The machine helper lives one folder up.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from machine import processor_model  # noqa: E402

TARGETS = {"search": 4.0, "export": 3.0, "verify": 4.0}
RSS_LIMIT_MB = 300.0


def read_prefix(path):
    with open(path, encoding="ascii") as f:
        for line in f:
            line = line.strip()
            if line.startswith("ContentKeyPrefix="):
                return line[len("ContentKeyPrefix="):]
            if len(line) == 32:
                return line
    sys.exit("%s holds no ContentKeyPrefix line" % path)


def timed(command, env, ok_codes=(0,), stdout=subprocess.DEVNULL, cpu=None):
    """(wall seconds, peak RSS in MB, stdout or None) of one run; exits on an unexpected status.
    With `cpu` (a list), the run's user + system CPU seconds are appended to it."""
    with tempfile.TemporaryFile() as err:
        start = time.monotonic()
        proc = subprocess.Popen(command, env=env, stdout=stdout, stderr=err)
        out = proc.stdout.read() if stdout == subprocess.PIPE else None
        _, status, usage = os.wait4(proc.pid, 0)  # this child's own peak memory
        seconds = time.monotonic() - start
        code = os.waitstatus_to_exitcode(status)
        if code not in ok_codes:
            err.seek(0)
            sys.exit("%s exited with %d:\n%s" % (" ".join(command[:2]), code, err.read().decode(errors="replace")))
    if cpu is not None:
        cpu.append(usage.ru_utime + usage.ru_stime)
    return seconds, usage.ru_maxrss / 1024.0, out


def batch_ratios(binary, env, smoke):
    """({name: ratio} of BatchDecipherer (1 and 2 threads) to the reference, rows in memory;
    batch_bench's context: its build and the Blowfish lane count)."""
    args = [binary, "--benchmark_format=json"]
    args.append("--benchmark_min_time=0.000001" if smoke else "--benchmark_min_time=1")
    _, _, out = timed(args, env, stdout=subprocess.PIPE)
    rates = {}
    done = json.loads(out)
    for b in done["benchmarks"]:
        if "error_occurred" in b and b["error_occurred"]:
            sys.exit("batch_bench: %s: %s" % (b["name"], b.get("error_message")))
        rates[b["name"]] = b["items_per_second"]
    ratios = {}
    for size, label in (("0", "4 KiB"), ("1", "40-1200 B")):
        ref = rates["BM_Rows/reference/short:%s/real_time" % size]
        for threads in (1, 2):
            got = rates["BM_Rows/batch/short:%s/real_time/threads:%d" % (size, threads)]
            ratios["BatchDecipherer, %d thread%s, pages of %s" % (threads, "s" if threads > 1 else "", label)] = got / ref
    return ratios, done.get("context", {})


def one_round(a, tools, env, export_root):
    cpu = []
    load = os.getloadavg()
    ref_seconds, _, out = timed([tools["reference"], a.db], env, stdout=subprocess.PIPE, cpu=cpu)
    ref = json.loads(out)
    rows = ref["rows"]
    jobs = ["--jobs", str(a.jobs)] if a.jobs else []
    result = {"rows": rows, "reference s": ref_seconds}

    t, _, _ = timed([tools["qel"], "search", a.db, a.pattern, "--quiet"] + jobs, env, ok_codes=(0, 1), cpu=cpu)
    result["search"] = (t, ref_seconds / t)

    target = tempfile.mkdtemp(prefix="round-", dir=export_root)
    os.rmdir(target)
    t, rss, _ = timed([tools["qel"], "export", a.db, target, "--quiet"] + jobs, env, cpu=cpu)
    written = sum(1 for name in os.listdir(target) if name.endswith(".htm"))
    result["export"] = (t, ref_seconds / t)
    result["export rss"] = rss
    result["export files"] = written
    # Removed at once (untimed, about half a minute) and flushed, so that the next
    # measurement does not share the machine with the export's write-back, and the
    # rounds do not pile gigabytes of exports into the file cache one after another.
    shutil.rmtree(target)
    os.sync()

    t, _, _ = timed([tools["qel"], "verify", a.db, "--quiet"] + jobs, env, cpu=cpu)
    result["verify"] = (t, ref_seconds / t)
    result["cpu s"] = dict(zip(("reference", "search", "export", "verify"), cpu))

    result["batch"], context = batch_ratios(tools["batch"], env, a.smoke)
    result["build"] = context.get("build", "not reported")
    result["lanes"] = context.get("blowfish_lanes", "not reported")
    result["load"] = [load, os.getloadavg()]
    return result


def fmt_spread(values):
    return "%.2f-%.2f" % (min(values), max(values)) if len(values) > 1 else ""


def report(a, rounds):
    n = len(rounds)
    loads = [x[0] for r in rounds for x in r["load"]]
    print("%s, %s, %d of %d CPUs, %d round(s), database %s (%d rows: tasks and answers), load average %.2f to %.2f" % (
        datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds"), processor_model(),
        len(os.sched_getaffinity(0)), os.cpu_count() or 1, n,
        os.path.basename(a.db), rounds[0]["rows"], min(loads), max(loads)))
    print("build (batch_bench's): %s; Blowfish lanes %s" % (rounds[0]["build"], rounds[0]["lanes"]))
    print("ratio = qel's rows per second / the reference's (one thread, sqlite3 + OpenSSL); medians over the rounds")
    print()
    print("| measurement | time | reference | ratio | %d rounds | target | |" % n)
    print("|---|---:|---:|---:|---:|---:|---|")
    ref_median = statistics.median(r["reference s"] for r in rounds)
    for name, label in (("search", "qel search, all pages"), ("export", "qel export, all tasks (files written)"),
                        ("verify", "qel verify")):
        times = [r[name][0] for r in rounds]
        ratios = [r[name][1] for r in rounds]
        ratio = statistics.median(ratios)
        verdict = "PASS" if ratio >= TARGETS[name] else "MISS"
        print("| %s | %.2f s | %.2f s | %.2f | %s | %.1f | %s |" % (
            label, statistics.median(times), ref_median, ratio, fmt_spread(ratios), TARGETS[name], verdict))
    rss = [r["export rss"] for r in rounds]
    print("| qel export, peak resident memory | %.0f MB | | | %.0f-%.0f MB | < %.0f MB | %s |" % (
        statistics.median(rss), min(rss), max(rss), RSS_LIMIT_MB, "PASS" if max(rss) < RSS_LIMIT_MB else "MISS"))
    for name in rounds[0]["batch"]:
        ratios = [r["batch"][name] for r in rounds]
        print("| %s (rows in memory) | | | %.2f | %s | | |" % (name, statistics.median(ratios), fmt_spread(ratios)))
    print()
    print("export wrote %d page files per round" % rounds[0]["export files"])
    # CPU time (user + system, all threads), medians: what each needed whatever
    # the load. qel's work spread evenly over every core would take its CPU
    # time / cores of wall time; an estimate, not a measurement.
    cores = len(os.sched_getaffinity(0))  # the CPUs this run may use (taskset), not the machine's
    ref_cpu = statistics.median(r["cpu s"]["reference"] for r in rounds)
    print("CPU time, medians: reference %.1f s" % ref_cpu, end="")
    for name in ("search", "export", "verify"):
        got = statistics.median(r["cpu s"][name] for r in rounds)
        print("; %s %.1f s (x%.2f if spread evenly over %d cores)" % (name, got, ref_cpu / (got / cores), cores), end="")
    print()


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--db", required=True)
    p.add_argument("--prefix-file", required=True)
    p.add_argument("--build", default="build-bench", help="the CMake build folder (default build-bench)")
    p.add_argument("--qel", help="the qel program (default BUILD/cli/qel)")
    p.add_argument("--reference", help="the reference program (default BUILD/bench/qel/qel_reference)")
    p.add_argument("--batch-bench", help="the batch benchmark (default BUILD/bench/qel/batch_bench)")
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--export-dir", help="where the exports go (a temporary folder in it, removed at the end; "
                   "about 4.5 GB per round on the large database)")
    p.add_argument("--pattern", default="zqxwvj", help="what qel search looks for (default: a word in no page)")
    p.add_argument("--jobs", type=int, default=0, help="qel's --jobs (default: qel's own, one per core)")
    p.add_argument("--smoke", action="store_true", help="one short round: every program runs and gives its result")
    p.add_argument("--json", help="write the rounds' raw figures here")
    a = p.parse_args()

    tools = {"qel": a.qel or os.path.join(a.build, "cli", "qel"),
             "reference": a.reference or os.path.join(a.build, "bench", "qel", "qel_reference"),
             "batch": a.batch_bench or os.path.join(a.build, "bench", "qel", "batch_bench")}
    for name, path in tools.items():
        if not os.access(path, os.X_OK):
            sys.exit("no %s at %s (build it first)" % (name, path))
    env = dict(os.environ)
    env["QEL_CONTENT_KEY_PREFIX"] = read_prefix(a.prefix_file)
    env.pop("QEL_DATABASE_PASSWORD", None)

    export_root = tempfile.mkdtemp(prefix="qel-export-", dir=a.export_dir)
    os.chmod(export_root, 0o700)
    try:
        rounds = []
        for i in range(1 if a.smoke else a.runs):
            rounds.append(one_round(a, tools, env, export_root))
            print("round %d: reference %.2f s, search x%.2f, export x%.2f, verify x%.2f" % (
                i + 1, rounds[-1]["reference s"], rounds[-1]["search"][1], rounds[-1]["export"][1],
                rounds[-1]["verify"][1]), file=sys.stderr)
    finally:
        shutil.rmtree(export_root, ignore_errors=True)
    if a.json:
        with open(a.json, "w") as f:
            json.dump(rounds, f, indent=1)
    report(a, rounds)


if __name__ == "__main__":
    main()
