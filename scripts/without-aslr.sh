#!/usr/bin/env bash
# Runs a command, and every process it starts, with address-space layout randomisation off.
# gcc 12's ThreadSanitizer needs it on kernels that randomise mmap addresses with more than 28
# bits (vm.mmap_rnd_bits): its runtime then finds something mapped where it puts its shadow memory
# and stops with "unexpected memory mapping".
set -euo pipefail

arch=$(uname -m)
if setarch "$arch" -R true 2>/dev/null; then
  exec setarch "$arch" -R "$@"
fi

# Containers often forbid changing the personality; as root, fewer random bits do as well.
bits=$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 0)
if ((bits > 28)); then
  if [ "$(id -u)" -eq 0 ] && sysctl -qw vm.mmap_rnd_bits=28; then
    echo "without-aslr: lowered vm.mmap_rnd_bits from $bits to 28" >&2
  else
    echo "without-aslr: cannot turn randomisation off; ThreadSanitizer may fail to start" >&2
  fi
fi
exec "$@"
