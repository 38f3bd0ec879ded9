#!/bin/sh
# What a screen reader sees of the app, on a private session bus with its own
# accessibility bus and registry. Exits 77 when one of its tools is missing.
# Usage: atspi_test.sh APP [CHECK]   (CHECK: a script beside this one, atspi_check.py unless named)
for tool in dbus-run-session Xvfb xdotool /usr/bin/python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "SKIP: at-spi2-core is not installed"; exit 77; }
unset AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS
exec dbus-run-session -- /usr/bin/python3 "$(dirname "$0")/${2:-atspi_check.py}" "$1"
