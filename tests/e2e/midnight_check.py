#!/usr/bin/python3
"""The real binary across midnight on a shifted clock (libfaketime): knocks
before and after, the backup of the day before made at the new day's first
knock in backups/, and the statistics
screen's 今日 starting again at 0, read over AT-SPI as the screen-reader test
reads it.

Usage: midnight_check.py APP   (run inside dbus-run-session; exits 77 when a tool is missing)
"""
import os
import sqlite3
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_check import application_of, check, click, find, fresh, pyatspi, states, wait_for, xdotool  # noqa: E402
from shifted_clock import run_shifted  # noqa: E402

# The clock starts here when the app does, and runs on at the real pace.
START = "2026-12-16 23:59:35"
BEFORE, AFTER = "2026-12-16", "2026-12-17"


def knocks_in(path):
    db = sqlite3.connect(f"file:{path}?immutable=1", uri=True)
    try:
        return db.execute("SELECT coalesce(sum(count), 0) FROM (SELECT count FROM knocks"
                          " UNION ALL SELECT count FROM days)").fetchone()[0]
    finally:
        db.close()


def main():
    return run_shifted("klb-midnight-", (), across_midnight)


def across_midnight(run):
    display = run.display
    backups = os.path.join(run.root, "data", "koulingban", "koulingban", "backups")

    desktop = pyatspi.Registry.getDesktop(0)
    started = time.monotonic()
    app = run.start(START)

    def application():
        return application_of(desktop, app.pid)

    tree = wait_for(lambda: application() and find(application(), "label", "当前功德: 0") and application(),
                    timeout=20)
    if not check(tree is not None, "the app is on the accessibility bus"):
        return 1
    window = run.windows()
    if window:
        xdotool(display, "windowfocus", "--sync", window[0])
    block = find(tree, "push button", "叩灵板")
    before = os.path.join(backups, f"practice-record-{BEFORE}.sqlite")
    for _ in range(3):
        click(display, block)
    check(wait_for(lambda: find(tree, "label", "当前功德: 3")), "three knocks before midnight")
    if not check(time.monotonic() - started < 24, "the knocks came before midnight on the shifted clock"):
        return 1
    xdotool(display, "key", "ctrl+h")
    check(wait_for(lambda: find(tree, "label", "今日: 3")), f"今日: 3 on {BEFORE}")

    # Past midnight, the open screen starts the new day's figures without a knock.
    today = wait_for(lambda: find(tree, "label", "今日: 0"), timeout=60)
    check(today is not None and "showing" in states(today), f"今日: 0 once it is {AFTER}")
    check(find(tree, "label", "累计: 3") is not None, "  累计 stays 3")
    after = os.path.join(backups, f"practice-record-{AFTER}.sqlite")
    # An empty record at start, and {BEFORE} not over until its first knock: nothing backed up yet.
    check(not os.path.exists(before) and not os.path.exists(after), "  no backup before the new day's first knock")

    xdotool(display, "key", "Escape")
    check(wait_for(lambda: "showing" in states(fresh(block))), "back to the woodblock")
    click(display, block)
    check(wait_for(lambda: find(tree, "label", "当前功德: 4")), "a knock after midnight")
    check(wait_for(lambda: os.path.exists(before)), f"the day's first knock makes the backup of {BEFORE}")
    if os.path.exists(before):
        check(knocks_in(before) == 3, f"  which holds the whole of {BEFORE} and nothing after ({knocks_in(before)})")
    check(not os.path.exists(after), f"  and none of {AFTER}, which is not over")
    xdotool(display, "key", "ctrl+h")
    check(wait_for(lambda: find(tree, "label", "今日: 1")), f"今日: 1 on {AFTER}")
    check(find(tree, "label", "累计: 4") is not None, "  累计: 4")
    return 0


if __name__ == "__main__":
    sys.exit(main())
