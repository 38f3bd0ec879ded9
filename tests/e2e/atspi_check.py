#!/usr/bin/python3
"""What a screen reader sees of the real binary: its AT-SPI tree on a private
X server and a private session bus, read with pyatspi as Orca reads it.

Usage: atspi_check.py APP   (run inside dbus-run-session; exits 77 when a tool is missing)
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
    import pyatspi
except (ImportError, ValueError) as error:
    print(f"SKIP: pyatspi is not installed ({error})")
    sys.exit(77)

APP = sys.argv[1]
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def wait_for(predicate, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        pump()
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    return predicate()


# Events arrive through the GLib main loop; run it a little between reads.
events = []
context = GLib.MainContext.default()


def pump():
    while context.iteration(False):
        pass


def on_event(event):
    try:
        events.append((event.type, event.source.getRoleName(), event.source.name, event.detail1))
    except Exception:  # the source may be gone already
        pass


def states(acc):
    return {pyatspi.stateToString(s) for s in acc.getState().getStates()}


def walk(acc):
    yield acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def fresh(acc):
    acc.clear_cache()
    return acc


def application_of(desktop, pid):
    """The accessible application of a process, or None while it is not on the bus."""
    for i in range(desktop.childCount):
        child = desktop.getChildAtIndex(i)
        if child is not None and child.get_process_id() == pid:
            return child
    return None


def find(root, role, name=None):
    fresh(root)
    for acc in walk(root):
        fresh(acc)
        if acc.getRoleName() == role and (name is None or acc.name == name):
            return acc
    return None


def actions(acc):
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def do(acc, name):
    action = acc.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == name:
            return action.doAction(i)
    raise RuntimeError(f"{acc.name} has no action {name}")


def start_xvfb(log):
    read, write = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-screen", "0", "640x800x24", "-nolisten", "tcp", "-noreset"],
        pass_fds=[write], stdout=log, stderr=log)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip()


def stored(data_dir, key):
    try:
        with open(os.path.join(data_dir, "koulingban", "koulingban", "preferences.json"), encoding="utf-8") as f:
            return json.load(f).get("koulingban." + key)
    except (OSError, ValueError):
        return None


def xdotool(display, *args):
    subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display), check=False, capture_output=True)


def click(display, acc):
    x, y, w, h = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdotool(display, "mousemove", str(x + w // 2), str(y + h // 2), "click", "1")


def app_environment(root, display):
    """The app's own home, data, config and runtime directories under root, on display, with no
    sound server looked for."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("WAYLAND_DISPLAY", "QT_SCALE_FACTOR", "XAUTHORITY", "PULSE_SERVER")}
    for sub in ("home", "data", "config", "runtime"):
        os.makedirs(os.path.join(root, sub), mode=0o700)
    os.makedirs(os.path.join(root, "config", "pulse"))
    with open(os.path.join(root, "config", "pulse", "client.conf"), "w") as conf:
        conf.write("autospawn = no\n")
    env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               HOME=os.path.join(root, "home"), XDG_DATA_HOME=os.path.join(root, "data"),
               XDG_CONFIG_HOME=os.path.join(root, "config"), XDG_RUNTIME_DIR=os.path.join(root, "runtime"),
               LC_ALL="C.UTF-8")
    return env


def stop(app, server, log, root):
    """Ends the app and the X server, shows what they said when something failed, removes root."""
    if app is not None:
        app.terminate()
        try:
            app.wait(5)
        except subprocess.TimeoutExpired:
            app.kill()
            app.wait()
    server.terminate()
    server.wait()
    log.close()
    if failures:
        with open(os.path.join(root, "log"), encoding="utf-8", errors="replace") as f:
            print("app and X server said:\n" + f.read()[-3000:])
    shutil.rmtree(root, ignore_errors=True)


