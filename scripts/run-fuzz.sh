#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS
# (default 60) from seeds written by the target itself (--write-seeds DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
targets=$(ls fuzz/fuzz_*.cpp 2>/dev/null || true)
if [ -z "$targets" ]; then
  echo "no fuzz targets"
  exit 0
fi
cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)"
for src in $targets; do
  name=$(basename "$src" .cpp)
  corpus=build/fuzz/corpus/$name
  mkdir -p "$corpus"
  [ -d "fuzz/regressions/$name" ] && cp -n fuzz/regressions/$name/* "$corpus"/ 2>/dev/null || true
  VELKORA_FUZZ_WRITE_SEEDS="$corpus" "build/fuzz/fuzz/$name" -runs=0 "$corpus" >/dev/null 2>&1 || true
  echo "fuzzing $name for $seconds s"
  "build/fuzz/fuzz/$name" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
done
