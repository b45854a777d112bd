"""The launcher's end-to-end table against the Windows build, run under Wine.

A fake node.exe of the project's own (programs/fake_node.cpp) stands in for Node.js: it records
its command line, working folder, environment and standard handles, then does what its script
says ("exit N", "sleep S").

Environment: VARNEK_WINDOWS_BUILD (the cross build folder, required), VARNEK_WINE (default
/usr/lib/wine/wine64). One Wine prefix is made for the whole run and removed after it.
"""

import bisect
import contextlib
import json
import os
import re
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

from varnek_support import harness as h  # the log texts, defined once
from varnek_support import wine
from varnek_support.wine import FAKE_NODE, LAUNCHER, PROGRAMS, WINE, utf16_hex
ALLOC_FAILURE = PROGRAMS / "varnek_alloc_failure.exe"
OS_PROBE = PROGRAMS / "os_probe.exe"
ABI_PROBE = PROGRAMS / "webview2_abi_probe.exe"
AWAIT_PROBE = PROGRAMS / "webview2_await_probe.exe"

# What Windows gives a process ended by the fail-fast request (STATUS_STACK_BUFFER_OVERRUN); a
# Unix parent of Wine sees its low byte.
FAIL_FAST_STATUS = 0xC0000409
# The EdgeUpdate keys and WebView2Loader.dll are both missing under Wine.
MISSING_RUNTIME = (
    h.SHELL_FAILED + 'Display("the WebView2 runtime is not installed (no EdgeUpdate registry '
    'entry, no WebView2Loader.dll beside the executable)")'
)
# Besides its WINE... variables, the names that Wine sets anew in each process it starts.
WINE_ADDED = ("SYSTEMDRIVE", "SYSTEMROOT")
REPORT_HEAD = re.compile(r"^thread 'main' \((\d+)\) panicked at (.+):$")

stack = contextlib.ExitStack()
prefix = None


def setUpModule():
    global prefix
    wine.require(LAUNCHER, FAKE_NODE, ALLOC_FAILURE, OS_PROBE, ABI_PROBE, AWAIT_PROBE)
    # Every test shares one prefix.
    prefix = stack.enter_context(wine.wine_prefix("varnek-wine-"))


def tearDownModule():
    stack.close()


def wine_env(extra=None):
    return wine.wine_env(prefix, extra)


class WineApp:
    """An application folder under C:\\apps of the prefix: varnek.exe, resources\\server.js and
    resources\\node-portable\\node.exe."""

    def __init__(self, name, script="sleep 10\n", runtime=FAKE_NODE, launcher=LAUNCHER):
        self.dir = prefix / "drive_c" / "apps" / name
        shutil.rmtree(self.dir, ignore_errors=True)
        self.resources = self.dir / "resources"
        (self.resources / "node-portable").mkdir(parents=True)
        shutil.copy2(launcher, self.dir / "varnek.exe")
        self.windows_dir = "C:\\apps\\" + name
        self.executable = self.windows_dir + "\\varnek.exe"
        self.script = self.windows_dir + "\\resources\\server.js"
        self.runtime = self.windows_dir + "\\resources\\node-portable\\node.exe"
        if script is not None:
            (self.resources / "server.js").write_text(script)
        if runtime is not None:
            shutil.copy2(runtime, self.resources / "node-portable" / "node.exe")

    def run(self, env=None, stderr=True, executable=None, timeout=120):
        """(exit status, standard error text); without stderr the launcher gets no stream.

        Standard error goes to a file, not a pipe: under Wine the server's processes keep a pipe
        of the launcher open, so a pipe would not show when the launcher itself ended."""
        with tempfile.TemporaryFile() as err:
            completed = subprocess.run(
                [WINE, executable or self.executable], env=wine_env(env),
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=err if stderr else None,
                preexec_fn=None if stderr else (lambda: os.close(2)), timeout=timeout)
            err.seek(0)
            return completed.returncode, err.read().decode("utf-8")

    def record(self, timeout=10):
        """What the fake node.exe recorded about its start."""
        path = self.resources / "fake_node_record.json"
        deadline = time.monotonic() + timeout
        while not path.is_file() and time.monotonic() < deadline:
            time.sleep(0.1)
        return json.loads(path.read_text())


