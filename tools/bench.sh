#!/usr/bin/env bash
# Sets up, builds and measures the viewer under Wine on a private X display: the receiver's hot paths,
# the cost of the paint's GDI calls, and the whole program's latency, frame rate, CPU and memory.
# Not part of the tests; prints each figure next to its goal.
# shellcheck source=tools/common.sh
. "$(dirname "$0")/common.sh"
start_clean
"$root/tools/build.sh"
start_private_xvfb
echo "Measuring on private display $DISPLAY"
start_wine

status=0
for program in receiver_bench paint_probe; do
    echo
    wine_run "$bin/$program.exe" || status=1
done
# In a network of its own, where the real runtime's sender runs too, for the figure through it.
echo
bash "$root/tests/real_ndi/run_in_ndi_namespace.sh" "$build" "$bin/viewer_bench.exe" || status=1
exit $status
