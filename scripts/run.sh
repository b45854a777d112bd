#!/usr/bin/env bash
# Builds a Release varnek and the sample Next.js application, lays them out and starts it (each
# step reuses what an earlier run built while its inputs are unchanged):
#   build/next-app/varnek
#   build/next-app/resources/server.js                 (examples/next-app, standalone build)
#   build/next-app/resources/node-portable/node.exe    (a copy of the machine's Node.js)
# Without a display it runs on Xvfb and saves a screenshot to build/next-app-window.png.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
app="$root/build/next-app"

# A fresh machine gets its packages first; a set-up one changes nothing and needs no root.
"$root/scripts/setup.sh"

# Configured once; the build itself configures again when a CMake file changes.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEK_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target varnek

"$root/scripts/build-next-app.sh" "$app" "$build/src/varnek"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  PYTHONPATH="$root/tools" exec "$root/scripts/run-under-xvfb.py" "$app" "$root/build/next-app-window.png"
fi

# The server keeps running after the window closes, as it does for every start of the launcher.
exec "$app/varnek"