class StartUpTable(unittest.TestCase):
    def test_missing_files_end_the_start_with_status_0(self):
        for name, script, runtime, expected in [
            ("no-script", None, FAKE_NODE, h.script_absent),
            ("no-runtime", "exit 0\n", None, h.runtime_absent),
        ]:
            with self.subTest(name):
                app = WineApp(name, script=script, runtime=runtime)
                status, err = app.run()
                self.assertEqual(err, "\n".join(expected(app)) + "\n")
                self.assertEqual(status, 0)
                self.assertFalse((app.resources / "fake_node_record.json").exists())

    def test_running_server_then_the_shell_names_the_missing_runtime(self):
        app = WineApp("running")
        status, err = app.run()
        lines = err.split("\n")
        self.assertEqual(lines[:3], h.files_found(app))
        self.assertRegex(lines[3], r"^" + re.escape(h.SERVER_STARTED) + r"[1-9]\d*\)$")
        self.assertEqual(lines[4:], [h.SERVER_RUNNING, MISSING_RUNTIME, ""])
        self.assertEqual(status, 0)
        record = app.record()
        # No blank in the folder: the program quoted, the script bare.
        self.assertEqual(record["command_line"], f'"{app.runtime}" {app.script}')
        self.assertEqual(record["working_folder"], app.windows_dir + "\\resources")
        # Standard input is the launcher's own (/dev/null, a character device under Wine).
        self.assertEqual((record["stdin"], record["stdout"], record["stderr"]),
                         ("char", "pipe", "pipe"))

    def test_folder_with_blank_and_accents_quotes_both_paths(self):
        app = WineApp("con blanco ñandú", script="exit 0\n")
        status, err = app.run()
        lines = err.split("\n")
        # Blanks and accented letters unchanged, only the backslashes doubled.
        self.assertEqual(lines[:3], h.files_found(app))
        self.assertIn("con blanco ñandú\\\\resources\\\\server.js", lines[1])
        self.assertEqual(app.record()["command_line"], f'"{app.runtime}" "{app.script}"')
        self.assertEqual(status, 0)

    def test_early_exit_codes_are_written_unsigned(self):
        # 259 is the code that the system also reports for a process still running.
        for code in [0, 1, 259, 2147483648, 3000000000]:
            with self.subTest(code=code):
                app = WineApp(f"exit-{code}", script=f"exit {code}\n")
                status, err = app.run()
                lines = err.split("\n")
                self.assertEqual(lines[:3], h.files_found(app))
                self.assertTrue(lines[3].startswith(h.SERVER_STARTED))
                self.assertEqual(lines[4:], [
                    h.SERVER_EXITED + f"ExitStatus(ExitStatus({code}))", ""])
                self.assertEqual(status, 0)

    def test_port_and_hostname_replace_inherited_ones_in_any_case(self):
        app = WineApp("environment", script="exit 0\n")
        app.run(env={"port": "1234", "HostName": "elsewhere", "VARNEK_KEPT": "kept value"})
        environment = app.record()["environment"]
        names = [entry.split("=", 1)[0] for entry in environment if not entry.startswith("=")]
        values = dict(entry.split("=", 1) for entry in environment if not entry.startswith("="))
        by_name = {}
        for name in names:
            by_name.setdefault(name.upper(), []).append(name)
        self.assertEqual(by_name["PORT"], ["PORT"])
        self.assertEqual(by_name["HOSTNAME"], ["HOSTNAME"])
        self.assertEqual(values["PORT"], "3000")
        self.assertEqual(values["HOSTNAME"], "127.0.0.1")
        self.assertEqual(values["VARNEK_KEPT"], "kept value")
        self.assertIn("PATH", {name.upper() for name in names})
        # Sorted as Windows expects: by name, letter case ignored (compared in upper case). Wine
        # appends variables of its own to every new process's block; they are left out.
        keys = [variable_name(entry).upper() for entry in environment]
        keys = [key for key in keys if not key.startswith("WINE") and key not in WINE_ADDED]
        self.assertEqual(keys, sorted(keys))

    def test_server_keeps_running_after_the_launcher_ends(self):
        app = WineApp("outlives", script="sleep 12\nwrite\n")
        status, err = app.run()
        self.assertEqual(status, 0)
        self.assertIn(h.SERVER_RUNNING, err.split("\n"))
        ended = app.resources / "fake_node_ended"
        self.assertFalse(ended.exists(), "the server ended before the launcher")
        deadline = time.monotonic() + 40
        while not ended.exists() and time.monotonic() < deadline:
            time.sleep(0.2)
        self.assertTrue(ended.exists(), "the server did not run to its end")
        # The launcher's reading end is closed, and the server never held a copy of it.
        self.assertRegex((app.resources / "fake_node_write").read_text(), r"^failed \d+\n$")

    def test_without_standard_error_every_step_still_runs(self):
        app = WineApp("no-stderr", script="exit 0\n")
        status, _ = app.run(stderr=False)
        self.assertEqual(status, 0)
        self.assertIn(app.script, app.record()["command_line"])

    def test_runtime_that_cannot_start_is_fatal(self):
        app = WineApp("bad-runtime", runtime=None)
        (app.resources / "node-portable" / "node.exe").write_text("not a program\n")
        status, err = app.run()
        lines = err.split("\n")
        self.assertEqual(lines[:3], h.files_found(app))
        self.assertEqual(lines[3], "")
        head = REPORT_HEAD.match(lines[4])
        self.assertIsNotNone(head, lines[4])
        self.assertEqual(head.group(2), "src\\main:55:14")
        self.assertRegex(lines[5], r'^No se pudo iniciar el servidor Next\.js: Os \{ code: \d+, '
                                   r'kind: \w+, message: ".+" \}$')
        self.assertEqual(lines[6:], [h.BACKTRACE_HINT, ""])
        self.assertEqual(status, 101)

    def test_short_backtrace_leaves_out_the_failure_path_and_the_start_up(self):
        functions = executable_functions(LAUNCHER)
        if not functions:
            self.skipTest("the executable carries no symbol table")
        frames = {}
        for setting in ("1", "full"):
            app = WineApp("backtrace-" + setting, runtime=None)
            (app.resources / "node-portable" / "node.exe").write_text("not a program\n")
            status, err = app.run(env={"VARNEK_BACKTRACE": setting})
            self.assertEqual(status, 101)
            lines = err.split("\n")
            self.assertEqual(lines[6], "stack backtrace:", err)
            listed = [line for line in lines[7:] if FRAME.match(line)]
            # A frame that no module's image holds shows as such, never as a wrapped offset.
            for line in listed:
                module, offset = FRAME.match(line).groups()
                if module == "varnek.exe":
                    self.assertLess(int(offset, 16), image_size(LAUNCHER), line)
            frames[setting] = [function_of(functions, line) for line in listed]
        short, full = frames["1"], frames["full"]
        failure_path = ("_ZN6varnek20write_failure_report", "_ZN6varnek17fail_with_message")
        self.assertTrue(any(f and f.startswith(failure_path) for f in full), full)
        self.assertFalse(any(f and f.startswith(failure_path) for f in short), short)
        self.assertTrue(short[0] and short[0].startswith("_ZN6varnek18start_local_server"), short)
        self.assertEqual(short[-1], "main")
        self.assertLess(len(short), len(full))

    def test_allocation_failure_writes_one_line_and_fails_fast(self):
        app = WineApp("alloc", launcher=ALLOC_FAILURE)
        status, err = app.run()
        self.assertEqual(err, "memory allocation of 4611686018427387904 bytes failed\n")
        self.assertEqual(status, FAIL_FAST_STATUS & 0xFF)
        # The whole code, as a Windows parent sees it.
        shown = subprocess.run(
            [WINE, "cmd", "/c", app.executable + " & echo status=%errorlevel%"], env=wine_env(),
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            timeout=120).stdout.decode()
        code = re.search(r"status=(-?\d+)", shown)
        self.assertIsNotNone(code, shown)
        self.assertEqual(int(code.group(1)) & 0xFFFFFFFF, FAIL_FAST_STATUS)

    def test_executable_at_a_drive_root(self):
        app = WineApp("drive-root", script="exit 7\n")
        drive = prefix / "dosdevices" / "r:"
        if drive.is_symlink():
            drive.unlink()
        drive.symlink_to(app.dir)
        status, err = app.run(executable="R:\\varnek.exe")
        lines = err.split("\n")
        self.assertEqual(lines[1], h.SCRIPT_FOUND + h.quoted("R:\\resources\\server.js"))
        self.assertEqual(lines[2],
                         h.RUNTIME_FOUND + h.quoted("R:\\resources\\node-portable\\node.exe"))
        self.assertEqual(lines[4], h.SERVER_EXITED + "ExitStatus(ExitStatus(7))")
        self.assertEqual(status, 0)


