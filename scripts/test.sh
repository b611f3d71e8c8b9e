#!/usr/bin/env bash
# Builds everything and runs every test: the full build, then the component
# library again under AddressSanitizer + UndefinedBehaviorSanitizer, then every
# fuzz harness briefly (a finding fails; its input is kept in build/ci-artifacts/fuzz/).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export QTWEBENGINE_DISABLE_SANDBOX=1

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQEL_SANITIZE=ON -DQEL_COMPONENTS_ONLY=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j "$jobs"

# About 15 s per harness, two at a time.
FUZZ_PARALLEL=${FUZZ_PARALLEL:-2} scripts/fuzz.sh "${QEL_FUZZ_SECONDS:-15}"
