#!/usr/bin/env bash
# Every route of the real app, in English and French, dark and light: the app runs under Xvfb and
# openbox on a PulseAudio null sink and a private session bus, over the shared fixture library,
# and the run fails on any QML warning or error it writes while it opens the routes (see
# visit_routes.py). Screenshots of every route go to <out dir> when one is given.
#
#   visit_routes.sh <build dir> [<out dir>] [<language>:<theme> ...]   (default: en:dark fr:light)
set -euo pipefail
if [[ -z "${KV_ROUTES_INNER:-}" ]]; then
  export KV_ROUTES_INNER=1
  exec xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" dbus-run-session -- "$0" "$@"
fi
exec python3 "$(dirname "$(realpath "$0")")/visit_routes.py" "$@"
