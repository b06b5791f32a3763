#!/usr/bin/env bash
# app_idle.sh <app> <data folder> <media file> [seconds]: the app's processor time and frames drawn
# while it plays and while it is paused, in a real window: a private Xvfb display with openbox,
# software OpenGL, and a PulseAudio daemon with one null sink. The app plays the launched file on
# the listening home (then, still playing, each route of KESTOVA_PLAYING_ROUTES and the home
# again), then Space pauses it, then it shows the tracks screen (or each route of KESTOVA_ROUTES,
# separated by spaces). For each phase one line: the phase, the processor time in per cent of one
# core and the frames drawn over `seconds`, measured KESTOVA_SETTLE seconds (3) after the change.
set -euo pipefail
if [[ -z "${KV_IDLE_INNER:-}" ]]; then
  KV_IDLE_INNER=1 exec xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" "$0" "$@"
fi
app=$(realpath "$1"); data=$(realpath "$2"); media=$(realpath "$3"); seconds=${4:-10}
source "$(dirname "$(realpath "$0")")/support/desktop_session.sh"
start_app "" APPDATA="$data" LIBGL_ALWAYS_SOFTWARE=1 QT_LOGGING_RULES="qt.scenegraph.time.renderloop=true" \
  "$app" "$media"
until grep -q "probe: ready" "$work/out"; do sleep 0.1; done
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
frames() { grep -ci "frame rendered\|frame swapped\|- Frame" "$work/err" || true; }
phase() {
  sleep "${KESTOVA_SETTLE:-3}"  # let the change settle
  local c0 f0 c1 f1; c0=$(cpu); f0=$(frames); sleep "$seconds"; c1=$(cpu); f1=$(frames)
  awk -v n="$1" -v c=$((c1 - c0)) -v t="$ticks" -v s="$seconds" -v f=$((f1 - f0)) \
    'BEGIN { printf "%-16s cpu %6.1f %%  frames %5d\n", n, 100 * c / t / s, f }'
}
echo "go /listen" >&3
until echo playback >&3 && sleep 0.3 && grep -q "probe: playback playing" "$work/out"; do :; done
phase "playing, home"
for route in ${KESTOVA_PLAYING_ROUTES:-}; do
  echo "go $route" >&3
  phase "playing, ${route##*/}"
done
[[ -n "${KESTOVA_PLAYING_ROUTES:-}" ]] && echo "go /listen" >&3 && sleep 1
if [[ -n "${KESTOVA_PERF:-}" ]]; then perf record -q -o "$KESTOVA_PERF" -p "$pid" -- sleep 4 >/dev/null 2>&1; fi
if [[ -n "${KESTOVA_THREADS:-}" ]]; then  # the busiest threads meanwhile
  for t in /proc/$pid/task/*; do echo "$(awk '{print $14 + $15}' $t/stat) $(cat $t/comm)"; done | sort -rn | head -8
fi
[[ -n "${KESTOVA_SHOT:-}" ]] && { echo "screenshot $KESTOVA_SHOT" >&3; sleep 1; }
xdotool search --pid "$pid" --onlyvisible windowactivate --sync >/dev/null 2>&1 || true
xdotool key space
phase "paused, home"
for route in ${KESTOVA_ROUTES:-/listen/music/tracks}; do
  echo "go $route" >&3
  phase "paused, ${route##*/}"
done
echo "close-window" >&3
wait "$pid" || true
