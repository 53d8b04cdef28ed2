#!/usr/bin/env bash
# Sets up the machine, fetches the NDI runtime the tests use and builds everything into build/ (or $BUILD_DIR).
# shellcheck source=tools/common.sh
. "$(dirname "$0")/common.sh"
"$root/tools/setup.sh"
"$root/tools/fetch-ndi-runtime.sh"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" -j"$parallel"
