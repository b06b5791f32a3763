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
here=$(dirname "$(realpath "$0")")
source "$here/support/window_session.sh"
source "$here/support/first_frame.sh"
declare -A times=([0]="" [1]="")
for ((i = 0; i < runs; i++)); do
  for k in 0 1; do
    n=$i-$k
    ms=$(first_frame "$n" "${apps[$k]}")
    echo "run $i ${k/0/A}: $ms ms" | sed 's/ 1:/ B:/'
    times[$k]+="$ms "
  done
done
for k in 0 1; do
  printf '%s\n' ${times[$k]} | sort -n | awk -v name="$([[ $k == 0 ]] && echo A || echo B)" \
    '{ v[NR] = $1 } END { printf "%s: median %d ms of %d runs (%d-%d)\n", name, v[int((NR + 1) / 2)], NR, v[1], v[NR] }'
done
