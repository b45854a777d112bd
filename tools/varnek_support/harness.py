"""Shared helpers of the end-to-end tests: a temporary application folder with a copy of the
built launcher, a server script and a Node.js runtime, and running the launcher in it.

Environment: VARNEK_BINARY (the built launcher, required), VARNEK_NODE (the runtime copied in as
node-portable/node.exe; default: the machine's node), VARNEK_RUNNER (a command that runs the
launcher, e.g. "wine"; default: none).
"""

import contextlib
import os
import pathlib
import pwd
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from varnek_support import prerequisite

FIXTURES = pathlib.Path(__file__).resolve().parents[2] / "tests" / "fixtures"

BINARY = pathlib.Path(os.environ.get("VARNEK_BINARY", ""))
NODE = pathlib.Path(os.environ.get("VARNEK_NODE") or shutil.which("node") or "node")
RUNNER = shlex.split(os.environ.get("VARNEK_RUNNER", ""))

# The marks and texts of the launcher's log lines, as written.
OK = "\u2705"
FAIL = "\u274c ERROR:"
WARN = "\u26a0\ufe0f"
BANNER = "=== Iniciando servidor Next.js ==="
SCRIPT_MISSING = FAIL + " server.js no encontrado en recursos"
SEARCHED_IN = "   Buscado en: "
SCRIPT_FOUND = OK + " server.js encontrado en: "
RUNTIME_MISSING = FAIL + " Node.js portable no encontrado"
RUNTIME_FOUND = OK + " Node.js portable encontrado: "
SERVER_STARTED = OK + " Servidor Next.js iniciado (PID: "
SERVER_RUNNING = OK + " Servidor Next.js est\u00e1 corriendo"
SERVER_EXITED = FAIL + " El servidor Next.js termin\u00f3 prematuramente: "
SERVER_CHECK_WARNING = WARN + " Advertencia al verificar el servidor: "
SHELL_FAILED = FAIL + " La aplicaci\u00f3n Umbral fall\u00f3: "
BACKTRACE_HINT = "note: set VARNEK_BACKTRACE=1 in the environment to see where the failing thread was"


def quoted(path):
    """The launcher's text form of a path: double quotes, backslashes doubled."""
    return '"' + str(path).replace("\\", "\\\\") + '"'


def script_absent(app):
    """The whole log of a start without its server script."""
    return [BANNER, SCRIPT_MISSING, SEARCHED_IN + quoted(app.script)]


def runtime_absent(app):
    """The whole log of a start with its server script but without its runtime."""
    return [BANNER, SCRIPT_FOUND + quoted(app.script), RUNTIME_MISSING, SEARCHED_IN + quoted(app.runtime)]


def files_found(app):
    """The log lines before the server's start: the banner and both files found."""
    return [BANNER, SCRIPT_FOUND + quoted(app.script), RUNTIME_FOUND + quoted(app.runtime)]


class AppFolder:
    """resources/server.js and resources/node-portable/node.exe beside a copy of the launcher."""

    def __init__(self, root, name="app"):
        self.dir = pathlib.Path(root) / name
        self.resources = self.dir / "resources"
        self.script = self.resources / "server.js"
        self.runtime = self.resources / "node-portable" / "node.exe"
        self.resources.mkdir(parents=True)
        self.executable = self.dir / BINARY.name
        shutil.copy2(BINARY, self.executable)

    def with_script(self, fixture):
        shutil.copyfile(FIXTURES / fixture, self.script)
        return self

    def with_script_folder(self):
        self.script.mkdir()
        return self

    def with_runtime(self, executable=True):
        prerequisite.require(NODE.is_file(), f"Node.js ({NODE}; set VARNEK_NODE)")
        self.runtime.parent.mkdir(exist_ok=True)
        shutil.copyfile(NODE, self.runtime)
        self.runtime.chmod(0o755 if executable else 0o644)
        return self


@contextlib.contextmanager
def temporary_root():
    """A temporary folder that other users may enter (for runs with dropped privileges)."""
    root = tempfile.mkdtemp(prefix="varnek-e2e-")
    os.chmod(root, 0o755)
    try:
        yield pathlib.Path(root)
    finally:
        shutil.rmtree(root, ignore_errors=True)


