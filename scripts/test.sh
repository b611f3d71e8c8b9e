#!/usr/bin/env bash
# Checks the formatting, builds everything and runs every test: the full build, then the component
# library and the window's fault-injection test again under AddressSanitizer + UndefinedBehaviorSanitizer,
# then every fuzz harness briefly (a finding fails; its input is kept in build/ci-artifacts/fuzz/).
set -euo pipefail
cd "$(dirname "$0")/.."
# QEL_SKIP_DEPS=1 skips the package step.
scripts/install-deps.sh

# Every C++ file follows .clang-format (scripts/check-format.sh --fix applies it).
scripts/check-format.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export QTWEBENGINE_DISABLE_SANDBOX=1

# The configure lines are the presets in CMakePresets.json.
cmake --preset default
# Every include within the layers its target links, and the layer table true to the build.
scripts/check-layers.py build
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

# The window's fault-injection test and the page editor's test under the same sanitizers, building only
# what it links (Chromium's own allocations inside the browser engine are not
# checked: tests/viewer/lsan-suppressions.txt).
cmake --preset asan-window
cmake --build --preset asan-window -j "$jobs"
ctest --preset asan-window

# About 15 s per harness, two at a time.
FUZZ_PARALLEL=${FUZZ_PARALLEL:-2} scripts/fuzz.sh "${QEL_FUZZ_SECONDS:-15}"
