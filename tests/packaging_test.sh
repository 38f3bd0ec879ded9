#!/usr/bin/env bash
# The desktop entry and metainfo validate, and the installed application
# starts from its prefix and shows its window with its title and icon.
# Usage: packaging_test.sh BUILD_DIR APP_ID
set -euo pipefail
export LC_ALL=C.UTF-8 # xdotool matches the Chinese title only in a UTF-8 locale
build=$1
app_id=$2
desktop-file-validate "$build/packaging/$app_id.desktop"
appstreamcli validate --no-net "$build/packaging/$app_id.metainfo.xml"

work=$(mktemp -d)
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in bin/koulingban "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml" \
         "share/icons/hicolor/scalable/apps/$app_id.svg"; do
    [ -e "$work/prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done

mkdir -m 700 "$work/home" "$work/runtime"
HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config XDG_RUNTIME_DIR=$work/runtime \
    QT_QPA_PLATFORM=xcb "$work/prefix/bin/koulingban" >"$work/app.log" 2>&1 &
app_pid=$!
window=$(timeout 15 xdotool search --sync --onlyvisible --name '^叩灵板$' | head -n1)
[ -n "$window" ] || { echo "no window"; cat "$work/app.log"; exit 1; }
# The icon follows the first frame.
# (Read whole before grep: grep -q would cut xprop off and fail the pipe.)
has_icon() { xprop -id "$window" _NET_WM_ICON >"$work/icon.txt" && grep -q 'Icon (' "$work/icon.txt"; }
for _ in $(seq 50); do
    has_icon && break
    sleep 0.1
done
has_icon || { echo "window has no icon"; exit 1; }
xprop -id "$window" WM_CLASS >"$work/class.txt"
grep -q '"koulingban"' "$work/class.txt" || { echo "unexpected WM_CLASS"; exit 1; }
echo "installed application shows its window $window"
