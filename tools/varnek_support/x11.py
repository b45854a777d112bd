"""X helpers of the window tests: a private Xvfb server, the launcher's window as the X server
sees it, a real mouse click, and closing a window the way a window manager does."""

import ctypes
import os
import re
import subprocess
import time

from .xvfb import SCREEN_HEIGHT, SCREEN_WIDTH, private_display as xvfb  # noqa: F401

def _run(display, *command):
    done = subprocess.run(command, env=dict(os.environ, DISPLAY=display),
                          capture_output=True, text=True, timeout=30)
    return done.stdout if done.returncode == 0 else ""


def visible_windows(display, name):
    """The ids of the mapped windows whose title is exactly name."""
    out = _run(display, "xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(name)}$")
    return [int(line) for line in out.split()]


def wait_for_window(display, name, timeout=60.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        windows = visible_windows(display, name)
        if windows:
            return windows[0]
        time.sleep(0.1)
    raise AssertionError(f"no window titled {name!r} appeared")


def geometry(display, window):
    """(x, y, width, height) of the window on the screen, from xwininfo."""
    out = _run(display, "xwininfo", "-id", str(window))
    field = lambda label: int(re.search(label + r":\s+(-?\d+)", out).group(1))  # noqa: E731
    return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
            field("Width"), field("Height"))


def properties(display, window, *names):
    return _run(display, "xprop", "-id", str(window), *names)


def click(display, window, x, y):
    """A real button press and release at (x, y) inside the window."""
    _run(display, "xdotool", "mousemove", "--window", str(window), str(x), str(y), "click", "1")


def screenshot(display, path):
    _run(display, "import", "-window", "root", str(path))


def screenshot_until(display, path, shows, timeout=15.0):
    """Saves the whole screen to path until shows(path) holds or the time-out passes; tells which.
    A window paints a moment after its page reports, and later still on a busy machine."""
    deadline = time.monotonic() + timeout
    while True:
        subprocess.run(["import", "-display", display, "-window", "root", str(path)],
                       check=True, capture_output=True, timeout=30)
        if shows(path):
            return True
        if time.monotonic() > deadline:
            return False
        time.sleep(0.5)


def pixel(path, x, y):
    """The "#RRGGBB" colour of one pixel of an image file."""
    out = subprocess.run(["convert", str(path), "-format", f"%[hex:p{{{x},{y}}}]", "info:"],
                         capture_output=True, text=True, timeout=30).stdout.strip()
    return "#" + out[:6].upper()


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def request_close(display, window):
    """Sends WM_DELETE_WINDOW, as a window manager does when the user closes a window. (Xvfb runs
    none, and destroying the window from outside would only make GTK abort.)"""
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(_Event)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = xlib.XOpenDisplay(display.encode())
    if not connection:
        raise RuntimeError(f"cannot open display {display}")
    try:
        event = _Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.display = connection
        event.xclient.window = window
        event.xclient.message_type = xlib.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = xlib.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        if not xlib.XSendEvent(connection, window, 0, 0, ctypes.byref(event)):
            raise RuntimeError("XSendEvent failed")
        xlib.XFlush(connection)
    finally:
        xlib.XCloseDisplay(connection)
