#!/bin/sh
# Runs a command in a network namespace of its own with only loopback up. The program and the
# platform simulator listen on fixed ports, so scenarios that share the machine's network must
# take turns; each in its own namespace, they can run side by side.
exec unshare --net -- /bin/sh -c 'ip link set lo up && exec "$@"' own_network "$@"
