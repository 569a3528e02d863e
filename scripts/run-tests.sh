#!/usr/bin/env bash
# Builds everything under AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test; builds the Debian package and runs it from a scratch root;
# then builds the fuzz targets with clang and runs each one
# for a while over its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
cmake --preset asan
cmake --build --preset asan -j "$jobs"
mkdir -p build/asan
ctest --preset asan -j "$jobs" 2>&1 | tee build/asan/ctest.log
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] || exit "$status"
# The Debian package: built, unpacked into a scratch root and run there.
scripts/test-package.sh
scripts/run-fuzz.sh
# Repeat the test summary as the closing line.
total=$(sed -n 's/.*tests failed out of \([0-9][0-9]*\).*/\1/p' build/asan/ctest.log | tail -n 1)
echo "tests: ${total:-0} passed, 0 failed"
