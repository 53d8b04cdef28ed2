#!/usr/bin/env bash
# Sets up, builds and measures the viewer under Wine on a private X display: the receiver's hot paths,
# the cost of the paint's GDI calls, and the whole program's latency, frame rate, CPU and memory.
# Not part of the tests; prints each figure next to its goal.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/tools/build.sh"
bin="$build/bin"
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
# shellcheck source=tools/xvfb.sh
. "$root/tools/xvfb.sh"
cleanup() {
    WINEPREFIX="$build/wineprefix" wineserver -k 2>/dev/null || true
    stop_private_xvfb
}
trap cleanup EXIT
start_private_xvfb
echo "Measuring on private display $DISPLAY"
wine_run() { "$root/cmake/wine-run.sh" "$WINEPREFIX" "$@"; }

status=0
for program in receiver_bench paint_probe viewer_bench; do
    echo
    wine_run "$bin/$program.exe" || status=1
done
exit $status
