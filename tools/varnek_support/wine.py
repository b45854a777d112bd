"""The Windows build's test programs and a Wine prefix for running them, shared by the Wine
end-to-end tests.

Environment: VARNEK_WINDOWS_BUILD (the cross build folder), VARNEK_WINE (default
/usr/lib/wine/wine64).
"""

import contextlib
import os
import pathlib
import shutil
import subprocess
import tempfile

from varnek_support import prerequisite

BUILD = pathlib.Path(os.environ.get("VARNEK_WINDOWS_BUILD", ""))
WINE = os.environ.get("VARNEK_WINE", "/usr/lib/wine/wine64")
LAUNCHER = BUILD / "src" / "varnek.exe"
PROGRAMS = BUILD / "tests" / "e2e" / "wine" / "programs"
FAKE_NODE = PROGRAMS / "node.exe"


def require(*programs, display=False):
    """Wine, the named programs of the Windows build and, with display, Xvfb; a failure or skip
    names what is missing (prerequisite.require)."""
    prerequisite.require(os.access(WINE, os.X_OK), f"Wine ({WINE}; set VARNEK_WINE)")
    if display:
        prerequisite.require(shutil.which("Xvfb"), "Xvfb")
    for program in programs:
        prerequisite.require(program.is_file(), f"{program} (VARNEK_WINDOWS_BUILD names a "
                             "cross build with the Wine test programs)")


def wine_env(prefix, extra=None, drop=()):
    """The environment of a program run in the prefix: the caller's, without the variables the
    launcher sets itself (PORT, HOSTNAME in any letter case) and those named in drop."""
    env = {k: v for k, v in os.environ.items()
           if k.upper() not in ("PORT", "HOSTNAME") and k not in drop}
    env.update(WINEPREFIX=str(prefix), WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    env.update(extra or {})
    return env


WINESERVER = pathlib.Path(WINE).with_name("wineserver")


@contextlib.contextmanager
def wine_prefix(name, extra=None):
    """A new Wine prefix, started once (which takes a while), yielded as its folder. One
    wineserver serves it from its start to its end; after, the server is ended with every program
    of the prefix, waited for, and the folder removed.

    Debian's wineserver ends the moment its last program has (its wrapper passes -p0): a program
    started between two tests would meet a server on its way out, or start a new one, which boots
    the prefix again beside the old one while that one ends and kills what it still holds."""
    prefix = pathlib.Path(tempfile.mkdtemp(prefix=name))
    env = wine_env(prefix, extra)
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # -p without a delay: the server stays until it is told to end.
        subprocess.run([str(WINESERVER), "-p"], env=env, **quiet, check=True, timeout=60)
        subprocess.run([WINE, "wineboot", "-i"], env=env, **quiet, check=True, timeout=300)
        yield prefix
    finally:
        for ending in ("-k", "-w"):
            subprocess.run([str(WINESERVER), ending], env=env, **quiet, check=False, timeout=60)
        shutil.rmtree(prefix, ignore_errors=True)


def utf16_hex(text):
    """The UTF-16 code units of a text, 4 hex digits each, as the test programs take them;
    unpaired surrogates are kept as they are."""
    return text.encode("utf-16-be", "surrogatepass").hex()
