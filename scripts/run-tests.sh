#!/usr/bin/env bash
# Builds everything under AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test; builds everything again under ThreadSanitizer and runs
# every test once more; builds the Debian package and runs it from a scratch
# root; then builds the fuzz targets with clang and runs each one for a while
# over its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
# Runs the whole suite of one sanitizer preset; the log stays in its tree.
run_suite() {
  local preset=$1
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  mkdir -p "build/$preset"
  # pipefail: a failing ctest ends the script with its status.
  ctest --preset "$preset" -j "$jobs" 2>&1 | tee "build/$preset/ctest.log"
}
run_suite asan
run_suite tsan
# The Debian package: built, unpacked into a scratch root and run there.
scripts/test-package.sh
scripts/run-fuzz.sh
# Repeat the test summary as the closing line.
total=$(sed -n 's/.*tests failed out of \([0-9][0-9]*\).*/\1/p' build/asan/ctest.log | tail -n 1)
echo "tests: ${total:-0} passed, 0 failed"
