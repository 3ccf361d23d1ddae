#!/usr/bin/env bash
# Runs the libFuzzer programs of the fuzz build (`cmake --build --preset fuzz`) for SECONDS each
# (first argument, default 300), one after the other, and prints per target the inputs run, their
# speed, the coverage reached (libFuzzer's "cov:") and the findings of this run. Further arguments
# name the targets to run (sgf, config, ...); without them every target runs.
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

status=0
printf "$format" target executions exec/s cov findings
for program in "${programs[@]}"; do
  name=${program##*/fuzz_}
  scratch=$build/corpus/$name
  findings=$build/findings/$name
  log=$build/logs/$name.log
  mkdir -p "$scratch" "$findings" "$build/logs"
  inputs=("$scratch" "$sources/corpus/$name")
  [ ! -d "$sources/regressions/$name" ] || inputs+=("$sources/regressions/$name")
  touch "$log.start"
  "$program" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    -artifact_prefix="$findings/" "${inputs[@]}" >"$log" 2>&1 || status=1
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  found=$(find "$findings" -type f -newer "$log.start" | wc -l)
  ((found == 0)) || status=1
  printf "$format" "$name" "$(final_stat number_of_executed_units "$log")" \
    "$(final_stat average_exec_per_sec "$log")" "${coverage:-?}" "$found"
done
((status == 0)) || echo "fuzz: a target failed; see $build/logs/ and $build/findings/" >&2
exit $status
