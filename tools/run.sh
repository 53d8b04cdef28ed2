#!/usr/bin/env bash
# Sets up, builds and runs Hoverpane under Wine against the simulated host.
# With a display it runs until you close the window. Without one it runs on a private Xvfb until the window
# shows the host's moving picture, saves a screenshot and stops; it fails if that does not happen in time.
# shellcheck source=tools/common.sh
. "$(dirname "$0")/common.sh"
start_clean
"$root/tools/build.sh"

headless=0
if [ -z "${DISPLAY:-}" ]; then
    headless=1
    start_private_xvfb
fi
start_wine
# The program finds the runtime double the way it finds the real runtime.
NDI_RUNTIME_DIR_V6=$(windows_path "$bin/ndi/normal")
export NDI_RUNTIME_DIR_V6
start_logged sim-host wine_run "$bin/sim_host.exe"
host_pid=$started_pid
start_logged hoverpane wine_run "$bin/hoverpane.exe"
viewer_pid=$started_pid

print_logs() {
    local name
    for name in hoverpane sim-host; do
        echo "--- $build/$name.log"
        cat "$build/$name.log"
    done
}

if [ "$headless" -eq 0 ]; then
    # In the background, so that Ctrl+C reaches the cleanup at once.
    status=0
    wait "$viewer_pid" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "hoverpane.exe ended with status $status" >&2
        print_logs >&2
    fi
    exit "$status"
fi

# Inside the picture area of the window, which opens at 80,400 with 720x460. The host's test pattern is bright
# and bluish there; the waiting screen is nearly black.
picture_area=600x300+140+480
shot=$build/hoverpane-screenshot.png
last=$build/picture-area-last.png
area=$build/picture-area.png
shows_moving_picture() {
    import -display "$DISPLAY" -window root "$shot" 2>/dev/null || return 1
    convert "$shot" -crop "$picture_area" +repage "$area"
    local colourful moved
    colourful=$(convert "$area" -format '%[fx:mean.b > 0.15 && mean.b - mean.r > 0.06]' info:)
    moved=0
    if [ -f "$last" ]; then
        moved=$(compare -metric AE "$area" "$last" null: 2>&1 || true)
    fi
    mv "$area" "$last"
    [ "$colourful" = 1 ] && [ "${moved%% *}" != 0 ]
}

rm -f "$last"
deadline=$((SECONDS + ${RUN_TIMEOUT:-60}))
until shows_moving_picture; do
    if ! kill -0 "$viewer_pid" 2>/dev/null || ! kill -0 "$host_pid" 2>/dev/null; then
        echo "hoverpane.exe or sim_host.exe ended before the window showed the host's picture" >&2
        print_logs >&2
        exit 1
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
        echo "the window did not show the host's moving picture within ${RUN_TIMEOUT:-60} s; last screen: $shot" >&2
        print_logs >&2
        exit 1
    fi
    sleep 0.5
done
rm -f "$last"
echo "No display: ran on a private X server until the window showed the host's picture; screenshot: $shot"
