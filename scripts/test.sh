#!/usr/bin/env bash
# Runs every test: installs the packages, builds the sanitized Debug build in build/test and runs
# ctest; builds the default Release configuration with its tests in build/release (warnings are
# errors there too, and the optimiser warns of things that Debug does not) and runs its unit
# tests. Each step is a function; add a step by writing one and naming it in `steps`.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/test"
cd "$root"

setup() {
  if [ "$(id -u)" -eq 0 ]; then
    scripts/setup.sh
  else
    sudo scripts/setup.sh
  fi
}

configure() {
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNEK_SANITIZE=ON
}

build() {
  cmake --build "$build"
}

release_build() {
  cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release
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

# The Windows build, cross-compiled and tested under Wine (scripts/test-windows.sh).
windows_tests() {
  scripts/test-windows.sh "$root/build/windows"
}

steps=(setup configure build release_build release_unit_tests next_app unit_and_e2e_tests
       windows_tests)

for step in "${steps[@]}"; do
  echo "==> $step"
  "$step"
done
echo "==> all tests passed"
