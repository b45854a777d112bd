#!/usr/bin/env bash
# The Windows build and its tests: cross-builds varnek.exe and the Wine test programs with
# mingw-w64 (cmake/mingw-w64.cmake), then checks the PE image and runs the launcher's
# end-to-end table under Wine.
#   scripts/test-windows.sh [build folder]      (default: build/windows)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build/windows"}
deps="$build-deps"

. "$root/scripts/prerequisite.sh"

# Debian has no mingw build of Brotli: its decoder is built from Debian's source package, which
# scripts/setup.sh makes apt find (a deb-src entry). Without it the build links a decoder that
# refuses every input, and says so; where every step must run, it is a failure.
brotli_source() {
  local found
  found=$(find "$deps" -maxdepth 1 -type d -name 'brotli-*' 2>/dev/null | head -n 1)
  if [ -z "$found" ]; then
    mkdir -p "$deps"
    (cd "$deps" && apt-get source -qq brotli >/dev/null 2>&1) || true
    found=$(find "$deps" -maxdepth 1 -type d -name 'brotli-*' 2>/dev/null | head -n 1)
  fi
  if [ -z "$found" ]; then
    missing_prerequisite "Brotli's source (apt-get source brotli; run scripts/setup.sh)" \
      "the Windows build refuses every Brotli stream"
  fi
  echo "$found"
}

configure() {
  local brotli
  # Apart from the command, so that a failure of brotli_source ends the script.
  brotli=$(brotli_source)
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DVARNEK_TESTS=OFF -DVARNEK_WINE_TEST_PROGRAMS=ON \
    -DVARNEK_BROTLI_SOURCE_DIR="$brotli"
}

build() {
  cmake --build "$build" --target varnek fake_node varnek_alloc_failure os_probe webview2_abi_probe \
    webview2_await_probe webview2_standin console_host window_remote
}

# Debian's interpreter, which sees the Debian Python packages that scripts/setup.sh installs
# (pefile); a python3 found earlier on PATH may not.
wine_tests() {
  VARNEK_WINDOWS_BUILD="$build" PYTHONPATH="$root/tools" /usr/bin/python3 -m unittest discover \
    -s "$root/tests/e2e/wine" -p 'test_*.py' -v
}

for step in configure build wine_tests; do
  echo "==> windows: $step"
  "$step"
done
