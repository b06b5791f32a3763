#!/usr/bin/env bash
# app_start.sh <app> <data folder> [runs]: the time from process start to the first frame of the
# app (KESTOVA_STARTUP_TIMING=1), once per run in a fresh process, on a private Xvfb display with
# openbox; prints every run and the median. The data folder is the one APPDATA names (e.g. from
# make_music_library, with its onboarding done for a returning user).
set -euo pipefail
if [[ -z "${KV_START_INNER:-}" ]]; then
  KV_START_INNER=1 exec xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" "$0" "$@"
fi
app=$(realpath "$1"); data=$(realpath "$2"); runs=${3:-5}
work=$(mktemp -d); trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/run; mkdir -m 0700 "$XDG_RUNTIME_DIR"
export HOME=$work/home; mkdir "$HOME"
openbox >/dev/null 2>&1 &
times=()
for ((i = 0; i < runs; i++)); do
  mkfifo "$work/in$i"
  APPDATA=$data QT_QPA_PLATFORM=xcb KESTOVA_STARTUP_TIMING=1 KESTOVA_TEST_PROBE=1 \
    "$app" <"$work/in$i" >"$work/out$i" 2>"$work/err$i" &
  pid=$!
  exec 3>"$work/in$i"
  until grep -q "first frame after" "$work/err$i"; do sleep 0.05; done
  ms=$(sed -n 's/.*first frame after \([0-9]*\) ms.*/\1/p' "$work/err$i" | head -1)
  echo "run $i: $ms ms"
  times+=("$ms")
  until grep -q "probe: ready" "$work/out$i"; do sleep 0.05; done
  echo "close-window" >&3
  wait "$pid" || true
  exec 3>&-
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { printf "median %d ms of %d runs\n", v[int((NR + 1) / 2)], NR }'
