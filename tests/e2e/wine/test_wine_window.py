"""The Win32 window shell end to end under Wine, on the stand-in WebView2 runtime
(programs/webview2_standin), with Wine's X11 driver showing the window on a private Xvfb server.

The stand-in draws nothing and runs no script: it records every call it is asked (one JSON line
each, with its time) and follows a scenario given by the environment (see its standin.hpp).

Environment: VARNEK_WINDOWS_BUILD (the cross build folder, required), VARNEK_WINE (default
/usr/lib/wine/wine64). One Wine prefix and one X server are made for the whole run.
"""

import contextlib
import getpass
import json
import os
import re
import shutil
import subprocess
import time
import unittest

from varnek_support import harness as h
from varnek_support import wine, x11
from varnek_support.wine import FAKE_NODE, LAUNCHER, PROGRAMS, WINE, utf16_hex

STANDIN = PROGRAMS / "WebView2Loader.dll"
CONSOLE_HOST = PROGRAMS / "console_host.exe"
WINDOW_REMOTE = PROGRAMS / "window_remote.exe"

START_LOCATION = "c:/varnek-build/varnek-ui"
SERVER_URL = "http://localhost:3000/"
NAVIGATING = h.OK + " Navegando a http://localhost:3000"
NAVIGATION_FAILED = h.WARN + " No se pudo navegar a localhost:3000: "
SETUP_FAILED = "Failed to setup app: failed to create window `main`: "
REPORT_HEAD = re.compile(r"^thread 'main' \(\d+\) panicked at src\\shell\\shell_runtime:\d+:\d+:$")
MALFORMED = "Malformed page call: not a JSON text"
NOT_UTF16 = "Malformed page call: not well-formed UTF-16"
# The web view's data: the user's local application data, under the application's identifier.
DATA_FOLDER = f"C:\\users\\{getpass.getuser()}\\AppData\\Local\\com.varnek.app"
# The window's web-view settings as the configuration gives them, in the order they are put.
SETTINGS_PUT = [("put_IsZoomControlEnabled", "false"), ("put_AreDevToolsEnabled", "false"),
                ("put_IsScriptEnabled", "true")]
MOVE_FOCUS_PROGRAMMATIC = "0"

stack = contextlib.ExitStack()
prefix = None
display = None


def setUpModule():
    global prefix, display
    wine.require(LAUNCHER, STANDIN, CONSOLE_HOST, WINDOW_REMOTE, display=True)
    display = stack.enter_context(x11.xvfb())
    prefix = stack.enter_context(wine.wine_prefix("varnek-wine-window-", {"DISPLAY": display}))


def tearDownModule():
    stack.close()


def wine_env(extra=None):
    return wine.wine_env(prefix, {"DISPLAY": display, **(extra or {})}, drop=("VARNEK_BACKTRACE",))


def page_messages(*messages):
    """UMBRAL_STANDIN_MESSAGES for (kind, value) pairs: "string" with the posted text, "json"
    with the JSON form of any other value."""
    return ";".join(f"{kind}:{utf16_hex(value)}" for kind, value in messages)


def envelope(number, call):
    """A page call as the bridge sends it through the Win32 transport."""
    return json.dumps({"id": number, "text": json.dumps(call, separators=(",", ":"))},
                      separators=(",", ":"))


class Launch(h.Background):
    """varnek.exe with the stand-in beside it, under C:\\apps\\<name>, started in the background."""

    def __init__(self, name, scenario=None, script="sleep 60\n", standin=True, start=True):
        self.dir = prefix / "drive_c" / "apps" / name
        super().__init__(self.dir / "stderr.txt")
        shutil.rmtree(self.dir, ignore_errors=True)
        self.resources = self.dir / "resources"
        (self.resources / "node-portable").mkdir(parents=True)
        shutil.copy2(LAUNCHER, self.dir / "varnek.exe")
        if standin:
            shutil.copy2(STANDIN, self.dir / "WebView2Loader.dll")
        shutil.copy2(FAKE_NODE, self.resources / "node-portable" / "node.exe")
        (self.resources / "server.js").write_text(script)
        self.windows_dir = "C:\\apps\\" + name
        self.script = self.windows_dir + "\\resources\\server.js"
        self.runtime = self.windows_dir + "\\resources\\node-portable\\node.exe"
        self.record_path = self.dir / "standin.jsonl"
        env = {"UMBRAL_STANDIN_RECORD": self.windows_dir + "\\standin.jsonl"}
        env.update(scenario or {})
        self.env = wine_env(env)
        if start:
            self.start([WINE, self.windows_dir + "\\varnek.exe"], self.env)

    def record(self):
        if not self.record_path.exists():
            return []
        return [json.loads(line) for line in self.record_path.read_text().splitlines()]

    def calls(self, name):
        return [entry for entry in self.record() if entry["call"] == name]

    def window(self):
        # Given up on as soon as the launcher ends, with its log, which says why.
        return self.wait_until(lambda: x11.visible_windows(display, "Varnek"),
                               what="the window")[0]

    def server_ended(self):
        return (self.resources / "fake_node_ended").exists()


