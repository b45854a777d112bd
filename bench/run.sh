#!/usr/bin/env bash
# Builds a release varnek (and varnek.exe where the cross compiler is there), the sample Next.js
# application and the web engine's floor program, then prints the figures side by side with
# Chromium in application mode and with the floor.
# Usage: bench/run.sh [--rounds N] [--private-network]
#   work folder: $VARNEK_BENCH_DIR, default build/bench
#   --private-network: measure in a network namespace of its own (root), so that nothing else on a
#   shared machine can hold port 3000 meanwhile
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNEK_BENCH_DIR:-$root/build/bench}
rounds=5
private_network=
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --private-network) private_network=1; shift ;;
    *) echo "usage: $0 [--rounds N] [--private-network]" >&2; exit 2 ;;
  esac
done

if ! command -v chromium >/dev/null 2>&1; then
  echo "bench: installing Debian's chromium, the peer of the comparison" >&2
  sudo=; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends chromium >/dev/null
fi

log="$build/build.log"
mkdir -p "$build"
echo "bench: building (log in $log)" >&2
trap 'echo "bench: a build step failed; the end of $log:" >&2; tail -n 20 "$log" >&2' ERR
cmake -S "$root" -B "$build/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEK_SANITIZE=OFF \
  >"$log" 2>&1
cmake --build "$build/linux" --target varnek >>"$log" 2>&1
build_windows() {
  command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1 &&
    cmake -S "$root" -B "$build/windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DVARNEK_TESTS=OFF >>"$log" 2>&1 &&
    cmake --build "$build/windows" --target varnek >>"$log" 2>&1
}
if ! (trap - ERR; build_windows); then
  echo "bench: no Windows build (see $log)" >&2
  rm -f "$build/windows/src/varnek.exe"
fi
"$root/scripts/build-next-app.sh" "$build/next-app" "$build/linux/src/varnek" >>"$log" 2>&1
# The engine's floor, a program of the bench's own.
g++ -std=c++20 -O2 -Wall -Wextra -Werror "$root/bench/floor/floor.cpp" -o "$build/floor" \
  $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1) >>"$log" 2>&1
trap - ERR

if [ -n "$private_network" ]; then
  exec unshare --net -- bash -c 'ip link set lo up && exec "$@"' bash \
    "$root/bench/print_figures.sh" "$build" "$rounds"
fi
exec "$root/bench/print_figures.sh" "$build" "$rounds"
