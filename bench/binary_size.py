#!/usr/bin/env python3
"""Size of the stripped varnek (and varnek.exe when given), against Chromium's own executable:
first each executable alone, then each with the shared libraries that the dynamic loader maps for
it at its start (as ldd lists them, each file counted once), so that the web engine's libraries
(WebKitGTK's on one side, linked into the executable on the other) count on both sides.

Usage: bench/binary_size.py VARNEK [--exe VARNEK_EXE] [--chromium-binary PATH]
"""

import argparse
import os
import pathlib
import re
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


def loaded_libraries(binary):
    """The real paths of the shared libraries that the dynamic loader maps for binary, the loader
    itself included (the kernel's vDSO has no file and is left out)."""
    listed = subprocess.run(["ldd", str(binary)], check=True, capture_output=True, text=True).stdout
    if "not found" in listed:
        raise RuntimeError(f"{binary}: a shared library is missing:\n{listed}")
    paths = re.findall(r"(?:^|=>)\s*(/\S+)\s+\(0x", listed, flags=re.MULTILINE)
    return {os.path.realpath(path) for path in paths}


def with_libraries_mib(binary):
    """The stripped executable and its shared libraries together, and how many libraries."""
    libraries = loaded_libraries(binary)
    total_kib = stripped_kib(binary, "strip") + sum(os.path.getsize(path) for path in libraries) / 1024
    return total_kib / 1024, len(libraries)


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

    own, own_count = with_libraries_mib(args.varnek)
    if args.chromium_binary.is_file():
        peer, peer_count = with_libraries_mib(args.chromium_binary)
    else:
        peer, peer_count = None, None
    print_figure("stripped varnek with the shared libraries it loads", own, "MiB", peer)
    print(f"shared libraries loaded: varnek {own_count}, chromium {peer_count or 'not installed'}")


if __name__ == "__main__":
    main()
