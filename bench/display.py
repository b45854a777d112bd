"""An X display for the window runs: the caller's own, or a private Xvfb server."""

import contextlib
import os
import shutil

from varnek_support.xvfb import private_display


@contextlib.contextmanager
def x_display(width=1920, height=1080):
    """Yields the DISPLAY to use; starts Xvfb (and stops it afterwards) when there is none."""
    if os.environ.get("DISPLAY"):
        yield os.environ["DISPLAY"]
        return
    if shutil.which("Xvfb") is None:
        raise RuntimeError("no DISPLAY and no Xvfb (run scripts/setup.sh)")
    # Xvfb picks a free display number itself and names it once it listens.
    with private_display(width, height) as display:
        yield display
