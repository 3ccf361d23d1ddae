#!/usr/bin/env bash
# The relay benchmark (see relay_bench.js): builds orvex, the scripted engine and the floor
# program with the release preset, then runs it. Extra arguments go to relay_bench.js, e.g.
# --moves 100 --idle-seconds 5 for a quick look.
#
# orvex talks to its compiled-in addresses (127.0.0.1:18080 and :18081), so nothing else may use
# them meanwhile: not the simulator, not `make demo`, not the end-to-end tests.
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target orvex fake_engine relay_floors

build=build/release
exec node bench/relay/relay_bench.js \
  --orvex "$build/src/orvex" \
  --fake-engine "$build/tests/fake_engine/fake_engine" \
  --floors "$build/bench/relay_floors" \
  --work-dir "$build/bench/relay-run" \
  "$@"
