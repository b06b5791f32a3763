#!/usr/bin/env bash
# The screenshot shortcuts of the real app end to end: a private X server (1920x1080) with openbox,
# a session bus and a PulseAudio null sink; see capture_app.py.
#
#   capture_app.sh <build dir> [<screenshot dir>]
set -euo pipefail
if [[ -z "${KV_CAPTURE_INNER:-}" ]]; then
  export KV_CAPTURE_INNER=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" dbus-run-session -- "$0" "$@"
fi
exec python3 "$(dirname "$(realpath "$0")")/capture_app.py" "$@"
