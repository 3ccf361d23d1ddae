#!/usr/bin/env bash
# Installs the build into a staging root and has systemd-analyze verify the installed unit, which
# must run the installed program. Skipped (status 77) where systemd-analyze is missing.
# Usage: unit_test.sh <build directory>
set -euo pipefail
build_dir=$1
source "$(dirname "$0")/checks.sh"

command -v systemd-analyze >/dev/null || { echo "systemd-analyze is missing: skipped"; exit 77; }

root=$stage/root
stage_install "$build_dir" "$root"

unit=$root/lib/systemd/system/orvex@.service
grep -qx 'ExecStart=/usr/bin/orvex run --web=false' "$unit" || fail "the unit does not run /usr/bin/orvex"
# The staged program stands in for /usr/bin/orvex, which verify requires to exist; every other
# line is verified as installed, the manual page it names included.
mkdir "$stage/verify"
sed "s|^ExecStart=/usr/bin/orvex |ExecStart=$root/usr/bin/orvex |" "$unit" >"$stage/verify/orvex@.service"
man_check=(--man=yes)
command -v man >/dev/null || man_check=(--man=no)
report=$(MANPATH=$root/usr/share/man systemd-analyze verify "${man_check[@]}" \
  "$stage/verify/orvex@.service" 2>&1) || fail "systemd-analyze verify failed: $report"
[ -z "$report" ] || fail "systemd-analyze verify complained: $report"
echo "unit_test: ok"
