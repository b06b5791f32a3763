#!/usr/bin/env bash
# capture_shortcuts.sh <build dir> [presses]: the screenshot shortcuts of the real app on a private
# 1920x1080 X server with openbox: the time from the full-screen shortcut (pressed through the X
# server) to the saved PNG, and from the area shortcut to the overlay on screen; every press and
# the medians (see capture_shortcuts.py).
set -euo pipefail
if [[ -z "${KV_CAPTURE_INNER:-}" ]]; then
  export KV_CAPTURE_INNER=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" dbus-run-session -- "$0" "$@"
fi
exec python3 "$(dirname "$(realpath "$0")")/capture_shortcuts.py" "$@"
