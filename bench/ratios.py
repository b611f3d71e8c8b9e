#!/usr/bin/env python3
"""Runs components_bench and prints, per workload, ours against OpenSSL.

The benchmark runs with repetitions in random interleaving; each side's median
CPU time is taken. The ratio is OpenSSL's time over ours for the same work, which
for the throughput workloads is the throughput ratio ours / OpenSSL: above 1 we
are faster. Where a target is set for a workload, the row says PASS or MISS.

Builds nothing: point it at a built binary (see bench/README.md).
"""

import argparse
import json
import os
import subprocess
import sys

DEFAULT_BINARY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build-bench", "bench",
                              "components_bench")

# Minimum ratio per (workload, size); size None for the workloads without one.
TARGETS = {
    ("BM_Init", None): 1.0,
    ("BM_CbcDecrypt", "65536"): 2.5,
    ("BM_CbcEncrypt", "4096"): 1.0,
    ("BM_CbcEncrypt", "65536"): 1.0,
    ("BM_CbcEncrypt", "16777216"): 1.0,
    ("BM_DecryptContent", "4096"): 1.4,
    ("BM_Md5", "4096"): 0.95,
    ("BM_Base64Encode", "1048576"): 1.0,
    ("BM_Base64Decode", "1048576"): 1.0,
}


# Table order; workloads not listed come last.
ORDER = ["BM_Init", "BM_EncryptBlock", "BM_CbcDecrypt", "BM_CbcEncrypt", "BM_Cfb8Encrypt", "BM_Cfb8Decrypt",
         "BM_CfbBlockEncrypt", "BM_CfbBlockDecrypt", "BM_Ofb", "BM_Ctr", "BM_Md5", "BM_Base64Encode",
         "BM_Base64Decode", "BM_RowKey", "BM_DecryptContent"]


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


def run(binary, repetitions, min_time, bench_filter):
    cmd = [binary, "--benchmark_format=json", "--benchmark_repetitions=%d" % repetitions,
           "--benchmark_report_aggregates_only=true", "--benchmark_enable_random_interleaving=true"]
    if min_time is not None:
        cmd.append("--benchmark_min_time=%g" % min_time)
    if bench_filter:
        cmd.append("--benchmark_filter=" + bench_filter)
    done = subprocess.run(cmd, check=True, stdout=subprocess.PIPE)
    return json.loads(done.stdout)


def medians(report):
    """{(workload, size): {side: entry}} from the median aggregates."""
    rows = {}
    for b in report["benchmarks"]:
        if b.get("error_occurred"):
            raise SystemExit("%s: %s" % (b.get("run_name", b["name"]), b.get("error_message", "error")))
        if b.get("run_type") != "aggregate" or b.get("aggregate_name") != "median":
            continue
        workload, side, size = parse_name(b["run_name"])
        rows.setdefault((workload, size), {})[side] = b
    return rows


def ns_per_op(entry):
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[entry.get("time_unit", "ns")]
    return entry["cpu_time"] * scale


def show(entry):
    if "bytes_per_second" in entry:
        return "%.1f MB/s" % (entry["bytes_per_second"] / 1e6)
    ns = ns_per_op(entry)
    return "%.2f us" % (ns / 1e3) if ns >= 1e3 else "%.1f ns" % ns


def table(rows):
    lines = ["| workload | size | ours | peer | peer side | ratio | target | |",
             "|---|---:|---:|---:|---|---:|---:|---|"]
    for (workload, size) in sorted(rows, key=sort_key):
        sides = rows[(workload, size)]
        peers = [s for s in sides if s.startswith("openssl")]
        if "ours" not in sides or not peers:
            continue
        ours, peer = sides["ours"], sides[peers[0]]
        ratio = ns_per_op(peer) / ns_per_op(ours)
        target = TARGETS.get((workload, size))
        verdict = "" if target is None else ("PASS" if ratio >= target else "MISS")
        lines.append("| %s | %s | %s | %s | %s | %.2f | %s | %s |" % (
            workload[3:], show_size(size), show(ours), show(peer), peers[0], ratio,
            "" if target is None else "%.2f" % target, verdict))
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", default=DEFAULT_BINARY, help="components_bench to run")
    ap.add_argument("--repetitions", type=int, default=3)
    ap.add_argument("--min-time", type=float, default=None, help="seconds per repetition (library default 0.5)")
    ap.add_argument("--filter", default="", help="regular expression over benchmark names")
    ap.add_argument("--json", help="also save the raw report here")
    args = ap.parse_args()

    report = run(args.binary, args.repetitions, args.min_time, args.filter)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(report, f, indent=1)
    ctx = report.get("context", {})
    print("%s, %d x %.0f MHz, load average %s, %d repetitions, medians of CPU time" % (
        ctx.get("date", ""), ctx.get("num_cpus", 0), ctx.get("mhz_per_cpu", 0),
        " ".join("%.2f" % x for x in ctx.get("load_avg", [])), args.repetitions))
    print()
    print(table(medians(report)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
