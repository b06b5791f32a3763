#!/usr/bin/env bash
# app_start_ab.sh <app A> <app B> <data folder> [runs] [program C ...]: app_start.sh's time to the
# first frame for two builds in alternating runs (A, B, A, B ...) on one private Xvfb display with
# openbox and one home folder, so that both meet the same machine load and the same warm caches;
# prints every run and each build's median. Further programs (C, D ...) take their turns in the
# same rounds, e.g. build/bench/bare_quick_window as the bare Qt Quick window to compare with.
set -euo pipefail
if [[ -z "${KV_START_INNER:-}" ]]; then
  KV_START_INNER=1 exec xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" "$0" "$@"
fi
apps=("$(realpath "$1")" "$(realpath "$2")"); data=$(realpath "$3"); runs=${4:-7}
shift 4 2>/dev/null || shift $#
for extra in "$@"; do apps+=("$(realpath "$extra")"); done
names=(A B C D E F)
here=$(dirname "$(realpath "$0")")
source "$here/support/window_session.sh"
source "$here/support/first_frame.sh"
declare -A times=()
for ((i = 0; i < runs; i++)); do
  for k in "${!apps[@]}"; do
    ms=$(first_frame "$i-$k" "${apps[$k]}")
    echo "run $i ${names[$k]}: $ms ms"
    times[$k]+="$ms "
  done
done
for k in "${!apps[@]}"; do
  printf '%s\n' ${times[$k]} | sort -n | awk -v name="${names[$k]}" \
    '{ v[NR] = $1 } END { printf "%s: median %d ms of %d runs (%d-%d)\n", name, v[int((NR + 1) / 2)], NR, v[1], v[NR] }'
done
