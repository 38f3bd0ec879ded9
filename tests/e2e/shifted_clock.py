"""What the checks of the real binary on a shifted clock share (midnight_check.py, reminder_check.py):
libfaketime preloaded straight into the app, as the faketime command does, so that its pid is the
app's; both clocks start shifted and run at the real pace; a private X server and the app's own
directories under a temporary root, all ended and removed whatever happens.
"""
import glob
import os
import shutil
import subprocess
import tempfile

from atspi_check import APP, app_environment, failures, start_xvfb, stop


class Run:
    """One check's app, its X server and the peers it starts, under root."""

    def __init__(self, root, log, display, library):
        self.root, self.log, self.display, self.library = root, log, display, library
        self.env = app_environment(root, display)
        self.app = None
        self.peers = []

    def peer(self, *args):
        """A program on the real clock, with the app's environment, ended before the app."""
        process = subprocess.Popen(list(args), env=self.env, stdout=self.log, stderr=self.log)
        self.peers.append(process)
        return process

    def start(self, start, env=None):
        """The app on a clock that reads start (UTC, "YYYY-MM-DD hh:mm:ss") as it begins."""
        shifted = dict(env or self.env, TZ="UTC", LD_PRELOAD=self.library, FAKETIME="@" + start)
        self.app = subprocess.Popen([APP], env=shifted, stdout=self.log, stderr=self.log)
        return self.app

    def windows(self):
        """The app's shown windows, by xdotool."""
        return subprocess.run(["xdotool", "search", "--pid", str(self.app.pid), "--onlyvisible", "--name", "叩灵板"],
                              env=dict(os.environ, DISPLAY=self.display), capture_output=True,
                              text=True).stdout.split()


def run_shifted(prefix, tools, body):
    """body(run) with tools and libfaketime there (77 when one is missing); its answer where it gives
    one, else 1 for any failed check, 0 for none."""
    for tool in ("Xvfb", "xdotool", *tools):
        if shutil.which(tool) is None:
            print(f"SKIP: {tool} is not installed")
            return 77
    library = sorted(glob.glob("/usr/lib/*/faketime/libfaketimeMT.so.1"))
    if not library:
        print("SKIP: libfaketime is not installed")
        return 77
    root = tempfile.mkdtemp(prefix=prefix)
    log = open(os.path.join(root, "log"), "w")
    server, display = start_xvfb(log)
    run = None
    try:
        run = Run(root, log, display, library[0])
        answer = body(run)
        if answer:
            return answer
    finally:
        for process in reversed(run.peers if run else []):
            process.terminate()
            process.wait()
        stop(run.app if run else None, server, log, root)
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0
