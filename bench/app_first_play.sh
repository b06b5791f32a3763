#!/usr/bin/env bash
# app_first_play.sh <app> <data folder> [runs]: how long the app takes from being asked to play a
# file to playing it, for the first file of the run (which pays for loading the media player) and
# for a second one, once per run in a fresh process, in a real window (a private Xvfb display with
# openbox) with a PulseAudio daemon whose one output is a null sink. The data folder is the one
# APPDATA names (e.g. from make_music_library). After the tracks screen has opened and the process
# has settled (KV_PLAY_SETTLE seconds, default 8), a second start of the app hands it a 20 s tone
# to play; the time runs from the running app's receipt of it ("probe: args") to the first answer
# "playing" of the playback probe, asked every 10 ms. Prints every run and the medians in ms.
set -euo pipefail
if [[ -z "${KV_PLAY_INNER:-}" ]]; then
  KV_PLAY_INNER=1 exec xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" "$0" "$@"
fi
app=$(realpath "$1"); data=$(realpath "$2"); runs=${3:-3}
settle=${KV_PLAY_SETTLE:-8}
source "$(dirname "$(realpath "$0")")/support/desktop_session.sh"
for name in first second; do
  ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=440:duration=20" "$work/$name.mp3"
done
now_ms() { date +%s%3N; }
# Hands `file` to the running app and prints the milliseconds from its receipt to "playing".
play() {
  local file=$1 title seen from start
  title=$(basename "$file" .mp3)
  from=$(grep -c "" "$work/out$i" || true)
  APPDATA=$data QT_QPA_PLATFORM=xcb "$app" "$file" >/dev/null 2>&1 &
  until tail -n +"$((from + 1))" "$work/out$i" | grep -q "probe: args"; do sleep 0.005; done
  start=$(now_ms)
  while :; do
    seen=$(grep -c "probe: playback playing .* $title$" "$work/out$i" || true)
    ((seen > 0)) && break
    echo "playback" >&3
    sleep 0.01
  done
  echo $(($(now_ms) - start))
}
firsts=(); seconds=()
for ((i = 0; i < runs; i++)); do
  start_app "$i" APPDATA="$data" LIBGL_ALWAYS_SOFTWARE=1 "$app"
  until grep -qs "probe: ready" "$work/out$i"; do sleep 0.1; done
  echo "go /listen/music/tracks" >&3
  sleep "$settle"
  mapped=no; grep -q libmpv "/proc/$pid/maps" && mapped=yes
  a=$(play "$work/first.mp3")
  b=$(play "$work/second.mp3")
  echo "run $i: libmpv loaded before the first play: $mapped; first play $a ms, second $b ms"
  firsts+=("$a"); seconds+=("$b")
  echo "close-window" >&3
  wait "$pid" 2>/dev/null || true
  exec 3>&-
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "median of $runs runs: first play $(median "${firsts[@]}") ms, second play $(median "${seconds[@]}") ms"
