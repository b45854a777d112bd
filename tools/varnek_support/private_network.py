"""A test script re-run in a network namespace of its own, with its loopback up, so that its
launcher's server can take port 3000 whatever else on the machine listens there."""

import os
import shutil
import subprocess
import sys

_MARK = "VARNEK_PRIVATE_NETWORK"


def enter(script):
    """Re-executes script with this process's arguments inside a new network namespace, where
    that is possible (run as root, with unshare and ip); else returns and the run goes on here."""
    if os.environ.get(_MARK) or os.geteuid() != 0:
        return
    if not (shutil.which("unshare") and shutil.which("ip")):
        return
    if subprocess.run(["unshare", "--net", "true"], capture_output=True).returncode != 0:
        return
    os.environ[_MARK] = "1"
    os.execvp("unshare", ["unshare", "--net", "--", "sh", "-c", 'ip link set lo up && exec "$0" "$@"',
                          sys.executable, os.path.abspath(script), *sys.argv[1:]])
