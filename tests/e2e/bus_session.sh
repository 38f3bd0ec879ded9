#!/bin/sh
# A check script run on a private session bus with its own accessibility bus and registry, in a
# runtime directory of its own: at-spi-bus-launcher puts its socket there (else in ~/.cache), so two
# checks at once would otherwise share one accessibility bus. Exits 77 when a tool is missing.
# Usage: bus_session.sh CHECK APP [TOOL...]   (CHECK: a script beside this one; TOOLs it needs besides these)
check=$1 app=$2
shift 2
for tool in dbus-run-session Xvfb xdotool /usr/bin/python3 "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "SKIP: at-spi2-core is not installed"; exit 77; }
unset AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS
runtime=$(mktemp -d "${TMPDIR:-/tmp}/klb-bus-XXXXXX") || exit 1
trap 'rm -rf "$runtime"' EXIT
XDG_RUNTIME_DIR=$runtime dbus-run-session -- /usr/bin/python3 "$(dirname "$0")/$check" "$app"
