"""The window shell end to end: the built launcher in a temporary application folder, a real
Node.js test server, and a real window under a private Xvfb server.

Run as a script by root, it moves into a network namespace of its own, so that port 3000 of the
machine is never needed.

Environment: VARNEK_BINARY, VARNEK_CONTEXT_FAULT_BINARY (the launcher whose context texts the
environment can replace), VARNEK_ARTIFACTS (where screenshots are kept).
"""

import json
import os
import pathlib
import re
import shutil
import signal
import subprocess
import time
import unittest
import urllib.request

from varnek_support import harness, prerequisite, private_network, x11

HERE = pathlib.Path(__file__).resolve().parent

FIXTURES = HERE / "fixtures"
ARTIFACTS = pathlib.Path(os.environ.get("VARNEK_ARTIFACTS", "/tmp/varnek-window-artifacts"))
CONTEXT_FAULT_BINARY = os.environ.get("VARNEK_CONTEXT_FAULT_BINARY", "")

NAVIGATING = harness.OK + " Navegando a http://localhost:3000"
CONTEXT_THREAD_NAME = "generated umbral context creation"
CONTEXT_FAILURE_TEXT = "the generated Umbral `Context` panicked during creation"
UNEXPECTED_ERROR_TEXT = "a result held an error where success was required"
PAGE_GREEN, PAGE_YELLOW = "#1D6F42", "#F4C20D"
# The site's line and column follow the call in the source; the shell's unit test checks them.
DISPLAY_LOST_REPORT = r"^thread 'main' \(\d+\) panicked at src\\shell\\shell_runtime:\d+:\d+:$"
DISPLAY_LOST_TEXT = "lost the connection to the display "


def open_message(address):
    """The bridge message of the link script's call for address."""
    return json.dumps({"command": "plugin:shell|open", "args": {"path": address}},
                      separators=(",", ":"))


def kill_display_servers():
    """Ends at once the Xvfb servers that this process started (a test runs one at a time)."""
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            status = dict(line.split(":\t", 1) for line in
                          (entry / "status").read_text().splitlines() if ":\t" in line)
        except OSError:
            continue
        if status.get("Name") == "Xvfb" and int(status.get("PPid", 0)) == os.getpid():
            os.kill(int(entry.name), signal.SIGKILL)


def setUpModule():
    prerequisite.require(shutil.which("Xvfb"), "Xvfb")


def window_env(root, display, **changes):
    """display None: no DISPLAY at all."""
    env = harness.launcher_env(
        DISPLAY=display,
        HOME=str(root / "home"),
        XDG_DATA_HOME=str(root / "data"),
        XDG_CACHE_HOME=str(root / "cache"),
        XDG_CONFIG_HOME=str(root / "config"),
        UMBRAL_TEST_REPORTS=str(root / "reports"),
        # GTK and WebKitGTK keep memory until exit that LeakSanitizer would report as leaks;
        # every other check of the sanitizers stays on.
        ASAN_OPTIONS="detect_leaks=0",
    )
    env.update(changes)
    return env


class Launch(harness.Background):
    """The launcher running in the background."""

    def __init__(self, app, env, binary=None):
        super().__init__(app.dir.parent / "stderr.txt")
        if binary:
            shutil.copy2(binary, app.executable)
        self.reports_path = pathlib.Path(env.get("UMBRAL_TEST_REPORTS", app.dir / "none"))
        self.start(harness.RUNNER + [str(app.executable)], env, cwd="/")

    def server_pid(self):
        return harness.Run(0, self.stderr_path.read_text("utf-8")).server_pid()

    def reports(self):
        if not self.reports_path.exists():
            return []
        return [json.loads(line) for line in self.reports_path.read_text().splitlines()]

    def wait_for_report(self, kind, timeout=60.0):
        found = self.poll(lambda: [r for r in self.reports() if r["kind"] == kind], timeout)
        if not found:
            raise AssertionError(f"no {kind!r} report; reports: {self.reports()}")
        return found[0]

    def wait(self, timeout=30):
        return super().wait(timeout)

    def stop(self):
        super().stop()
        pid = self.server_pid()
        if pid is not None:
            harness.stop_process(pid)


