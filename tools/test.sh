#!/usr/bin/env bash
# Sets up, builds and runs every test under Wine, on a private X display; exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/tools/build.sh"

# shellcheck source=tools/xvfb.sh
. "$root/tools/xvfb.sh"
cleanup() {
    WINEPREFIX="$build/wineprefix" wineserver -k 2>/dev/null || true
    stop_private_xvfb
}
trap cleanup EXIT
start_private_xvfb
echo "Testing on private display $DISPLAY"

# Wine's server and its desktop process outlive the program that starts them and would keep that test's
# output pipe open until the whole run ends: start them here, away from every test.
"$root/cmake/wine-run.sh" "$build/wineprefix" wineboot </dev/null >/dev/null 2>&1 || true
WINEPREFIX="$build/wineprefix" wineserver -p </dev/null >/dev/null 2>&1 || true
"$root/cmake/wine-run.sh" "$build/wineprefix" cmd /c exit </dev/null >/dev/null 2>&1 || true

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs" "$@"
