#!/usr/bin/env bash
# Builds a Release varnek, lays out the sample application beside a copy of it and starts it:
#   build/sample-app/varnek
#   build/sample-app/resources/server.js                 (examples/hello/server.js)
#   build/sample-app/resources/node-portable/node.exe    (a copy of the machine's Node.js)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
app="$root/build/sample-app"

node_bin=$(command -v node || true)
if [ -z "$node_bin" ]; then
  echo "run: Node.js is not installed (run scripts/setup.sh)" >&2
  exit 1
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEK_TESTS=OFF >/dev/null
cmake --build "$build" --target varnek

rm -rf "$app"
mkdir -p "$app/resources/node-portable"
cp "$build/src/varnek" "$app/varnek"
cp "$root/examples/hello/server.js" "$app/resources/server.js"
cp "$node_bin" "$app/resources/node-portable/node.exe"

# The server keeps running after the window closes, as it does for every start of the launcher.
exec "$app/varnek"
