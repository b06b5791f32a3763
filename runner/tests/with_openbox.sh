#!/bin/sh
# Runs a command on a private X server with the openbox window manager (frameless windows need a
# real window manager for system moves and resizes). KV_XVFB_SCREEN sets the screen (default
# 1920x1080x24).
set -e
exec xvfb-run -a -s "-screen 0 ${KV_XVFB_SCREEN:-1920x1080x24}" sh -c 'openbox >/dev/null 2>&1 & wm=$!; sleep 0.5; QT_QPA_PLATFORM=xcb "$@"; rc=$?; kill $wm 2>/dev/null; exit $rc' with_openbox "$@"
