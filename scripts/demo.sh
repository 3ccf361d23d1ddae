#!/usr/bin/env bash
# Two engines play one whole 9x9 game against each other through the bundled platform simulator:
# installs what is missing, builds, starts the simulator and two "orvex run --web=false"
# instances in their own working directories under demo-run/, waits for the first game to end,
# prints its final board and result, and stops every process it started.
# Exit status 0 when a game ended; 1 when it could not get that far (the reason is printed).
# With an installed and built tree it takes about a minute.
# PRESET picks the build (default dev); ORVEX_BIN runs another program in place of the build's.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
preset=${PRESET:-dev}
demo=$root/demo-run
sim_dir=$root/tools/platform-sim
binary=${ORVEX_BIN:-$root/build/$preset/src/orvex}
engine="/usr/games/gnugo --mode gtp --level 1"
start_limit=60   # seconds from the start of the players until a game has begun
finish_limit=150 # seconds from the start of the players until the game has ended

# shellcheck source=scripts/process-groups.sh
. "$root/scripts/process-groups.sh"
say() { printf 'demo: %s\n' "$*"; }

admin() { node "$sim_dir/src/admin_cli.js" "$@"; }

# One plain sentence on who won a finished game, from the game file the simulator wrote.
winner() {
  node -e '
    const game = require(process.argv[1]);
    const {result, endedBy, areaScore} = game.result;
    const names = {1: `black (${game.black.name}, X)`, [-1]: `white (${game.white.name}, O)`};
    const how = endedBy === "give_up" ? "by resignation" :
        `by ${Math.abs(areaScore)} points on the count after an engine passed`;
    console.log(result === 0 ? "the game is a draw" : `${names[result]} wins ${how}`);
  ' "$1"
}

fail() {
  say "$*"
  ((${#pids[@]})) || exit 1
  say "simulator players:"
  admin players 2>/dev/null | sed 's/^/  /' || true
  for log in "$demo"/simulator.log "$demo"/player-*/orvex.log; do
    [ -f "$log" ] || continue
    say "last lines of $log:"
    tail -n 15 "$log" | sed 's/^/  /'
  done
  exit 1
}

say "installing what is missing"
scripts/install-deps.sh
say "building orvex (preset $preset)"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target orvex || fail "the build failed"
[ -x "$binary" ] || fail "no program at $binary"

rm -rf "$demo"
mkdir -p "$demo/results"
cat >"$demo/accounts.json" <<'EOF'
{"demo-a": "demo-a-password", "demo-b": "demo-b-password"}
EOF

say "starting the platform simulator"
start_simulator "$demo" "$sim_dir" \
  --accounts "$demo/accounts.json" --results-dir "$demo/results" --seed 1

for name in demo-a demo-b; do
  dir=$demo/player-${name#demo-}
  mkdir -p "$dir"
  printf '{"user":{"account":"%s","password":"%s-password","auto":1},"gtp":"%s","game":{"mode":1,"time_settings":2,"section":300,"black_list":[],"main_time":-1,"handicap":0,"byo_yomi_time":-1},"welcome":""}' \
    "$name" "$name" "$engine" >"$dir/config.json"
  say "starting $name in $dir"
  start_group "$dir/orvex.log" "$dir" "$binary" run --web=false
done

started=$SECONDS
last=""
while :; do
  elapsed=$((SECONDS - started))
  stage=$(admin stage) || fail "the simulator's admin interface does not answer"
  [ "$stage" != "$last" ] && say "after ${elapsed}s: $stage"
  last=$stage
  case $stage in
    finished*) break ;;
    playing* | starting*) ;;
    *) ((elapsed < start_limit)) || fail "no game started within ${start_limit}s" ;;
  esac
  ((elapsed < finish_limit)) || fail "the game did not end within ${finish_limit}s"
  for pid in "${pids[@]:1}"; do
    kill -0 "$pid" 2>/dev/null || fail "an orvex instance (pid $pid) has ended"
  done
  sleep 1
done

room=${stage#finished }
say "the game ended after ${elapsed}s"
echo
admin show "$room"
echo
say "$(winner "$demo/results/game-$room.json")"
say "game record: $demo/results/game-$room.sgf (and .json)"
say "logs: $demo/simulator.log, $demo/player-a/orvex.log, $demo/player-b/orvex.log"
