#!/usr/bin/env bash
# Builds everything under AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test; builds everything again under ThreadSanitizer and runs
# every test once more; builds the Debian package and runs it from a scratch
# root; then builds the fuzz targets with clang and runs each one for a fixed
# number of mutations from a fixed seed (scripts/run-fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
# The build's dependencies, then the tools of the tests.
scripts/install-deps.sh
scripts/install-test-deps.sh
jobs=$(nproc)
# Seconds of every phase, repeated at the end: the CI run has a time budget.
phase_times=()
phase_start=$SECONDS
phase_done() {
  phase_times+=("$1: $((SECONDS - phase_start)) s")
  phase_start=$SECONDS
}
# Runs the whole suite of one sanitizer preset; the log stays in its tree.
run_suite() {
  local preset=$1
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  mkdir -p "build/$preset"
  # pipefail: a failing ctest ends the script with its status.
  ctest --preset "$preset" -j "$jobs" 2>&1 | tee "build/$preset/ctest.log"
}
phase_done "set-up"
run_suite asan
phase_done "asan build and tests"
run_suite tsan
phase_done "tsan build and tests"
# The Debian package: built, unpacked into a scratch root and run there.
scripts/test-package.sh
phase_done "package"
scripts/run-fuzz.sh
phase_done "fuzz build and run"
printf 'time: %s\n' "${phase_times[@]}"
# Repeat the test summary as the closing line.
total=$(sed -n 's/.*tests failed out of \([0-9][0-9]*\).*/\1/p' build/asan/ctest.log | tail -n 1)
echo "tests: ${total:-0} passed, 0 failed"
