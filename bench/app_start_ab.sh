#!/usr/bin/env bash
# app_start_ab.sh <app A> <app B> <data folder> [runs]: app_start.sh's time to the first frame for
# two builds in alternating runs (A, B, A, B ...) on one private Xvfb display with openbox and one
# home folder, so that both meet the same machine load and the same warm caches; prints every
# run and each build's median.
set -euo pipefail
if [[ -z "${KV_START_INNER:-}" ]]; then
  KV_START_INNER=1 exec xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" "$0" "$@"
fi
apps=("$(realpath "$1")" "$(realpath "$2")"); data=$(realpath "$3"); runs=${4:-7}
work=$(mktemp -d); trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/run; mkdir -m 0700 "$XDG_RUNTIME_DIR"
export HOME=$work/home; mkdir "$HOME"
openbox >/dev/null 2>&1 &
declare -A times=([0]="" [1]="")
for ((i = 0; i < runs; i++)); do
  for k in 0 1; do
    n=$i-$k
    mkfifo "$work/in$n"
    APPDATA=$data QT_QPA_PLATFORM=xcb KESTOVA_STARTUP_TIMING=1 KESTOVA_TEST_PROBE=1 \
      "${apps[$k]}" <"$work/in$n" >"$work/out$n" 2>"$work/err$n" &
    pid=$!
    exec 3>"$work/in$n"
    until grep -q "first frame after" "$work/err$n"; do sleep 0.05; done
    ms=$(sed -n 's/.*first frame after \([0-9]*\) ms.*/\1/p' "$work/err$n" | head -1)
    echo "run $i ${k/0/A}: $ms ms" | sed 's/ 1:/ B:/'
    times[$k]+="$ms "
    until grep -q "probe: ready" "$work/out$n"; do sleep 0.05; done
    echo "close-window" >&3
    wait "$pid" || true
    exec 3>&-
  done
done
for k in 0 1; do
  printf '%s\n' ${times[$k]} | sort -n | awk -v name="$([[ $k == 0 ]] && echo A || echo B)" \
    '{ v[NR] = $1 } END { printf "%s: median %d ms of %d runs (%d-%d)\n", name, v[int((NR + 1) / 2)], NR, v[1], v[NR] }'
done
