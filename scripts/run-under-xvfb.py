#!/usr/bin/env python3
"""Starts the launcher in APP_DIR on a private Xvfb display, waits until its page has reported
that it is hydrated and the window shows it painted, saves that screenshot of the screen to
SCREENSHOT, then ends the launcher and its server. For machines without a display.

Usage: scripts/run-under-xvfb.py APP_DIR SCREENSHOT
"""

import os
import pathlib
import re
import signal
import subprocess
import sys
import threading
import time

from varnek_support.sample_app import fetch_reports, screenshot_until_painted
from varnek_support.xvfb import private_display

REPORT_TIMEOUT_S = 60.0


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    app, screenshot = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    with private_display() as display:
        run_in(app, screenshot, display)


def run_in(app, screenshot, display):
    lines = []
    launcher = subprocess.Popen([str(app / "varnek")], stdin=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, env=dict(os.environ, DISPLAY=display),
                                start_new_session=True)

    def echo():
        for raw in launcher.stderr:
            lines.append(raw.decode("utf-8", "replace"))
            sys.stderr.write(lines[-1])

    reader = threading.Thread(target=echo, daemon=True)
    reader.start()
    try:
        deadline = time.monotonic() + REPORT_TIMEOUT_S
        while not fetch_reports():
            if launcher.poll() is not None or time.monotonic() > deadline:
                reader.join(timeout=1)
                sys.exit("run: the page never reported in the window")
            time.sleep(0.2)
        if not screenshot_until_painted(display, screenshot):
            sys.exit(f"run: the page reported, but the window does not show it; screenshot: {screenshot}")
        print(f"run: the page is up in the window; screenshot: {screenshot}", file=sys.stderr)
    finally:
        # The server outlives the launcher by design; end it by the pid the launcher reported.
        server = next((int(m.group(1)) for m in map(re.compile(r"\(PID: (\d+)\)").search, lines) if m), None)
        for pid in filter(None, (launcher.pid, server)):
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        launcher.wait()


if __name__ == "__main__":
    main()
