#!/usr/bin/env bash
# Runs a program beside the real NDI runtime's sender in namespaces of its own: a network where only this run
# exists (an address on a veth pair, multicast routed to it), a private D-Bus system bus and Avahi on that
# interface alone, a host name of its own, a Wine prefix whose server starts in there, and the sender.
# The program is a Windows one under Wine (*.exe) or a native one. Returns the program's status; all of it
# goes with the namespaces, however the run ends. Without root, or when the namespaces cannot be made, the
# program still runs, told by REAL_NDI_SKIP why its cases cannot.
# Usage: run_in_ndi_namespace.sh BUILD_DIR PROGRAM [ARGS...]
set -euo pipefail

# The network's one address and the host name; the runtime lists sources as "<HOST NAME> (<name>)".
ADDRESS=10.77.1.1
PREFIX_LENGTH=24
MACHINE=vm
READY_TIMEOUT_S=20

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
self=$root/tests/real_ndi/run_in_ndi_namespace.sh

windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

run_program() {
    local program=$1
    shift
    if [[ $program == *.exe ]]; then
        "$root/cmake/wine-run.sh" "$WINEPREFIX" "$program" "$@"
    else
        "$program" "$@"
    fi
}

# Polls a command every 0.1 s until it succeeds or `seconds` have passed.
wait_for() {
    local seconds=$1 i
    shift
    for ((i = 0; i < seconds * 10; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

avahi_running() {
    # State 2: the server has its host name and publishes.
    dbus-send --system --print-reply --dest=org.freedesktop.Avahi / org.freedesktop.Avahi.Server.GetState |
        grep -q 'int32 2'
}

# Wine's server saves the prefix when it is told to end; everything else may simply go with the namespaces.
leave_inside() {
    local code=$?
    wineserver -k >/dev/null 2>&1
    timeout 10 wineserver -w >/dev/null 2>&1
    rm -rf "$work"
    exit "$code"
}

# Inside the namespaces, as their first process: when it ends, the kernel ends every other process in them.
inside() {
    work=$1
    local build=$2
    shift 2
    local status=0
    trap leave_inside EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM

    hostname "$MACHINE"
    # Wine's server sockets of its own: no server of the prefix outside can be reached from here, nor this
    # one from outside.
    mkdir -p "/tmp/.wine-$(id -u)"
    mount -t tmpfs -o mode=0700 tmpfs "/tmp/.wine-$(id -u)"
    # A /run of its own: the bus and Avahi keep their sockets and pid files at fixed places there.
    mount -t tmpfs -o mode=0755 tmpfs /run
    mkdir -p /run/dbus /run/avahi-daemon
    ip link set lo up
    ip link add veth0 type veth peer name veth1
    ip address add "$ADDRESS/$PREFIX_LENGTH" dev veth0
    ip link set veth0 up
    ip link set veth1 up
    ip route add 224.0.0.0/4 dev veth0

    cat >"$work/bus.conf" <<'EOF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
EOF
    export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/dbus/system_bus_socket
    dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile </dev/null >"$work/dbus.log" 2>&1 &
    wait_for "$READY_TIMEOUT_S" test -S /run/dbus/system_bus_socket || {
        echo "run_in_ndi_namespace: the D-Bus system bus did not start:" >&2
        cat "$work/dbus.log" >&2
        return 1
    }

    cat >"$work/avahi.conf" <<'EOF'
[server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=veth0
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
EOF
    avahi-daemon -f "$work/avahi.conf" --no-drop-root --no-chroot --no-rlimits </dev/null >"$work/avahi.log" 2>&1 &
    wait_for "$READY_TIMEOUT_S" avahi_running || {
        echo "run_in_ndi_namespace: Avahi did not start:" >&2
        cat "$work/avahi.log" >&2
        return 1
    }

    # The prefix's server starts here, so the program's sockets are made inside this network.
    export WINEPREFIX=$build/wineprefix-ndi
    export WINEDEBUG=-all
    "$root/cmake/wine-run.sh" "$WINEPREFIX" wineboot </dev/null >/dev/null 2>&1
    wineserver -p </dev/null >/dev/null 2>&1 || true
    "$root/cmake/wine-run.sh" "$WINEPREFIX" cmd /c exit </dev/null >/dev/null 2>&1 || true

    "$build/bin/real_ndi_sender" --log="$work/commands.log" --ready="$work/sender.ready" \
        </dev/null >"$work/sender.log" 2>&1 &
    local sender=$!
    wait_for "$READY_TIMEOUT_S" test -f "$work/sender.ready" || {
        echo "run_in_ndi_namespace: the sender did not get ready:" >&2
        cat "$work/sender.log" >&2
        return 1
    }

    export REAL_NDI_CONTROL_PORT
    REAL_NDI_CONTROL_PORT=$(awk '$1 == "control" { print $2 }' "$work/sender.ready")
    export REAL_NDI_COMMAND_LOG REAL_NDI_ADDRESS=$ADDRESS REAL_NDI_MACHINE=$MACHINE
    REAL_NDI_COMMAND_LOG=$(windows_path "$work/commands.log")
    run_program "$@" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "--- the sender's output$(kill -0 "$sender" 2>/dev/null || echo ", which ended during the run"):" >&2
        cat "$work/sender.log" >&2
    fi
    return "$status"
}

if [ "${1:-}" = --inside ]; then
    shift
    inside "$@"
    exit $?
fi

build=$(realpath -m "$1")
shift
export NDI_BRIDGE_RUNTIME=$build/ndi-runtime/libndi.so.6
export WINEDLLPATH=$build/bin/ndi/real
# With the bridge in WINEDLLPATH Wine would load it for every DLL of its name, the runtime double's too, even
# by full path. Native first: the double is a real DLL, and the bridge's placeholder hands over to the builtin.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}processing.ndi.lib.x64=n,b"

skip_reason=
if [ ! -f "$NDI_BRIDGE_RUNTIME" ]; then
    skip_reason="the NDI runtime was not fetched ($NDI_BRIDGE_RUNTIME)"
elif [ "$(id -u)" -ne 0 ]; then
    skip_reason="no root for a network namespace"
else
    for tool in unshare ip dbus-daemon dbus-send avahi-daemon; do
        if ! command -v "$tool" >/dev/null; then
            skip_reason="$tool is not installed"
            break
        fi
    done
    if [ -z "$skip_reason" ] && ! error=$(unshare --net --uts --mount --pid --fork --mount-proc true 2>&1); then
        skip_reason="no namespace could be made: $error"
    fi
fi
if [ -n "$skip_reason" ]; then
    echo "run_in_ndi_namespace: $skip_reason" >&2
    export REAL_NDI_SKIP=$skip_reason
    export WINEPREFIX=$build/wineprefix WINEDEBUG=-all
    run_program "$@"
    exit $?
fi

# One run at a time uses the prefix (a test and a benchmark started side by side).
exec 9>"$build/wineprefix-ndi.run-lock"
flock 9
# What a killed run could not remove.
rm -rf "$build"/real-ndi-run.*
# This process becomes unshare: killed, it takes the namespaces' first process and so all of them along.
exec unshare --net --uts --mount --pid --fork --kill-child --mount-proc \
    "$self" --inside "$(mktemp -d "$build/real-ndi-run.XXXXXX")" "$build" "$@"
