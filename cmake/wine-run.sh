#!/bin/sh
# Runs a Windows executable under Wine in the build folder's private prefix.
# Usage: wine-run.sh PREFIX program.exe [args...]
# The prefix is made once per build folder; concurrent first users wait on a lock. It is marked ready only
# when it was made in full: a failed or interrupted making is removed and done again by the next user.
set -e
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
if [ ! -f "$prefix/.hoverpane-ready" ]; then
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        if [ ! -f "$prefix/.hoverpane-ready" ]; then
            wineserver -k 2>/dev/null || true
            wineserver -w
            rm -rf "$prefix"
            # No Mono or Gecko: nothing here needs them, and their install prompt would wait for a user.
            status=0
            WINEDLLOVERRIDES="mscoree=;mshtml=" wineboot -i >"$prefix.log" 2>&1 || status=$?
            wineserver -w || true
            if [ "$status" -ne 0 ] || [ ! -f "$prefix/system.reg" ]; then
                echo "wine-run.sh: making the Wine prefix $prefix failed (wineboot status $status):" >&2
                cat "$prefix.log" >&2
                rm -rf "$prefix"
                exit 1
            fi
            touch "$prefix/.hoverpane-ready"
        fi
    ) 9>"$prefix.lock"
fi
exec wine "$@"
