#!/usr/bin/env bash
# Installs the build into a staging root (DESTDIR) under the prefix /usr and checks the installed
# tree: exactly the expected files, and a program that works from an empty directory.
# Usage: install_test.sh <build directory> <built orvex> <version>
set -euo pipefail
build_dir=$1
built_orvex=$2
version=$3
source "$(dirname "$0")/checks.sh"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root=$stage/root
DESTDIR=$root cmake --install "$build_dir" --prefix /usr >"$stage/install.log"

expect_files "$root" <<'LIST'
lib/systemd/system/orvex@.service
usr/bin/orvex
usr/share/doc/orvex/README.md
usr/share/man/man1/orvex.1.gz
usr/share/orvex/index.html
usr/share/orvex/static/app.js
usr/share/orvex/static/style.css
LIST
expect_working_program "$root/usr/bin/orvex" "$built_orvex" "$stage" "$version"
expect_man_page "$root/usr/share/man/man1/orvex.1.gz" "$version"
echo "install_test: ok"
