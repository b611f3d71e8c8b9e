#!/usr/bin/env bash
# Checks that every C++ source in the repository follows .clang-format; with
# --fix, reformats them instead. Uses clang-format-14 (scripts/install-deps.sh).
#
#   scripts/check-format.sh         list the files that differ; fail if any does
#   scripts/check-format.sh --fix   format them in place
set -euo pipefail
cd "$(dirname "$0")/.."

format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "clang-format-14 is missing: scripts/install-deps.sh installs it." >&2
  exit 1
fi

mapfile -t files < <(git ls-files '*.h' '*.cpp')
if [ "${1:-}" = --fix ]; then
  "$format" -i --style=file "${files[@]}"
  exit 0
fi

# Several files per run and one run per core; a file that differs is named in
# its run's warnings ("FILE:LINE:COLUMN: error: code should be clang-formatted").
status=0
report=$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 32 -P "$(nproc)" "$format" --style=file --dry-run --Werror 2>&1 >/dev/null) || status=$?
mapfile -t differing < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$report" | sort -u)
if [ ${#differing[@]} -ne 0 ]; then
  printf 'Not formatted as .clang-format asks:\n' >&2
  printf '  %s\n' "${differing[@]}" >&2
  echo "scripts/check-format.sh --fix formats them; git diff shows what changed." >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "$report" >&2
  exit 1
fi
echo "All ${#files[@]} C++ files follow .clang-format."
