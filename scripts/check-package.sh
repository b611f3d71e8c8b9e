#!/usr/bin/env bash
# Builds the Debian package from a configured build tree, checks that apt can
# install it on this system, installs it into a scratch root, and starts the
# installed viewer there briefly, offscreen, on the demo database it carries.
# Usage: scripts/check-package.sh <build directory>
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cd "$build"
cmake --build . --target Project1 >/dev/null
rm -f qel-viewer_*.deb
cpack -G DEB >/dev/null
deb=$(ls "$build"/qel-viewer_*.deb)
echo "built $deb"
dpkg-deb --info "$deb" | sed -n '/Depends/p'

# Every dependency resolves from the system's package sources (nothing is changed).
if [ "$(id -u)" -eq 0 ]; then
  apt-get -q -s install "$deb" >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log"; exit 1; }
  echo "apt can install it"
fi

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/qel-viewer usr/share/applications/qel-viewer.desktop \
         usr/share/icons/hicolor/scalable/apps/qel-viewer.svg usr/share/man/man1/qel-viewer.1 \
         usr/share/man/man1/qel.1 usr/share/qel-viewer/demo.sqlite usr/share/qel-viewer/demo.ini; do
  [ -e "$root/$f" ] || { echo "missing from the package: $f" >&2; exit 1; }
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/qel-viewer.desktop"
fi
man -l "$root/usr/share/man/man1/qel-viewer.1" >/dev/null 2>&1 || [ ! -x "$(command -v man)" ] || {
  echo "the viewer's man page does not format" >&2; exit 1; }

"$root/usr/bin/qel-viewer" --version

# The installed viewer on the demo beside it: still running after a few
# seconds, nothing on the error output (an error would be written there).
home="$scratch/home"
mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
cd "$scratch"
set +e
env -u QEL_DATABASE -u QEL_CONTENT_KEY_PREFIX -u QEL_DATABASE_PASSWORD -u QEL_VIEWER_DIAGNOSTICS \
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/runtime" \
  timeout 8 "$root/usr/bin/qel-viewer" >"$scratch/out.log" 2>"$scratch/err.log"
status=$?
set -e
if [ "$status" -ne 124 ]; then
  echo "the installed viewer ended early with status $status:" >&2
  cat "$scratch/err.log" >&2
  exit 1
fi
if [ -s "$scratch/err.log" ]; then
  echo "the installed viewer wrote to the error output:" >&2
  cat "$scratch/err.log" >&2
  exit 1
fi
echo "the installed viewer started on its demo"
