#!/usr/bin/env bash
# Prints the figures from the builds that bench/run.sh made in WORK_DIR.
# Usage: bench/print_figures.sh WORK_DIR ROUNDS
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
rounds=$2
export PYTHONPATH="$root/tools"

exe_args=()
[ -f "$build/windows/src/varnek.exe" ] && exe_args=(--exe "$build/windows/src/varnek.exe")

echo "== Varnek benchmarks, $(date -u +%F), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) =="
python3 "$root/bench/startup_memory.py" "$build/next-app" --rounds "$rounds" --floor "$build/floor"
python3 "$root/bench/context_figure.py" "$build/linux" ||
  echo "build_app_context: not measured (bench/context/run.sh failed)"
python3 "$root/bench/binary_size.py" "$build/linux/src/varnek" "${exe_args[@]}"
