"""The built launcher, run for real in temporary application folders with real Node.js scripts."""

import concurrent.futures
import json
import os
import unittest

from varnek_support import harness
from varnek_support.harness import (
    AppFolder,
    BACKTRACE_HINT,
    SERVER_CHECK_WARNING,
    SERVER_EXITED,
    SERVER_RUNNING,
    SERVER_STARTED,
    SHELL_FAILED,
    files_found,
    runtime_absent,
    script_absent,
)

IS_ROOT = os.geteuid() == 0
ACCENTED = "Mis aplicaciones/Aplicaci\u00f3n \u00f1and\u00fa"


def server_started(app, pid):
    """The log lines up to the server's start (SERVER_STARTED)."""
    return files_found(app) + [f"{SERVER_STARTED}{pid})"]


def spawn_refused(app):
    return files_found(app) + [
        "",
        "thread 'main' ({tid}) panicked at src\\main:55:14:",
        'No se pudo iniciar el servidor Next.js: Os { code: 13, kind: PermissionDenied, '
        'message: "Permission denied" }',
        BACKTRACE_HINT,
    ]


def refuse_metadata(app):
    """Makes the script's metadata unreadable for the user the launcher runs as."""
    app.resources.chmod(0o700 if IS_ROOT else 0o000)
    return "nobody" if IS_ROOT else None


class StartUpWithoutServer(unittest.TestCase):
    """Paths that end before a server is started, or at its failed start."""

    CASES = [
        # name, folder name, how the folder is filled, expected lines, exit status
        ("script absent", "app", lambda app: app, script_absent, 0),
        ("script absent, runtime present", "app", lambda app: app.with_runtime(), script_absent, 0),
        ("runtime absent", "app", lambda app: app.with_script("exit_with_code.js"), runtime_absent, 0),
        ("a folder named server.js", "app", lambda app: app.with_script_folder(), runtime_absent, 0),
        ("blanks and accents", ACCENTED, lambda app: app.with_script("exit_with_code.js"),
         runtime_absent, 0),
        ("runtime not executable", "app",
         lambda app: app.with_script("exit_with_code.js").with_runtime(executable=False),
         spawn_refused, 101),
    ]

    def test_log_lines_and_status(self):
        for name, folder, fill, expected, status in self.CASES:
            with self.subTest(name), harness.temporary_root() as root:
                app = fill(AppFolder(root, folder))
                run = harness.run_launcher(app)
                self.assertEqual(run.status, status, run.stderr)
                lines = [line.replace("{tid}", str(self.report_tid(run))) for line in expected(app)]
                self.assertEqual(run.lines, lines)

    def report_tid(self, run):
        """The thread identifier in a report on the main thread: the launcher's process id."""
        for line in run.lines:
            if line.startswith("thread 'main' ("):
                tid = line.split("(", 1)[1].split(")", 1)[0]
                self.assertTrue(tid.isdigit(), line)
                return tid
        return None

    def test_unexaminable_script_counts_as_absent(self):
        with harness.temporary_root() as root:
            app = AppFolder(root).with_script("exit_with_code.js").with_runtime()
            user = refuse_metadata(app)
            try:
                run = harness.run_launcher(app, as_user=user)
            finally:
                app.resources.chmod(0o755)
            self.assertEqual(run.status, 0, run.stderr)
            self.assertEqual(run.lines, script_absent(app))

    def test_statuses_without_a_usable_standard_error(self):
        cases = [
            # name, fill, stderr, status
            ("no stream, script absent", lambda app: app, "closed", 0),
            ("no stream, start refused",
             lambda app: app.with_script("exit_with_code.js").with_runtime(executable=False),
             "closed", 101),
            ("full device, script absent", lambda app: app, "/dev/full", 101),
            ("reader gone, script absent", lambda app: app, "broken", 101),
        ]
        for name, fill, stderr, status in cases:
            with self.subTest(name), harness.temporary_root() as root:
                run = harness.run_launcher(fill(AppFolder(root)), stderr=stderr)
                self.assertEqual(run.status, status)


