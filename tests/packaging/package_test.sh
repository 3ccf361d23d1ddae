#!/usr/bin/env bash
# Builds the Debian package from the build directory with CPack and checks its fields, its
# maintainer scripts and its contents, then runs the program extracted from it.
# Usage: package_test.sh <build directory> <built orvex> <version>
set -euo pipefail
build_dir=$1
built_orvex=$2
version=$3
source "$(dirname "$0")/checks.sh"

cpack --config "$build_dir/CPackConfig.cmake" -B "$stage/out" >"$stage/cpack.log" ||
  fail "cpack failed: $(cat "$stage/cpack.log")"
package=$stage/out/orvex_${version}_amd64.deb
[ -f "$package" ] || fail "no $(basename "$package") in $(ls "$stage/out")"

field() { dpkg-deb --field "$package" "$1"; }
[ "$(field Package)" = orvex ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
[ "$(field Suggests)" = gnugo ] || fail "Suggests: $(field Suggests)"
# The libraries the program links, as dpkg-shlibdeps names their packages, and adduser for the
# maintainer scripts.
depends=$(field Depends)
depended_packages=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for needed in adduser libc6 libcurl4 libssl3 libstdc++6; do
  grep -qxF "$needed" <<<"$depended_packages" || fail "Depends lacks $needed: $depends"
done

dpkg-deb --control "$package" "$stage/control"
for script in postinst postrm; do
  [ -x "$stage/control/$script" ] || fail "no executable $script"
  sh -n "$stage/control/$script" || fail "$script is not valid sh"
done
grep -q 'adduser --system' "$stage/control/postinst" || fail "postinst makes no system user"
grep -q '/var/lib/orvex' "$stage/control/postinst" || fail "postinst makes no /var/lib/orvex"
! grep -Eq 'systemctl +(enable|start|restart)|deb-systemd' "$stage/control"/post* ||
  fail "a maintainer script enables or starts a bot"

contents=$(dpkg-deb --contents "$package")
grep -q ' ./lib/systemd/system/orvex@.service$' <<<"$contents" ||
  fail "the contents list no unit in /lib/systemd/system"
dpkg-deb --extract "$package" "$stage/root"
expect_installed_tree "$stage/root"
grep -qx 'ExecStart=/usr/bin/orvex run --web=false' "$stage/root/lib/systemd/system/orvex@.service" ||
  fail "the packaged unit does not run /usr/bin/orvex"
expect_working_program "$stage/root/usr/bin/orvex" "$built_orvex" "$stage" "$version"
expect_man_page "$stage/root/usr/share/man/man1/orvex.1.gz" "$version"
echo "package_test: ok"
