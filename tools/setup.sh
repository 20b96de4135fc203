#!/usr/bin/env bash
# Installs the Debian packages Spektrum needs, when missing.
#   tools/setup.sh         everything: build, tests, benchmarks, fuzzing
#   tools/setup.sh --run   only what building and running the program needs
# Run as root, or as a user with sudo; otherwise it lists what is missing and
# the command to install it.
set -euo pipefail
run_pkgs=(cmake ninja-build g++ qt6-base-dev libcli11-dev libpugixml-dev libssl-dev nlohmann-json3-dev pkg-config libxrl-dev
          libsqlite3-dev)
all_pkgs=("${run_pkgs[@]}" libgtest-dev libgmock-dev libbenchmark-dev libgsl-dev
          xvfb xauth clang libclang-rt-14-dev
          librsvg2-bin dpkg-dev file desktop-file-utils appstream shared-mime-info libglib2.0-bin
          groff-base bash-completion
          qt6-translations-l10n locales)
only_run=0
case "${1:-}" in
  --run) only_run=1 ;;
  "") ;;
  *) echo "usage: tools/setup.sh [--run]" >&2; exit 1 ;;
esac
if [ "$only_run" -eq 1 ]; then pkgs=("${run_pkgs[@]}"); else pkgs=("${all_pkgs[@]}"); fi

# How to act as root: directly, through sudo, or not at all.
as_root=""
can_root=1
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then as_root="sudo"; else can_root=0; fi
fi

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$can_root" -eq 0 ]; then
    echo "missing packages: ${missing[*]}" >&2
    echo "install them as root with:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "installing: ${missing[*]}"
  $as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq "${missing[@]}"
fi
[ "$only_run" -eq 1 ] && exit 0

# Locales with a decimal comma for the number-mark tests: Hungarian (the
# program's own language) and French (a space between digit groups).
for loc in hu_HU fr_FR; do
  if ! locale -a 2>/dev/null | grep -qi "^${loc}\.utf-\?8$"; then
    if [ "$can_root" -eq 0 ]; then
      echo "missing locale ${loc}.UTF-8; make it as root with:  localedef -i $loc -f UTF-8 ${loc}.UTF-8" >&2
      exit 1
    fi
    echo "making locale ${loc}.UTF-8"
    $as_root localedef -i "$loc" -f UTF-8 "${loc}.UTF-8"
  fi
done
