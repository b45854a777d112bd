#!/usr/bin/env bash
# Builds the sample Next.js application into BUILD_DIR/next-app and runs the launcher's end-to-end
# test on it (a real window under Xvfb). BUILD_DIR is a configured and built CMake build folder.
# Usage: scripts/test-next-app.sh BUILD_DIR
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)

"$root/scripts/build-next-app.sh" "$build/next-app"
# Here the build exists, so a skip would hide a fault: require it.
VARNEK_REQUIRE_NEXT_APP=1 ctest --test-dir "$build" -R '^e2e_next_app$' --output-on-failure --no-tests=error
