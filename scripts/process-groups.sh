# Sourced by the scripts that run games on the simulator: each program they start runs in a
# process group of its own, every group is stopped when the script exits, and the simulator is
# started and waited for in one call.

pids=()

stop_all() {
  local pid
  # orvex stopped during a game waits for the game's end; a second stop ends it at once.
  for pid in "${pids[@]}"; do
    kill -TERM -- "-$pid" 2>/dev/null || true
  done
  sleep 0.5
  for pid in "${pids[@]}"; do
    kill -TERM -- "-$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_all EXIT

# Starts a command in a process group of its own (the group id is its pid), so that stopping
# it also stops the engine it started. Usage: start_group LOG DIR COMMAND [ARGS...]
start_group() {
  local log=$1 dir=$2
  shift 2
  (cd "$dir" && exec setsid "$@" >"$log" 2>&1 </dev/null) &
  pids+=("$!")
}

# Starts the platform simulator in DIR (its log is DIR/simulator.log) and waits until it is ready;
# calls the sourcing script's `fail` when it is not. Usage: start_simulator DIR SIM_DIR [ARGS...]
start_simulator() {
  local dir=$1 sim_dir=$2
  shift 2
  start_group "$dir/simulator.log" "$dir" node "$sim_dir/src/main.js" "$@"
  local pid=${pids[-1]}
  for _ in $(seq 100); do
    grep -q '^platform-sim ready' "$dir/simulator.log" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || fail "the simulator did not start (are its ports taken?)"
    sleep 0.1
  done
  fail "the simulator did not get ready"
}
