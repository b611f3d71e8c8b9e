#!/usr/bin/env bash
# Builds both Debian packages (qel-viewer, libqelcrypto-dev) from a tree of their
# own (the "package" preset: no tests or benchmarks, prefix /usr) and checks them:
# lintian without error or warning; their contents and man pages; qel reading a
# Jet file through the packaged helper; an outside project built against the
# unpacked library package; the unpacked viewer showing a task of its demo under
# a virtual display. Run as root, it also installs the viewer's package with apt,
# runs the viewer as root the same way, removes the package and checks that
# nothing of it is left and that no page file was written under /usr.
# Usage: scripts/check-package.sh
set -euo pipefail
# The viewers run offscreen; the browser panes' sandbox cannot run as root.
export QT_QPA_PLATFORM=offscreen
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
source=$(cd "$(dirname "$0")/.." && pwd)
build="$source/build-package"
scratch=$(mktemp -d)
installed_here=0
cleanup() {
  if [ "$installed_here" = 1 ]; then
    apt-get -q -y -o DPkg::Lock::Timeout=600 remove qel-viewer >/dev/null 2>&1 || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "$*" >&2
  exit 1
}
# Runs a step quietly; on failure shows its output.
quietly() {
  "$@" >"$scratch/step.log" 2>&1 || { tail -n 60 "$scratch/step.log" >&2; fail "failed: $*"; }
}

cd "$source"
quietly cmake --preset package
# Only what goes into the packages; the objects come from the compiler cache when
# the test build compiled them already.
quietly cmake --build --preset package -j "$(nproc)" --target Project1 qel qel-jet-reader qel_crypto qel_rtl
rm -f "$build"/*.deb
(cd "$build" && quietly cpack -G DEB)
viewer=$(ls "$build"/qel-viewer_*.deb)
library=$(ls "$build"/libqelcrypto-dev_*.deb)
echo "built $(basename "$viewer") and $(basename "$library")"

lintian --fail-on error,warning "$viewer" "$library" || fail "lintian reports errors or warnings"
echo "lintian: no error, no warning"

root="$scratch/root"
for deb in "$viewer" "$library"; do dpkg-deb -x "$deb" "$root"; done
for f in usr/bin/qel-viewer usr/bin/qel usr/libexec/qel-viewer/qel-jet-reader \
         usr/share/applications/qel-viewer.desktop usr/share/icons/hicolor/scalable/apps/qel-viewer.svg \
         usr/share/man/man1/qel-viewer.1.gz usr/share/man/man1/qel.1.gz \
         usr/share/qel-viewer/demo.sqlite usr/share/qel-viewer/demo.ini \
         usr/share/doc/qel-viewer/copyright usr/share/doc/libqelcrypto-dev/copyright \
         usr/include/qel/QELblowfish.h; do
  [ -e "$root/$f" ] || fail "missing from the packages: $f"
done
if dpkg-deb -c "$viewer" | grep -E '\.a$|/include/|/cmake/'; then fail "the viewer's package holds development files"; fi
if dpkg-deb -c "$library" | grep -E '/bin/|/libexec/'; then fail "the library's package holds programs"; fi
desktop-file-validate "$root/usr/share/applications/qel-viewer.desktop"

# An outside project builds against the library package alone.
quietly cmake -S "$source/tests/crypto/consumer" -B "$scratch/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$root/usr" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF
quietly cmake --build "$scratch/consumer"
quietly "$scratch/consumer/crypto_consumer"
echo "an outside project builds and runs against libqelcrypto-dev"

# The man pages: every subcommand qel lists and each of its options in qel(1),
# the demo where the package puts it in qel-viewer(1).
manual() { LC_ALL=C MANWIDTH=200 man -l "$root/usr/share/man/man1/$1.1.gz" 2>/dev/null | col -b; }
manual qel >"$scratch/qel.txt"
manual qel-viewer >"$scratch/qel-viewer.txt"
subcommands=$("$root/usr/bin/qel" --help | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 && NF { print $1 }')
[ -n "$subcommands" ] || fail "qel --help lists no subcommand"
for sub in $subcommands; do
  grep -q "qel $sub" "$scratch/qel.txt" || fail "man qel does not describe qel $sub"
  for option in $("$root/usr/bin/qel" "$sub" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u); do
    grep -qe "$option" "$scratch/qel.txt" || fail "man qel does not mention $option of qel $sub"
  done
done
grep -q /usr/share/qel-viewer/demo.sqlite "$scratch/qel-viewer.txt" || fail "man qel-viewer misses the demo's place"
echo "man pages cover qel's subcommands ($(echo $subcommands)) and the demo's place"

"$root/usr/bin/qel-viewer" --version
# The programs find the Jet helper where the package puts it: qel reads the
# sample bank's tables through it (the sample's password is test data, given as
# the user gives it, in the environment).
QEL_DATABASE_PASSWORD=$(sed -n 's/.*SampleJetPassword\[\] = "\(.*\)";/\1/p' "$source/tests/support/SampleSecrets.h") \
  "$root/usr/bin/qel" info "$source/tests/fixtures/jet/sample.mdb" >"$scratch/info.log" 2>&1 ||
  { cat "$scratch/info.log" >&2; fail "the unpacked qel cannot read a Jet file"; }
echo "the unpacked qel reads a Jet file through $(ls "$root"/usr/libexec/qel-viewer/)"

# Runs a viewer on the demo it carries, under a virtual display, with a home of
# its own: clicks the second task until the viewer has written that task's pages
# into its directory (named with its process id) in the user's runtime
# directory, then ends it as a crash would, leaving that directory behind for
# the next start to clear. Nothing may appear on the error output.
cat >"$scratch/drive.sh" <<'EOF'
program=$1 errors=$2 pages=$3
"$program" 2>"$errors" &
viewer=$!
tries=0
until ls "$pages"/qel-pages-"$viewer"-*/ques.htm >/dev/null 2>&1 || [ $tries -ge 90 ]; do
  sleep 1
  tries=$((tries + 1))
  for window in $(xdotool search --onlyvisible --pid "$viewer" --name '^Form1$' 2>/dev/null); do
    # The second task's row: below the 18-pixel menu bar and the grid's first row.
    xdotool mousemove --window "$window" 60 86 click 1 2>/dev/null
  done
