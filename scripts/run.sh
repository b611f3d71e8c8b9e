#!/usr/bin/env bash
# Builds the viewer and starts it. Without any database configured it opens the
# demo database carried with the project (see docs/user-guide.md: Settings).
set -euo pipefail
cd "$(dirname "$0")/.."
# Only what building and running need; QEL_SKIP_DEPS=1 skips the package step.
scripts/install-deps.sh run

# The tests and benchmarks stay out of this configuration, so their packages are not needed.
cmake --preset run
cmake --build --preset run -j "$(nproc)" --target Project1 qel

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: run this from a desktop session, or under xvfb-run." >&2
  exit 1
fi
# The browser panes' sandbox cannot run as root.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
exec build/viewer/Project1