FRAME = re.compile(r"^ *\d+: (?:(\S+)\+0x([0-9a-f]+)(?: \[\S+\])?|<unknown module> \[\S+\])$")


def executable_functions(path):
    """(address relative to the image, name) of each function in the PE file's COFF symbol
    table, sorted; empty when it has none."""
    data = path.read_bytes()
    header = struct.unpack_from("<I", data, 0x3C)[0] + 4
    sections, _, table, count, optional = struct.unpack_from("<HIIIH", data, header + 2)
    starts = [struct.unpack_from("<I", data, header + 20 + optional + 40 * i + 12)[0]
              for i in range(sections)]
    strings = table + 18 * count
    found, i = [], 0
    while table and i < count:
        at = table + 18 * i
        raw = data[at:at + 8]
        if raw[:4] == b"\0\0\0\0":
            start = strings + struct.unpack_from("<I", raw, 4)[0]
            raw = data[start:data.index(b"\0", start)]
        value, section, kind, _, aux = struct.unpack_from("<IhHBB", data, at + 8)
        if kind & 0x30 == 0x20 and 0 < section <= sections:
            found.append((starts[section - 1] + value, raw.rstrip(b"\0").decode()))
        i += 1 + aux
    return sorted(found)


def image_size(path):
    """The size of the PE file's image once loaded (SizeOfImage)."""
    data = path.read_bytes()
    return struct.unpack_from("<I", data, struct.unpack_from("<I", data, 0x3C)[0] + 24 + 56)[0]