class Run:
    def __init__(self, status, stderr):
        self.status = status
        self.stderr = stderr
        self.lines = stderr.split("\n")
        if self.lines and self.lines[-1] == "":
            self.lines.pop()

    def server_pid(self):
        """The process id of the line SERVER_STARTED, or None."""
        for line in self.lines:
            if line.startswith(SERVER_STARTED) and line.endswith(")"):
                return int(line[len(SERVER_STARTED) : -1])
        return None


def launcher_env(**changes):
    """The test's environment without a display (so the window shell never opens a window),
    with the changes applied; a value of None removes the variable."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.pop("VARNEK_BACKTRACE", None)
    for name, value in changes.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


# Execs its arguments with SIGCHLD ignored (and SIGPIPE, which Python ignores, back to default).
_EXEC_WITH_SIGCHLD_IGNORED = (
    "import os, signal, sys\n"
    "signal.signal(signal.SIGPIPE, signal.SIG_DFL)\n"
    "signal.signal(signal.SIGCHLD, signal.SIG_IGN)\n"
    "os.execv(sys.argv[1], sys.argv[1:])\n"
)


def run_launcher(app, stderr="pipe", env=None, as_user=None, timeout=60, sigchld_ignored=False):
    """Runs the launcher as it is started from a desktop: no arguments, no standard input.
    stderr: "pipe" (captured), "closed" (no stream at all), "broken" (a pipe whose reader has
    gone) or a file path to write to. sigchld_ignored: the launcher inherits an ignored SIGCHLD,
    as from a parent that never waits for its children, so the kernel reaps the server at once."""
    command = RUNNER + [str(app.executable)]
    if sigchld_ignored:
        # Innermost: a shell on the way would take the signal back for itself.
        command = [sys.executable, "-c", _EXEC_WITH_SIGCHLD_IGNORED] + command
    if as_user is not None:
        account = pwd.getpwnam(as_user)
        command = ["setpriv", f"--reuid={account.pw_uid}", f"--regid={account.pw_gid}",
                   "--clear-groups"] + command
    owned = None
    if stderr == "pipe":
        target = subprocess.PIPE
    elif stderr == "closed":
        # The shell closes descriptor 2 and becomes the launcher (safe with threads, unlike a
        # preexec function).
        command = ["sh", "-c", 'exec "$@" 2>&-', "sh"] + command
        target = subprocess.DEVNULL
    elif stderr == "broken":
        read_end, owned = os.pipe()
        os.close(read_end)
        target = owned
    else:
        owned = target = os.open(stderr, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        done = subprocess.run(
            command,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=target,
            env=env if env is not None else launcher_env(),
            cwd="/",
            timeout=timeout,
        )
    finally:
        if owned is not None:
            os.close(owned)
    text = done.stderr.decode("utf-8") if stderr == "pipe" else ""
    return Run(done.returncode, text)


def process_alive(pid):
    """True while the process exists and has not ended (a zombie counts as ended)."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            state = stat.read().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        return False
    return state not in ("Z", "X")


def stop_process(pid):
    with contextlib.suppress(ProcessLookupError):
        os.kill(pid, signal.SIGKILL)


def wait_for_file(path, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if path.exists() and path.stat().st_size > 0:
            return path.read_text()
        time.sleep(0.05)
    raise AssertionError(f"{path} was not written")


class Background:
    """A program running in the background with its standard error going to a file, and waits
    on what it shows."""

    def __init__(self, stderr_path):
        self.stderr_path = pathlib.Path(stderr_path)
        self.process = None

    def start(self, command, env, cwd=None):
        with open(self.stderr_path, "wb") as stderr:
            self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=stderr, env=env,
                                            cwd=cwd)

    def lines(self):
        return Run(0, self.stderr_path.read_text("utf-8")).lines

    def poll(self, find, timeout=60.0, step=0.1):
        """find()'s first non-empty answer, asked every step seconds; None once the timeout
        passes or the program ends without one."""
        deadline = time.monotonic() + timeout
        while True:
            # Asked after the program's end is seen, so that what it showed last still counts.
            ended = self.process.poll() is not None
            found = find()
            if found or ended or time.monotonic() >= deadline:
                return found or None
            time.sleep(step)

    def wait_until(self, find, timeout=60.0, what="the condition"):
        found = self.poll(find, timeout)
        if not found:
            raise AssertionError(f"{what} did not come; standard error: {self.lines()}")
        return found

    def wait_for_line(self, line, timeout=60.0):
        self.wait_until(lambda: line in self.lines(), timeout, repr(line))

    def wait(self, timeout=60):
        return self.process.wait(timeout=timeout)

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
