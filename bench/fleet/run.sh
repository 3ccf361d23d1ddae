#!/usr/bin/env bash
# The fleet benchmark (see fleet_bench.js and README.md): builds orvex and the scripted engine
# with the release preset, then for each number of bots runs N bots through one simulator and
# prints the table of the cost of a bot against N, with a plot of it.
#
#   bench/fleet/run.sh                               # 1, 10, 30 and 60 bots
#   bench/fleet/run.sh --bots 1,10 --moves 50        # a quick look
#   bench/fleet/run.sh --baseline /path/to/other/orvex
#
# With --baseline BIN, each number of bots runs for the orvex binary BIN (another build, say of
# an earlier commit) and then for this one, back to back. Other options go to fleet_bench.js
# (--moves, --warmup, --gap-ms, --seed).
#
# orvex talks to its compiled-in addresses, so the runs go into a network namespace of their own
# when the system allows one (nothing else may use 127.0.0.1:18080 and :18081 otherwise).
set -euo pipefail
baseline=""
bot_counts="1,10,30,60"
passed=()
while (($#)); do
  case "$1" in
    --baseline) baseline="$(realpath "$2")"; shift 2 ;;
    --bots) bot_counts="$2"; shift 2 ;;
    *) passed+=("$1"); shift ;;
  esac
done
cd "$(dirname "$0")/../.."

build=build/release
work="$build/bench/fleet-run"
if [[ -z "${FLEET_OWN_NETWORK:-}" ]]; then
  scripts/install-deps.sh
  cmake --preset release >/dev/null
  cmake --build --preset release --target orvex fake_engine
  if unshare --net true 2>/dev/null; then
    export FLEET_OWN_NETWORK=1
    args=(--bots "$bot_counts")
    [[ -n "$baseline" ]] && args+=(--baseline "$baseline")
    exec tests/support/own_network.sh "$0" "${args[@]}" "${passed[@]}"
  fi
  echo "fleet: no network namespace available; using the machine's loopback" >&2
fi

run_fleet() {  # <label> <orvex binary> <bots>
  node bench/fleet/fleet_bench.js --label "$1" --orvex "$2" --bots "$3" \
    --fake-engine "$build/tests/fake_engine/fake_engine" \
    --work-dir "$work/$1-$3" "${passed[@]}"
  runs+=("$work/$1-$3")
}

runs=()
for bots in ${bot_counts//,/ }; do
  [[ -n "$baseline" ]] && run_fleet baseline "$baseline" "$bots"
  run_fleet this "$build/src/orvex" "$bots"
done
node bench/fleet/report.js "$work/fleet.svg" "${runs[@]}"
