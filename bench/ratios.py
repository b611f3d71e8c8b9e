#!/usr/bin/env python3
"""Runs components_bench and prints, per workload, ours against OpenSSL.

The benchmark runs with repetitions (3 unless told); each side's median CPU time
is taken. The ratio is OpenSSL's time over ours for the same work, which
for the throughput workloads is the throughput ratio ours / OpenSSL: above 1 we
are faster. Where bench/targets.json sets a target for a workload, the row says
PASS or MISS.

--lanes 4,8 runs everything once per Blowfish lane count (QEL_BLOWFISH_LANES),
"auto" being the processor's own choice. --placement adds the placement table:
CBC decryption of 4 KiB with the cipher object and the stack at several distances
modulo 4 KiB, in components_bench and in placement_bench, a program of its own.

Builds nothing: point it at a built binary (see docs/benchmarks.md).
"""

import argparse
import json
import os
import subprocess
import sys

from machine import processor_model

DEFAULT_BINARY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build-bench", "bench",
                              "components_bench")

TARGETS_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "targets.json")


def load_targets(path=TARGETS_FILE):
    """Minimum ratio per (workload, size) from bench/targets.json; size None for the workloads without one."""
    with open(path) as f:
        entries = json.load(f)["components"]["targets"]
    return {(t["workload"], t["size"]): t["min_ratio"] for t in entries}


# Table order; workloads not listed come last.
ORDER = ["BM_Init", "BM_EncryptBlock", "BM_CbcDecrypt", "BM_CbcEncrypt", "BM_Cfb8Encrypt", "BM_Cfb8Decrypt",
         "BM_CfbBlockEncrypt", "BM_CfbBlockDecrypt", "BM_Ofb", "BM_Ctr", "BM_Md5", "BM_Base64Encode",
         "BM_Base64Decode", "BM_RowKey", "BM_Md5Lifetime", "BM_DecryptContent"]


def sort_key(key):
    workload, size = key
    rank = ORDER.index(workload) if workload in ORDER else len(ORDER)
    return rank, workload, int(size or 0)