class ServerCheck(unittest.TestCase):
    """Paths through the start and the single check of the server, run side by side: each waits
    the launcher's three seconds."""

    def run_case(self, fixture, env_changes, stderr="pipe", folder="app", sigchld_ignored=False):
        with harness.temporary_root() as root:
            app = AppFolder(root, folder).with_script(fixture).with_runtime()
            # A server still running leads on to the window shell, whose toolkit's own leaks
            # would otherwise fail the sanitized build's exit status.
            env = harness.launcher_env(ASAN_OPTIONS="detect_leaks=0", **env_changes)
            run = harness.run_launcher(app, stderr=stderr, env=env, sigchld_ignored=sigchld_ignored)
            report = app.resources / "server-report.json"
            recorded = json.loads(report.read_text()) if report.exists() else None
            alive = run.server_pid() is not None and harness.process_alive(run.server_pid())
            if recorded:
                harness.stop_process(recorded["pid"])
            return app, env, run, recorded, alive

    def test_all(self):
        preset = {"PORT": "8080", "HOSTNAME": "example.org", "port": "lower", "VARNEK_E2E_KEPT": "a b=c"}
        cases = {
            "exits with 1": ("exit_with_code.js", {}, "pipe", "app"),
            "exits with 0": ("exit_with_code.js", {"EXIT_CODE": "0"}, "pipe", "app"),
            "killed by a signal": ("exit_with_code.js", {"EXIT_SIGNAL": "SIGKILL"}, "pipe", "app"),
            "still running": ("record_and_stay.js", preset, "pipe", "app"),
            "still running, accented folder": ("record_and_stay.js", {}, "pipe", ACCENTED),
            "still running, no standard error": ("record_and_stay.js", {}, "closed", "app"),
            "ends two seconds after the check": ("record_and_stay.js", {"STAY_MS": "5000"}),
            "exit not pollable": ("exit_with_code.js", {}, "pipe", "app", True),
        }
        with concurrent.futures.ThreadPoolExecutor(len(cases)) as pool:
            futures = {name: pool.submit(self.run_case, *args) for name, args in cases.items()}
            results = {name: future.result() for name, future in futures.items()}

        for name, code in [("exits with 1", 1), ("exits with 0", 0), ("killed by a signal", 137)]:
            with self.subTest(name):
                app, _, run, _, _ = results[name]
                self.assertEqual(run.status, 0, run.stderr)
                pid = run.server_pid()
                self.assertIsNotNone(pid, run.stderr)
                self.assertEqual(run.lines, server_started(app, pid) + [
                    f"{SERVER_EXITED}ExitStatus(ExitStatus({code}))",
                ])

        for name in ["still running", "still running, accented folder"]:
            with self.subTest(name):
                app, env, run, recorded, alive = results[name]
                self.assertEqual(run.status, 0, run.stderr)
                self.assertEqual(run.lines[:5],
                                 server_started(app, recorded["pid"]) + [SERVER_RUNNING])
                # Whatever follows is the window shell's own outcome (no display here).
                for line in run.lines[5:]:
                    self.assertTrue(line.startswith(SHELL_FAILED), run.stderr)
                self.assertTrue(alive, "the server must outlive the launcher")
                self.assertEqual(recorded["argv"], [str(app.script)])
                self.assertEqual(recorded["cwd"], str(app.resources))
                self.assertTrue(recorded["stdoutIsPipe"] and recorded["stderrIsPipe"])
                expected_env = dict(env, PORT="3000", HOSTNAME="127.0.0.1")
                self.assertEqual(recorded["env"], expected_env)

        # The check comes once: a later end goes unnoticed, and a failed poll only warns.
        later_lines = [
            ("ends two seconds after the check", SERVER_RUNNING),
            ("exit not pollable", SERVER_CHECK_WARNING + "No child processes (os error 10)"),
        ]
        for name, check_line in later_lines:
            with self.subTest(name):
                app, _, run, _, _ = results[name]
                self.assertEqual(run.status, 0, run.stderr)
                self.assertEqual(run.lines[:5], server_started(app, run.server_pid()) + [check_line])
                # The start goes on to the window shell (no display here).
                self.assertEqual(len(run.lines), 6, run.stderr)
                self.assertTrue(run.lines[5].startswith(SHELL_FAILED), run.stderr)

        with self.subTest("still running, no standard error"):
            _, _, run, recorded, alive = results["still running, no standard error"]
            self.assertEqual(run.status, 0)
            self.assertIsNotNone(recorded)


if __name__ == "__main__":
    unittest.main()
