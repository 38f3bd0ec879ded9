#!/bin/sh
# 每日提醒 across midnight on a clock shifted by libfaketime, shown by dunst on a private session bus.
# Exits 77 when one of its tools is missing.
for tool in dbus-run-session Xvfb xdotool faketime dunst /usr/bin/python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "SKIP: at-spi2-core is not installed"; exit 77; }
unset AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS
exec dbus-run-session -- /usr/bin/python3 "$(dirname "$0")/reminder_check.py" "$1"
