#!/bin/sh
# Fails when a Windows executable imports a DLL that is not in the allowed list (names compared without case).
# Usage: check-imports.sh OBJDUMP FILE ALLOWED.dll...
set -eu
objdump=$1
file=$2
shift 2
imports=$("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '[:upper:]' '[:lower:]')
if [ -z "$imports" ]; then
    echo "no imports read from $file" >&2
    exit 1
fi
allowed=$(printf ' %s ' "$@" | tr '[:upper:]' '[:lower:]')
status=0
for dll in $imports; do
    case "$allowed" in
    *" $dll "*) echo "system DLL: $dll" ;;
    *)
        echo "not a system DLL: $dll" >&2
        status=1
        ;;
    esac
done
exit $status
