#!/bin/sh
# Runs a command on a private X server with the openbox window manager (frameless windows need a
# real window manager for system moves and resizes). KV_XVFB_SCREEN sets the screen (default
# 1920x1080x24). The command starts once openbox manages the screen (it has named itself on the
# root window), however long a loaded machine takes to get it there.
set -e
exec xvfb-run -a -s "-screen 0 ${KV_XVFB_SCREEN:-1920x1080x24}" sh -c '
openbox >/dev/null 2>&1 & wm=$!
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 1200 ] || ! kill -0 $wm 2>/dev/null; then echo "with_openbox: openbox did not start" >&2; exit 1; fi
  sleep 0.05
done
QT_QPA_PLATFORM=xcb "$@"; rc=$?; kill $wm 2>/dev/null; exit $rc' with_openbox "$@"
