#!/usr/bin/env python3
"""Start-up time and memory of the launcher on the sample Next.js application, side by side with
Chromium in application mode and with the web engine's floor (bench/floor/floor.cpp).

Usage: bench/startup_memory.py APP_DIR [--rounds N] [--chromium PATH] [--floor PATH]
                               [--varnek PATH] [--variant NAME[:VAR=VALUE,...]]... [--no-peers]
APP_DIR holds varnek and resources/ as scripts/build-next-app.sh lays them out.
Each --variant runs the launcher once more per round (another binary with NAME=PATH, or the same
one with the variables set), so that two builds or settings compare round by round.

Every run gets a fresh server. The peers' servers idle, before their page is asked for, as long
as the launcher's own did before its navigation, so that no page meets a server that another page
has warmed. One warm-up round is run and discarded; ratios are taken per round, then the medians
of figures and ratios are printed, with the machine's load during the rounds.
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
from varnek_support.sample_app import port_taken

PAGE_URL = "http://localhost:3000"
REPORT_TIMEOUT_S = 60.0
SERVER_LISTEN_TIMEOUT_S = 30.0
BENCH_DIR = pathlib.Path(__file__).resolve().parent
PEER_BRIDGE = BENCH_DIR / "peer_bridge"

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
# What the launcher's server idles before the navigation when the machine is not slowed down.
DEFAULT_IDLE_S = 4.3

CHROMIUM_FLAGS = [
    "--headless=no",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-sandbox",
    "--disable-gpu",
    "--disable-quic",
    f"--load-extension={PEER_BRIDGE}",
    f"--disable-extensions-except={PEER_BRIDGE}",
]

PEERS = [
    ("chromium", "Chromium --app"),
    ("floor", "floor"),
    ("floor_ordered", "floor, launcher's order"),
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


def _fresh_home(scratch):
    env = {}
    for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
        env[name] = tempfile.mkdtemp(prefix=name.lower() + "-", dir=scratch)
    return env


def _measure(root_pid, excluded=()):
    pids = proctree.descendants(root_pid, excluded)
    return {
        "pss_kib": sum(proctree.pss_kib(pid) for pid in pids),
        "pages_kib": proctree.tree_pages_kib(pids),
        "processes": sorted(proctree.command_name(pid) for pid in pids),
    }


def _watch(command, env, waits_s):
    """Starts command and waits for the page's first report; gives the figures of the run."""
    extra = {key: value for key, value in env.items() if key.startswith("VARNEK_") or key.startswith("GDK_")}
    started = time.time()
    process = subprocess.Popen(
        command,
        stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.PIPE,
        env=env,
        start_new_session=True,
    )
    clock = LineClock(process.stderr)
    clock.start()
    server_pid = None
    try:
        report = reports.wait_for_report(0, REPORT_TIMEOUT_S, lambda: process.poll() is None)
        server_pid = _server_pid(clock.lines)
        if report is None:
            raise RuntimeError(f"{' '.join(command)} (variables {extra}) sent no report in "
                               f"{time.time() - started:.1f} s, exit status {process.poll()}:\n"
                               + _text(clock.lines))
        result = _measure(process.pid, {server_pid} if server_pid else set())
        result["startup_s"] = report["receivedAt"] / 1000.0 - started - waits_s
        result["lines"] = _line_stamps(clock.lines, started)
        result["bridge"] = [entry["outcome"] for entry in report.get("bridge") or []]
    finally:
        proctree.stop(proctree.descendants(process.pid, {server_pid} if server_pid else set()))
        process.wait()
    return result, server_pid


class Server:
    """A fresh sample server, started as the launcher starts it."""

    def __init__(self, app_dir):
        resources = app_dir / "resources"
        self.process = subprocess.Popen(
            [str(resources / "node-portable" / "node.exe"), str(resources / "server.js")],
            cwd=resources,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            env=dict(os.environ, PORT="3000", HOSTNAME="127.0.0.1"),
            start_new_session=True,
        )
        self.started = time.time()

    def idle_until(self, idle_s):
        """Waits until the server has listened and has run for idle_s."""
        deadline = time.monotonic() + SERVER_LISTEN_TIMEOUT_S
        while not port_taken():
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError("the sample server did not come up")
            time.sleep(0.05)
        time.sleep(max(0.0, self.started + idle_s - time.time()))

    def stop(self):
        proctree.stop(proctree.descendants(self.process.pid))
        self.process.wait()


def launcher_run(app_dir, display, scratch, variant):
    env = dict(os.environ, DISPLAY=display, **_fresh_home(scratch), **variant["env"])
    server_pid = None
    try:
        result, server_pid = _watch([str(variant["binary"])], env, PRESCRIBED_WAITS_S)
        lines = result["lines"]
        result["idle_s"] = lines[13] - lines[7] if 7 in lines and 13 in lines else DEFAULT_IDLE_S
        return result
    finally:
        if server_pid:
            proctree.stop(proctree.descendants(server_pid))
        _wait_port_free()


def peer_run(app_dir, command, env, idle_s, waits_s=0.0):
    """A run on a fresh server; with idle_s, the command starts once the server has idled so long,
    else at once (a command that waits by itself)."""
    server = Server(app_dir)
    try:
        if idle_s is not None:
            server.idle_until(idle_s)
        return _watch(command, env, waits_s)[0]
    finally:
        server.stop()
        _wait_port_free()


def one_round(app_dir, display, scratch, variants, chromium, floor):
    round_runs = {}
    for variant in variants:
        round_runs[variant["name"]] = launcher_run(app_dir, display, scratch, variant)
    if not chromium:
        return round_runs
    idle_s = round_runs[variants[0]["name"]]["idle_s"]
    profile = tempfile.mkdtemp(prefix="chromium-profile-", dir=scratch)
    round_runs["chromium"] = peer_run(
        app_dir,
        [chromium, f"--app={PAGE_URL}", *CHROMIUM_FLAGS, f"--user-data-dir={profile}"],
        dict(os.environ, DISPLAY=display),
        idle_s,
    )
    if floor:
        floor_env = dict(os.environ, DISPLAY=display, **_fresh_home(scratch))
        bridge = str(PEER_BRIDGE / "bridge.js")
        round_runs["floor"] = peer_run(app_dir, [floor, bridge, PAGE_URL], floor_env, idle_s)
        # Started with its server, as the launcher is: it waits its own 3 s and 1 s.
        round_runs["floor_ordered"] = peer_run(
            app_dir, [floor, "--ordered", bridge, PAGE_URL], floor_env, None, PRESCRIBED_WAITS_S
        )
    return round_runs


def _server_pid(lines):
    for _, text in lines:
        found = re.search(r"\(PID: (\d+)\)", text)
        if found:
            return int(found.group(1))
    return None


def _line_stamps(lines, started):
    """Seconds from the start to each of the launcher's log lines."""
    stamps = {}
    for stamp, text in lines:
        for number, prefix, _ in LOG_LINES:
            if text.startswith(prefix) and number not in stamps:
                stamps[number] = stamp - started
    return stamps


def _text(lines):
    return "\n".join(text for _, text in lines)


def _wait_port_free(timeout=10.0):
    deadline = time.monotonic() + timeout
    while port_taken() and time.monotonic() < deadline:
        time.sleep(0.1)


def run(app_dir, rounds, variants, chromium, floor):
    if port_taken():
        raise RuntimeError("port 3000 is already taken; stop whatever listens there first")
    if os.geteuid() != 0:
        raise RuntimeError("the page count reads /proc/PID/pagemap, whose frame numbers need root")
    kept, loads = [], []
    with tempfile.TemporaryDirectory(prefix="varnek-bench-") as scratch, x_display() as display:
        for number in range(rounds + 1):
            loads.append(os.getloadavg()[0])
            round_runs = one_round(app_dir, display, scratch, variants, chromium, floor)
            if number > 0:  # the first round warms the caches and is discarded
                kept.append(round_runs)
            loads.append(os.getloadavg()[0])
    return kept, loads


def _row(name, unit, columns, rounds, figure, scale, digits=0):
    """One line of figures: each column's median, then the median of the per-round ratios of the
    first column to each other one."""
    median = statistics.median
    cells = []
    for key, heading in columns:
        values = [one[key][figure] * scale for one in rounds if key in one]
        if values:
            cells.append(f"{heading} {median(values):.{digits}f} {unit}")
    first, first_heading = columns[0]
    for key, heading in columns[1:]:
        ratios = [one[first][figure] / one[key][figure] for one in rounds if key in one and one[key][figure]]
        if ratios:
            cells.append(f"{first_heading}/{heading} {median(ratios):.2f}")
    print(f"{name}: " + "; ".join(cells), flush=True)


def report(rounds, loads, variants):
    median = statistics.median
    columns = [(variant["name"], variant["name"]) for variant in variants]
    columns += [peer for peer in PEERS if peer[0] in rounds[0]]
    _row("start-up past the prescribed waits", "ms", columns, rounds, "startup_s", 1000)
    _row("memory (pages mapped by the process tree, each once, server aside)", "MiB", columns, rounds,
         "pages_kib", 1 / 1024, 1)
    _row("memory (PSS of the process tree, server aside)", "MiB", columns, rounds, "pss_kib", 1 / 1024, 1)
    for variant in variants:
        runs = [one[variant["name"]] for one in rounds]
        for number, prefix, waits in LOG_LINES:
            values = [(run["lines"][number] - waits) * 1000 for run in runs if number in run["lines"]]
            if values:
                print(f"  {variant['name']} log line {number} ({prefix.strip()[:34]}…): "
                      f"{median(values):.0f} ms past its waits")
        print(f"  {variant['name']}: server idle before the navigation: "
              f"{median(run['idle_s'] for run in runs):.2f} s")
    last = rounds[-1]
    for key, heading in columns:
        names = last[key]["processes"]
        print(f"  {heading}: {len(names)} processes ({', '.join(sorted(set(names)))}); "
              f"bridge calls {'/'.join(last[key]['bridge']) or 'none'}")
    print(f"  rounds: {len(rounds)} kept after one warm-up round, medians shown; ratios per round")
    print(f"  load average (1 min) during the rounds: median {median(loads):.1f}, "
          f"from {min(loads):.1f} to {max(loads):.1f}, on {os.cpu_count()} cores")


def _variant(text, default_binary):
    name, _, settings = text.partition(":")
    env, binary = {}, default_binary
    for setting in filter(None, settings.split(",")):
        key, _, value = setting.partition("=")
        if key == "PATH":
            binary = pathlib.Path(value).resolve()
        else:
            env[key] = value
    return {"name": name, "binary": binary, "env": env}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("app_dir", type=pathlib.Path)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    parser.add_argument("--floor", help="the floor program that bench/run.sh builds")
    parser.add_argument("--varnek", type=pathlib.Path, help="the launcher to run, default APP_DIR/varnek")
    parser.add_argument("--variant", action="append", default=[], help="NAME[:PATH=BINARY,VAR=VALUE,...]")
    parser.add_argument("--no-peers", action="store_true", help="run the launcher's variants only")
    args = parser.parse_args()
    if not (args.app_dir / "varnek").is_file() or not (args.app_dir / "resources" / "server.js").is_file():
        parser.error(f"{args.app_dir} holds no varnek and resources/server.js (see scripts/build-next-app.sh)")
    if args.rounds < 1:
        parser.error("--rounds must be at least 1")
    binary = (args.varnek or args.app_dir / "varnek").resolve()
    variants = [_variant(text, binary) for text in args.variant] or [_variant("varnek", binary)]
    chromium = None if args.no_peers else args.chromium
    floor = None if args.no_peers else args.floor
    rounds, loads = run(args.app_dir.resolve(), args.rounds, variants, chromium, floor)
    report(rounds, loads, variants)


if __name__ == "__main__":
    main()
