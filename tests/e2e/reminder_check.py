#!/usr/bin/python3
"""每日提醒 of the real binary across midnight on a shifted clock (libfaketime), shown by a real
notification server (dunst) on the private session bus: started late for the day before's reminder,
none comes; after midnight the new day's comes once, with the app's name and its actions.

Usage: reminder_check.py APP   (run inside dbus-run-session; exits 77 when a tool is missing)
"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_check import check, wait_for  # noqa: E402
from shifted_clock import run_shifted  # noqa: E402

# Midnight 25 s after the app starts; its reminder is at 00:00, every day.
START = "2026-12-16 23:59:35"


def main():
    return run_shifted("klb-reminder-", ("dunst", "dunstctl"), across_midnight)


def across_midnight(run):
    env = run.env
    config = os.path.join(run.root, "config", "koulingban")
    os.makedirs(config)
    with open(os.path.join(config, "koulingban.conf"), "w") as conf:
        conf.write("[reminder]\nenabled=true\ntime=0\ndays=127\n")
    # dunst on the real clock, with no configuration of the user's.
    run.peer("dunst")

    def dunstctl(*args):
        return subprocess.run(["dunstctl", *args], env=env, capture_output=True, text=True).stdout.strip()

    def displayed():
        answer = dunstctl("count", "displayed")
        return int(answer) if answer.isdigit() else -1

    if not check(wait_for(lambda: displayed() == 0, timeout=10), "dunst is on the bus"):
        return 1
    app = run.start(START)
    shown = wait_for(run.windows, timeout=20)
    if not check(bool(shown), "the app's window shows"):
        return 1
    # Before midnight the day's reminder, at 00:00, is long past: dropped, not brought late.
    check(displayed() == 0, "no reminder for the day begun before the start")
    # The app looks at its clock once a minute: the look after midnight brings it.
    check(wait_for(lambda: displayed() == 1, timeout=100), "the new day's reminder comes")
    check(app.poll() is None, "  the app still runs")
    dunstctl("close-all")
    history = wait_for(lambda: json.loads(dunstctl("history") or "{}").get("data", [[]])[0], timeout=10) or []
    summaries = [entry["summary"]["data"] for entry in history]
    check(summaries == ["今日功课"], f"  once, as 今日功课 ({summaries})")
    if history:
        check(history[0]["appname"]["data"] == "叩灵板", "  with the app's name")
        check(history[0]["default_action_name"]["data"] == "default", "  a click on it opens the window")
    settings = os.path.join(config, "koulingban.conf")
    check(wait_for(lambda: "shownOn=2026-12-17" in open(settings, encoding="utf-8").read()),
          "  the day kept, so that a restart brings none")
    return 0


if __name__ == "__main__":
    sys.exit(main())
