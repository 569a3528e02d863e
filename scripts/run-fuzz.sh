#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for its time from
# seeds written by the target itself (the environment variable
# VELKORA_FUZZ_WRITE_SEEDS names the directory) and from its past crashers in
# fuzz/regressions/<target>/. Any crash, leak, timeout or sanitizer report
# fails the script; the failing input is kept in build/fuzz/artifacts/<target>/
# (add it to fuzz/regressions/<target>/).
#
# A target is a file fuzz/fuzz_<name>.cpp; nothing else needs to change to
# add one. It runs FUZZ_SECONDS (default 60) unless its source says otherwise
# in a line of its own:
#     // fuzz-seconds: 30
# The targets run side by side, as many at a time as there are cores
# (FUZZ_JOBS), each on one core for its whole time.
set -euo pipefail
cd "$(dirname "$0")/.."
default_seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-$(nproc)}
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

# Seconds of one target: its own line, else the default.
seconds_of() {
  local own
  own=$(sed -n 's|^// fuzz-seconds: *\([0-9][0-9]*\) *$|\1|p' "$1" | head -n 1)
  echo "${own:-$default_seconds}"
}

# One target, start to end; its output goes to build/fuzz/<name>.log.
fuzz_one() {
  local src=$1 name seconds corpus artifacts log
  name=$(basename "$src" .cpp)
  seconds=$(seconds_of "$src")
  corpus=build/fuzz/corpus/$name
  artifacts=build/fuzz/artifacts/$name/
  log=build/fuzz/$name.log
  mkdir -p "$corpus" "$artifacts"
  {
    # Past crashers first: each must now run cleanly.
    if [ -d "fuzz/regressions/$name" ] && [ -n "$(ls -A "fuzz/regressions/$name")" ]; then
      echo "replaying regressions of $name"
      "build/fuzz/fuzz/$name" -runs=0 -artifact_prefix="$artifacts" "fuzz/regressions/$name"
      cp -n "fuzz/regressions/$name"/* "$corpus"/ 2>/dev/null || true
    fi
    VELKORA_FUZZ_WRITE_SEEDS="$corpus" "build/fuzz/fuzz/$name" -runs=0 -artifact_prefix="$artifacts" "$corpus"
    echo "fuzzing $name for $seconds s"
    "build/fuzz/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -error_exitcode=77 -artifact_prefix="$artifacts" -print_final_stats=1 "$corpus"
  } >"$log" 2>&1
}

failed=()
running=()
names=()
# Waits for the oldest running target and records how it ended.
reap() {
  local pid=${running[0]} name=${names[0]}
  running=("${running[@]:1}")
  names=("${names[@]:1}")
  if wait "$pid"; then
    echo "fuzzed $name: $(grep -E '^stat::number_of_executed_units' "build/fuzz/$name.log" | tr -s ' ')"
  else
    tail -n 80 "build/fuzz/$name.log"
    echo "fuzzing $name failed; the input is in build/fuzz/artifacts/$name/"
    failed+=("$name")
  fi
}
for src in $targets; do
  [ "${#running[@]}" -lt "$jobs" ] || reap
  echo "fuzzing $(basename "$src" .cpp) for $(seconds_of "$src") s"
  fuzz_one "$src" &
  running+=("$!")
  names+=("$(basename "$src" .cpp)")
done
while [ "${#running[@]}" -gt 0 ]; do reap; done
[ "${#failed[@]}" -eq 0 ] || { echo "fuzz targets failed: ${failed[*]}"; exit 1; }
