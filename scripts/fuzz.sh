#!/usr/bin/env bash
# Builds the libFuzzer harnesses (tests/fuzz, clang-14, ASan + UBSan) in
# build-fuzz/ and runs each for SECONDS (default 60), then prints per harness
# the executions, the coverage reached and the findings.
#
#   scripts/fuzz.sh [SECONDS]
#
# FUZZ_PARALLEL=N runs N harnesses at a time (default 1). FUZZ_ONLY="a b" runs
# only those harnesses. A finding (crash, leak, timeout, out of memory, broken
# property) makes the script fail; the input that shows it and the harness's
# log are kept in build/ci-artifacts/fuzz/ (FUZZ_ARTIFACTS to change). Inputs
# the run found interesting stay in build-fuzz/corpus/ and are used next time.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
parallel=${FUZZ_PARALLEL:-1}
artifacts=${FUZZ_ARTIFACTS:-build/ci-artifacts/fuzz}
work=build-fuzz/corpus

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_FUZZ=ON \
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzzers

if [ -n "${FUZZ_ONLY:-}" ]; then
  read -r -a harnesses <<<"$FUZZ_ONLY"
else
  harnesses=()
  for dir in tests/fuzz/corpus/*/; do harnesses+=("$(basename "$dir")"); done
fi
rm -rf "$artifacts"
mkdir -p "$artifacts"
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# One harness: libFuzzer's own options bound each input (FUZZ_TIMEOUT seconds,
# default 30, and 2 GiB) so that a hang or a runaway allocation is a finding
# rather than a stuck CI job. Inputs take milliseconds; the timeout is generous
# because a busy shared machine can stall a process for seconds.
run_one() {
  local name=$1
  local binary=build-fuzz/tests/fuzz/fuzz_$name
  local log=$results/$name.log
  mkdir -p "$work/$name"
  local status=0
  # Our own leak check runs per input; Qt's one-time allocations are not leaks.
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$binary" "$work/$name" "tests/fuzz/corpus/$name" \
      -max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-30}" -rss_limit_mb=2048 -max_len=65536 \
      -artifact_prefix="$artifacts/$name-" -print_final_stats=1 >"$log" 2>&1 || status=$?
  local execs cov found
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1) || true
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | cut -d' ' -f2) || true
  # Slow units (libFuzzer's notes on inputs over 10 s) are kept but are no finding.
  found=$(find "$artifacts" -maxdepth 1 -regextype egrep -regex ".*/$name-(crash|leak|timeout|oom)-.*" | wc -l)
  if [ "$status" -ne 0 ] && [ "$found" -eq 0 ]; then found=1; fi
  if [ "$found" -ne 0 ]; then cp "$log" "$artifacts/$name.log"; fi
  echo "$name ${execs:-0} ${cov:-0} $found" >"$results/$name.result"
}

running=0
for name in "${harnesses[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

printf '%-16s %12s %9s %9s\n' harness executions coverage findings
failed=0
for name in "${harnesses[@]}"; do
  read -r n execs cov found <"$results/$name.result"
  printf '%-16s %12s %9s %9s\n' "$n" "$execs" "$cov" "$found"
  [ "$found" -eq 0 ] || failed=1
done
if [ "$failed" -ne 0 ]; then
  echo "Fuzzing found faults; the inputs and logs are in $artifacts/" >&2
  ls -1 "$artifacts" >&2
  exit 1
fi
