#!/usr/bin/env bash
# Installs the build into a staging root (DESTDIR) under the prefix /usr and checks the installed
# tree: exactly the expected files, and a program that works from an empty directory.
# Usage: install_test.sh <build directory> <built orvex> <version>
set -euo pipefail
build_dir=$1
built_orvex=$2
version=$3
source "$(dirname "$0")/checks.sh"

root=$stage/root
stage_install "$build_dir" "$root"

expect_installed_tree "$root"
expect_working_program "$root/usr/bin/orvex" "$built_orvex" "$stage" "$version"
expect_man_page "$root/usr/share/man/man1/orvex.1.gz" "$version"
echo "install_test: ok"
