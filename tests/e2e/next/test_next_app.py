#!/usr/bin/env python3
"""The launcher on the built sample Next.js application, in a real window under Xvfb.

Needs VARNEK_BINARY (the built varnek) and VARNEK_NEXT_APP_DIR (a folder with resources/ as
scripts/build-next-app.sh lays it out). Without the Next.js build the test is skipped (exit 77),
except under CI=true, VARNEK_REQUIRE_ALL=1 or VARNEK_REQUIRE_NEXT_APP=1, where a missing build is
a failure.
Run as root, it moves into a network namespace of its own, so that no other server on the machine
can hold port 3000 meanwhile.
"""

import contextlib
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from varnek_support import prerequisite
from varnek_support.sample_app import fetch_reports, port_taken, screenshot_until_painted
from varnek_support.xvfb import private_display

SKIPPED = 77
REPORT_TIMEOUT_S = 60.0
ACL_REFUSAL = "Command {} not allowed by ACL"

VARNEK = pathlib.Path(os.environ.get("VARNEK_BINARY", ""))
APP_DIR = pathlib.Path(os.environ.get("VARNEK_NEXT_APP_DIR", ""))
RESOURCES = APP_DIR / "resources"
ARTIFACTS = pathlib.Path(os.environ.get("VARNEK_ARTIFACTS_DIR", os.getcwd()))


def build_missing():
    """Why the test cannot run, or None."""
    if not VARNEK.is_file():
        return f"no built varnek at {VARNEK!s:.200}"
    if not (RESOURCES / "server.js").is_file() or not (RESOURCES / "node-portable" / "node.exe").is_file():
        return f"no Next.js build in {APP_DIR!s:.200} (scripts/build-next-app.sh)"
    return None


def build_required():
    return prerequisite.required() or os.environ.get("VARNEK_REQUIRE_NEXT_APP") == "1"


def stop(pid):
    with contextlib.suppress(ProcessLookupError):
        os.kill(pid, signal.SIGTERM)


class LauncherOnNextApp(unittest.TestCase):
    """One launcher run, shared by the checks below."""

    @classmethod
    def setUpClass(cls):
        if port_taken():
            raise RuntimeError("port 3000 is already taken; the launcher's server could not listen")
        cls.stack = contextlib.ExitStack()
        cls.addClassCleanup(cls.stack.close)
        cls.display = cls.stack.enter_context(private_display())
        folder = pathlib.Path(cls.stack.enter_context(tempfile.TemporaryDirectory(prefix="varnek-next-")))
        cls.app = folder / "app"
        cls.app.mkdir()
        shutil.copy2(VARNEK, cls.app / "varnek")
        (cls.app / "resources").symlink_to(RESOURCES.resolve(), target_is_directory=True)
        env = dict(os.environ, DISPLAY=cls.display)
        for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
            env[name] = str(folder / name.lower())

        cls.launcher = subprocess.Popen(
            [str(cls.app / "varnek")],
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE,
            env=env,
            start_new_session=True,
        )
        cls.stack.callback(cls._stop_launcher)
        cls.lines = []
        reader = threading.Thread(target=cls._read_stderr, daemon=True)
        reader.start()

        cls.report = cls._wait_for_report()
        cls.screenshot = ARTIFACTS / "next-app-window.png"
        cls.painted = screenshot_until_painted(cls.display, cls.screenshot)

    @classmethod
    def _read_stderr(cls):
        for raw in cls.launcher.stderr:
            cls.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))

    @classmethod
    def _server_pid(cls):
        for line in cls.lines:
            found = re.fullmatch(r"✅ Servidor Next\.js iniciado \(PID: (\d+)\)", line)
            if found:
                return int(found.group(1))
        return None

    @classmethod
    def _stop_launcher(cls):
        # The server outlives the launcher by design; end both, each by its own pid.
        server = cls._server_pid()
        if cls.launcher.poll() is None:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(cls.launcher.pid, signal.SIGTERM)
            try:
                cls.launcher.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(cls.launcher.pid, signal.SIGKILL)
                cls.launcher.wait()
        if server:
            stop(server)

    @classmethod
    def _wait_for_report(cls):
        deadline = time.monotonic() + REPORT_TIMEOUT_S
        while time.monotonic() < deadline:
            reports = fetch_reports()
            if reports:
                return reports[0]
            if cls.launcher.poll() is not None and not port_taken():
                break
            time.sleep(0.2)
        return None

    def setUp(self):
        self.assertIsNotNone(self.report, "the page sent no report; launcher said:\n" + "\n".join(self.lines))

    def test_log_lines_of_a_good_start(self):
        resources = self.app / "resources"
        expected = [
            "=== Iniciando servidor Next.js ===",
            f'✅ server.js encontrado en: "{resources / "server.js"}"',
            f'✅ Node.js portable encontrado: "{resources / "node-portable" / "node.exe"}"',
            re.compile(r"✅ Servidor Next\.js iniciado \(PID: [1-9]\d*\)"),
            "✅ Servidor Next.js está corriendo",
            "✅ Navegando a http://localhost:3000",
        ]
        self.assertEqual(len(self.lines), len(expected), "\n".join(self.lines))
        for line, want in zip(self.lines, expected):
            if isinstance(want, str):
                self.assertEqual(line, want)
            else:
                self.assertRegex(line, want)
        self.assertIsNone(self.launcher.poll(), "the launcher must keep its window open")

    def test_page_rendered_and_hydrated_in_the_web_view(self):
        self.assertTrue(self.report["hydrated"])
        self.assertEqual(self.report["heading"], "Varnek")
        self.assertIn("AppleWebKit", self.report["userAgent"])
        self.assertNotIn("Chrome", self.report["userAgent"])

    def test_window_shows_the_page(self):
        self.assertTrue(self.painted, f"the window does not show the page; see {self.screenshot}")

    def test_bridge_calls_are_refused_by_the_acl(self):
        bridge = self.report["bridge"]
        self.assertIsNotNone(bridge, "the page found no bridge (window.__UMBRAL_INTERNALS__.invoke)")
        commands = [entry["command"] for entry in bridge]
        self.assertIn("plugin:window|set_title", commands)
        for entry in bridge:
            with self.subTest(command=entry["command"]):
                self.assertEqual(entry["outcome"], "refused")
                self.assertEqual(entry["message"], ACL_REFUSAL.format(entry["command"]))


def enter_private_network():
    """Re-runs this test in a network namespace of its own (with its loopback up) where possible."""
    if os.environ.get("VARNEK_NEXT_PRIVATE_NETWORK") or os.geteuid() != 0:
        return
    if not (shutil.which("unshare") and shutil.which("ip")):
        return
    if subprocess.run(["unshare", "--net", "true"], capture_output=True).returncode != 0:
        return
    os.environ["VARNEK_NEXT_PRIVATE_NETWORK"] = "1"
    os.execvp("unshare", ["unshare", "--net", "--", "sh", "-c", 'ip link set lo up && exec "$0" "$@"',
                          sys.executable, os.path.abspath(__file__), *sys.argv[1:]])


if __name__ == "__main__":
    missing = build_missing()
    if missing:
        if build_required():
            sys.exit(f"FAIL: {missing}")
        print(f"SKIP: {missing}")
        sys.exit(SKIPPED)
    enter_private_network()
    unittest.main(verbosity=2)
