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
here=$(dirname "$(realpath "$0")")
source "$here/support/window_session.sh"
source "$here/support/first_frame.sh"
times=()
for ((i = 0; i < runs; i++)); do
  ms=$(first_frame "$i" "$app")
  echo "run $i: $ms ms"
  times+=("$ms")
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { printf "median %d ms of %d runs\n", v[int((NR + 1) / 2)], NR }'