def pairs(record, call):
    return [entry["args"] for entry in record if entry["call"] == call]


def client_bounds(record):
    """The controller's bounds as (width, height), in the order they were set."""
    return [(int(r) - int(l), int(b) - int(t)) for l, t, r, b in pairs(record, "put_Bounds")]


# Page messages of the full run, each with the reply that it must get: (kind, value, reply).
# Replies without an id answer a message that did not come through the transport.
PAGE_CALLS = [
    *[("string", envelope(number, {"command": command, "args": {}}),
       {"id": number, "ok": False, "text": f"Command {command} not allowed by ACL"})
      for number, command in enumerate([
          "plugin:shell|open", "plugin:dialog|ask", "plugin:fs|read_file", "plugin:http|fetch",
          "plugin:window|set_title", "plugin:app|umbral_version"], start=1)],
    ("string", envelope(7, {"command": "open_pod_bay_doors"}),
     {"id": 7, "ok": False, "text": "Command open_pod_bay_doors not found"}),
    ("string", envelope(8, {"command": "plugin:__umbral|fetch_channel_data", "args": {"id": 7}}),
     {"id": 8, "ok": True, "text": "null"}),
    # The raw channel, as on Linux: the text is the call.
    ("string", '{"command":"plugin:fs|read_file"}',
     {"id": None, "ok": False, "text": "Command plugin:fs|read_file not allowed by ACL"}),
    ("string", "{not json", {"id": None, "ok": False, "text": MALFORMED}),
    ("json", '{"command":1}', {"id": None, "ok": False, "text": MALFORMED}),
    ("string", '{"args":{}}',
     {"id": None, "ok": False, "text": 'Malformed page call: "command" must be a non-empty string'}),
    # Read whole: the part after a NUL is not dropped, in the raw text or inside the envelope.
    ("string", '{"command":"plugin:fs|read_file"}\u0000 x',
     {"id": None, "ok": False, "text": MALFORMED}),
    ("string", json.dumps({"id": 9, "text": '{"command":"x"}\u0000 x'}),
     {"id": 9, "ok": False, "text": MALFORMED}),
    ("string", envelope(11, {"command": "plugin:fs|read_file"}) + "\u0000 x",
     {"id": None, "ok": False, "text": MALFORMED}),
    # A lone surrogate: escaped in the text's JSON form, or raw in a form that is not UTF-16.
    ("string", '{"command":"x"}\ud800tail', {"id": None, "ok": False, "text": NOT_UTF16}),
    ("json", '"{\\"command\\":\\"x\\"}\udc00"', {"id": None, "ok": False, "text": NOT_UTF16}),
    # A text that the reply carries whole: quotes, a backslash, a character beyond the first plane.
    ("string", envelope(10, {"command": 'a"b\\c \U0001F600'}),
     {"id": 10, "ok": False, "text": 'Command a"b\\c \U0001F600 not found'}),
]
NEW_WINDOW_URL = "https://example.invalid/popup"


