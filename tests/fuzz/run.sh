#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer in build/fuzz and runs each for a fixed time
# from the committed seed corpus, then compares the URL corpus with Node.js's URL.
#   tests/fuzz/run.sh [seconds per target] [target ...]     (default: 60 s, every target)
# The working corpus grows in build/fuzz/corpus/<target>; a failing input is kept in
# build/fuzz/artifacts/ and ends the run with its status.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/fuzz"
seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(url semver page_call text_escape idna command_line)
fi

. "$root/scripts/prerequisite.sh"
fuzzer_runtime=$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null || true)
if ! command -v clang++ >/dev/null 2>&1 || [ ! -f "$fuzzer_runtime" ]; then
  missing_prerequisite "clang++ with libFuzzer" "fuzz targets skipped"
  exit 0
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVARNEK_FUZZ=ON -DVARNEK_SANITIZE=ON -DVARNEK_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzz_all

mkdir -p "$build/artifacts"
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "==> fuzz $target for ${seconds}s"
  # The seeds are read, never written; new inputs go to the working corpus.
  "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
    "$corpus" "$root/tests/fuzz/corpus/$target" 2>"$build/fuzz_$target.log" || {
      status=$?
      tail -n 40 "$build/fuzz_$target.log" >&2
      exit "$status"
    }
  grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$build/fuzz_$target.log" |
    sed "s/^/   $target /"
done

if command -v node >/dev/null 2>&1; then
  echo "==> URLs against Node.js's URL"
  # What this run's fuzzing added is compared and reported, not failed: it differs from run to
  # run. The seeds and the generated inputs fail the comparison.
  node "$root/tests/fuzz/url_differential.mjs" "$build/tests/fuzz/url_serialise" \
    --report "$build/corpus/url" "$build/artifacts/url-differences.jsonl" \
    "$root/tests/fuzz/corpus/url"
else
  missing_prerequisite "Node.js" "URL comparison with Node.js skipped"
fi
