#!/usr/bin/env bash
# KataGo plays one whole clocked game through Orvex against GNU Go on the bundled platform
# simulator: starts the simulator with running clocks and two "orvex run --web=false" instances in
# their own directories under katago-run/ (or $RUN_DIR), waits for the game to end, prints how it
# ended and the lines of KataGo's log that matter (time settings, deadlines missed), and stops
# every process it started. KataGo itself is not part of this repository: point the script at a
# KataGo program, its GTP configuration and a network.
#
#   scripts/katago-game.sh KATAGO CONFIG MODEL
#   KATAGO=... KATAGO_CONFIG=... KATAGO_MODEL=... scripts/katago-game.sh
#
# The game is set up by environment variables (defaults in brackets): BOARD_SIZE [9], KOMI [7.5],
# MAIN_TIME [20], BYO_YOMI [10], PERIODS [3], ANALYSIS (analysis_interval, hundredths of a second;
# [0], off), ENGINE_KOMI (engine_komi, [true]), GAME_LIMIT (seconds the game may last, [1800]).
# ORVEX_BIN runs another program in place of build/dev/src/orvex (build it first).
# Exit status 0 when a game ended; 1 when it could not get that far (the reason is printed); 2 when
# it was not told where KataGo is.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() {
  cat >&2 <<'EOF'
katago-game: needs a KataGo program, its GTP configuration file and a network:
  scripts/katago-game.sh KATAGO CONFIG MODEL
or the environment variables KATAGO, KATAGO_CONFIG and KATAGO_MODEL.
The configuration should set no maxTime, maxVisits or maxPlayouts (Orvex tells KataGo its time),
ponderingEnabled = false and logToStderr = false; logAllGTPCommunication = true with a logDir
keeps KataGo's own record of every command it was sent.
EOF
  exit 2
}

katago=${1:-${KATAGO:-}}
katago_config=${2:-${KATAGO_CONFIG:-}}
katago_model=${3:-${KATAGO_MODEL:-}}
[ -n "$katago" ] && [ -n "$katago_config" ] && [ -n "$katago_model" ] || usage
for file in "$katago" "$katago_config" "$katago_model"; do
  [ -f "$file" ] || { echo "katago-game: no file $file" >&2; usage; }
done
[ -x "$katago" ] || { echo "katago-game: $katago is not executable" >&2; usage; }

run=${RUN_DIR:-$root/katago-run}
sim_dir=$root/tools/platform-sim
binary=${ORVEX_BIN:-$root/build/dev/src/orvex}
board_size=${BOARD_SIZE:-9}
komi=${KOMI:-7.5}
main_time=${MAIN_TIME:-20}
byo_yomi=${BYO_YOMI:-10}
periods=${PERIODS:-3}
analysis=${ANALYSIS:-0}
engine_komi=${ENGINE_KOMI:-true}
game_limit=${GAME_LIMIT:-1800}
gnugo="/usr/games/gnugo --mode gtp --level 1 --never-resign"
[ -x "$binary" ] || { echo "katago-game: no program at $binary (cmake --build --preset dev)" >&2; exit 1; }

# shellcheck source=scripts/process-groups.sh
. "$root/scripts/process-groups.sh"
say() { printf 'katago-game: %s\n' "$*"; }

admin() { node "$sim_dir/src/admin_cli.js" "$@"; }

fail() {
  say "$*"
  for log in "$run"/simulator.log "$run"/player-*/orvex.log; do
    [ -f "$log" ] || continue
    say "last lines of $log:"
    tail -n 15 "$log" | sed 's/^/  /'
  done
  exit 1
}

# The configuration of one player: account, engine command line, more top-level keys as JSON.
write_config() {
  local dir=$1 account=$2 engine=$3 more=$4
  mkdir -p "$dir"
  node -e '
    const [account, engine, more] = process.argv.slice(1);
    const config = {
      user: {account, password: `${account}-password`, auto: 1}, gtp: engine,
      game: {mode: 1, time_settings: 2, section: 300, black_list: [], main_time: -1, handicap: 0,
             byo_yomi_time: -1},
      welcome: "", ...JSON.parse(more),
    };
    process.stdout.write(JSON.stringify(config));
  ' "$account" "$engine" "$more" >"$dir/config.json"
}

rm -rf "$run"
mkdir -p "$run/results"
echo '{"katago": "katago-password", "gnugo": "gnugo-password"}' >"$run/accounts.json"

say "starting the simulator: ${board_size}x${board_size}, komi $komi, main time ${main_time}s," \
  "byo-yomi ${periods}x${byo_yomi}s, clocks running"
start_simulator "$run" "$sim_dir" \
  --accounts "$run/accounts.json" --results-dir "$run/results" --clocks \
  --board-size="$board_size" --komi="$komi" --main-time="$main_time" --byo-yomi="$byo_yomi" \
  --byo-yomi-periods="$periods"

katago_line="$katago gtp -config $katago_config -model $katago_model"
write_config "$run/player-katago" katago "$katago_line" \
  "{\"analysis_interval\": $analysis, \"engine_komi\": $engine_komi}"
write_config "$run/player-gnugo" gnugo "$gnugo" '{}'
for name in katago gnugo; do
  say "starting $name in $run/player-$name"
  start_group "$run/player-$name/orvex.log" "$run/player-$name" "$binary" run --web=false
done

started=$SECONDS
last=""
while :; do
  elapsed=$((SECONDS - started))
  stage=$(admin stage) || fail "the simulator's admin interface does not answer"
  [ "$stage" != "$last" ] && say "after ${elapsed}s: $stage"
  last=$stage
  case $stage in finished*) break ;; esac
  ((elapsed < game_limit)) || fail "the game did not end within ${game_limit}s"
  for pid in "${pids[@]:1}"; do
    kill -0 "$pid" 2>/dev/null || fail "an orvex instance (pid $pid) has ended"
  done
  sleep 2
done

room=${stage#finished }
log=$run/player-katago/orvex.log
say "the game ended after ${elapsed}s"
admin show "$room" || true
node -e '
  const game = require(process.argv[1]);
  console.log(`result: ${JSON.stringify(game.result)}`);
' "$run/results/game-$room.json" || true
say "KataGo's time settings, as Orvex sent them:"
grep -E 'kgs-time_settings is|time_settings is' "$log" | sed 's/^/  /' || true
say "answers cut off by the move deadline: $(grep -c 'did not answer' "$log" || true)"
say "game record: $run/results/game-$room.sgf; logs: $run/simulator.log, $run/player-*/orvex.log"