def function_of(functions, frame_line):
    """The function of the executable that holds a backtrace line's return address, or None."""
    module, offset = FRAME.match(frame_line).groups()
    if module != "varnek.exe":
        return None
    at = bisect.bisect_right(functions, (int(offset, 16) - 1, "\uffff")) - 1
    return functions[at][1] if at >= 0 else None


def probe(program, *requests, timeout=60):
    """The lines that a probe program prints for its requests."""
    completed = subprocess.run([WINE, str(program), *requests], env=wine_env(),
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout,
                               check=True)
    return completed.stdout.decode("utf-8").splitlines()


def variable_name(entry):
    """The name of an environment entry; hidden per-drive entries ("=C:=C:\\") begin with "="."""
    return entry[:entry.find("=", 1)]


class PathTexts(unittest.TestCase):
    def probe(self, *requests):
        return probe(OS_PROBE, *requests)

    def test_quoted_path_text_of_utf16_paths(self):
        cases = [
            ("C:\\dir\\a b", '"C:\\\\dir\\\\a b"'),
            ("C:\\ñandú", '"C:\\\\ñandú"'),
            ("C:\\\U0001F600", '"C:\\\\\U0001F600"'),
            ("C:\\\ud800x", '"C:\\\\\\u{d800}x"'),      # unpaired high surrogate
            ("C:\\\udc00", '"C:\\\\\\u{dc00}"'),        # unpaired low surrogate
            ("C:\\\u200bz", '"C:\\\\\\u{200b}z"'),      # a format character
        ]
        requests = ["quote:" + utf16_hex(text) for text, _ in cases]
        self.assertEqual(self.probe(*requests), [expected for _, expected in cases])

    def test_join_path_adds_one_backslash(self):
        cases = [
            ("C:\\apps", "resources", '"C:\\\\apps\\\\resources"'),
            ("C:\\", "resources", '"C:\\\\resources"'),
            ("C:", "resources", '"C:\\\\resources"'),
            ("C:\\apps\\", "x", '"C:\\\\apps\\\\x"'),
            ("C:/apps/", "x", '"C:/apps/x"'),
        ]
        requests = [f"join:{base}|{name}" for base, name, _ in cases]
        self.assertEqual(self.probe(*requests), [expected for *_, expected in cases])


