# Shared by run-fuzz.sh (the test command's fixed runs) and fuzz-long.sh
# (open-ended fuzzing): builds the libFuzzer targets with clang and runs the
# targets side by side, as many at a time as there are cores (FUZZ_JOBS).
# A target is a file fuzz/fuzz_<name>.cpp; nothing else needs to change to
# add one. Sourced, not run.

fuzz_targets=$(ls fuzz/fuzz_*.cpp 2>/dev/null || true)

fuzz_build() {
  cmake --preset fuzz
  cmake --build --preset fuzz -j "${JOBS:-$(nproc)}"
}

# Every sanitizer report ends a run with an error.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"

# The value of a line of its own in a target's source, e.g.
#     // fuzz-runs: 200000
fuzz_setting() {
  sed -n "s|^// $2: *\([0-9][0-9]*\) *\$|\1|p" "$1" | head -n 1
}

# Replays a target's past crashers (each must now run cleanly), then the seeds
# the target writes itself (VELKORA_FUZZ_WRITE_SEEDS names the directory);
# both end up in the corpus directory $2.
fuzz_replay() {
  local name=$1 corpus=$2 artifacts=$3
  mkdir -p "$corpus" "$artifacts"
  if [ -d "fuzz/regressions/$name" ] && [ -n "$(ls -A "fuzz/regressions/$name")" ]; then
    echo "replaying regressions of $name"
    "build/fuzz/fuzz/$name" -runs=0 -artifact_prefix="$artifacts" "fuzz/regressions/$name"
    cp -n "fuzz/regressions/$name"/* "$corpus"/ 2>/dev/null || true
  fi
  VELKORA_FUZZ_WRITE_SEEDS="$corpus" "build/fuzz/fuzz/$name" -runs=0 -artifact_prefix="$artifacts" "$corpus"
}

# Runs "fuzz_one SRC" for every target, FUZZ_JOBS at a time; the log of a
# target is $fuzz_logs/<name>.log. Fails when any target failed.
fuzz_all() {
  local jobs=${FUZZ_JOBS:-$(nproc)} src
  local failed=() running=() names=()
  reap() {
    local pid=${running[0]} name=${names[0]}
    running=("${running[@]:1}")
    names=("${names[@]:1}")
    if wait "$pid"; then
      echo "fuzzed $name: $(grep -E '^stat::number_of_executed_units|^executed:' "$fuzz_logs/$name.log" | tail -n 1 | tr -s ' ')"
    else
      tail -n 80 "$fuzz_logs/$name.log"
      echo "fuzzing $name failed; the input is in $fuzz_artifacts/$name/ (add it to fuzz/regressions/$name/)"
      failed+=("$name")
    fi
  }
  mkdir -p "$fuzz_logs"
  for src in $fuzz_targets; do
    [ "${#running[@]}" -lt "$jobs" ] || reap
    fuzz_one "$src" >"$fuzz_logs/$(basename "$src" .cpp).log" 2>&1 &
    running+=("$!")
    names+=("$(basename "$src" .cpp)")
  done
  while [ "${#running[@]}" -gt 0 ]; do reap; done
  [ "${#failed[@]}" -eq 0 ] || { echo "fuzz targets failed: ${failed[*]}"; return 1; }
}
