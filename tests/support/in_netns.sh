#!/bin/sh
# Runs a command in a network namespace of its own whose only interface is the loopback one, up:
# nothing the command starts (the app, its tools, its browser pages) can reach beyond this
# machine, while servers on 127.0.0.1 inside it answer as usual.
#
#   in_netns.sh <command> [arguments...]
set -eu
if [ "$#" -lt 1 ]; then
  echo "usage: $0 <command> [arguments...]" >&2
  exit 2
fi
exec unshare --net -- sh -c 'ip link set lo up && exec "$@"' in_netns "$@"
