#!/usr/bin/env bash
# The desktop entry and metainfo validate, the .deb passes lintian with no error or warning (info
# lines are printed), and the installed application starts from its prefix and shows its window
# with its title and icon.
# Usage: packaging_test.sh BUILD_DIR APP_ID
set -euo pipefail
export LC_ALL=C.UTF-8 # xdotool matches the Chinese title only in a UTF-8 locale
build=$1
app_id=$2
desktop-file-validate "$build/packaging/$app_id.desktop"
appstreamcli validate --pedantic --no-net "$build/packaging/$app_id.metainfo.xml"
# Traditional beside every Simplified name and comment, and written in Traditional characters.
python3 - "$build/packaging/$app_id.desktop" "$build/packaging/$app_id.metainfo.xml" \
    "$(dirname "$0")/../support/simplified-only.txt" <<'PY'
import re, sys
desktop, metainfo, table = (open(p, encoding="utf-8").read() for p in sys.argv[1:])
simplified = set("".join(l for l in table.splitlines() if not l.startswith("#")))
faults = []
for group in re.split(r"\n(?=\[)", desktop):
    keys = dict(l.split("=", 1) for l in group.splitlines() if "=" in l)
    for key in [k for k in keys if k.endswith("[zh_CN]")]:
        faults += [f"{key[:-7]}[{l}] missing" for l in ("zh_TW", "zh_HK") if f"{key[:-7]}[{l}]" not in keys]
    faults += [f"{k}: {v}" for k, v in keys.items() if re.search(r"\[zh_(TW|HK)\]", k) and set(v) & simplified]
texts = re.findall(r'xml:lang="zh-TW">(.*?)</', metainfo, re.S)
faults += [] if len(texts) >= 3 else ["metainfo: no zh-TW name, summary and description"]
faults += [f"metainfo: {t.strip()}" for t in texts if set(t) & simplified]
if faults:
    sys.exit("Traditional entries:\n" + "\n".join(faults))
PY

work=$(mktemp -d)
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The package as a distribution would take it.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" || { cat "$work/cpack.log"; exit 1; }
deb=$(find "$work/deb" -maxdepth 1 -name '*.deb')
[ -n "$deb" ] || { echo "no .deb built"; cat "$work/cpack.log"; exit 1; }
lintian --fail-on error,warning --display-info "$deb" || { echo "lintian finds errors or warnings"; exit 1; }
dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed -E 's/^ *//; s/ .*//' | sort | uniq -d >"$work/twice.txt"
[ ! -s "$work/twice.txt" ] || { echo "depends more than once on: $(cat "$work/twice.txt")"; exit 1; }
dpkg-deb -x "$deb" "$work/root"
# The bus starts the binary the package installs.
grep -qx "Exec=/usr/bin/koulingban" "$work/root/usr/share/dbus-1/services/$app_id.service" ||
    { echo "the D-Bus service does not start /usr/bin/koulingban"; exit 1; }
readelf -d "$work/root/usr/bin/koulingban" >"$work/dynamic.txt"
! grep -Eq 'RUNPATH|RPATH' "$work/dynamic.txt" || { echo "the binary carries a search path"; exit 1; }
grep -Eq 'BIND_NOW|FLAGS_1.*NOW' "$work/dynamic.txt" || { echo "the binary is not linked with -z now"; exit 1; }
readelf -lW "$work/root/usr/bin/koulingban" | grep -q GNU_RELRO || { echo "the binary has no RELRO"; exit 1; }
readelf -h "$work/root/usr/bin/koulingban" | grep -q 'DYN (' || { echo "the binary is not PIE"; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
module_dir=$(sed -n 's/^KLB_MODULE_SUBDIR:INTERNAL=//p' "$build/CMakeCache.txt")
grep -qx "Exec=$work/prefix/bin/koulingban" "$work/prefix/share/dbus-1/services/$app_id.service" ||
    { echo "the installed D-Bus service does not start the installed binary"; exit 1; }
for f in bin/koulingban "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml" \
         "share/icons/hicolor/scalable/apps/$app_id.svg" share/man/man1/koulingban.1.gz \
         "share/dbus-1/services/$app_id.service" "$module_dir/koulingban-update.so" \
         "$module_dir/koulingban-sound.so" \
         share/doc/koulingban/copyright share/doc/koulingban/changelog.Debian.gz; do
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
# So does the sound output's module, and libpulse with it.
for _ in $(seq 50); do
    grep -q koulingban-sound.so "/proc/$app_pid/maps" && break
    sleep 0.1
done
grep -q koulingban-sound.so "/proc/$app_pid/maps" || { echo "the sound module is not loaded"; cat "$work/app.log"; exit 1; }
grep -q libpulse "/proc/$app_pid/maps" || { echo "libpulse is not loaded with the sound module"; exit 1; }
xprop -id "$window" WM_CLASS >"$work/class.txt"
grep -q '"koulingban"' "$work/class.txt" || { echo "unexpected WM_CLASS"; exit 1; }
# Qt Network comes with the update lookup's module, installed beside the app, when the about screen
# (the knock screen's menu: 功德记录 设置 关于) first asks; never at start.
! grep -q libQt6Network "/proc/$app_pid/maps" || { echo "Qt Network is loaded at start"; exit 1; }
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers shift+F10 Down Down Down Return
for _ in $(seq 100); do
    grep -q koulingban-update.so "/proc/$app_pid/maps" && break
    sleep 0.1
done
grep -q koulingban-update.so "/proc/$app_pid/maps" || { echo "the update module is not loaded"; cat "$work/app.log"; exit 1; }
! grep -q "cannot load" "$work/app.log" || { cat "$work/app.log"; exit 1; }
echo "installed application shows its window $window"
