#!/usr/bin/env bash
# Packs the build directory's program as `make package` does and builds the image of that package.
# Usage: build_image.sh <build directory> <build-image.sh> <out>
set -euo pipefail
build_dir=$1
build_image=$2
out=$3
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cpack --config "$build_dir/CPackConfig.cmake" -B "$stage" >"$stage/cpack.log" ||
  { cat "$stage/cpack.log"; exit 1; }
started=$(date +%s)
"$build_image" "$stage"/orvex_*_amd64.deb "$out"
echo "build_image: the image took $(($(date +%s) - started)) s; $(du -sh "$out/oci" | cut -f1) as a layout"
