#!/usr/bin/env python3
"""Start-up time and memory of the launcher on the sample Next.js application, side by side with
Chromium in application mode on the same page of the same running server.

Usage: bench/startup_memory.py APP_DIR [--rounds N] [--chromium PATH]
APP_DIR holds varnek and resources/ as scripts/build-next-app.sh lays them out.
"""

import argparse
import os
import pathlib
import re
import shutil
import statistics
import subprocess
import tempfile
import threading
import time

import proctree
import reports
from display import x_display
from figures import print_figure
from varnek_support.sample_app import port_taken

PAGE_URL = "http://localhost:3000"
REPORT_TIMEOUT_S = 60.0

# The launcher's log lines that a good start writes, with the waits that the start-up sequence
# prescribes before each: 3 s before the server check, 1 s more before the navigation.
LOG_LINES = [
    (1, "=== Iniciando servidor Next.js ===", 0.0),
    (4, "✅ server.js encontrado en: ", 0.0),
    (6, "✅ Node.js portable encontrado: ", 0.0),
    (7, "✅ Servidor Next.js iniciado (PID: ", 0.0),
    (8, "✅ Servidor Next.js está corriendo", 3.0),
    (13, "✅ Navegando a ", 4.0),
]
PRESCRIBED_WAITS_S = 4.0

CHROMIUM_FLAGS = [
    "--headless=no",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-sandbox",
    "--disable-gpu",
    "--disable-quic",
]


class LineClock(threading.Thread):
    """Reads a stream line by line and stamps each line with the wall-clock time of its arrival."""

    def __init__(self, stream):
        super().__init__(daemon=True)
        self.stream = stream
        self.lines = []

    def run(self):
        for raw in self.stream:
            self.lines.append((time.time(), raw.decode("utf-8", "replace").rstrip("\n")))


def launcher_round(app_dir, display, scratch):
    env = dict(os.environ, DISPLAY=display)
    for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
        env[name] = tempfile.mkdtemp(prefix=name.lower() + "-", dir=scratch)
    after = 0
    started = time.time()
    launcher = subprocess.Popen(
        [str(app_dir / "varnek")],
        stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.PIPE,
        env=env,
        start_new_session=True,
    )
    clock = LineClock(launcher.stderr)
    clock.start()
    server_pid = None
    try:
        report = reports.wait_for_report(after, REPORT_TIMEOUT_S, lambda: launcher.poll() is None)
        server_pid = _server_pid(clock.lines)
        if report is None:
            raise RuntimeError("the launcher's page sent no report:\n" + _text(clock.lines))
        excluded = {server_pid} if server_pid else set()
        pss, pids = proctree.tree_pss_kib(launcher.pid, excluded)
        result = {
            "startup_s": report["receivedAt"] / 1000.0 - started - PRESCRIBED_WAITS_S,
            "pss_kib": pss,
            "processes": sorted(proctree.command_name(pid) for pid in pids),
            "lines": _line_overheads(clock.lines, started),
        }
    finally:
        leftovers = proctree.descendants(launcher.pid, {server_pid} if server_pid else set())
        proctree.stop(leftovers)
        launcher.wait()
    return result, server_pid


def chromium_round(chromium, display, scratch):
    profile = tempfile.mkdtemp(prefix="chromium-profile-", dir=scratch)
    after = reports.last_sequence()
    started = time.time()
    browser = subprocess.Popen(
        [chromium, f"--app={PAGE_URL}", *CHROMIUM_FLAGS, f"--user-data-dir={profile}"],
        stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
        env=dict(os.environ, DISPLAY=display),
        start_new_session=True,
    )
    try:
        report = reports.wait_for_report(after, REPORT_TIMEOUT_S, lambda: browser.poll() is None)
        if report is None:
            raise RuntimeError("Chromium's page sent no report")
        pss, pids = proctree.tree_pss_kib(browser.pid)
        return {
            "startup_s": report["receivedAt"] / 1000.0 - started,
            "pss_kib": pss,
            "processes": sorted(proctree.command_name(pid) for pid in pids),
        }
    finally:
        proctree.stop(proctree.descendants(browser.pid))
        browser.wait()


def _server_pid(lines):
    for _, text in lines:
        found = re.search(r"\(PID: (\d+)\)", text)
        if found:
            return int(found.group(1))
    return None


def _line_overheads(lines, started):
    overheads = {}
    for stamp, text in lines:
        for number, prefix, waits in LOG_LINES:
            if text.startswith(prefix) and number not in overheads:
                overheads[number] = (stamp - started - waits, text)
    return overheads


def _text(lines):
    return "\n".join(text for _, text in lines)


def run(app_dir, rounds, chromium):
    if port_taken():
        raise RuntimeError("port 3000 is already taken; stop whatever listens there first")
    launcher_runs, chromium_runs = [], []
    with tempfile.TemporaryDirectory(prefix="varnek-bench-") as scratch, x_display() as display:
        for _ in range(rounds):
            server_pid = None
            try:
                launched, server_pid = launcher_round(app_dir, display, scratch)
                launcher_runs.append(launched)
                chromium_runs.append(chromium_round(chromium, display, scratch))
            finally:
                if server_pid:
                    proctree.stop(proctree.descendants(server_pid))
                _wait_port_free()
    return launcher_runs, chromium_runs


def _wait_port_free(timeout=10.0):
    deadline = time.monotonic() + timeout
    while port_taken() and time.monotonic() < deadline:
        time.sleep(0.1)


def report(launcher_runs, chromium_runs):
    median = statistics.median
    ours = median(run["startup_s"] for run in launcher_runs) * 1000
    peer = median(run["startup_s"] for run in chromium_runs) * 1000
    print_figure("start-up past the 4 s of prescribed waits", ours, "ms", peer)
    ours = median(run["pss_kib"] for run in launcher_runs) / 1024
    peer = median(run["pss_kib"] for run in chromium_runs) / 1024
    print_figure("memory (PSS of the process tree, server aside)", ours, "MiB", peer)
    for number, prefix, _ in LOG_LINES:
        values = [run["lines"][number][0] * 1000 for run in launcher_runs if number in run["lines"]]
        if values:
            print_figure(f"  log line {number} ({prefix.strip()[:34]}…)", median(values), "ms")
    print(f"  launcher processes: {', '.join(launcher_runs[-1]['processes'])}")
    print(f"  chromium processes: {len(chromium_runs[-1]['processes'])} "
          f"({', '.join(sorted(set(chromium_runs[-1]['processes'])))})")
    print(f"  rounds: {len(launcher_runs)}, medians shown")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("app_dir", type=pathlib.Path)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    args = parser.parse_args()
    if not (args.app_dir / "varnek").is_file() or not (args.app_dir / "resources" / "server.js").is_file():
        parser.error(f"{args.app_dir} holds no varnek and resources/server.js (see scripts/build-next-app.sh)")
    if args.rounds < 1:
        parser.error("--rounds must be at least 1")
    report(*run(args.app_dir.resolve(), args.rounds, args.chromium))


if __name__ == "__main__":
    main()
