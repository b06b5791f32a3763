#!/usr/bin/env bash
# app_memory.sh <app> <data folder> [runs]: the app's resident memory with the tracks list open, in
# a real window (a private Xvfb display with openbox, software OpenGL), once per run in a fresh
# process. The data folder is the one APPDATA names (e.g. from make_music_library). After the
# tracks screen opens, the process is left until its resident size has changed by less than 1 MiB
# over 5 s ("open"), and again KV_MEMORY_REST seconds later (default 40, past the 30 s after which
# the core gives back the shared connection's page cache; 0: not measured) ("at rest"). For each
# one line per run: VmRSS, RssAnon, RssFile, RssShmem, the peak (VmHWM) and the number of
# processes the app started (their own RSS summed), all in MiB; then the medians.
#   KV_MEMORY_ROUTE   the screen to measure (default /listen/music/tracks)
#   KV_MEMORY_MAPS=N  also the N largest mappings by RSS of the last run (from /proc/<pid>/smaps)
#   KV_MEMORY_SMAPS=<file>  also a copy of /proc/<pid>/smaps and of the threads' names of the last run
#   KV_MEMORY_HEAPTRACK=<file>  run the app under heaptrack (one run) and write its profile there;
#                     the last run's app is then killed after its figures, so that the profile's
#                     "leaked" bytes (heaptrack_print -l) are what its heap held at that moment
set -euo pipefail
if [[ -z "${KV_MEMORY_INNER:-}" ]]; then
  KV_MEMORY_INNER=1 exec xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" "$0" "$@"
fi
app=$(realpath "$1"); data=$(realpath "$2"); runs=${3:-3}
route=${KV_MEMORY_ROUTE:-/listen/music/tracks}
source "$(dirname "$(realpath "$0")")/support/window_session.sh"
mib() { awk -v k="$1:" '$1 == k { printf "%d", $2 / 1024 }' "/proc/$2/status"; }
descendants() { for c in $(cat /proc/"$1"/task/*/children 2>/dev/null); do echo "$c"; descendants "$c"; done; }
rest=${KV_MEMORY_REST:-40}
lines=(); rested=()
# One line of the figures now; kept for the medians under `open` or `at rest`.
report() {
  local kids=0 kids_rss=0 c line rss anon file shm hwm nk krss
  for c in $(descendants "$pid"); do
    kids=$((kids + 1)); kids_rss=$((kids_rss + $(mib VmRSS "$c" || echo 0)))
  done
  line=$(printf "%d %d %d %d %d %d %d" "$(mib VmRSS "$pid")" "$(mib RssAnon "$pid")" "$(mib RssFile "$pid")" \
    "$(mib RssShmem "$pid")" "$(mib VmHWM "$pid")" "$kids" "$kids_rss")
  read -r rss anon file shm hwm nk krss <<<"$line"
  printf "run %d, %-7s VmRSS %d  RssAnon %d  RssFile %d  RssShmem %d  VmHWM %d  children %d (%d)  %s\n" \
    "$i" "$1:" "$rss" "$anon" "$file" "$shm" "$hwm" "$nk" "$krss" "$2"
  if [[ $1 == open ]]; then lines+=("$line"); else rested+=("$line"); fi
}
for ((i = 0; i < runs; i++)); do
  launcher=()
  if [[ -n "${KV_MEMORY_HEAPTRACK:-}" ]]; then launcher=(heaptrack -o "$KV_MEMORY_HEAPTRACK"); fi
  start_app "$i" APPDATA="$data" LIBGL_ALWAYS_SOFTWARE=1 "${launcher[@]}" "$app"
  job=$pid
  until grep -qs "probe: ready" "$work/out$i"; do sleep 0.1; done
  pid=$job  # under heaptrack: the app process below it
  for c in $(descendants "$job"); do [[ $(cat /proc/"$c"/comm) == kestova_media ]] && { pid=$c; break; }; done
  echo "go $route" >&3
  last=0; stable=0
  for ((t = 0; t < 120 && stable < 5; t++)); do
    sleep 1
    now=$(mib VmRSS "$pid")
    if ((now - last <= 1 && last - now <= 1)); then stable=$((stable + 1)); else stable=0; fi
    last=$now
  done
  report "open" "settled after ${t}s"
  if ((rest > 0)); then sleep "$rest"; report "at rest" "${rest}s later"; fi
  if [[ -n "${KV_MEMORY_MAPS:-}" && $i -eq $((runs - 1)) ]]; then
    awk '/^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6 ? $6 : "[anon]") } /^Rss:/ { rss[name] += $2 }
         END { for (n in rss) printf "%8d KiB  %s\n", rss[n], n }' "/proc/$pid/smaps" | sort -rn | head -"$KV_MEMORY_MAPS"
  fi
  if [[ -n "${KV_MEMORY_SMAPS:-}" && $i -eq $((runs - 1)) ]]; then
    cp "/proc/$pid/smaps" "$KV_MEMORY_SMAPS"; cat /proc/"$pid"/task/*/comm | sort | uniq -c | sort -rn >"$KV_MEMORY_SMAPS.threads"
  fi
  if [[ -n "${KV_MEMORY_HEAPTRACK:-}" && $i -eq $((runs - 1)) ]]; then kill -KILL "$pid"; else echo "close-window" >&3; fi
  wait "$job" 2>/dev/null || true
  exec 3>&-
done
medians() {
  local names=(VmRSS RssAnon RssFile RssShmem VmHWM) k m summary="median of $runs runs, $1:"
  shift
  for k in 1 2 3 4 5; do
    m=$(printf '%s\n' "$@" | awk -v k=$k '{ print $k }' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
    summary+="  ${names[k - 1]} $m"
  done
  echo "$summary MiB"
}
medians "open" "${lines[@]}"
((rest > 0)) && medians "at rest" "${rested[@]}"
