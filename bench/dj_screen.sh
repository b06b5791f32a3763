#!/usr/bin/env bash
# dj_screen.sh <build dir> [seconds]: the DJ screen at 1200 × 720 in a real window (private Xvfb
# with openbox, software OpenGL, a PulseAudio null sink), first with both decks playing and their
# waves scrolling, then with everything paused. For each phase one line: the app's processor time
# in per cent of one core, the frames drawn per second and the playhead steps per second (each
# step moves the waves, the jogs and the deck times), over `seconds` after 3 s of settling.
# KESTOVA_THREADS=1 adds the busiest threads while both decks play.
set -euo pipefail
if [[ -z "${KV_DJ_BENCH_INNER:-}" ]]; then
  export KV_DJ_BENCH_INNER=1
  exec xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" dbus-run-session -- "$0" "$@"
fi
build=$(cd "$1" && pwd); seconds=${2:-10}; out=; lang=en_US.UTF-8
here=$(dirname "$(realpath "$0")")
source "$here/../tests/support/app_session.sh"
source "$here/../tests/dj/dj_probe.sh"
app_session_begin dj_screen_bench
dj_library
dj_open QT_LOGGING_RULES="qt.scenegraph.time.renderloop=true"

echo "drag djTrackRow_0 djDeckA" >&3; wait_for "drag djTrackRow_0 djDeckA done" 100
echo "drag djTrackRow_1 djDeckB" >&3; wait_for "drag djTrackRow_1 djDeckB done" 100
ask "item djDeckB/djDeckTrack text" "item djDeckB/djDeckTrack text=Kick 120" 150
sleep 2
ask "tap djDeckA/djDeckPlay" "tap djDeckA/djDeckPlay done" 20
ask "item djDeckA/djDeckPlay playing" "item djDeckA/djDeckPlay playing=true" 150
ask "tap djDeckB/djDeckPlay" "tap djDeckB/djDeckPlay done" 20
ask "item djDeckB/djDeckPlay playing" "item djDeckB/djDeckPlay playing=true" 150

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$app_pid/stat"; }
frames() { grep -ci "frame rendered\|frame swapped\|- Frame" "$work/err" || true; }
steps() {
  local n; n=$(grep -c "item djScreen playheadSteps=" "$work/out" || true)
  echo "item djScreen playheadSteps" >&3
  for _ in $(seq 50); do
    [[ $(grep -c "item djScreen playheadSteps=" "$work/out" || true) -gt $n ]] && break
    sleep 0.05
  done
  grep "item djScreen playheadSteps=" "$work/out" | tail -1 | sed 's/.*=//'
}
phase() {
  sleep 3
  local c0 f0 s0 c1 f1 s1; c0=$(cpu); f0=$(frames); s0=$(steps); sleep "$seconds"; c1=$(cpu); f1=$(frames); s1=$(steps)
  awk -v n="$1" -v c=$((c1 - c0)) -v t="$ticks" -v s="$seconds" -v f=$((f1 - f0)) -v h=$((s1 - s0)) \
    'BEGIN { printf "%-22s cpu %6.1f %%  frames %6.1f/s  playhead steps %6.1f/s\n", n, 100 * c / t / s, f / s, h / s }'
}
phase "both decks playing"
if [[ -n "${KESTOVA_THREADS:-}" ]]; then  # the busiest threads over two seconds
  for t in /proc/$app_pid/task/*; do echo "$(awk '{print $14 + $15}' $t/stat) $(cat $t/comm)"; done >"$work/t0"; sleep 2
  for t in /proc/$app_pid/task/*; do echo "$(awk '{print $14 + $15}' $t/stat) $(cat $t/comm)"; done >"$work/t1"
  paste "$work/t0" "$work/t1" | awk -v t="$ticks" '{ printf "%6.1f %%  %s\n", 100 * ($3 - $1) / t / 2, $2 }' | sort -rn | head -8
fi
ask "tap djPauseAll" "tap djPauseAll done" 20
ask "item djDeckB/djDeckPlay playing" "item djDeckB/djDeckPlay playing=false" 100
phase "paused"
stop_app
