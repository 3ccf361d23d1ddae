#!/usr/bin/env bash
# Runs the libFuzzer programs of the fuzz build (`cmake --build --preset fuzz`) for SECONDS each
# (first argument, default 300), as many at once as the machine has processors (FUZZ_JOBS to
# choose), and prints per target the inputs run, their speed, the coverage reached (libFuzzer's
# "cov:") and the findings of this run. Further arguments name the targets to run (sgf, config,
# ...); without them every target runs.
# Each target starts from its committed seeds and regressions plus build/fuzz/corpus/<target>/,
# where the new interesting inputs go, so longer runs build on earlier ones and the committed
# corpus never changes. Findings are written to build/fuzz/findings/<target>/: fix the fault and
# keep the input in tests/fuzz/regressions/<target>/. Exit status 1 when anything was found.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
build=build/fuzz
sources=tests/fuzz
programs=("$build"/tests/fuzz/fuzz_*)
if (($# > 1)); then
  programs=()
  for name in "${@:2}"; do programs+=("$build/tests/fuzz/fuzz_$name"); done
fi
format='%-14s %12s %8s %6s %9s\n'

# The value of libFuzzer's final statistic `name` in the log, or "?" when the run printed none.
final_stat() { sed -n "s/^stat::$1: *//p" "$2" | grep . || echo '?'; }

jobs_at_once=${FUZZ_JOBS:-$(nproc)}

# Runs one target and writes its row of the table to its log folder. Fails when the target
# failed or found something.
run_target() {
  local program=$1
  local name=${program##*/fuzz_}
  local scratch=$build/corpus/$name findings=$build/findings/$name log=$build/logs/$name.log
  mkdir -p "$scratch" "$findings" "$build/logs"
  local inputs=("$scratch" "$sources/corpus/$name")
  [ ! -d "$sources/regressions/$name" ] || inputs+=("$sources/regressions/$name")
  rm -f "$build/logs/$name.row"
  touch "$log.start"
  local failed=0
  "$program" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    -artifact_prefix="$findings/" "${inputs[@]}" >"$log" 2>&1 || failed=1
  local coverage found
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2) || true
  found=$(find "$findings" -type f -newer "$log.start" | wc -l)
  printf "$format" "$name" "$(final_stat number_of_executed_units "$log")" \
    "$(final_stat average_exec_per_sec "$log")" "${coverage:-?}" "$found" >"$build/logs/$name.row"
  ((failed == 0 && found == 0))
}

status=0
running=0
for program in "${programs[@]}"; do
  if ((running >= jobs_at_once)); then
    wait -n || status=1
    running=$((running - 1))
  fi
  run_target "$program" &
  running=$((running + 1))
done
while ((running > 0)); do
  wait -n || status=1
  running=$((running - 1))
done
printf "$format" target executions exec/s cov findings
for program in "${programs[@]}"; do cat "$build/logs/${program##*/fuzz_}.row"; done
((status == 0)) || echo "fuzz: a target failed; see $build/logs/ and $build/findings/" >&2
exit $status
