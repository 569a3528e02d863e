#!/usr/bin/env bash
# Open-ended fuzzing, never part of the test command: every target side by
# side for SECONDS (default 600) each, on a corpus kept between runs in
# build/fuzz-long/corpus/<target>/. Findings are kept in
# build/fuzz-long/artifacts/<target>/; mend each and add its input to
# fuzz/regressions/<target>/, where the test command replays it.
#
#     scripts/fuzz-long.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
case $seconds in
  ''|*[!0-9]*) echo "usage: scripts/fuzz-long.sh [SECONDS]" >&2; exit 2 ;;
esac
. scripts/fuzz-common.sh
[ -n "$fuzz_targets" ] || { echo "no fuzz targets"; exit 0; }
fuzz_build
fuzz_logs=build/fuzz-long/logs
fuzz_artifacts=build/fuzz-long/artifacts

fuzz_one() {
  local src=$1 name corpus
  name=$(basename "$src" .cpp)
  corpus=build/fuzz-long/corpus/$name
  fuzz_replay "$name" "$corpus" "$fuzz_artifacts/$name/"
  echo "fuzzing $name for $seconds s"
  # Keeps going after a finding, so one run reports every kind it meets.
  "build/fuzz/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -artifact_prefix="$fuzz_artifacts/$name/" -print_final_stats=1 "$corpus"
  local found
  echo "executed: $(grep -oE '^#[0-9]+' "$fuzz_logs/$name.log" | tail -n 1 | tr -d '#')"
  found=$(ls -A "$fuzz_artifacts/$name/" 2>/dev/null | wc -l)
  echo "findings: $found"
  [ "$found" -eq 0 ]
}
fuzz_all