def test_app(root, script="server.js"):
    app = harness.AppFolder(root).with_runtime()
    if script == "server.js":
        for fixture in FIXTURES.iterdir():
            shutil.copyfile(fixture, app.resources / fixture.name)
    else:
        app.with_script(script)
    return app


class FullRun(unittest.TestCase):
    """One run from start to the closed window; each test checks one part of what it saw."""

    @classmethod
    def setUpClass(cls):
        # Class contexts end even when this set-up fails part way.
        root = cls.enterClassContext(harness.temporary_root())
        display = cls.enterClassContext(x11.xvfb())
        cls.root = root
        launch = Launch(test_app(root), window_env(root, display))
        try:
            cls.ready = launch.wait_for_report("ready")
            cls.lines_before_close = launch.lines()
            window = x11.wait_for_window(display, "Varnek")
            cls.geometry = x11.geometry(display, window)
            cls.hints = x11.properties(display, window, "WM_NORMAL_HINTS", "WM_NAME",
                                       "_NET_WM_ICON")
            ARTIFACTS.mkdir(parents=True, exist_ok=True)
            cls.screenshot = ARTIFACTS / "window-full-run.png"
            x, y, _, _ = cls.geometry
            x11.screenshot_until(display, cls.screenshot, lambda shot: (
                x11.pixel(shot, x + 100, y + 100) == PAGE_YELLOW
                and x11.pixel(shot, x + 1000, y + 600) == PAGE_GREEN))
            cls.bridge = launch.wait_for_report("bridge")
            cls.links = launch.wait_for_report("links")

            x11.click(display, window, 100, 100)
            cls.real_click = launch.wait_for_report("real-click")
            cls.landed = launch.wait_for_report("landed")
            cls.windows_after_clicks = x11.visible_windows(display, "Varnek")
            cls.reports = launch.reports()

            x11.request_close(display, window)
            cls.status = launch.wait()
            cls.lines = launch.lines()
            cls.server_pid = launch.server_pid()
            cls.server_alive = harness.process_alive(cls.server_pid)
            with urllib.request.urlopen("http://127.0.0.1:3000/landed", timeout=10) as answer:
                cls.server_answer = answer.status
            cls.data_folder = root / "data" / "com.varnek.app"
        finally:
            launch.stop()

    def test_log_lines(self):
        app = self.root / "app"
        expected = [
            harness.BANNER,
            harness.SCRIPT_FOUND + harness.quoted(app / "resources" / "server.js"),
            harness.RUNTIME_FOUND + harness.quoted(app / "resources" / "node-portable" / "node.exe"),
            f"{harness.SERVER_STARTED}{self.server_pid})",
            harness.SERVER_RUNNING,
            NAVIGATING,
        ]
        self.assertEqual(self.lines_before_close, expected)
        self.assertEqual(self.lines, expected)

    def test_window_size_position_and_hints(self):
        x, y, width, height = self.geometry
        self.assertEqual((width, height), (1280, 800))
        # Xvfb runs no window manager: the position is the one GTK asked for, the centre.
        self.assertEqual((x, y), ((x11.SCREEN_WIDTH - 1280) // 2, (x11.SCREEN_HEIGHT - 800) // 2))
        self.assertIn("program specified minimum size: 1024 by 600", self.hints)
        self.assertIn('WM_NAME(STRING) = "Varnek"', self.hints)
        self.assertIn("Icon (32 x 32)", self.hints)

    def test_window_shows_the_page(self):
        x, y, _, _ = self.geometry
        # The page's yellow link block at its top left, its green background elsewhere.
        self.assertEqual(x11.pixel(self.screenshot, x + 100, y + 100), PAGE_YELLOW)
        self.assertEqual(x11.pixel(self.screenshot, x + 1000, y + 600), PAGE_GREEN)

    def test_page_calls_answered_through_the_authority(self):
        expected = {
            "globalApi": "undefined",
            "invoke": "function",
            "windowCommand": {"rejected": "Command plugin:window|set_title not allowed by ACL"},
            "pluginCommand": {"rejected": "Command plugin:fs|read_file not allowed by ACL"},
            "ownCommand": {"rejected": "Command open_pod_bay_doors not found"},
            "channelFetch": {"resolved": None},
            # Refused whole, where the text cut at the NUL once answered "Command a".
            "nulCommand": {"rejected": "Malformed page call: a text holds U+0000"},
            # A NUL in the arguments is no reason of its own: the ACL refuses the command.
            "nulArgument": {"rejected": "Command plugin:fs|read_file not allowed by ACL"},
        }
        for key, value in expected.items():
            with self.subTest(key):
                self.assertEqual(self.bridge[key], value)

    def test_window_open_opens_no_window(self):
        self.assertEqual(self.bridge["windowOpen"], "null")
        # The page that a window would have loaded never reported.
        self.assertEqual([r for r in self.reports if "popup" in r.get("location", "")], [])
        self.assertEqual(len(self.windows_after_clicks), 1)

    def test_malformed_messages_refused(self):
        cases = {
            "notJson": "Malformed page call: not a JSON text",
            "notText": "Malformed page call: not a JSON text",
            "noCommand": 'Malformed page call: "command" must be a non-empty string',
            # Read whole: the part after the NUL is not dropped.
            "nulTail": "Malformed page call: not a JSON text",
            # Checked as UTF-16 before its bytes are taken: the tail after an unpaired surrogate
            # is never dropped ("Command x not found"), nor a cut channel fetch run.
            "loneSurrogate": "Malformed page call: not well-formed UTF-16",
            "cutChannelFetch": "Malformed page call: not well-formed UTF-16",
            "loneLowSurrogate": "Malformed page call: not well-formed UTF-16",
            # The page's own JSON.parse refuses it too.
            "leadingBom": "Malformed page call: not a JSON text",
        }
        for key, text in cases.items():
            with self.subTest(key):
                self.assertEqual(self.bridge[key], {"rejected": "Error: " + text})

    def test_blank_links_open_nothing_and_stay(self):
        clicks = {click["id"]: click for click in self.links["clicks"]}
        for link in ("absolute", "relative", "mail", "phone"):
            with self.subTest(link):
                self.assertTrue(clicks[link]["defaultPrevented"])
        self.assertEqual(self.links["location"], "http://localhost:3000/")
        real = self.real_click["clicks"]
        self.assertEqual([(c["id"], c["trusted"], c["defaultPrevented"]) for c in real],
                         [("big", True, True)])
        self.assertEqual(real[0]["sent"], [open_message("https://example.invalid/big")])
        self.assertEqual(self.real_click["location"], "http://localhost:3000/")
        self.assertEqual(len(self.windows_after_clicks), 1)

    def test_link_script_hands_qualifying_links_to_open_and_leaves_the_rest(self):
        # Clicked element: the address handed to "plugin:shell|open", or None when the click is
        # left alone (no call, default action kept).
        cases = {
            "absolute": "https://example.invalid/absolute",
            "relative-inner": "http://localhost:3000/relative-target",
            "mail": "mailto:someone@example.invalid",
            "phone": "tel:+34000000000",
            "other-scheme": None,
            "same-window": None,
            "no-address": None,
            "not-a-link": None,
            "inner-text": None,  # the closest "a" decides, not the qualifying one around it
            "svg-text": None,  # an SVG link's href is no text
        }
        clicks = {click["target"]: click for click in self.links["clicks"]}
        self.assertEqual(sorted(clicks), sorted(cases))
        for target, address in cases.items():
            with self.subTest(target):
                self.assertEqual(clicks[target]["defaultPrevented"], address is not None)
                self.assertEqual(clicks[target]["sent"],
                                 [open_message(address)] if address else [])
        self.assertEqual(self.links["errors"], [])

    def test_ordinary_link_still_followed(self):
        self.assertEqual(self.landed["location"], "http://localhost:3000/landed")

    def test_closing_ends_with_status_0_and_leaves_the_server(self):
        self.assertEqual(self.status, 0)
        self.assertTrue(self.server_alive)
        self.assertEqual(self.server_answer, 200)

    def test_web_view_data_under_the_identifier(self):
        self.assertTrue(self.data_folder.is_dir())
        self.assertTrue(any(self.data_folder.iterdir()))


class OtherRuns(unittest.TestCase):
    def setUp(self):
        self.root = self.enterContext(harness.temporary_root())

    def display(self):
        return self.enterContext(x11.xvfb())

    def launch(self, app, env, binary=None):
        launch = Launch(app, env, binary)
        self.addCleanup(launch.stop)
        return launch

    def test_no_server_listening_still_navigates(self):
        display = self.display()
        app = test_app(self.root, "record_and_stay.js")
        launch = self.launch(app, window_env(self.root, display))
        launch.wait_for_line(NAVIGATING)
        self.assertEqual(launch.lines()[-3:], [
            f"{harness.SERVER_STARTED}{launch.server_pid()})", harness.SERVER_RUNNING, NAVIGATING])
        window = x11.wait_for_window(display, "Varnek")
        x11.request_close(display, window)
        self.assertEqual(launch.wait(), 0)

    def test_chatty_server_keeps_running_and_its_output_stays_out(self):
        display = self.display()
        app = test_app(self.root, "chatty_server.js")
        launch = self.launch(app, window_env(self.root, display))
        launch.wait_for_line(NAVIGATING, timeout=90)
        # Two hundred lines to each stream after the first mebibyte: ten seconds of talk.
        count = app.resources / "chatty_count"
        launch.wait_until(lambda: count.exists() and int(count.read_text() or 0) >= 200,
                          what="two hundred lines of the server")
        pid = launch.server_pid()
        self.assertTrue(harness.process_alive(pid), "the server ended on its own output")
        with urllib.request.urlopen("http://127.0.0.1:3000/", timeout=10) as answer:
            self.assertEqual(answer.status, 200)
        self.assertEqual(launch.lines(), harness.files_found(app) + [
            f"{harness.SERVER_STARTED}{pid})", harness.SERVER_RUNNING, NAVIGATING])
        x11.request_close(display, x11.wait_for_window(display, "Varnek"))
        self.assertEqual(launch.wait(), 0)

    def test_server_that_ends_after_the_check_leaves_no_zombie(self):
        display = self.display()
        app = test_app(self.root, "record_and_stay.js")
        # Started about three seconds before the check: it ends a second after it.
        launch = self.launch(app, window_env(self.root, display, STAY_MS="4000"))
        launch.wait_for_line(NAVIGATING)
        self.assertEqual(launch.lines()[-2:], [harness.SERVER_RUNNING, NAVIGATING])
        self.assert_server_collected(launch)
        x11.request_close(display, x11.wait_for_window(display, "Varnek"))
        self.assertEqual(launch.wait(), 0)

    def assert_server_collected(self, launch):
        """The ended server's entry goes while the window stays open."""
        entry = pathlib.Path(f"/proc/{launch.server_pid()}")
        launch.poll(lambda: not entry.exists(), timeout=15)
        # A zombie keeps its entry (state Z) until its parent collects it.
        self.assertFalse(entry.exists(), "the ended server was not collected")
        self.assertIsNone(launch.process.poll(), "the window is still open")

    def test_server_that_ends_while_its_child_holds_the_pipes_leaves_no_zombie(self):
        display = self.display()
        app = test_app(self.root, "leave_a_child.js")
        launch = self.launch(app, window_env(self.root, display, STAY_MS="4000"))
        launch.wait_for_line(NAVIGATING)
        child = int(harness.wait_for_file(app.resources / "child.pid"))
        self.addCleanup(harness.stop_process, child)
        self.assert_server_collected(launch)
        self.assertTrue(harness.process_alive(child), "the server's child ended too early")
        x11.request_close(display, x11.wait_for_window(display, "Varnek"))
        self.assertEqual(launch.wait(), 0)

    def test_lost_display_is_a_fatal_failure(self):
        # Lost after line 13, the display is found lost by Xlib's I/O error handler, whose report
        # is an ordinary one: with the backtrace setting on, its first frame past the failure
        # path is the function that lost the display.
        cases = [
            (None, [harness.BACKTRACE_HINT]),
            ("1", ["stack backtrace:", "   0: varnek::gtk::connection_broken(_XDisplay*)"]),
        ]
        for setting, after in cases:
            with self.subTest(backtrace=setting):
                root = self.root / str(setting)
                root.mkdir()
                display = self.display()
                app = test_app(root, "record_and_stay.js")
                env = window_env(root, display)
                if setting is not None:
                    env["VARNEK_BACKTRACE"] = setting
                launch = self.launch(app, env)
                launch.wait_for_line(NAVIGATING)
                kill_display_servers()
                self.assertEqual(launch.wait(timeout=60), 101)
                lines = launch.lines()
                before = harness.files_found(app) + [
                    f"{harness.SERVER_STARTED}{launch.server_pid()})", harness.SERVER_RUNNING,
                    NAVIGATING]
                self.assertEqual(lines[:len(before)], before)
                report = lines[len(before):]
                self.assertEqual(report[0], "", lines)
                self.assertRegex(report[1], DISPLAY_LOST_REPORT)
                self.assertEqual(report[2], DISPLAY_LOST_TEXT + display)
                if setting is None:
                    self.assertEqual(report[3:], after)
                else:
                    self.assertEqual(report[3:5], after, lines)
                self.assertTrue(harness.process_alive(launch.server_pid()))
                launch.stop()

    def test_no_display(self):
        cases = [
            ("unset", None, 'Display("cannot open display: ")'),
            ("unreachable", ":9999", 'Display("cannot open display: :9999")'),
        ]
        for name, display, error in cases:
            with self.subTest(name):
                root = self.root / name
                root.mkdir()
                launch = self.launch(test_app(root), window_env(root, display))
                self.assertEqual(launch.wait(timeout=60), 0)
                lines = launch.lines()
                self.assertEqual(lines[-1], harness.SHELL_FAILED + error)
                self.assertEqual(lines[-2], harness.SERVER_RUNNING)
                self.assertTrue(harness.process_alive(launch.server_pid()))
                launch.stop()

    @unittest.skipUnless(CONTEXT_FAULT_BINARY, "VARNEK_CONTEXT_FAULT_BINARY is not set")
    def test_context_failure_on_the_context_thread(self):
        display = self.display()
        env = window_env(self.root, display, VARNEK_TEST_DEV_SERVER_URL="http://[::1")
        launch = self.launch(test_app(self.root), env, binary=CONTEXT_FAULT_BINARY)
        self.assertEqual(launch.wait(timeout=60), 101)
        lines = launch.lines()
        self.assertEqual(lines[-6:-5], [harness.SERVER_RUNNING])
        self.assertEqual(lines[-5], "")
        self.assertRegex(lines[-4], r"^thread '" + CONTEXT_THREAD_NAME +
                         r"' \(\d+\) panicked at src\\main:106:14:$")
        self.assertEqual(lines[-3], UNEXPECTED_ERROR_TEXT + ": InvalidIpv6Address")
        self.assertEqual(lines[-2], harness.BACKTRACE_HINT)
        self.assertEqual(lines[-1], CONTEXT_FAILURE_TEXT)
        self.assertEqual(x11.visible_windows(display, "Varnek"), [])
        self.assertTrue(harness.process_alive(launch.server_pid()))


def processes_named(name, ancestor):
    """The ids of the running processes called name that descend from the process ancestor."""
    parents, names = {}, {}
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        head, tail = stat.rsplit(")", 1)
        pid = int(entry.name)
        names[pid] = head.split("(", 1)[1]
        fields = tail.split()
        if fields[0] not in ("Z", "X"):
            parents[pid] = int(fields[1])

    def descends(pid):
        while pid in parents:
            pid = parents[pid]
            if pid == ancestor:
                return True
        return False

    # The kernel keeps the first 15 bytes of a process's name.
    return sorted(pid for pid in parents if names[pid] == name[:15] and descends(pid))


class KeyboardPage(unittest.TestCase):
    """Runs on the keyboard page: one input that the page focuses; a report at each load."""

    def setUp(self):
        self.root = self.enterContext(harness.temporary_root())
        self.display = self.enterContext(x11.xvfb())
        self.app = test_app(self.root)
        self.launch = Launch(self.app, window_env(self.root, self.display,
                                                  UMBRAL_TEST_PAGE="keyboard.html"))
        self.addCleanup(self.launch.stop)

    def expected_lines(self):
        return harness.files_found(self.app) + [
            f"{harness.SERVER_STARTED}{self.launch.server_pid()})", harness.SERVER_RUNNING,
            NAVIGATING]

    def loads(self):
        return [r for r in self.launch.reports() if r["kind"] == "ready"]

    def close_and_check_the_end(self):
        x11.request_close(self.display, x11.wait_for_window(self.display, "Varnek"))
        self.assertEqual(self.launch.wait(), 0)
        # The log lines stand alone: nothing of the toolkit or the engine between them.
        self.assertEqual(self.launch.lines(), self.expected_lines())
        self.assertTrue(harness.process_alive(self.launch.server_pid()))

    def test_the_page_has_the_keyboard_without_a_click(self):
        self.launch.wait_for_report("ready")
        x11.wait_for_window(self.display, "Varnek")
        env = dict(os.environ, DISPLAY=self.display)
        # Xvfb runs no window manager and its pointer starts in the middle of the screen, where
        # an X server without a focus window would send the keys; off the window, only the
        # focus that the window took itself brings them to the page.
        subprocess.run(["xdotool", "mousemove", "0", "0"], env=env, check=True, timeout=30)
        # Typed to whatever has the keyboard, as a user at the keyboard would.
        subprocess.run(["xdotool", "type", "--delay", "20", "hola Varnek"], env=env, check=True,
                       timeout=30)
        subprocess.run(["xdotool", "key", "Return"], env=env, check=True, timeout=30)
        typed = self.launch.wait_for_report("typed", timeout=20)
        self.assertEqual(typed["value"], "hola Varnek")
        self.assertTrue(typed["trusted"])
        self.assertTrue(typed["pageHasFocus"])
        self.close_and_check_the_end()

    def test_a_killed_web_process_comes_back_within_the_budget(self):
        self.launch.wait_for_report("ready")
        launcher = self.launch.process.pid
        killed = []

        def web_processes():
            # A killed process may take a moment to end; only the others count.
            return [pid for pid in processes_named("WebKitWebProcess", launcher)
                    if pid not in killed]

        def kill_the_web_process():
            web = web_processes()
            self.assertEqual(len(web), 1, web)
            os.kill(web[0], signal.SIGKILL)
            killed.append(web[0])

        # The window's budget: three recoveries within any minute.
        for recovery in range(1, 4):
            with self.subTest(recovery=recovery):
                kill_the_web_process()
                self.assertTrue(self.launch.poll(lambda: len(self.loads()) == recovery + 1, step=0.05),
                                f"the page did not come back: {self.loads()}; web processes "
                                f"{web_processes()}; standard error {self.launch.lines()}")
                load = self.loads()[-1]
                self.assertEqual(load["location"], "http://localhost:3000/")
                # The page scripts are there again.
                self.assertEqual(load["bridge"], "object")
        # The fourth within the minute: the window stays as it is, without a web process.
        kill_the_web_process()
        self.assertIsNone(self.launch.poll(web_processes, timeout=3, step=0.05))
        self.assertEqual(len(self.loads()), 4)
        self.assertIsNone(self.launch.process.poll())
        self.close_and_check_the_end()


# What a library with an X connection of its own says when the display goes: a warning that it
# cannot open it, or Xlib's own line in a web process.
ENGINE_DISPLAY_LOST = r"WARNING \*\*: .*open.*display|^X connection to \S+ broken"
# A moment that counts from the shell's connection to the X server, inside gtk_init.
X_CONNECTED = "the shell's connection to the X server"


class DisplayLostDuringTheWindowPhase(unittest.TestCase):
    """The X server ended at moments from log line 8 to the page's first report, each run on an
    Xvfb of its own: every moment ends the process with status 101 and the one report."""

    # (name, the line the moment counts from or CONNECTED, seconds after it)
    CONNECTED = X_CONNECTED
    MOMENTS = [
        ("as gtk_init connects", CONNECTED, 0.0),
        ("in gtk_init", CONNECTED, 0.1),
        ("late in gtk_init", CONNECTED, 0.2),
        ("as the window is made", harness.SERVER_RUNNING, 0.4),
        ("while the hook sleeps", harness.SERVER_RUNNING, 0.8),
        ("late in the hook's second", harness.SERVER_RUNNING, 1.2),
        ("at line 13", NAVIGATING, 0.0),
        ("while the page loads", NAVIGATING, 0.2),
    ]
    # A display over TCP (an ssh -X session's, say), ended across gtk_init, where GDK sets up
    # Mesa's GLX on a connection that may already be gone.
    TCP_MOMENTS = [(f"{0.03 * step:.2f} s into gtk_init over TCP", X_CONNECTED, 0.03 * step)
                   for step in range(11)]

    @staticmethod
    def x_clients(display):
        """How many connections the X server of display has accepted and holds (this test's
        network namespace is its own, and nothing else connects)."""
        host, number = display.rsplit(":", 1)
        if host:
            # The server's end of each: local port 6000 + N, state 01 (established).
            port = f"{6000 + int(number):04X}"
            return sum(1 for table in ("tcp", "tcp6")
                       for line in pathlib.Path(f"/proc/net/{table}").read_text().splitlines()[1:]
                       if line.split()[1].endswith(":" + port) and line.split()[3] == "01")
        socket_name = f"/tmp/.X11-unix/X{number}"
        count = 0
        for line in pathlib.Path("/proc/net/unix").read_text().splitlines()[1:]:
            fields = line.split()
            # St 03: connected; the listening sockets are unconnected.
            if len(fields) == 8 and fields[5] == "03" and fields[7].lstrip("@") == socket_name:
                count += 1
        return count

    def test_each_moment_ends_with_one_report(self):
        self.run_moments(self.MOMENTS, tcp=False)

    def test_each_moment_of_gtk_init_over_tcp_ends_with_one_report(self):
        self.run_moments(self.TCP_MOMENTS, tcp=True)

    def run_moments(self, moments, tcp):
        for name, mark, delay in moments:
            with (self.subTest(name), harness.temporary_root() as root,
                  x11.xvfb(tcp=tcp) as display):
                app = test_app(root)
                launch = Launch(app, window_env(root, display))
                try:
                    if mark == self.CONNECTED:
                        reached = lambda: self.x_clients(display) > 0  # noqa: E731
                    else:
                        reached = lambda: mark in launch.lines()  # noqa: E731
                    self.assertTrue(launch.poll(reached, step=0.005), launch.lines())
                    time.sleep(delay)
                    kill_display_servers()
                    status = launch.wait(timeout=60)
                    lines = launch.lines()
                    server_pid = launch.server_pid()
                    server_alive = harness.process_alive(server_pid)
                finally:
                    launch.stop()
                self.check_one_report(app, display, status, lines, server_pid, server_alive)

    def check_one_report(self, app, display, status, lines, server_pid, server_alive):
        # Ended by its own hand, not by a signal (a negative status) nor by GDK (status 1).
        self.assertEqual(status, 101, lines)
        # The report, once, as the launcher's last words. A library with a connection of its own
        # (the accessibility bridge, a web process) may say that it lost the display too: those
        # lines are the engine's, and a web process, which outlives the launcher on the same
        # standard error, may say so after the report.
        reports = [at for at, line in enumerate(lines) if re.match(DISPLAY_LOST_REPORT, line)]
        self.assertEqual(len(reports), 1, lines)
        report = reports[0]
        self.assertEqual(lines[report - 1:report + 3],
                         ["", lines[report], DISPLAY_LOST_TEXT + display, harness.BACKTRACE_HINT])
        before, after = lines[:report - 1], lines[report + 3:]
        # The log lines so far (line 13 only when the loss came after it).
        expected = harness.files_found(app) + [
            f"{harness.SERVER_STARTED}{server_pid})", harness.SERVER_RUNNING]
        if NAVIGATING in lines:
            expected.append(NAVIGATING)
        self.assertEqual([line for line in before if line in expected], expected)
        # GLib puts an empty line before a warning of its own.
        for line in [line for line in before + after if line not in expected and line]:
            self.assertRegex(line, ENGINE_DISPLAY_LOST, lines)
        self.assertFalse([line for line in lines if "Gdk-ERROR" in line], lines)
        self.assertTrue(server_alive)


if __name__ == "__main__":
    private_network.enter(__file__)
    unittest.main(verbosity=2)
