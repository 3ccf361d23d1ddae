#!/usr/bin/env bash
# Installs the build as an unprivileged user under a prefix of its own (cmake --install --prefix,
# no DESTDIR) and checks that the install succeeds with every file under the prefix and a unit
# that runs the program installed there. Run as root, it drops to the user nobody, so a write
# outside the prefix fails the install instead of going unnoticed; run as any other user, it
# installs as that user.
# Usage: prefix_install_test.sh <build directory> <built orvex> <version>
set -euo pipefail
build_dir=$1
built_orvex=$2
version=$3
source "$(dirname "$0")/checks.sh"

as_installer=()
if [ "$(id -u)" -eq 0 ]; then
  as_installer=(setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all)
  chmod 755 "$stage"
  # cmake --install ends by writing the list of installed files into the build directory, which
  # a user who built the program owns.
  manifest=$build_dir/install_manifest.txt
  touch "$manifest"
  chown nobody "$manifest"
  trap 'chown root "$manifest"; rm -rf "$stage"' EXIT
fi
prefix=$stage/prefix
mkdir "$prefix"
[ ${#as_installer[@]} -eq 0 ] || chown nobody "$prefix"

log=$("${as_installer[@]}" cmake --install "$build_dir" --prefix "$prefix" 2>&1) ||
  fail "cmake --install --prefix failed: $log"

expect_files "$prefix" <<'LIST'
bin/orvex
lib/systemd/system/orvex@.service
share/doc/orvex/README.md
share/man/man1/orvex.1.gz
share/orvex/index.html
share/orvex/static/app.js
share/orvex/static/live.js
share/orvex/static/review.js
share/orvex/static/style.css
LIST
while IFS= read -r installed; do
  [[ $installed == "$prefix"/* ]] || fail "the install lists a file outside the prefix: $installed"
done <"$build_dir/install_manifest.txt"
grep -qx "ExecStart=$prefix/bin/orvex run --web=false" "$prefix/lib/systemd/system/orvex@.service" ||
  fail "the unit does not run $prefix/bin/orvex"
expect_working_program "$prefix/bin/orvex" "$built_orvex" "$stage" "$version"
echo "prefix_install_test: ok"