done
kill -0 "$viewer" || exit 3
ls "$pages"/qel-pages-"$viewer"-*/ques.htm >/dev/null 2>&1 || exit 4
kill "$viewer"
wait "$viewer" 2>/dev/null
# SIGTERM ends it as a close does: its pages go with it.
! ls -d "$pages"/qel-pages-"$viewer"-* >/dev/null 2>&1
EOF
home="$scratch/home"
mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
run_viewer() {
  local status=0
  (cd "$scratch" && env -u QEL_DATABASE -u QEL_CONTENT_KEY_PREFIX -u QEL_DATABASE_PASSWORD -u QEL_VIEWER_DIAGNOSTICS \
    -u QT_QPA_PLATFORM HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
    XDG_RUNTIME_DIR="$home/runtime" timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" \
    sh "$scratch/drive.sh" "$1" "$scratch/err.log" "$home/runtime/qel-viewer") || status=$?
  [ "$status" -eq 0 ] || { cat "$scratch/err.log" >&2; fail "$1 ended early or showed no task (status $status)"; }
  [ ! -s "$scratch/err.log" ] || { cat "$scratch/err.log" >&2; fail "$1 wrote to the error output"; }
  # Nothing of this run or the one before is left.
  [ -z "$(ls -d "$home"/runtime/qel-viewer/qel-pages-* 2>/dev/null)" ] || fail "an ended viewer's pages were left"
}

run_viewer "$root/usr/bin/qel-viewer"
[ -z "$(find "$root" -newer "$root/usr/bin/qel-viewer" \( -name '*.htm' -o -name 'qel-pages-*' \))" ] ||
  fail "the viewer wrote pages beside itself"
echo "the unpacked viewer showed a task of its demo and wrote its pages in the user's directory"

# The package for real, as root: installed, run, removed.
if [ "$(id -u)" -ne 0 ]; then
  apt-get -q -s install "$viewer" >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log"; fail "apt cannot install it"; }
  echo "apt can install it (not root: not installed)"
  exit 0
fi
if dpkg-query -W -f='${Status}' qel-viewer 2>/dev/null | grep -q "ok installed"; then
  echo "qel-viewer is installed on this machine already: left alone, not installed over"
  exit 0
fi
find /usr \( -name ques.htm -o -name ans.htm -o -name 'qel-pages-*' \) >"$scratch/pages-before.txt" 2>/dev/null || true
installed_here=1
quietly apt-get -q -y -o DPkg::Lock::Timeout=600 install "$viewer"
dpkg -L qel-viewer | sort >"$scratch/files.txt"
run_viewer /usr/bin/qel-viewer
find /usr \( -name ques.htm -o -name ans.htm -o -name 'qel-pages-*' \) >"$scratch/pages-after.txt" 2>/dev/null || true
cmp -s "$scratch/pages-before.txt" "$scratch/pages-after.txt" ||
  { diff "$scratch/pages-before.txt" "$scratch/pages-after.txt" >&2; fail "the installed viewer wrote under /usr"; }
quietly apt-get -q -y -o DPkg::Lock::Timeout=600 remove qel-viewer
installed_here=0
# Every file and every directory of the package's own is gone.
left=$(grep -E '/qel|qel-viewer' "$scratch/files.txt" | while read -r path; do [ ! -e "$path" ] || echo "$path"; done)
[ -z "$left" ] || fail "left after apt remove: $left"
echo "installed with apt, ran as root without writing under /usr, removed without a trace"
