#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs for one purpose:
#   scripts/install-deps.sh run   building and running the viewer (scripts/run.sh)
#   scripts/install-deps.sh       everything: also the tests and benchmarks (scripts/test.sh, CI)
# Packages already present are skipped. QEL_SKIP_DEPS=1 skips this step altogether,
# for machines where the user manages the packages.
set -euo pipefail

# One list per purpose; keep one package per line so that additions merge cleanly.
build_packages=(
  build-essential
  cmake
  ninja-build
  pkg-config
  qt6-base-dev
  qt6-webengine-dev
  libgl-dev
  mdbtools-dev
  libglib2.0-dev
  libsqlite3-dev
  libcli11-dev
  libpq-dev
  qtkeychain-qt6-dev
  qt6-l10n-tools
  qt6-tools-dev
  libzip-dev
  libxml2-dev
)
run_packages=(
  libqt6sql6-sqlite
  fonts-dejavu-core
  qt6-translations-l10n
)
test_packages=(
  libgtest-dev
  libgmock-dev
  libssl-dev
  libsqlite3-dev
  sqlite3
  xvfb
  xauth
  xdotool
  desktop-file-utils
  lintian
  man-db
  clang-14
  clang-format-14
  libclang-rt-14-dev
  libfuzzer-14-dev
  postgresql-15
  openssl
  ccache
  dbus
  gnome-keyring
  libsecret-tools
  bsdutils
  libxml2-utils
)
bench_packages=(
  libbenchmark-dev
  libssl-dev
  libsqlite3-dev
)

if [ "${QEL_SKIP_DEPS:-0}" = 1 ]; then
  echo "QEL_SKIP_DEPS=1: not checking or installing packages." >&2
  exit 0
fi

case "${1:-all}" in
  run) packages=("${build_packages[@]}" "${run_packages[@]}") ;;
  all) packages=("${build_packages[@]}" "${run_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}") ;;
  *)
    echo "usage: $0 [run|all]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
# A package listed for two purposes is asked for once.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "These packages are missing: ${missing[*]}" >&2
    echo "Installing them needs root or sudo, and neither is available here." >&2
    echo "Install them another way, then run again with QEL_SKIP_DEPS=1." >&2
    exit 1
  fi
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
apt_opts=(-o DPkg::Lock::Timeout=600 -y -q)
$SUDO apt-get "${apt_opts[@]}" update
$SUDO apt-get "${apt_opts[@]}" install "${missing[@]}"
