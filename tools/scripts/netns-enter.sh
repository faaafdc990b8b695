#!/bin/sh
# Runs a command in a private network namespace whose only interface is a
# loopback that is up. Port 80 on 127.0.0.1 there is free, and whatever connects
# to it reaches only what the command itself starts. Root gets a plain network
# namespace; anyone else gets one inside a user namespace, where they are root
# and so may listen on port 80 too.
#
#   netns-enter.sh --probe            exit 0 when such a namespace can be made
#   netns-enter.sh COMMAND [ARG...]   run COMMAND there, with its exit code
set -eu

# `ip` lives in sbin, which an ordinary user's PATH often lacks.
PATH="$PATH:/usr/sbin:/sbin"
export PATH

if [ "$(id -u)" -eq 0 ]; then
    NamespaceFlags="-n"
else
    NamespaceFlags="-rn"
fi

if [ "${1:-}" = "--probe" ]; then
    exec unshare "$NamespaceFlags" sh -c 'ip link set lo up'
fi
if [ "$#" -eq 0 ]; then
    echo "usage: $0 --probe | COMMAND [ARG...]" >&2
    exit 2
fi
exec unshare "$NamespaceFlags" sh -c 'ip link set lo up && exec "$@"' netns-enter "$@"
