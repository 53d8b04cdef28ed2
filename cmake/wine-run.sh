#!/bin/sh
# Runs a Windows executable under Wine in the build folder's private prefix.
# Usage: wine-run.sh PREFIX program.exe [args...]
# The prefix is made once per build folder; concurrent first users wait on a lock.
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
            # No Mono or Gecko: nothing here needs them, and their install prompt would wait for a user.
            WINEDLLOVERRIDES="mscoree=;mshtml=" wineboot -i >/dev/null 2>&1 || true
            wineserver -w || true
            touch "$prefix/.hoverpane-ready"
        fi
    ) 9>"$prefix.lock"
fi
exec wine "$@"
