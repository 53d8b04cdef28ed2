# shellcheck shell=bash
# Sourced by the scripts in tools/: strict mode, the folders, the build's private Wine prefix, a private X
# server, and one cleanup that ends what the script started, newest first, however the script ends.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${BUILD_DIR:-$root/build}")
bin=$build/bin
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
parallel=$(nproc)
[ "$parallel" -gt 8 ] && parallel=8

wine_run() { "$root/cmake/wine-run.sh" "$WINEPREFIX" "$@"; }

# Unix paths are drive Z: under Wine.
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

# Ends every process in the build's prefix and waits until its server has gone: nothing an earlier run left
# can then answer in this one.
stop_prefix() {
    wineserver -k 2>/dev/null || true
    timeout 30 wineserver -w 2>/dev/null || true
}

# Makes the prefix if needed and starts Wine's server and desktop process before any program: they outlive the
# program that starts them and would keep its output pipe open, and the first start in a new prefix is slow.
start_wine() {
    wine_run wineboot </dev/null >/dev/null 2>&1
    wineserver -p </dev/null >/dev/null 2>&1 || true
    wine_run cmd /c exit </dev/null >/dev/null 2>&1 || true
}

started_pids=()
xvfb_pid=

# Runs a command in the background with its output in $build/NAME.log and has cleanup end it.
# Sets started_pid.
start_logged() {
    local name=$1
    shift
    "$@" </dev/null >"$build/$name.log" 2>&1 &
    started_pid=$!
    started_pids+=("$started_pid")
}

# Starts Xvfb on a display number nobody uses and sets DISPLAY.
start_private_xvfb() {
    local n i
    for n in $(seq 90 250); do
        if [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; then
            continue
        fi
        Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
        xvfb_pid=$!
        for i in $(seq 1 100); do
            if [ -e "/tmp/.X11-unix/X$n" ]; then
                export DISPLAY=":$n"
                return 0
            fi
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.05
        done
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=
    done
    echo "no free X display" >&2
    return 1
}

# The programs first, newest first, then what is left in the prefix and its server, then the X server the
# programs drew on.
cleanup() {
    local status=$? i pid
    trap - EXIT INT TERM
    set +e
    for ((i = ${#started_pids[@]} - 1; i >= 0; i--)); do
        pid=${started_pids[i]}
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    stop_prefix
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    exit "$status"
}

# For a script that runs programs in the prefix: ends what an earlier run left there, and has cleanup end what
# this script starts, however it ends.
start_clean() {
    trap cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    stop_prefix
}
