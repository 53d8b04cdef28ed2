#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine, when it is missing.
set -euo pipefail
# The Wine tools build the bridge to the real NDI runtime and g++ its test's sender; the runtime needs Avahi's
# client library, and its test runs Avahi and D-Bus in network namespaces of their own.
packages=(cmake make g++-mingw-w64-x86-64 wine wine64 xvfb xauth googletest imagemagick
    wine64-tools g++ libavahi-client3 avahi-daemon dbus-daemon dbus-bin iproute2 util-linux)
missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
# npm fetches the runtime; Node may come from elsewhere than Debian's package.
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi
