#!/usr/bin/env bash
# The relay benchmark (see relay_bench.js): builds orvex, the scripted engine and the floor
# program with the release preset, then runs it. Extra arguments go to relay_bench.js, e.g.
# --moves 100 --idle-seconds 5 for a quick look.
#
# With --baseline BIN first, the same benchmark runs for the orvex binary BIN (another build,
# say of an earlier commit) and then for this one, back to back with the same line, engine and
# floors, and the two headline figures are printed side by side.
#
# With --analysis-interval N[,M...] first (hundredths of a second; give --think-ms too), this
# build runs once with "analysis_interval" absent from its configuration and once with each
# interval set, back to back with the same line, engine and thinking time, and the figures are
# printed side by side with the cost of the analysis per move.
#
# orvex talks to its compiled-in addresses (127.0.0.1:18080 and :18081), so nothing else may use
# them meanwhile: not the simulator, not `make demo`, not the end-to-end tests.
set -euo pipefail
baseline=""
intervals=""
case "${1:-}" in
  --baseline) baseline="$(realpath "$2")"; shift 2 ;;
  --analysis-interval) intervals="$2"; shift 2 ;;
esac
cd "$(dirname "$0")/../.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target orvex fake_engine relay_floors

build=build/release
run_bench() {  # <orvex binary> <work directory> [relay_bench.js options]
  node bench/relay/relay_bench.js \
    --orvex "$1" \
    --fake-engine "$build/tests/fake_engine/fake_engine" \
    --floors "$build/bench/relay_floors" \
    --work-dir "$2" \
    "${@:3}"
}

if [[ -n "$baseline" ]]; then
  run_bench "$baseline" "$build/bench/relay-run-baseline" "$@"
  run_bench "$build/src/orvex" "$build/bench/relay-run" "$@"
  node bench/relay/compare.js baseline="$build/bench/relay-run-baseline" \
    this="$build/bench/relay-run"
elif [[ -n "$intervals" ]]; then
  runs=("off=$build/bench/relay-run-analysis-off")
  run_bench "$build/src/orvex" "$build/bench/relay-run-analysis-off" "$@"
  for interval in ${intervals//,/ }; do
    run_bench "$build/src/orvex" "$build/bench/relay-run-analysis-$interval" "$@" \
      --analysis-interval "$interval"
    runs+=("every-${interval}cs=$build/bench/relay-run-analysis-$interval")
  done
  node bench/relay/compare.js "${runs[@]}"
else
  run_bench "$build/src/orvex" "$build/bench/relay-run" "$@"
fi