class FullRun(unittest.TestCase):
    """One run from start to the closed window; each test checks one part of what it saw."""

    @classmethod
    def setUpClass(cls):
        launch = Launch("full", {
            "UMBRAL_STANDIN_MESSAGES": page_messages(*[(k, v) for k, v, _ in PAGE_CALLS]),
            "UMBRAL_STANDIN_NEW_WINDOW": NEW_WINDOW_URL,
        })
        cls.launch = launch
        try:
            window = launch.window()
            launch.wait_for_line(NAVIGATING)
            launch.wait_until(lambda: launch.calls("NewWindowRequested"), what="the new window")
            cls.lines_before_close = launch.lines()
            cls.geometry = x11.geometry(display, window)
            cls.hints = x11.properties(display, window, "WM_NORMAL_HINTS", "WM_NAME",
                                       "_NET_WM_ICON")
            cls.windows = x11.visible_windows(display, "Varnek")

            # A smaller size than the minimum, then a larger one, asked as the user would.
            cls.sizes = {}
            for asked in [(800, 500), (1400, 900)]:
                bounds_before = len(client_bounds(launch.record()))
                subprocess.run(["xdotool", "windowsize", str(window), *map(str, asked)],
                               env=dict(os.environ, DISPLAY=display), check=True, timeout=30)
                launch.wait_until(
                    lambda: (x11.geometry(display, window)[2:] == asked
                             and len(client_bounds(launch.record())) > bounds_before),
                    what=f"the resize to {asked}")
                cls.sizes[asked] = (x11.geometry(display, window)[2:],
                                    client_bounds(launch.record())[-1])

            x11.request_close(display, window)
            cls.status = launch.wait()
            cls.server_ended_at_close = launch.server_ended()
            cls.lines = launch.lines()
            cls.record = launch.record()
        finally:
            launch.stop()

    def test_log_lines(self):
        app = self.launch
        self.assertEqual(self.lines[:3], [h.BANNER, h.SCRIPT_FOUND + h.quoted(app.script),
                                          h.RUNTIME_FOUND + h.quoted(app.runtime)])
        self.assertIn("\\\\apps\\\\full\\\\resources\\\\server.js", self.lines[1])
        self.assertRegex(self.lines[3], "^" + re.escape(h.SERVER_STARTED) + r"[1-9]\d*\)$")
        self.assertEqual(self.lines[4:], [h.SERVER_RUNNING, NAVIGATING])
        self.assertEqual(self.lines_before_close, self.lines)

    def test_window_title_size_position_and_icon(self):
        x, y, width, height = self.geometry
        self.assertEqual((width, height), (1280, 800))
        # Xvfb runs no window manager: the X window is the client area, centred by the shell in
        # the work area around it.
        self.assertIn('WM_NAME(STRING) = "Varnek"', self.hints)
        self.assertIn("Icon (32 x 32)", self.hints)
        self.assertEqual(client_bounds(self.record)[0], (1280, 800))
        centre = (x + width // 2, y + height // 2)
        for got, screen in zip(centre, (x11.SCREEN_WIDTH, x11.SCREEN_HEIGHT)):
            self.assertLessEqual(abs(got - screen // 2), 20, (self.geometry, self.hints))

    def test_minimum_size_holds_and_bounds_follow_the_client_area(self):
        # The Win32 window keeps its minimum; without a window manager nobody sizes the X window
        # back (Wine gives X no minimum-size hint), so only the client area shows it.
        _, bounds = self.sizes[(800, 500)]
        self.assertEqual(bounds, (1024, 600))
        window, bounds = self.sizes[(1400, 900)]
        self.assertEqual(window, (1400, 900))
        self.assertEqual(bounds, (1400, 900))

    def test_scripts_are_added_before_the_first_navigation(self):
        calls = [entry["call"] for entry in self.record]
        first_navigation = calls.index("Navigate")
        scripts = [entry["args"][0] for entry in self.record[:first_navigation]
                   if entry["call"] == "AddScriptToExecuteOnDocumentCreated"]
        self.assertEqual(len(scripts), 2)
        self.assertIn("__UMBRAL_INTERNALS__", scripts[0])
        self.assertIn("window.chrome.webview", scripts[0])
        self.assertIn('"plugin:shell|open"', scripts[1])
        # Each script's completion comes later, never inside the call that added it.
        self.assertLess(calls.index("add_WebMessageReceived"), first_navigation)
        self.assertLess(calls.index("add_NewWindowRequested"), first_navigation)

    def test_settings_from_the_configuration_before_the_first_navigation(self):
        calls = [entry["call"] for entry in self.record]
        first_navigation = calls.index("Navigate")
        settings = [(entry["call"], entry["args"][0]) for entry in self.record[:first_navigation]
                    if entry["call"].startswith("put_Is") or entry["call"].startswith("put_Are")]
        self.assertEqual(calls.count("get_Settings"), 1)
        self.assertLess(calls.index("get_Settings"), first_navigation)
        self.assertEqual(settings, SETTINGS_PUT)
        # The context menu keeps the runtime's default; nothing else is put.
        self.assertEqual([c for c in calls if c.startswith("put_") and c != "put_Bounds"],
                         [name for name, _ in SETTINGS_PUT])
        self.assertLess(calls.index("add_ProcessFailed"), first_navigation)

    def test_shown_window_gives_its_web_view_the_keyboard(self):
        focus = pairs(self.record, "MoveFocus")
        self.assertTrue(focus)
        self.assertEqual({tuple(args) for args in focus}, {(MOVE_FOCUS_PROGRAMMATIC,)})
        calls = [entry["call"] for entry in self.record]
        self.assertLess(calls.index("MoveFocus"), calls.index("Navigate"))

    def test_web_view_data_in_the_users_local_application_data(self):
        (folder,) = pairs(self.record, "CreateCoreWebView2EnvironmentWithOptions")
        self.assertEqual(folder[0].lower(), DATA_FOLDER.lower())

    def test_start_location_first_then_the_server_a_second_later(self):
        navigations = [entry for entry in self.record if entry["call"] == "Navigate"]
        self.assertEqual([entry["args"] for entry in navigations],
                         [[START_LOCATION], [SERVER_URL]])
        self.assertGreaterEqual(navigations[1]["time"] - navigations[0]["time"], 1.0)

    def test_page_calls_answered_exactly_and_nothing_run(self):
        replies = [json.loads(args[0]) for args in pairs(self.record, "PostWebMessageAsJson")]
        self.assertEqual(len(replies), len(PAGE_CALLS))
        for (kind, value, expected), reply in zip(PAGE_CALLS, replies):
            with self.subTest(kind=kind, value=value):
                self.assertEqual(reply, expected)
        # Between the first message and the close, the shell only answered.
        first = next(i for i, e in enumerate(self.record) if e["call"] == "WebMessageReceived")
        done = next(i for i, e in enumerate(self.record) if e["call"] == "Close")
        between = {tuple([entry["call"]] + entry["args"])[:1 if entry["call"] != "Released" else 2]
                   for entry in self.record[first:done]}
        self.assertEqual(between, {
            ("WebMessageReceived",), ("PostWebMessageAsJson",), ("NewWindowRequested",),
            ("put_Bounds",), ("Released", "WebMessageReceivedEventArgs"),
            ("Released", "NewWindowRequestedEventArgs")})

    def test_new_window_request_handled_and_no_second_window(self):
        self.assertEqual(pairs(self.record, "NewWindowRequested"), [[NEW_WINDOW_URL, "handled"]])
        self.assertEqual(len(self.windows), 1)

    def test_web_view_data_in_the_local_app_data_folder(self):
        [[folder]] = pairs(self.record, "CreateCoreWebView2EnvironmentWithOptions")
        self.assertRegex(folder, r"(?i)^C:\\users\\[^\\]+\\AppData\\Local\\com\.varnek\.app$")

    def test_every_call_and_callback_on_the_ui_thread(self):
        self.assertEqual(len({entry["thread"] for entry in self.record}), 1)

    def test_closing_ends_with_status_0_and_leaves_the_server(self):
        self.assertEqual(self.status, 0)
        self.assertFalse(self.server_ended_at_close)
        calls = [entry["call"] for entry in self.record]
        self.assertIn("Close", calls)
        released = [entry["args"][0] for entry in self.record[calls.index("Close"):]
                    if entry["call"] == "Released"]
        self.assertIn("Controller", released)
        self.assertIn("WebView", released)


class Failures(unittest.TestCase):
    def launch(self, name, scenario):
        launch = Launch(name, scenario)
        self.addCleanup(launch.stop)
        return launch

    def test_creation_failures_and_an_old_runtime_end_the_start(self):
        # (scenario, the lines after SERVER_RUNNING as patterns, exit status)
        cases = [
            ({"UMBRAL_STANDIN_FAIL": "environment:0x80004005"},
             ["", REPORT_HEAD.pattern,
              re.escape(SETUP_FAILED + "the WebView2 environment cannot be created: "
                        "HRESULT 0x80004005"), re.escape(h.BACKTRACE_HINT)], 101),
            ({"UMBRAL_STANDIN_FAIL": "controller:0x8007000E"},
             ["", REPORT_HEAD.pattern,
              re.escape(SETUP_FAILED + "the web view cannot be created: HRESULT 0x8007000E"),
              re.escape(h.BACKTRACE_HINT)], 101),
            *[({"UMBRAL_STANDIN_VERSION": version},
               [re.escape(h.SHELL_FAILED + f'Display("the WebView2 runtime {version} is older '
                          'than 86.0.616.0, the oldest that has every interface the shell '
                          'calls")')], 0)
              for version in ["85.0.564.40", "86.0.615.99 beta"]],
        ]
        for scenario, tail, status in cases:
            with self.subTest(scenario=scenario):
                name = "fails-" + re.sub(r"[^a-z0-9]+", "-", str(scenario).lower()).strip("-")
                launch = self.launch(name, scenario)
                ended = launch.wait()
                # The whole log in each message: a server that did not start names its error only
                # on the lines after the one compared.
                lines = launch.lines()
                self.assertEqual(ended, status, lines)
                self.assertEqual(lines[4], h.SERVER_RUNNING, lines)
                self.assertEqual(len(lines[5:]), len(tail), lines)
                for line, pattern in zip(lines[5:], tail):
                    self.assertRegex(line, "^" + pattern + "$")
                self.assertEqual(x11.visible_windows(display, "Varnek"), [])
                self.assertFalse(launch.server_ended())
                launch.stop()

    def test_window_that_the_system_refuses_names_its_reason(self):
        # Without a display Wine loads no graphics driver, and CreateWindowExW refuses every
        # top-level window; the message-only window of the task queue needs none.
        launch = self.launch("no-display", {"DISPLAY": ""})
        self.assertEqual(launch.wait(), 101)
        lines = launch.lines()
        self.assertEqual(lines[4:6], [h.SERVER_RUNNING, ""], lines)
        self.assertRegex(lines[6], REPORT_HEAD.pattern)
        self.assertRegex(lines[7], "^" + re.escape(SETUP_FAILED + "the window cannot be created: ")
                         + r".+ \(os error \d+\)$")
        self.assertEqual(lines[8:], [h.BACKTRACE_HINT])

    def test_refused_navigation_is_log_line_14_and_the_window_stays(self):
        launch = self.launch("navigate-fails", {"UMBRAL_STANDIN_FAIL": "navigate:0x80070057"})
        line = NAVIGATION_FAILED + ('Navigation("main", "http://localhost:3000/", '
                                    '"HRESULT 0x80070057")')
        launch.wait_for_line(line)
        self.assertEqual(launch.lines()[4:], [h.SERVER_RUNNING, line])
        x11.request_close(display, launch.window())
        self.assertEqual(launch.wait(), 0)


def remote(*command):
    """Runs window_remote.exe in the prefix, on the shell's window."""
    subprocess.run([WINE, str(WINDOW_REMOTE), *map(str, command)], env=wine_env(),
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True, timeout=60)


def calls_after(record, index):
    return [entry["call"] for entry in record[index:]]


class Desktop(unittest.TestCase):
    """Minimise, restore and move, as a user does them, in one run."""

    def test_minimise_hides_the_web_view_restore_shows_and_focuses_it_move_is_told(self):
        launch = Launch("desktop")
        self.addCleanup(launch.stop)
        launch.window()
        launch.wait_for_line(NAVIGATING)
        launch.wait_until(lambda: launch.calls("MoveFocus"), what="the first focus")

        start = len(launch.record())
        remote("minimize")
        launch.wait_until(lambda: ["false"] in pairs(launch.record()[start:], "put_IsVisible"),
                          what="the hidden web view")
        minimised = launch.record()[start:]
        # No bounds of a minimised window: the page keeps its size.
        hidden = next(i for i, e in enumerate(minimised) if e["call"] == "put_IsVisible")
        self.assertNotIn("put_Bounds", calls_after(minimised, hidden))

        start = len(launch.record())
        remote("restore")
        launch.wait_until(lambda: ["true"] in pairs(launch.record()[start:], "put_IsVisible"),
                          what="the shown web view")
        launch.wait_until(lambda: "MoveFocus" in calls_after(launch.record(), start),
                          what="the focus after the restore")
        restored = launch.record()[start:]
        self.assertEqual(pairs(restored, "put_IsVisible"), [["true"]])
        self.assertIn((1280, 800), client_bounds(restored))

        start = len(launch.record())
        remote("move", 40, 30)
        launch.wait_until(
            lambda: "NotifyParentWindowPositionChanged" in calls_after(launch.record(), start),
            what="the move told to the web view")

        x11.request_close(display, launch.window())
        self.assertEqual(launch.wait(), 0)
        self.assertEqual(launch.lines()[4:], [h.SERVER_RUNNING, NAVIGATING])


class ProcessFailures(unittest.TestCase):
    """A web process that ends comes back, at most 3 times in 60 s, without a word."""

    def test_each_kind_is_recovered_within_the_budget(self):
        messages = PAGE_CALLS[:1]
        # (scenario, failures raised, reloads, web views made)
        cases = [
            ("render-exited:1", 1, 1, 1),
            # A page busy for a moment is left alone.
            ("render-unresponsive:1", 1, 0, 1),
            ("browser-exited:1", 1, 0, 2),
            # The fourth failure is past the budget: the window stays as it is.
            ("render-exited:9", 4, 3, 1),
            ("browser-exited:9", 4, 0, 4),
            # Quick reports of a busy page reload nothing and spend none of the exits' budget.
            ("render-unresponsive:4:300,browser-exited:3", 7, 0, 4),
        ]
        for scenario, failures, reloads, web_views in cases:
            with self.subTest(scenario=scenario):
                launch = Launch("failed-" + scenario.replace(":", "-"), {
                    "UMBRAL_STANDIN_MESSAGES": page_messages(*[(k, v) for k, v, _ in messages]),
                    "UMBRAL_STANDIN_PROCESS_FAILED": scenario,
                })
                try:
                    self.check_recovery(launch, messages[0][2], failures, reloads, web_views)
                finally:
                    launch.stop()

    def check_recovery(self, launch, reply, failures, reloads, web_views):
        launch.wait_until(lambda: len(launch.calls("ProcessFailed")) == failures,
                          what=f"{failures} failures")
        # Each page load reports again, and is answered; past the budget, none comes.
        reports = reloads + web_views
        launch.wait_until(lambda: len(launch.calls("PostWebMessageAsJson")) == reports,
                          what="the page's reports answered")
        x11.request_close(display, launch.window())
        self.assertEqual(launch.wait(), 0)
        record = launch.record()
        calls = [entry["call"] for entry in record]
        self.assertEqual(calls.count("ProcessFailed"), failures)
        self.assertEqual(calls.count("Reload"), reloads)
        self.assertEqual(calls.count("CreateCoreWebView2EnvironmentWithOptions"), web_views)
        self.assertEqual(calls.count("CreateCoreWebView2Controller"), web_views)
        # Each new web view: its settings, its scripts, then the address it showed.
        self.assertEqual(calls.count("get_Settings"), web_views)
        self.assertEqual(calls.count("AddScriptToExecuteOnDocumentCreated"), 2 * web_views)
        self.assertEqual(pairs(record, "Navigate"),
                         [[START_LOCATION]] + [[SERVER_URL]] * web_views)
        for created in [i for i, c in enumerate(calls) if c == "get_Settings"][1:]:
            self.assertEqual(
                [c for c in calls[created:]
                 if c in ("AddScriptToExecuteOnDocumentCreated", "Navigate")][:3],
                ["AddScriptToExecuteOnDocumentCreated"] * 2 + ["Navigate"])
        self.assertEqual([json.loads(args[0]) for args in pairs(record, "PostWebMessageAsJson")],
                         [reply] * reports)
        self.assertEqual(launch.lines()[4:], [h.SERVER_RUNNING, NAVIGATING])
        self.assertFalse(launch.server_ended())

    def test_a_new_web_view_that_cannot_be_made_is_tried_again_after_growing_pauses(self):
        messages = PAGE_CALLS[:1]
        data_folder_held = "0x8007139F"  # ERROR_INVALID_STATE: the old browser still holds it
        # (what fails, the completions of environments and of controllers, whether a web view is
        # back; "close" closes the window at the first failure, in the pause that follows it)
        cases = [
            (f"environment:{data_folder_held}:2:2", ["ok", "held", "held", "ok"], ["ok", "ok"],
             True),
            (f"controller:{data_folder_held}:1:2", ["ok", "ok"], ["ok", "held", "ok"], True),
            # Every attempt spent: the window stays as it is.
            (f"environment:{data_folder_held}:9:2", ["ok"] + ["held"] * 4, ["ok"], False),
            (f"environment:{data_folder_held}:9:2", ["ok", "held"], ["ok"], "close"),
        ]
        names = {"ok": "0x00000000", "held": data_folder_held}
        for number, (failing, environments, controllers, back) in enumerate(cases):
            with self.subTest(failing=failing, back=back):
                launch = Launch(f"rebuild-retried-{number}", {
                    "UMBRAL_STANDIN_MESSAGES": page_messages(*[(k, v) for k, v, _ in messages]),
                    "UMBRAL_STANDIN_PROCESS_FAILED": "browser-exited:1",
                    "UMBRAL_STANDIN_FAIL": failing,
                })
                try:
                    if back is True:
                        launch.wait_until(lambda: len(launch.calls("PostWebMessageAsJson")) == 2,
                                          what="the new web view's report answered")
                    else:
                        done = len(environments) + len(controllers)
                        launch.wait_until(
                            lambda: len(launch.calls("EnvironmentCompleted"))
                            + len(launch.calls("ControllerCompleted")) == done,
                            what=f"{done} completions")
                    x11.request_close(display, launch.window())
                    self.assertEqual(launch.wait(), 0)
                    record = launch.record()
                    completed = [args[0] for args in pairs(record, "EnvironmentCompleted")]
                    if back == "close":
                        # Closed in the pause, or in an attempt that the close overtook.
                        completed = completed[:len(environments)]
                    self.assertEqual(completed, [names[n] for n in environments])
                    self.assertEqual([args[0] for args in pairs(record, "ControllerCompleted")],
                                     [names[n] for n in controllers])
                    self.assertEqual(pairs(record, "Navigate"), [[START_LOCATION], [SERVER_URL]]
                                     + [[SERVER_URL]] * (back is True))
                    # Each attempt after a failed one waits longer than the one before it.
                    starts = ("CreateCoreWebView2EnvironmentWithOptions",
                              "CreateCoreWebView2Controller")
                    ends = ("EnvironmentCompleted", "ControllerCompleted")
                    pauses = []
                    for i, failed in enumerate(record):
                        if failed["call"] in ends and failed["args"] == [data_folder_held]:
                            after = next((e for e in record[i:] if e["call"] in starts), None)
                            if after is not None:
                                pauses.append(after["time"] - failed["time"])
                    for pause, least in zip(pauses, [0.5, 1.0, 2.0]):
                        self.assertGreaterEqual(pause, least * 0.9, pauses)
                    # Nothing said: the log lines stand alone.
                    self.assertEqual(launch.lines()[4:], [h.SERVER_RUNNING, NAVIGATING])
                finally:
                    launch.stop()

    def test_browser_exit_brings_back_the_page_the_view_had_moved_to(self):
        moved = "http://localhost:3000/elsewhere?step=2#part"
        launch = Launch("failed-after-moving", {
            "UMBRAL_STANDIN_MESSAGES": page_messages(*[(k, v) for k, v, _ in PAGE_CALLS[:1]]),
            "UMBRAL_STANDIN_MOVE_TO": moved,
            "UMBRAL_STANDIN_PROCESS_FAILED": "browser-exited:1",
        })
        self.addCleanup(launch.stop)
        launch.wait_until(lambda: len(launch.calls("Navigate")) == 3, what="the new web view's "
                          "navigation")
        x11.request_close(display, launch.window())
        self.assertEqual(launch.wait(), 0)
        record = launch.record()
        self.assertEqual(pairs(record, "Navigate"), [[START_LOCATION], [SERVER_URL], [moved]])
        # The closed web view is asked nothing.
        calls = [entry["call"] for entry in record]
        failed = calls.index("ProcessFailed")
        made = calls.index("CreateCoreWebView2EnvironmentWithOptions", failed)
        self.assertNotIn("get_Source", calls[failed:made])
        self.assertEqual(launch.lines()[4:], [h.SERVER_RUNNING, NAVIGATING])


def set_registry(text):
    """Imports a .reg text into the prefix's registry."""
    path = prefix / "drive_c" / "varnek-test.reg"
    path.write_text("REGEDIT4\n\n" + text, encoding="utf-8")
    subprocess.run([WINE, "regedit", "/S", "C:\\varnek-test.reg"], env=wine_env(),
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True, timeout=120)


RUNTIME_CLIENT = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
EDGE_UPDATE = {
    "user": "HKEY_CURRENT_USER\\Software\\Microsoft\\EdgeUpdate",
    "machine32": "HKEY_LOCAL_MACHINE\\Software\\WOW6432Node\\Microsoft\\EdgeUpdate",
    "machine": "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\EdgeUpdate",
}
NO_RUNTIME_ENTRIES = "".join(f"[-{key}]\n" for key in EDGE_UPDATE.values())


def runtime_entries(places):
    """The .reg text for {place: (pv, folder)}; the folder holds EBWebView\\x64\\ when real."""
    text = NO_RUNTIME_ENTRIES
    for place, (version, folder) in places.items():
        key = EDGE_UPDATE[place]
        text += f'\n[{key}\\Clients\\{RUNTIME_CLIENT}]\n"pv"="{version}"\n'
        text += f'\n[{key}\\ClientState\\{RUNTIME_CLIENT}]\n'
        text += '"EBWebView"="' + folder.replace("\\", "\\\\") + '"\n'
    return text


class InstalledRuntime(unittest.TestCase):
    """No loader beside the executable: the runtime is found where Windows installs it."""

    def test_first_place_with_the_runtime_there_wins_machine_before_user(self):
        version = "120.0.2210.91"
        for name in ("user", "machine32", "machine"):
            dll = prefix / "drive_c" / "rt" / name / "EBWebView" / "x64"
            dll.mkdir(parents=True, exist_ok=True)
            shutil.copy2(STANDIN, dll / "EmbeddedBrowserWebView.dll")
        real = {name: f"C:\\rt\\{name}" for name in ("user", "machine32", "machine")}
        stale = "C:\\rt\\gone"
        self.addCleanup(set_registry, NO_RUNTIME_ENTRIES)
        # (places, the place whose DLL serves, or None for the line that names the DLL)
        cases = [
            ({"user": (version, real["user"]), "machine32": (version, real["machine32"])},
             "machine32"),
            ({"user": (version, real["user"]), "machine": (version, real["machine"])}, "machine"),
            ({"machine": (version, real["machine"]), "machine32": (version, real["machine32"])},
             "machine32"),
            ({"user": (version, real["user"]), "machine32": (version, stale)}, "user"),
            ({"user": (version, real["user"]), "machine32": (version, stale),
              "machine": (version, stale)}, "user"),
            ({"user": (version, stale), "machine32": (version, real["machine32"])}, "machine32"),
            ({"user": ("0.0.0.0", real["user"]), "machine32": (version, stale),
              "machine": (version, real["machine"])}, "machine"),
            ({"user": (version, stale), "machine": (version, stale)}, None),
        ]
        for number, (places, serving) in enumerate(cases):
            with self.subTest(places=places):
                set_registry(runtime_entries(places))
                launch = Launch(f"installed-{number}", standin=False)
                try:
                    self.check_installed(launch, real.get(serving))
                finally:
                    launch.stop()

    def check_installed(self, launch, serving_folder):
        if serving_folder is None:
            self.assertEqual(launch.wait(), 0)
            self.assertEqual(launch.lines()[4:], [h.SERVER_RUNNING, h.SHELL_FAILED + (
                'Display("the WebView2 runtime\'s EmbeddedBrowserWebView.dll cannot be '
                'loaded")')])
            return
        launch.wait_for_line(NAVIGATING)
        (entry,) = launch.calls("CreateWebViewEnvironmentWithOptionsInternal")
        path, check_running, kind, folder = entry["args"]
        self.assertEqual(path.lower(), (serving_folder + "\\EBWebView\\x64\\"
                                        "EmbeddedBrowserWebView.dll").lower())
        # An installed runtime (kind 0), shared with other programs.
        self.assertEqual((check_running, kind), ("true", "0"))
        self.assertEqual(folder.lower(), DATA_FOLDER.lower())
        self.assertEqual(launch.calls("GetAvailableCoreWebView2BrowserVersionString"), [])
        x11.request_close(display, launch.window())
        self.assertEqual(launch.wait(), 0)


class HighScale(unittest.TestCase):
    def test_window_too_large_at_150_percent_keeps_its_caption_on_the_screen(self):
        # 1280 by 800 logical pixels are 1920 by 1200 at 144 DPI: more than the 1920 by 1080
        # screen. The window is shrunk to the work area at its top-left corner, no smaller than
        # its minimum of 1024 by 600 (1536 by 900).
        key = "HKEY_CURRENT_USER\\Control Panel\\Desktop"
        set_registry(f'[{key}]\n"LogPixels"=dword:00000090\n')
        self.addCleanup(set_registry, f'[{key}]\n"LogPixels"=-\n')
        launch = Launch("scaled")
        self.addCleanup(launch.stop)
        window = launch.window()
        launch.wait_for_line(NAVIGATING)
        x, y, width, height = x11.geometry(display, window)
        # Xvfb runs no window manager: the X window is the client area, below the caption.
        self.assertGreater(y, 0)
        self.assertGreaterEqual(x, 0)
        self.assertLessEqual(x + width, x11.SCREEN_WIDTH)
        self.assertLessEqual(y + height, x11.SCREEN_HEIGHT)
        bounds = client_bounds(launch.record())[0]
        self.assertEqual(bounds, (width, height))
        self.assertGreaterEqual(bounds[0], 1536)
        self.assertGreaterEqual(bounds[1], 900)
        self.assertLess(bounds[1], 1200)
        x11.request_close(display, window)
        self.assertEqual(launch.wait(), 0)


class ConsolePath(unittest.TestCase):
    def test_log_lines_reach_a_console_intact_through_its_wide_interface(self):
        # A console in code page 437, which has none of the marks: only WriteConsoleW shows them.
        # Without the stand-in the shell fails to build, after log lines with every mark and
        # accent but the warning's.
        launch = Launch("consola ñandú", standin=False, start=False)
        shown = subprocess.run(
            [WINE, str(CONSOLE_HOST), "437", launch.windows_dir + "\\varnek.exe"],
            env=dict(launch.env, LANG="C.UTF-8"), stdin=subprocess.DEVNULL,
            capture_output=True, timeout=120).stdout.decode("utf-8").split("\r\n")
        self.assertEqual(shown[:3], [h.BANNER, h.SCRIPT_FOUND + h.quoted(launch.script),
                                     h.RUNTIME_FOUND + h.quoted(launch.runtime)])
        self.assertIn("consola ñandú", shown[1])
        self.assertRegex(shown[3], "^" + re.escape(h.SERVER_STARTED) + r"[1-9]\d*\)$")
        self.assertEqual(shown[4:6], [h.SERVER_RUNNING, h.SHELL_FAILED + (
            'Display("the WebView2 runtime is not installed (no EdgeUpdate registry entry, no '
            'WebView2Loader.dll beside the executable)")')])
        self.assertEqual(shown[6:], ["", "status=0", ""])


if __name__ == "__main__":
    unittest.main()
