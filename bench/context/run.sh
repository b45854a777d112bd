#!/usr/bin/env bash
# Builds the context benchmark in a release build of its own and prints its figures:
# median time of one build_app_context and the operator-new calls it makes.
#   bench/context/run.sh [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${VARNEK_BENCH_BUILD:-/tmp/varnek-bench-context}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEK_SANITIZE=OFF >/dev/null
cmake --build "$build" --target varnek_context_bench >/dev/null
"$build/bench/context/varnek_context_bench" "${1:-500}"
