#!/usr/bin/python3
"""The real binary under 繁體中文, as a screen reader reads it: every accessible name and description
of the knock screen, 功德记录, 设置 and 关于 holds no character written only in Simplified Chinese
(tests/support/simplified-only.txt), the one exception being 简体中文, the language named in its
own script in 设置's 语言.

Usage: atspi_hant_check.py APP   (run inside dbus-run-session; exits 77 when a tool is missing)
"""
import os
import subprocess
import sys
import tempfile

import atspi_check as a

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "simplified-only.txt")
OWN_SCRIPT = {"简体中文"}


def simplified_only():
    with open(TABLE, encoding="utf-8") as f:
        return set("".join(line for line in f.read().splitlines() if not line.startswith("#")))


def read_screen(tree, what, simplified):
    """Every name and description under tree; says which hold a Simplified-only character."""
    texts = set()
    for acc in a.walk(a.fresh(tree)):
        a.fresh(acc)
        texts.update(t for t in (acc.name, acc.description) if t)
    wrong = sorted(t for t in texts if t not in OWN_SCRIPT and set(t) & simplified)
    a.check(len(texts) >= 5 and not wrong, f"{what}: {len(texts)} texts, none in Simplified ({wrong})")


def main():
    for tool in ("Xvfb", "xdotool"):
        if a.shutil.which(tool) is None:
            print(f"SKIP: {tool} is not installed")
            return 77
    simplified = simplified_only()
    root = tempfile.mkdtemp(prefix="klb-atspi-hant-")
    log = open(os.path.join(root, "log"), "w")
    server, display = a.start_xvfb(log)
    app = None
    try:
        env = a.app_environment(root, display)
        os.makedirs(os.path.join(root, "config", "koulingban"))
        with open(os.path.join(root, "config", "koulingban", "koulingban.conf"), "w", encoding="utf-8") as conf:
            conf.write("[display]\nlanguage=zh_Hant\n")
        desktop = a.pyatspi.Registry.getDesktop(0)
        app = subprocess.Popen([a.APP], env=env, stdout=log, stderr=log)

        def application():
            return a.application_of(desktop, app.pid)

        tree = a.wait_for(lambda: application() and a.find(application(), "label", "當前功德: 0") and application())
        if not a.check(tree is not None, "the app is on the accessibility bus, its merit line 當前功德: 0"):
            return 1
        a.check(tree.name == "叩靈板", f"the application is named 叩靈板 (it is {tree.name!r})")
        frame = a.find(tree, "frame")
        a.check(frame is not None and frame.name == "叩靈板", "its window is a frame named 叩靈板")
        block = a.find(tree, "push button", "叩靈板")
        a.check(block is not None, "the woodblock is a button named 叩靈板")
        read_screen(tree, "the knock screen", simplified)

        window = subprocess.run(["xdotool", "search", "--pid", str(app.pid), "--onlyvisible", "--name", "^叩靈板$"],
                                env=dict(os.environ, DISPLAY=display), capture_output=True, text=True).stdout.split()
        if not a.check(len(window) == 1, "one window to type into"):
            return 1
        a.xdotool(display, "windowfocus", "--sync", window[0])
        screens = [
            ("ctrl+h", ("chart", "近 30 天柱狀圖"), "功德記錄"),
            ("ctrl+comma", ("slider", "叩擊音量"), "設定"),
        ]
        for key, (role, name), what in screens:
            a.xdotool(display, "key", key)
            shown = a.wait_for(lambda: a.find(tree, role, name))
            if a.check(shown is not None and "showing" in a.states(shown), f"{key} shows {what}: a {role} {name}"):
                read_screen(tree, what, simplified)
            if what == "設定":
                a.check(a.find(tree, "combo box", "繁體中文") is not None, "  its 語言 reads 繁體中文")
            a.xdotool(display, "key", "Escape")
            a.check(a.wait_for(lambda: "showing" in a.states(a.fresh(block))), "Escape goes back to the woodblock")

        about = a.find(tree, "push button", "關於")
        if a.check(about is not None, "a button 關於"):
            a.do(about, "Press")
            back = a.wait_for(lambda: a.find(tree, "push button", "返回"))
            if a.check(back is not None and "showing" in a.states(back), "關於 opens its screen"):
                read_screen(tree, "關於", simplified)
    finally:
        a.stop(app, server, log, root)
    print(f"{len(a.failures)} failed" if a.failures else "all passed")
    return 1 if a.failures else 0


if __name__ == "__main__":
    sys.exit(main())
