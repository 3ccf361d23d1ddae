#!/usr/bin/env bash
# Installs every Debian and npm package that the build, the tests and the demo need.
# Idempotent: quiet and quick when everything is already present.
set -euo pipefail
cd "$(dirname "$0")/.."

debian_packages=(
  g++ cmake ninja-build make pkg-config clang-format
  libboost1.81-dev libcurl4-openssl-dev libcpp-httplib-dev nlohmann-json3-dev
  libssl-dev libutf8proc-dev libfmt-dev libsystemd-dev
  # the reference SGF reader of the tests and the benchmark
  libre2-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-dev
  gnugo nodejs chromium fonts-wqy-microhei
  # promtool tests the alerting rules of deploy/prometheus
  prometheus
  # a neural-network engine for the scenarios; python3 writes its all-zero weights file
  leela-zero python3
  # systemd-analyze and man check the unit; CPack reads the package's dependencies with dpkg-dev
  systemd man-db dpkg-dev
  # renders deploy/compose.yaml in the tests; it needs no container daemon for that
  docker-compose
  # build the container image without a daemon (make image, and its test)
  mmdebstrap umoci
  # `ip` brings up loopback in the network namespace each port-bound scenario runs in
  iproute2
)
# A nodejs package that carries its own npm (NodeSource's) conflicts with Debian's npm package.
command -v npm >/dev/null || debian_packages+=(npm)

missing=()
for pkg in "${debian_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm packages are pinned by package-lock.json in each folder that has one.
for dir in tools/platform-sim tests; do
  [ -f "$dir/package-lock.json" ] || continue
  if [ ! -d "$dir/node_modules" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    echo "install-deps: npm ci in $dir"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done
