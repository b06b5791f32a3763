#!/usr/bin/env bash
# Frame times while switching between two loaded tabs: Ctrl+Tab pressed N times, the scene
# graph's own timing lines (qt.scenegraph.time.renderloop) collected, the GUI thread's share of
# each frame summed (polish + sync + render for the basic loop, polish + sync for the threaded one),
# and, per switch, how many frames passed between the shortcut and the new page view's showing.
# Usage: bench/browser_tab_switch.sh <build dir> [switches]   (not part of the test run)
set -euo pipefail
if [[ -z "${KV_BENCH_INNER:-}" ]]; then
  KV_BENCH_INNER=1 exec xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" "$0" "$@"
fi
build=$(realpath "$1"); switches=${2:-20}
source "$(dirname "$(realpath "$0")")/support/window_session.sh"
mkdir "$work/site"
printf '<!doctype html><title>A</title><body style="background:#c33"><h1>Page A</h1>' > "$work/site/a.html"
printf '<!doctype html><title>B</title><body style="background:#33c"><h1>Page B</h1>' > "$work/site/b.html"
port=$((20000 + RANDOM % 20000))
(cd "$work/site" && exec python3 -m http.server "$port" --bind 127.0.0.1 >/dev/null 2>&1) &
start_app "" APPDATA="$work/data" QTWEBENGINE_DISABLE_SANDBOX=1 \
  QT_LOGGING_RULES="qt.scenegraph.time.renderloop=true;kestova.browser.keys.debug=true;kestova.browser.views.debug=true" \
  QTWEBENGINE_CHROMIUM_FLAGS="--disable-background-networking --disable-component-update --no-pings --disable-breakpad" \
  "$build/runner/kestova_media"
for _ in $(seq 300); do grep -q "probe: ready" "$work/out" && break; sleep 0.1; done
sleep 2; echo "go /get/browser" >&3; sleep 4
xdotool key --clearmodifiers ctrl+l; xdotool type --delay 5 "http://127.0.0.1:$port/a.html"; xdotool key Return; sleep 3
xdotool key --clearmodifiers ctrl+t; sleep 1
xdotool key --clearmodifiers ctrl+l; xdotool type --delay 5 "http://127.0.0.1:$port/b.html"; xdotool key Return; sleep 4
start=$(wc -l < "$work/err")
for _ in $(seq "$switches"); do xdotool key --clearmodifiers ctrl+Tab; sleep 0.4; done
sleep 1
tail -n +"$start" "$work/err" | grep -E "renderloop|shortcut Ctrl|page view shown" > "$work/frames" || true
python3 - "$work/frames" <<'PY'
import re, sys, statistics
gui = []
lag = []          # frames between a shortcut and the page view shown
pending = None
for line in open(sys.argv[1]):
    if "shortcut Ctrl" in line:
        pending = 0
        continue
    if "page view shown" in line:
        if pending is not None: lag.append(pending)
        pending = None
        continue
    if pending is not None: pending += 1
    nums = dict((k, float(v)) for k, v in re.findall(r"(polish|sync|render|lock|blockedForSync|animations)=(\d+(?:\.\d+)?)", line))
    if "'basic'" in line or "Frame rendered" in line:
        gui.append(nums.get("polish", 0) + nums.get("sync", 0) + nums.get("render", 0))
    elif "Frame prepared" in line:
        gui.append(nums.get("polish", 0) + nums.get("lock", 0) + nums.get("blockedForSync", 0))
if not gui:
    print("no frame timing lines"); sys.exit(0)
gui.sort()
print(f"switches={len(lag)} frames_before_show_max={max(lag) if lag else 'n/a'} (the shown view is in the next frame)")
print(f"frames={len(gui)} gui_ms_median={statistics.median(gui):.1f} gui_ms_p95={gui[int(0.95*(len(gui)-1))]:.1f} gui_ms_max={gui[-1]:.1f}")
PY
echo "close-window" >&3; sleep 2
