#!/bin/bash
# The game core decides and never acts: none of its files may reach, directly or through the
# headers it includes, a header of the link, the Socket.IO connection, the platform's HTTP edge,
# the archive, the status board, the login or the web centre.
# Usage: core_includes.sh <src directory>
set -euo pipefail

src=${1:?usage: core_includes.sh <src directory>}
forbidden='^(rtgame/link|rtgame/socketio/|platform/|archive/|status/|user/|controller/)'

# The quoted includes of one file under src/.
includes_of() {
  sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$src/$1"
}

declare -A seen=()
declare -A reached_from=()
queue=()
while IFS= read -r file; do
  queue+=("${file#"$src"/}")
done < <(find "$src/rtgame/core" -name '*.h' -o -name '*.cpp' | sort)
[ ${#queue[@]} -gt 0 ] || { echo "no core sources under $src/rtgame/core" >&2; exit 1; }

failed=0
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  [ -z "${seen[$file]:-}" ] || continue
  seen[$file]=1
  while IFS= read -r header; do
    if [[ $header =~ $forbidden ]]; then
      echo "the game core reaches $header (included by $file${reached_from[$file]:+, reached from ${reached_from[$file]}})" >&2
      failed=1
      continue
    fi
    if [ -f "$src/$header" ] && [ -z "${seen[$header]:-}" ]; then
      reached_from[$header]=${reached_from[$file]:-$file}
      queue+=("$header")
    fi
  done < <(includes_of "$file")
done

[ "$failed" -eq 0 ] && echo "the game core's ${#seen[@]} files reach no I/O module"
exit "$failed"
