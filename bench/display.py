"""An X display for the window runs: the caller's own, or a private Xvfb server."""

import contextlib
import os
import shutil
import subprocess
import time

from varnek_support.xvfb import stop_server

# Far above the numbers that Xvfb picks by itself (the lowest free one), which other runs on a
# shared machine take and drop all the time.
FIRST_DISPLAY = 300
LAST_DISPLAY = 399
START_TIMEOUT_S = 30.0


def _free_display():
    for number in range(FIRST_DISPLAY + os.getpid() % 50, LAST_DISPLAY + 1):
        if not (os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}")):
            return number
    raise RuntimeError(f"no free X display between :{FIRST_DISPLAY} and :{LAST_DISPLAY}")


@contextlib.contextmanager
def x_display(width=1920, height=1080):
    """Yields the DISPLAY to use; starts Xvfb (and stops it afterwards) when there is none."""
    if os.environ.get("DISPLAY"):
        yield os.environ["DISPLAY"]
        return
    if shutil.which("Xvfb") is None:
        raise RuntimeError("no DISPLAY and no Xvfb (run scripts/setup.sh)")
    number = _free_display()
    server = subprocess.Popen(
        ["Xvfb", f":{number}", "-nolisten", "tcp", "-screen", "0", f"{width}x{height}x24"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + START_TIMEOUT_S
        while subprocess.run(["xdpyinfo", "-display", f":{number}"], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL).returncode != 0:
            if server.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError(f"Xvfb did not come up on :{number}")
            time.sleep(0.1)
        yield f":{number}"
    finally:
        stop_server(server)
