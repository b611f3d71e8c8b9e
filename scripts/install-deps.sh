#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, test and run the viewer.
# Safe to run again: packages already present are skipped by apt.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev
  qt6-base-dev libqt6sql6-sqlite qt6-webengine-dev libgl-dev
  mdbtools-dev libglib2.0-dev
  sqlite3 libsqlite3-dev xvfb xauth fonts-dejavu-core
  postgresql-15 libpq-dev openssl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
apt_opts=(-o DPkg::Lock::Timeout=600 -y -q)
$SUDO apt-get "${apt_opts[@]}" update
$SUDO apt-get "${apt_opts[@]}" install "${missing[@]}"
