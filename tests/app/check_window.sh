#!/bin/sh
# Starts hoverpane.exe under Wine on an X display and checks the window from outside:
# class, title, topmost, the band's controls and colours, single instance, and a clean close.
# Usage: DISPLAY=:N check_window.sh BUILD_DIR [SCREENSHOT.png]
# Needs an X server on DISPLAY (e.g. Xvfb) and ImageMagick's import for the screenshot.
set -u
build=$1
shot=${2:-}
bin=$build/bin
run="$(cd "$(dirname "$0")/../../cmake" && pwd)/wine-run.sh"
prefix=$build/wineprefix
failures=0

check() {  # check WHAT TEXT PATTERN
    if printf '%s\n' "$2" | grep -q -- "$3"; then
        echo "ok   $1"
    else
        echo "FAIL $1: expected /$3/"
        failures=$((failures + 1))
    fi
}

check_not() {  # check_not WHAT TEXT PATTERN
    if printf '%s\n' "$2" | grep -q -- "$3"; then
        echo "FAIL $1: unexpected /$3/"
        failures=$((failures + 1))
    else
        echo "ok   $1"
    fi
}

probe() { sh "$run" "$prefix" "$bin/window_probe.exe" "$@" 2>/dev/null | tr -d '\r'; }

# No runtime in this folder: the receiver must report the missing runtime.
empty_runtime=$(mktemp -d)
export NDI_RUNTIME_DIR_V6="Z:$(printf '%s' "$empty_runtime" | tr / '\\')"
unset NDI_RUNTIME_DIR_V5

sh "$run" "$prefix" "$bin/hoverpane.exe" &
first=$!

described=$(probe wait)
echo "$described"
check "window of class VantrelHoverpane with its title" "$described" 'title="VANTREL Hoverpane"'
check "topmost while pinned" "$described" 'topmost=1'
check "selector with the automatic item selected" "$described" 'combo count=1 selected=0'
check "selector item text" "$described" 'combo item 0 "Viewport (automatic)"'
check "pin button" "$described" 'child class=Button id=2 text="PINNED" visible=1 rect=[0-9-]*,7,80x28'

sleep 1  # a few refreshes, so the receiver's status is painted
# Band background, separator row, picture area, and the icon's letter (x 8, y 7, 28 x 28).
pixels=$(probe pixels 2 2 40 20 300 43 300 44 300 300 15 16)
echo "$pixels"
check "band background" "$pixels" 'pixel 2,2 = 0x201912'
check "separator line" "$pixels" 'pixel 300,43 = 0x857300'
check "picture area is black" "$pixels" 'pixel 300,44 = 0x000000'
check "band background right of the icon" "$pixels" 'pixel 40,20 = 0x201912'
check "picture area is black in the middle" "$pixels" 'pixel 300,300 = 0x000000'
check_not "icon drawn in the band" "$pixels" 'pixel 15,16 = 0x201912'
if [ -n "$shot" ]; then
    import -display "$DISPLAY" -window root "$shot"
    echo "screenshot: $shot"
fi

probe minimize
sh "$run" "$prefix" "$bin/hoverpane.exe"
second=$?
check "second start exits 0" "$second" '^0$'
state=$(probe state)
echo "$state"
check "second start restored the first" "$state" 'iconic=0'
count=$(probe count)
check "still one window of the class" "$count" 'windows=1'

probe close
wait $first
rc=$?
check "close ends with 0" "$rc" '^0$'
rmdir "$empty_runtime"
echo "failures: $failures"
[ $failures -eq 0 ]
