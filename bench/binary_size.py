#!/usr/bin/env python3
"""Size of the stripped varnek (and varnek.exe when given), against Chromium's own executable.

Usage: bench/binary_size.py VARNEK [--exe VARNEK_EXE] [--chromium-binary PATH]
Shared libraries (the web engine on either side) are not counted.
"""

import argparse
import os
import pathlib
import shutil
import subprocess
import tempfile

from figures import print_figure

CHROMIUM_BINARY = "/usr/lib/chromium/chromium"


def stripped_kib(binary, strip_tool):
    if shutil.which(strip_tool) is None:
        raise RuntimeError(f"{strip_tool} is not installed (run scripts/setup.sh)")
    with tempfile.TemporaryDirectory() as scratch:
        copy = pathlib.Path(scratch) / binary.name
        shutil.copyfile(binary, copy)
        subprocess.run([strip_tool, "--strip-all", str(copy)], check=True)
        return os.path.getsize(copy) / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("varnek", type=pathlib.Path)
    parser.add_argument("--exe", type=pathlib.Path, help="the Windows build's varnek.exe")
    parser.add_argument("--chromium-binary", type=pathlib.Path, default=pathlib.Path(CHROMIUM_BINARY))
    args = parser.parse_args()

    peer = stripped_kib(args.chromium_binary, "strip") if args.chromium_binary.is_file() else None
    print_figure("stripped varnek", stripped_kib(args.varnek, "strip"), "KiB", peer)
    if args.exe:
        print_figure("stripped varnek.exe", stripped_kib(args.exe, "x86_64-w64-mingw32-strip"), "KiB", peer)
    else:
        print("stripped varnek.exe: not built")


if __name__ == "__main__":
    main()
