#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail
pkgs=(cmake ninja-build g++ pkg-config qt6-base-dev libgtest-dev libgmock-dev
      libbenchmark-dev libgsl-dev libcli11-dev xvfb xauth clang libclang-rt-14-dev
      qt6-translations-l10n locales)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

# Locales with a decimal comma for the number-mark tests: Hungarian (the
# program's own language) and French (a space between digit groups).
for loc in hu_HU fr_FR; do
  if ! locale -a 2>/dev/null | grep -qi "^${loc}\.utf-\?8$"; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "making locale ${loc}.UTF-8"
    $sudo localedef -i "$loc" -f UTF-8 "${loc}.UTF-8"
  fi
done
