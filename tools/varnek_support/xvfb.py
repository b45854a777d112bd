"""A private Xvfb server for the runs that need an X display: tests, benchmarks, and run.sh on a
machine without a display."""

import contextlib
import os
import subprocess

SCREEN_WIDTH, SCREEN_HEIGHT = 1920, 1080


@contextlib.contextmanager
def private_display(width=SCREEN_WIDTH, height=SCREEN_HEIGHT, tcp=False):
    """Starts Xvfb on a free display number (it picks one itself), yields ":N", stops it after.
    With tcp, the server also listens on TCP port 6000 + N, and the name yielded is
    "127.0.0.1:N", over which Xlib connects by TCP (as to the display of an ssh -X session)."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-listen" if tcp else "-nolisten", "tcp",
         "-screen", "0", f"{width}x{height}x24"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    try:
        with os.fdopen(read_end) as announced:
            number = announced.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not announce a display")
        yield ("127.0.0.1:" if tcp else ":") + number
    finally:
        stop_server(server)


def stop_server(server):
    """Ends an X server started by a run: asked first, killed when it does not end in 10 s."""
    server.terminate()
    try:
        server.wait(timeout=10)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()
