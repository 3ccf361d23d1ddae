# Checks shared by the installation, unit and package tests; each prints what is wrong and fails.
# Sourcing this file also makes the test's scratch directory $stage, removed when the test ends.

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# expect_files <root>: the regular files and links under <root> are exactly the sorted list on
# standard input (paths relative to <root>).
expect_files() {
  local found
  found=$(cd "$1" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)
  diff <(cat) <(echo "$found") >&2 || fail "files under $1 differ from the list (< expected, > found)"
}

# stage_install <build directory> <root>: installs the build under the prefix /usr into <root>.
stage_install() {
  local log
  log=$(DESTDIR=$2 cmake --install "$1" --prefix /usr 2>&1) || fail "cmake --install failed: $log"
}

# expect_installed_tree <root>: exactly the files the program installs, under the prefix /usr.
expect_installed_tree() {
  expect_files "$1" <<'LIST'
lib/systemd/system/orvex@.service
usr/bin/orvex
usr/share/doc/orvex/README.md
usr/share/man/man1/orvex.1.gz
usr/share/orvex/index.html
usr/share/orvex/static/app.js
usr/share/orvex/static/live.js
usr/share/orvex/static/review.js
usr/share/orvex/static/style.css
LIST
}

# expect_working_program <installed orvex> <built orvex> <scratch directory> <version>: the
# installed program, run in empty directories, prints the version and the help screen and writes
# the same default configuration as the program in the build tree.
expect_working_program() {
  local installed=$1 built=$2 scratch=$3 version=$4
  mkdir "$scratch/installed" "$scratch/built"
  local printed
  printed=$(cd "$scratch/installed" && "$installed" --version) || fail "$installed --version failed"
  [ "$printed" = "Orvex version $version" ] || fail "--version printed '$printed'"
  (cd "$scratch/installed" && "$installed" help) | grep -q '^COMMANDS:' || fail "help shows no commands"
  (cd "$scratch/installed" && "$installed" config 2>/dev/null) || fail "$installed config failed"
  (cd "$scratch/built" && "$built" config 2>/dev/null) || fail "$built config failed"
  cmp "$scratch/installed/config.json" "$scratch/built/config.json" >&2 ||
    fail "the installed program wrote another default configuration"
}

# expect_man_page <orvex.1.gz> <version>: a compressed manual page of section 1 for this version.
expect_man_page() {
  gzip --test "$1" || fail "$1 is not gzip data"
  zcat "$1" | grep -q "^\.TH ORVEX 1 \"\" \"orvex $2\"" || fail "$1 has no title line for orvex $2"
}
