#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS
# (default 45) from seeds written by the target itself (the environment
# variable VELKORA_FUZZ_WRITE_SEEDS names the directory) and from its past
# crashers in fuzz/regressions/<target>/. Any crash, leak, timeout or
# sanitizer report fails the script; the failing input is kept in
# build/fuzz/artifacts/<target>/ (add it to fuzz/regressions/<target>/).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-45}
targets=$(ls fuzz/fuzz_*.cpp 2>/dev/null || true)
if [ -z "$targets" ]; then
  echo "no fuzz targets"
  exit 0
fi
cmake --preset fuzz
cmake --build --preset fuzz -j "${JOBS:-$(nproc)}"
# Every sanitizer report ends the run with an error.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
for src in $targets; do
  name=$(basename "$src" .cpp)
  corpus=build/fuzz/corpus/$name
  artifacts=build/fuzz/artifacts/$name/
  mkdir -p "$corpus" "$artifacts"
  # Past crashers first: each must now run cleanly.
  if [ -d "fuzz/regressions/$name" ] && [ -n "$(ls -A "fuzz/regressions/$name")" ]; then
    echo "replaying regressions of $name"
    "build/fuzz/fuzz/$name" -runs=0 -artifact_prefix="$artifacts" "fuzz/regressions/$name"
    cp -n "fuzz/regressions/$name"/* "$corpus"/ 2>/dev/null || true
  fi
  VELKORA_FUZZ_WRITE_SEEDS="$corpus" "build/fuzz/fuzz/$name" -runs=0 -artifact_prefix="$artifacts" "$corpus"
  echo "fuzzing $name for $seconds s"
  # libFuzzer's progress lines go to a log; on failure its end is shown.
  log=build/fuzz/$name.log
  if ! "build/fuzz/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -error_exitcode=77 -artifact_prefix="$artifacts" -print_final_stats=1 "$corpus" >"$log" 2>&1; then
    tail -n 80 "$log"
    echo "fuzzing $name failed; the input is in $artifacts"
    exit 1
  fi
  grep -E '^stat::number_of_executed_units|^Done ' "$log" || true
done
