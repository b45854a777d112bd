"""What the runs of the sample Next.js application read from it: the reports that its page sends
to its server on port 3000 once it is hydrated, whether the port is taken, and whether a screen
shows the page painted."""

import json
import socket
import subprocess
import urllib.error
import urllib.request

from .x11 import screenshot_until

SERVER_PORT = 3000
REPORTS_URL = f"http://127.0.0.1:{SERVER_PORT}/api/report"

# The page's own colours, each with its fuzz and the least share of the screen that it covers once
# painted: the background, and the ink of the heading and logo.
PAGE_BACKGROUND = ("#f4f1ea", "1%", 0.25)
PAGE_INK = ("#1d2a33", "8%", 0.0005)
PAINT_TIMEOUT_S = 15.0


def fetch_reports(timeout=2.0):
    """The reports held by the server, oldest first, or None when the server does not answer."""
    try:
        with urllib.request.urlopen(REPORTS_URL, timeout=timeout) as response:
            return json.load(response)["reports"]
    except (urllib.error.URLError, ConnectionError, TimeoutError, ValueError, KeyError):
        return None


def port_taken(port=SERVER_PORT):
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0


def colour_share(image, colour, fuzz):
    """The share of the image's pixels in the given colour."""
    measured = subprocess.run(
        ["convert", str(image), "-alpha", "off", "-fuzz", fuzz, "-transparent", colour,
         "-alpha", "extract", "-negate", "-format", "%[fx:mean]", "info:"],
        check=True, capture_output=True, text=True,
    )
    return float(measured.stdout)


def shows_page(image):
    return all(colour_share(image, colour, fuzz) > least
               for colour, fuzz, least in (PAGE_BACKGROUND, PAGE_INK))


def screenshot_until_painted(display, screenshot, timeout=PAINT_TIMEOUT_S):
    """Saves the whole screen of the X display to screenshot until it shows the page, or until the
    time-out; tells whether it did."""
    return screenshot_until(display, screenshot, shows_page, timeout)
