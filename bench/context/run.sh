#!/usr/bin/env bash
# Builds the context benchmark in a release build of its own and prints its figures: median time
# of one build_app_context and the operator-new calls it makes; the first build in fresh
# processes (median of several); and, where valgrind is installed, instructions per build.
#   bench/context/run.sh [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${VARNEK_BENCH_BUILD:-/tmp/varnek-bench-context}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEK_SANITIZE=OFF >/dev/null
cmake --build "$build" --target varnek_context_bench >/dev/null
bench="$build/bench/context/varnek_context_bench"
"$bench" "${1:-500}"

# A fresh process per sample: what the launcher pays once.
fresh=()
for _ in $(seq 21); do
  fresh+=("$("$bench" --first)")
done
median_field() { printf '%s\n' "${fresh[@]}" | awk -v f="$1" '{ print $f }' | sort -g | sed -n 11p; }
echo "  first build in a fresh process, median of 21: $(median_field 3) us" \
  "(processor time $(median_field 7) us)"

# Instructions inside build_app_context: one build (it also draws the thread's hash keys), and
# the steady cost as the difference of 11 builds and 1, per build.
if command -v valgrind >/dev/null 2>&1; then
  instructions() {
    local out
    out=$(mktemp)
    valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='*build_app_context*' \
      "$bench" --builds "$1" >/dev/null 2>&1
    sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$out"
    rm -f "$out"
  }
  one=$(instructions 1)
  eleven=$(instructions 11)
  echo "  instructions per build: $(((eleven - one) / 10)) steady; first build: $one"
else
  echo "  instructions per build: not counted (no valgrind)"
fi
