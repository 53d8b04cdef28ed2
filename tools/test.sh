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

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs" "$@"
