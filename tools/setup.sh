#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine, when it is missing.
set -euo pipefail
# The real NDI runtime's test needs its libraries, a D-Bus bus and Avahi of its own, and a network namespace.
packages=(cmake make g++-mingw-w64-x86-64 wine wine64 xvfb xauth googletest imagemagick
    g++ libavahi-client3 avahi-daemon dbus-daemon dbus-bin iproute2)
missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi
