#!/usr/bin/env python3
"""build_app_context figures: runs the context benchmark (bench/context/run.sh) in the given
release build folder and prints its median time, allocation count, first build in a fresh
process and (with valgrind) instructions per build as figures.

Usage: bench/context_figure.py RELEASE_BUILD_DIR [RUNS]
"""

import os
import pathlib
import re
import subprocess
import sys

from figures import print_figure

CONTEXT_BENCH = pathlib.Path(__file__).resolve().parent / "context" / "run.sh"


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    runs = sys.argv[2] if len(sys.argv) == 3 else "500"
    env = dict(os.environ, VARNEK_BENCH_BUILD=str(pathlib.Path(sys.argv[1]).resolve()))
    output = subprocess.run(["bash", str(CONTEXT_BENCH), runs], env=env, check=True,
                            capture_output=True, text=True).stdout
    median = re.search(r"build\s+median\s+([\d.]+) us", output)
    allocations = re.search(r"allocations per build: (\d+)", output)
    if not (median and allocations):
        sys.exit("bench/context/run.sh printed no median and allocation count:\n" + output)
    print_figure(f"build_app_context median time ({runs} runs)", float(median.group(1)), "µs")
    print_figure("build_app_context allocations per build", int(allocations.group(1)), "allocations",
                 digits=0)
    first = re.search(r"first build in a fresh process, median of \d+: ([\d.]+) us", output)
    if first:
        print_figure("build_app_context first build in a fresh process", float(first.group(1)), "µs")
    instructions = re.search(r"instructions per build: (\d+) steady", output)
    if instructions:
        print_figure("build_app_context instructions per build", int(instructions.group(1)),
                     "instructions", digits=0)
    for line in output.splitlines():
        print(f"  {line.strip()}")


if __name__ == "__main__":
    main()
