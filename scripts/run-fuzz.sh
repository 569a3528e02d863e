#!/usr/bin/env bash
# The test command's fuzz phase: every target replays its past crashers
# (fuzz/regressions/<target>/) and its own seeds, then runs a fixed number of
# mutations from a fixed seed, starting from a fresh corpus. The same tree
# always gets the same verdict; open-ended fuzzing is scripts/fuzz-long.sh.
#
# A target runs FUZZ_RUNS mutations (default 100000) from seed FUZZ_SEED
# (default 1) unless its source says otherwise in lines of its own:
#     // fuzz-runs: 200000
#     // fuzz-seed: 7
# Any crash, leak or sanitizer report fails the script; the failing input is
# kept in build/fuzz/artifacts/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/fuzz-common.sh
if [ -z "$fuzz_targets" ]; then
  echo "no fuzz targets"
  exit 0
fi
fuzz_build
fuzz_logs=build/fuzz/logs
fuzz_artifacts=build/fuzz/artifacts

fuzz_one() {
  local src=$1 name runs seed corpus
  name=$(basename "$src" .cpp)
  runs=$(fuzz_setting "$src" fuzz-runs)
  runs=${runs:-${FUZZ_RUNS:-100000}}
  seed=$(fuzz_setting "$src" fuzz-seed)
  seed=${seed:-${FUZZ_SEED:-1}}
  corpus=build/fuzz/corpus/$name
  # A fresh corpus every time: what an earlier run found must not change
  # what this one tries.
  rm -rf "$corpus"
  fuzz_replay "$name" "$corpus" "$fuzz_artifacts/$name/"
  echo "fuzzing $name: $runs runs from seed $seed"
  # One process, no reloading of the corpus, no time limits that a loaded
  # machine could reach, and no dictionary taken from the values the code
  # compares (addresses, process ids and clocks differ from run to run): the
  # mutations depend on the seed and corpus alone.
  "build/fuzz/fuzz/$name" -seed="$seed" -runs="$runs" -reload=0 -use_cmp=0 -timeout=120 -rss_limit_mb=2048 \
    -error_exitcode=77 -artifact_prefix="$fuzz_artifacts/$name/" -print_final_stats=1 "$corpus"
}
fuzz_all
