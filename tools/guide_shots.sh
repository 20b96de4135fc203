#!/usr/bin/env bash
# Makes the pictures of the user's guide (docs/guide/img) again, from the
# program as it is now: run from the repository's root,
#   tools/guide_shots.sh [BUILD_DIR]      (default: build)
# It builds the test gui_guide_shots and spektrum-cli in BUILD_DIR (configured
# with the tests on when needed), runs the test offscreen on the bundled
# examples with SPEKTRUM_SHOTS pointing at docs/guide/img, runs the example
# job on the command line for its HTML report and photographs that page with
# headless Chromium. Needs what `tools/setup.sh` installs, and `chromium` for
# the report's picture (without it that picture is left as it was).
set -euo pipefail
if [ ! -f tools/guide_shots.sh ] || [ ! -d examples ]; then
  echo "guide_shots.sh: run it from the repository's root (tools/guide_shots.sh)" >&2
  exit 1
fi
build="${1:-build}"
img="$PWD/docs/guide/img"
mkdir -p "$img"

if ! grep -qs '^SPEKTRUM_TESTS:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake -S . -B "$build" -G Ninja -DSPEKTRUM_TESTS=ON
fi
cmake --build "$build" -j2 --target gui_guide_shots spektrum-cli

# The windows' own temporary folders go into one of ours, so the file
# chooser's tree shows nothing else of this computer.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
TMPDIR="$work" SPEKTRUM_SHOTS="$img" QT_QPA_PLATFORM=offscreen "$build/tests/gui_guide_shots"

# The report of the example job, as `analyse --report` writes it.
cli="$PWD/$build/cli/spektrum-cli"
case "$build" in /*) cli="$build/cli/spektrum-cli" ;; esac
cp -r examples/job "$work/job"
(cd "$work" && "$cli" analyse job/building.ana --report job/building.html --quiet --no-history >/dev/null)
if command -v chromium >/dev/null 2>&1; then
  chromium --headless --no-sandbox --disable-gpu --no-first-run --hide-scrollbars \
    --user-data-dir="$work/chromium" --window-size=1000,900 \
    --screenshot="$img/report.png" "file://$work/job/building.html" 2>/dev/null
else
  echo "guide_shots.sh: no chromium: report.png left as it was" >&2
fi
ls -l "$img"