def main():
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            print(f"SKIP: {tool} is not installed")
            return 77
    root = tempfile.mkdtemp(prefix="klb-atspi-")
    log = open(os.path.join(root, "log"), "w")
    server, display = start_xvfb(log)
    app = None
    try:
        env = app_environment(root, display)
        data = os.path.join(root, "data")

        # The accessibility bus and its registry come up on the first call.
        desktop = pyatspi.Registry.getDesktop(0)
        for kind in ("object:state-changed:showing", "object:state-changed:checked",
                     "object:property-change:accessible-name"):
            pyatspi.Registry.registerEventListener(on_event, kind)
        app = subprocess.Popen([APP], env=env, stdout=log, stderr=log)

        def application():
            return application_of(desktop, app.pid)

        # On the bus, with its window painted.
        tree = wait_for(lambda: application() and find(application(), "label", "当前功德: 0") and application())
        if not check(tree is not None, "the app is on the accessibility bus"):
            return 1
        check(tree.name == "叩灵板", f"the application is named 叩灵板 (it is {tree.name!r})")
        frame = find(tree, "frame")
        check(frame is not None and frame.name == "叩灵板", "its window is a frame named 叩灵板")

        # role, name, description, states it has, states it must not have, an action it offers
        table = [
            ("push button", "叩灵板", None, {"focusable"}, set(), "Press"),
            ("push button", "重置", None, {"focusable"}, set(), "Press"),
            ("check box", "自动叩灵板", "开启自动叩灵板", {"focusable"}, {"checked"}, "Press"),
            ("check box", "声音", "关闭声音", {"focusable", "checked"}, set(), "Press"),
            ("push button", "关于", None, {"focusable"}, set(), "Press"),
            ("label", "当前功德: 0", None, {"showing"}, {"focusable"}, None),
        ]
        for role, name, description, has, lacks, action in table:
            acc = find(tree, role, name)
            if not check(acc is not None, f"{role} {name}"):
                continue
            got = states(acc)
            check(has <= got and not (lacks & got), f"  {name}: states {sorted(has)} and not {sorted(lacks)}")
            if description is not None:
                check(acc.description == description, f"  {name}: description {description} ({acc.description!r})")
            if action is not None:
                check(action in actions(acc), f"  {name}: action {action}")
        unnamed = [a.getRoleName() for a in walk(tree) if "focusable" in states(a) and not a.name]
        check(not unnamed, f"nothing focusable is unnamed ({unnamed})")

        block = find(tree, "push button", "叩灵板")
        del events[:]
        do(block, "Press")
        check(wait_for(lambda: stored(data, "credit") == 1), "the woodblock's Press action knocks: 1 on disk")
        check(wait_for(lambda: find(tree, "label", "当前功德: 1")), "the merit line reads 当前功德: 1")
        spoken = wait_for(lambda: [e for e in events if e[0] == "object:state-changed:showing"
                                   and e[1] == "notification" and e[3] == 1 and e[2] == "当前功德: 1"])
        check(bool(spoken), "the new merit is announced as a notification")

        # Fast knocks are announced at most once a second.
        del events[:]
        started = time.monotonic()
        for _ in range(10):
            do(block, "Press")
            time.sleep(0.05)
        wait_for(lambda: stored(data, "credit") == 11)
        wait_for(lambda: any(e[2] == "当前功德: 11" for e in events if e[1] == "notification"), 3)
        elapsed = time.monotonic() - started
        said = [e[2] for e in events if e[0] == "object:state-changed:showing" and e[1] == "notification"]
        check(said and said[-1] == "当前功德: 11" and len(said) <= 2 + elapsed,
              f"ten fast knocks in {elapsed:.1f} s are announced {len(said)} times, last {said[-1:]}")

        sound = find(tree, "check box", "声音")
        click(display, sound)
        check(wait_for(lambda: "checked" not in states(fresh(sound))), "a click on 声音 unchecks it")
        check(fresh(sound).description == "打开声音", f"  and its tooltip says 打开声音 ({sound.description!r})")
        check(wait_for(lambda: stored(data, "sound") is False), "  and the sound is off on disk")
        click(display, sound)
        check(wait_for(lambda: "checked" in states(fresh(sound))), "a second click checks it again")

        loop = find(tree, "check box", "自动叩灵板")
        del events[:]
        do(loop, "Press")
        check(wait_for(lambda: "checked" in states(fresh(loop))), "auto-knock on: its switch is checked")
        check(fresh(loop).description == "关闭自动叩灵板", f"  and says 关闭自动叩灵板 ({loop.description!r})")
        check(wait_for(lambda: any(e[1] == "notification" and e[2] == "已开启自动叩灵板" and e[3] == 1
                                   for e in events)), "  and its notice is announced")
        do(loop, "Press")
        check(wait_for(lambda: "checked" not in states(fresh(loop))), "auto-knock off: unchecked")

        do(find(tree, "push button", "重置"), "Press")
        dialog = wait_for(lambda: find(tree, "dialog"))
        if check(dialog is not None, "the reset dialog is a dialog"):
            check(dialog.name == "重置", f"  named 重置 ({dialog.name!r})")
            check(dialog.description == "您确定要重置功德吗?", f"  described by its message ({dialog.description!r})")
            cancel = find(dialog, "push button", "取消")
            check(cancel is not None and find(dialog, "push button", "确定") is not None, "  with 取消 and 确定")
            if cancel is not None:
                do(cancel, "Press")
                check(wait_for(lambda: find(tree, "dialog") is None), "取消 closes it")
        check(stored(data, "credit") >= 11, "and the merit is kept")

        # With the keyboard, as a screen-reader user works: the focus goes into the dialog and stays there.
        window = subprocess.run(["xdotool", "search", "--pid", str(app.pid), "--onlyvisible", "--name", "^叩灵板$"],
                                env=dict(os.environ, DISPLAY=display), capture_output=True, text=True).stdout.split()
        if check(len(window) == 1, "one window to type into"):
            xdotool(display, "windowfocus", "--sync", window[0])
            check(wait_for(lambda: "focused" in states(fresh(block))), "the woodblock has the focus")
            xdotool(display, "key", "--delay", "50", "Tab", "Return")
            dialog = wait_for(lambda: find(tree, "dialog"))
            cancel = dialog and find(dialog, "push button", "取消")
            check(cancel is not None and wait_for(lambda: "focused" in states(fresh(cancel))),
                  "Tab, Return opens the dialog with the focus on 取消")
            xdotool(display, "key", "--delay", "50", "Tab", "Tab", "Tab")
            confirm = dialog and find(dialog, "push button", "确定")
            check(confirm is not None and wait_for(lambda: "focused" in states(fresh(confirm))),
                  "Tab three times stays in the dialog, on 确定")
            xdotool(display, "key", "Escape")
            check(wait_for(lambda: find(tree, "dialog") is None), "Escape closes it")
            reset = find(tree, "push button", "重置")
            check(wait_for(lambda: "focused" in states(fresh(reset))), "and the focus is back on 重置")
            check(stored(data, "credit") >= 11, "and the merit is kept")

            # The practice record: its figures and charts read as what they show.
            knocks = stored(data, "credit")
            xdotool(display, "key", "ctrl+h")
            today = wait_for(lambda: find(tree, "label", f"今日: {knocks}"))
            check(today is not None and "showing" in states(today), f"Ctrl+H shows the record: 今日: {knocks}")
            check(find(tree, "label", f"累计: {knocks}") is not None, f"  累计: {knocks}")
            days = find(tree, "chart", "近 30 天柱状图")
            if check(days is not None, "  a chart named 近 30 天柱状图"):
                check(days.description.startswith(f"近 30 天共 {knocks} 次"),
                      f"    that says what it shows ({days.description!r})")
                check("focusable" in states(days), "    and takes the focus, for its arrows")
            for name in ("近一年热力图", "24 小时分布图"):
                chart = find(tree, "chart", name)
                check(chart is not None and chart.description, f"  a chart named {name}, described")
            check(find(tree, "push button", "返回") is not None, "  a button 返回")
            xdotool(display, "key", "Escape")
            check(wait_for(lambda: "showing" in states(fresh(block))), "Escape goes back to the woodblock")

            # The settings screen: every control by its role and Chinese name, each focusable.
            xdotool(display, "key", "ctrl+comma")
            first = wait_for(lambda: find(tree, "slider", "叩击音量"))
            check(first is not None and "showing" in states(first), "Ctrl+, shows the settings: a slider 叩击音量")
            controls = [("slider", "诵经音量"), ("check box", "每轮圆满时鸣磬"),
                        ("push button", "为叩击声选择文件"), ("push button", "试听诵经"),
                        ("push button", "为圆满铃声选择文件"),
                        ("spin button", "每日目标"), ("check box", "叩击时显示“功德 +1”"), ("check box", "托盘图标"),
                        ("check box", "关闭窗口时留在托盘"), ("check box", "任意处叩击"),
                        ("text", "任意处叩击组合键"), ("check box", "登录时启动")]
            for role, name in controls:
                acc = find(tree, role, name)
                check(acc is not None and "focusable" in states(acc), f"  a {role} {name}, focusable")
            # On Linux Qt names a combo box by its value; its label comes by relation, as Orca reads it.
            combo = find(tree, "combo box", "不分轮")
            labels = [r.getTarget(i).name for r in (combo.getRelationSet() if combo else [])
                      if r.getRelationType() == pyatspi.RELATION_LABELLED_BY for i in range(r.getNTargets())]
            check(combo is not None and "每轮次数" in labels, f"  a combo box 不分轮, labelled by 每轮次数 ({labels})")
            unnamed = [a.getRoleName() for a in walk(tree)
                       if "focusable" in states(a) and "showing" in states(a) and not a.name]
            check(not unnamed, f"  nothing focusable on it is unnamed ({unnamed})")
            login = find(tree, "check box", "登录时启动")
            entry = os.path.join(root, "config", "autostart", "com.example.koulingban.desktop")
            toggle = actions(login)[:1] if login is not None else []
            if check(bool(toggle), f"  登录时启动 has an action ({toggle})"):
                do(login, toggle[0])
                check(wait_for(lambda: "checked" in states(fresh(login))), "  登录时启动 checks")
                check(wait_for(lambda: os.path.exists(entry)), "  and the login entry is in ~/.config/autostart")
                do(login, toggle[0])
                check(wait_for(lambda: not os.path.exists(entry)), "  and unchecked, it is gone")

            # Rounds of 27 and a goal of 100, chosen from the keyboard.
            goal = find(tree, "spin button", "每日目标")
            if combo is not None and goal is not None:
                goal.queryComponent().grabFocus()
                check(wait_for(lambda: "focused" in states(fresh(goal))), "  每日目标 takes the focus")
                xdotool(display, "key", "Up")
                check(wait_for(lambda: fresh(goal).queryValue().currentValue == 100), "  Up sets a goal of 100")
                xdotool(display, "key", "shift+Tab")
                check(wait_for(lambda: "focused" in states(fresh(combo))), "  Shift+Tab goes back to 每轮次数")
                xdotool(display, "key", "Down")
                check(wait_for(lambda: find(tree, "combo box", "27")), "  Down chooses rounds of 27")
            xdotool(display, "key", "Escape")
            check(wait_for(lambda: "showing" in states(fresh(block))), "Escape goes back to the woodblock")

            # The knock screen reads the round and the goal; the knock that fills the round is announced.
            def progress(today):
                done = max(today - 1, 0) // 27
                return f"第 {done + 1} 轮 · {today - done * 27} / 27 · 今日 {today} / 100"
            line = wait_for(lambda: find(tree, "label", progress(knocks)))
            check(line is not None and "showing" in states(line), f"the knock screen reads {progress(knocks)}")
            del events[:]
            filled = knocks + 27 - knocks % 27
            for _ in range(filled - knocks):
                do(block, "Press")
                time.sleep(0.02)
            check(wait_for(lambda: find(tree, "label", progress(filled))), f"  then {progress(filled)}")
            check(wait_for(lambda: any(e[1] == "notification" and e[2] == "圆满一轮" and e[3] == 1 for e in events)),
                  "  and 圆满一轮 is announced")
            xdotool(display, "key", "ctrl+h")
            goal_line = wait_for(lambda: next((a for a in walk(fresh(tree)) if a.getRoleName() == "label"
                                               and fresh(a).name == f"今日 {filled} / 100"
                                               and "showing" in states(a)), None))
            check(goal_line is not None, f"the record reads 今日 {filled} / 100")
            bar = find(tree, "progress bar", "今日目标")
            check(bar is not None and bar.queryValue().currentValue == filled
                  and bar.queryValue().maximumValue == 100, f"  and a progress bar 今日目标 at {filled} of 100")
            xdotool(display, "key", "Escape")
            check(wait_for(lambda: "showing" in states(fresh(block))), "Escape goes back to the woodblock")
    finally:
        stop(app, server, log, root)
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