def show_size(size):
    if size is None:
        return ""
    n = int(size)
    for unit, scale in (("MiB", 1 << 20), ("KiB", 1 << 10)):
        if n >= scale and n % scale == 0:
            return "%d %s" % (n // scale, unit)
    return "%d B" % n


def parse_name(run_name):
    """'BM_CbcDecrypt/ours/65536' -> ('BM_CbcDecrypt', 'ours', '65536')."""
    parts = run_name.split("/")
    return parts[0], parts[1], (parts[2] if len(parts) > 2 else None)


PLACED = "BM_CbcDecryptPlaced"


def lanes_env(lanes):
    env = dict(os.environ)
    env.pop("QEL_BLOWFISH_LANES", None)
    if lanes != "auto":
        env["QEL_BLOWFISH_LANES"] = lanes
    return env


def run(binary, repetitions, min_time, bench_filter, interleave, env=None):
    # Without interleaving the repetitions of a benchmark run back to back and each
    # side runs right after the other, so both see the same load on a shared machine.
    cmd = [binary, "--benchmark_format=json", "--benchmark_repetitions=%d" % repetitions,
           "--benchmark_report_aggregates_only=true",
           "--benchmark_enable_random_interleaving=%s" % ("true" if interleave else "false")]
    if min_time is not None:
        cmd.append("--benchmark_min_time=%g" % min_time)
    if bench_filter:
        cmd.append("--benchmark_filter=" + bench_filter)
    done = subprocess.run(cmd, check=True, stdout=subprocess.PIPE, env=env)
    return json.loads(done.stdout)


def is_median(b):
    """The median aggregate, or the only run when there was a single repetition."""
    if b.get("run_type") == "aggregate":
        return b.get("aggregate_name") == "median"
    return b.get("repetitions", 1) <= 1


def medians(report):
    """{(workload, size): {side: (ns per op, bytes per second or None)}} from the median aggregates."""
    rows = {}
    for b in report["benchmarks"]:
        if b.get("error_occurred"):
            raise SystemExit("%s: %s" % (b.get("run_name", b["name"]), b.get("error_message", "error")))
        if not is_median(b) or b["run_name"].startswith(PLACED):
            continue
        workload, side, size = parse_name(b["run_name"])
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
        rows.setdefault((workload, size), {})[side] = (b["cpu_time"] * scale, b.get("bytes_per_second"))
    return rows


def median(values):
    v = sorted(values)
    return v[len(v) // 2] if len(v) % 2 else (v[len(v) // 2 - 1] + v[len(v) // 2]) / 2


def show(ns, bps):
    if bps is not None:
        return "%.1f MB/s" % (bps / 1e6)
    return "%.2f us" % (ns / 1e3) if ns >= 1e3 else "%.1f ns" % ns


def combine(runs):
    """Per (workload, size) and side: the median over runs of each run's median (for display; the
    ratio is the median of the runs' own ratios)."""
    out = {}
    for key in set().union(*runs):
        sides = {}
        for side in set().union(*(r.get(key, {}) for r in runs)):
            got = [r[key][side] for r in runs if side in r.get(key, {})]
            bps = [b for _, b in got if b is not None]
            sides[side] = (median([ns for ns, _ in got]), median(bps) if bps else None)
        out[key] = sides
    return out


def table(runs, targets):
    rows = combine(runs)
    many = len(runs) > 1
    head = "| workload | size | ours | peer | peer side | ratio |%s target | |" % (" %d runs |" % len(runs) if many else "")
    lines = [head, "|---|---:|---:|---:|---|---:|%s---:|---|" % ("---:|" if many else "")]
    for key in sorted(rows, key=sort_key):
        workload, size = key
        sides = rows[key]
        peers = sorted(s for s in sides if s.startswith("openssl"))
        if "ours" not in sides or not peers:
            continue
        peer = peers[0]
        per_run = [r[key][peer][0] / r[key]["ours"][0] for r in runs
                   if "ours" in r.get(key, {}) and peer in r.get(key, {})]
        ratio = median(per_run)
        spread = " %.3f-%.3f |" % (min(per_run), max(per_run)) if many else ""
        target = targets.get(key)
        verdict = "" if target is None else ("PASS" if ratio >= target else "MISS")
        lines.append("| %s | %s | %s | %s | %s | %.3f |%s %s | %s |" % (
            workload[3:], show_size(size), show(*sides["ours"]), show(*sides[peer]), peer, ratio, spread,
            "" if target is None else "%.2f" % target, verdict))
    alone = ["%s%s: %s" % (w[3:], " " + show_size(z) if z else "", show(*rows[(w, z)]["ours"]))
             for (w, z) in sorted(rows, key=sort_key) if list(rows[(w, z)]) == ["ours"]]
    if alone:
        lines += ["", "Ours only (no counterpart): " + "; ".join(alone)]
    return "\n".join(lines)


def placement_times(report):
    """{(object offset, stack offset): CPU ns} of the placement benchmark, and OpenSSL's 4 KiB CBC decryption."""
    placed, peer = {}, None
    for b in report["benchmarks"]:
        if b.get("error_occurred"):
            raise SystemExit("%s: %s" % (b.get("run_name", b["name"]), b.get("error_message", "error")))
        if not is_median(b):
            continue
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
        parts = b["run_name"].split("/")
        if parts[0] == PLACED:
            placed[(int(parts[2]), int(parts[3]))] = b["cpu_time"] * scale
        elif b["run_name"] == "BM_CbcDecrypt/openssl/4096":
            peer = b["cpu_time"] * scale
    return placed, peer


def placement_table(reports):
    """reports: {program: report}. Per program the spread over the placements, then the two programs compared."""
    lines = ["| program | placements | fastest | slowest | slowest / fastest | median | OpenSSL / median |",
             "|---|---:|---:|---:|---:|---:|---:|"]
    peer = None
    mids = {}
    for program, report in reports.items():
        placed, got_peer = placement_times(report)
        peer = peer or got_peer
        times = sorted(placed.values())
        mids[program] = median(times)
        lines.append("| %s | %d | %.2f us | %.2f us | %.3f | %.2f us | %s |" % (
            program, len(times), times[0] / 1e3, times[-1] / 1e3, times[-1] / times[0], mids[program] / 1e3,
            "%.3f" % (peer / mids[program]) if peer else ""))
    if len(mids) == 2:
        a, b = mids.values()
        lines += ["", "between the programs (median / median): %.3f" % (max(a, b) / min(a, b))]
    return "\n".join(lines)


def describe(report, lanes):
    ctx = report.get("context", {})
    return "%s, %s, %d x %.0f MHz, load average %s; build %s; Blowfish lanes %s" % (
        ctx.get("date", ""), ctx.get("processor", processor_model()), ctx.get("num_cpus", 0),
        ctx.get("mhz_per_cpu", 0), " ".join("%.2f" % x for x in ctx.get("load_avg", [])),
        ctx.get("build", "not reported"), ctx.get("blowfish_lanes", lanes))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", default=DEFAULT_BINARY, help="components_bench to run")
    ap.add_argument("--repetitions", type=int, default=3)
    ap.add_argument("--runs", type=int, default=1,
                    help="whole runs one after another; the table gives the median run and the spread")
    ap.add_argument("--min-time", type=float, default=None, help="seconds per repetition (library default 0.5)")
    ap.add_argument("--filter", default="", help="regular expression over benchmark names")
    ap.add_argument("--interleave", action="store_true", help="run the repetitions in random interleaving")
    ap.add_argument("--lanes", default="auto",
                    help="comma-separated Blowfish lane counts to run under (4, 8, auto: the processor's choice)")
    ap.add_argument("--placement", action="store_true",
                    help="also the placement table (components_bench and placement_bench)")
    ap.add_argument("--json", help="also save the raw reports here")
    ap.add_argument("--from-json", help="make the tables from reports saved with --json instead of running")
    args = ap.parse_args()

    print("processor: %s" % processor_model())
    if args.from_json:
        with open(args.from_json) as f:
            saved = json.load(f)
        if isinstance(saved, dict) and "benchmarks" in saved:  # one report saved by the benchmark program itself
            saved = [saved]
        if isinstance(saved, list):  # the runs of one lane setting
            saved = {"lanes": {"auto": saved}, "placement": {}}
    else:
        saved = {"lanes": {}, "placement": {}}
        placement_bin = os.path.join(os.path.dirname(os.path.abspath(args.binary)), "placement_bench")
        for lanes in args.lanes.split(","):
            env = lanes_env(lanes)
            saved["lanes"][lanes] = [run(args.binary, args.repetitions, args.min_time,
                                         args.filter or "-" + PLACED, args.interleave, env) for _ in range(args.runs)]
            if args.placement:
                saved["placement"][lanes] = {
                    "components_bench": run(args.binary, args.repetitions, args.min_time,
                                            PLACED + "|BM_CbcDecrypt/openssl/4096$", False, env),
                    "placement_bench": run(placement_bin, args.repetitions, args.min_time, "", False, env)}
    if args.json:
        with open(args.json, "w") as f:
            json.dump(saved, f, indent=1)
    for lanes, reports in saved["lanes"].items():
        print()
        for report in reports:
            print(describe(report, lanes))
        reps = reports[0]["benchmarks"][0].get("repetitions", args.repetitions) if reports[0]["benchmarks"] else 0
        print("%d run(s) of %d repetitions, medians of CPU time; ratio = OpenSSL's time / ours" % (len(reports), reps))
        print()
        print(table([medians(r) for r in reports], load_targets()))
        if lanes in saved["placement"]:
            print()
            print("Placement: CBC decryption of 4 KiB, the cipher object and the stack each at 0, 1, 2 and 3 KiB "
                  "modulo 4 KiB (medians of CPU time)")
            print(describe(saved["placement"][lanes]["placement_bench"], lanes))
            print()
            print(placement_table(saved["placement"][lanes]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
