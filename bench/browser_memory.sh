#!/usr/bin/env bash
# The resident memory of the app with N web tabs open (QtWebEngine's processes included): sums
# the PSS and RSS of kestova_media and all its descendants once the pages have loaded.
# Usage: bench/browser_memory.sh <build dir> <tab count>   (runs its own Xvfb, openbox and a
# loopback web server; not part of the test run)
set -euo pipefail
if [[ -z "${KV_BENCH_INNER:-}" ]]; then
  KV_BENCH_INNER=1 exec xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" "$0" "$@"
fi
build=$(realpath "$1"); tabs=$2
source "$(dirname "$(realpath "$0")")/support/window_session.sh"
mkdir "$work/site"
for i in $(seq "$tabs"); do
  printf '<!doctype html><title>Page %s</title><h1>Page %s</h1><p>%s</p>' "$i" "$i" "$(head -c 3000 /dev/zero | tr '\0' 'x')" > "$work/site/p$i.html"
done
port=$((20000 + RANDOM % 20000))
(cd "$work/site" && exec python3 -m http.server "$port" --bind 127.0.0.1 >/dev/null 2>&1) &
start_app "" APPDATA="$work/data" QTWEBENGINE_DISABLE_SANDBOX=1 \
  QTWEBENGINE_CHROMIUM_FLAGS="--disable-background-networking --disable-component-update --no-pings --disable-breakpad" \
  "$build/runner/kestova_media"
for _ in $(seq 300); do grep -q "probe: ready" "$work/out" && break; sleep 0.1; done
sleep 2; echo "go /get/browser" >&3; sleep 4
for i in $(seq "$tabs"); do
  [[ $i -gt 1 ]] && { xdotool key --clearmodifiers ctrl+t; sleep 1; }
  xdotool key --clearmodifiers ctrl+l; xdotool type --delay 5 "http://127.0.0.1:$port/p$i.html"; xdotool key Return
  sleep 3
done
sleep 8
tree() { echo "$1"; for c in $(cat /proc/"$1"/task/*/children 2>/dev/null); do tree "$c"; done; }
pss=0; rss=0; n=0
for p in $(tree "$pid"); do
  r=$(awk '/^Pss:/{p=$2} /^Rss:/{r=$2} END{print p" "r}' /proc/"$p"/smaps_rollup 2>/dev/null || echo "0 0")
  pss=$((pss + ${r% *})); rss=$((rss + ${r#* })); n=$((n + 1))
done
echo "tabs=$tabs processes=$n pss_mib=$((pss / 1024)) rss_mib=$((rss / 1024))"
echo "close-window" >&3; sleep 2
