#!/usr/bin/env bash
# Sets up, builds and runs Hoverpane under Wine against the simulated host.
# With a display it runs until you close the window; without one it runs on a private
# Xvfb for a few seconds and saves a screenshot.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/tools/build.sh"
bin="$build/bin"
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
# shellcheck source=tools/xvfb.sh
. "$root/tools/xvfb.sh"

host_pid=
cleanup() {
    [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
    WINEPREFIX="$build/wineprefix" wineserver -k 2>/dev/null || true
    stop_private_xvfb
}
trap cleanup EXIT

headless=0
if [ -z "${DISPLAY:-}" ]; then
    headless=1
    start_private_xvfb
fi
# The program finds the runtime double the way it finds the real runtime.
# Unix paths are drive Z: under Wine.
export NDI_RUNTIME_DIR_V6="Z:$(echo "$bin/ndi/normal" | tr / '\\')"
wine_run() { "$root/cmake/wine-run.sh" "$WINEPREFIX" "$@"; }

if [ -f "$bin/sim_host.exe" ]; then
    wine_run "$bin/sim_host.exe" &
    host_pid=$!
fi

if [ "$headless" -eq 1 ]; then
    wine_run "$bin/hoverpane.exe" &
    app_pid=$!
    sleep "${RUN_SECONDS:-6}"
    shot="$build/hoverpane-screenshot.png"
    import -display "$DISPLAY" -window root "$shot"
    kill "$app_pid" 2>/dev/null || true
    echo "No display: ran on a private X server; screenshot saved to $shot"
else
    wine_run "$bin/hoverpane.exe"
fi