class ChildCommandLine(unittest.TestCase):
    def test_arguments_are_quoted_so_the_child_splits_them_back(self):
        # (argument, as written on the command line); each is followed by a bare "sentinel".
        cases = [
            ("C:\\apps\\server.js", "C:\\apps\\server.js"),
            ("C:\\con blanco\\server.js", '"C:\\con blanco\\server.js"'),
            ("tab\there", '"tab\there"'),
            ("", '""'),
            ('a"b', 'a\\"b'),
            ('a\\"b', 'a\\\\\\"b'),
            ('say "hi" now', '"say \\"hi\\" now"'),
            ("bare\\", "bare\\"),
            ("a b\\", '"a b\\\\"'),
            ("a b\\\\", '"a b\\\\\\\\"'),
        ]
        root = prefix / "drive_c" / "spawned"
        shutil.rmtree(root, ignore_errors=True)
        requests = []
        for i, (argument, _) in enumerate(cases):
            (root / str(i)).mkdir(parents=True)
            requests.append(f"spawn:C:\\spawned\\{i}|{utf16_hex(argument)}")
        self.assertEqual(probe(OS_PROBE, *requests, timeout=120),
                         ["ExitStatus(ExitStatus(0))"] * len(cases))
        for i, (argument, written) in enumerate(cases):
            with self.subTest(argument=argument):
                record = json.loads((root / str(i) / "fake_node_record.json").read_text())
                self.assertTrue(record["command_line"].endswith(f'" {written} sentinel'),
                                record["command_line"])
                self.assertEqual(record["arguments"], [argument, "sentinel"])


class ReleasedServer(unittest.TestCase):
    def test_output_written_after_the_release_is_read_while_the_launcher_lives(self):
        folder = prefix / "drive_c" / "released"
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        (folder / "script").write_text("sleep 1\nwrite\n")
        self.assertEqual(probe(OS_PROBE, "release:C:\\released", timeout=120), ["written"])


class ContextThread(unittest.TestCase):
    def test_thread_gets_its_stack_reserve_and_name(self):
        self.assertEqual(probe(OS_PROBE, "thread:8388608"), ["8388608 probe thread"])

    def test_thread_without_a_name_reports_unnamed(self):
        self.assertEqual(probe(OS_PROBE, "unnamed-thread:1048576"), ["1048576 <unnamed>"])


class WebView2Interfaces(unittest.TestCase):
    def test_each_method_goes_through_its_published_slot(self):
        # Slots of the published interface references (0 to 2 are IUnknown's).
        expected = [
            "Environment.CreateCoreWebView2Controller 3",
            "Controller.put_IsVisible 4",
            "Controller.put_Bounds 6",
            "Controller.MoveFocus 12",
            "Controller.NotifyParentWindowPositionChanged 23",
            "Controller.Close 24",
            "Controller.get_CoreWebView2 25",
            "WebView.get_Settings 3",
            "WebView.get_Source 4",
            "WebView.Navigate 5",
            "WebView.add_SourceChanged 11",
            "WebView.add_ProcessFailed 25",
            "WebView.Reload 31",
            "WebView.AddScriptToExecuteOnDocumentCreated 27",
            "WebView.PostWebMessageAsJson 32",
            "WebView.add_WebMessageReceived 34",
            "WebView.add_NewWindowRequested 44",
            "MessageArgs.get_Source 3",
            "MessageArgs.TryGetWebMessageAsString 5",
            "MessageArgs.get_WebMessageAsJson 4",
            "NewWindowArgs.put_Handled 6",
            "Settings.put_IsScriptEnabled 4",
            "Settings.put_AreDevToolsEnabled 12",
            "Settings.put_IsZoomControlEnabled 18",
            "ProcessFailedArgs.get_ProcessFailedKind 3",
            "handler answers",
        ]
        self.assertEqual(probe(ABI_PROBE), expected)

    def test_a_creation_completed_after_its_wait_ended_writes_into_nothing_freed(self):
        # The wait ends with the loop; the late completion's object goes with its handler.
        self.assertEqual(probe(AWAIT_PROBE), ["ended released"])


if __name__ == "__main__":
    unittest.main()
