#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the sanitized Debug build in build/test and
# runs ctest; builds the default Release configuration with its tests in build/release (warnings
# are errors there too, and the optimiser warns of things that Debug does not) and runs its unit
# tests; runs the fuzz targets briefly; builds the Windows executable and runs its tests under
# Wine; and checks that the C++ sources are formatted as .clang-format says. Each step is a
# function; add a step by writing one and naming it in `steps`.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/test"
cd "$root"

# Installs only what is missing (with sudo when not root), so a set-up machine needs no root.
setup() {
  scripts/setup.sh
}

configure() {
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNEK_SANITIZE=ON
}

build() {
  cmake --build "$build"
}

# build/release is also run.sh's, which configures it without tests: ask for them.
release_build() {
  cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEK_TESTS=ON
  cmake --build "$root/build/release"
}

# The end-to-end tests run once, on the sanitized build.
release_unit_tests() {
  ctest --test-dir "$root/build/release" --parallel "$(nproc)" --output-on-failure \
    --no-tests=error --label-exclude e2e
}

# The sample Next.js application for the e2e_next_app test, laid out in build/test/next-app.
next_app() {
  scripts/build-next-app.sh "$build/next-app"
}

unit_and_e2e_tests() {
  ctest --test-dir "$build" --parallel "$(nproc)" --output-on-failure --no-tests=error
}

# Each fuzz target for a short fixed time from its seed corpus, and the URL comparison with
# Node.js (tests/fuzz/run.sh, which runs them longer when asked).
fuzz() {
  tests/fuzz/run.sh 10
}

# The Windows build, cross-compiled and tested under Wine (scripts/test-windows.sh).
windows_tests() {
  scripts/test-windows.sh "$root/build/windows"
}

# Every tracked C++ source as .clang-format lays it out (all of them are the project's own).
format() {
  git ls-files -z '*.cpp' '*.hpp' '*.h' '*.c' | xargs -0 clang-format --dry-run --Werror
}

# Every prerequisite of every step must be there: the tools fail where they would skip.
export VARNEK_REQUIRE_ALL=1

steps=(setup configure build release_build release_unit_tests next_app unit_and_e2e_tests fuzz
       windows_tests format)

for step in "${steps[@]}"; do
  echo "==> $step"
  "$step"
done
echo "==> all tests passed"
