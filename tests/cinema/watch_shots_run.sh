#!/usr/bin/env bash
# Screenshots of the watch screen in the real app under Xvfb and openbox, on a PulseAudio null
# sink: a 1600 × 1000 recording given at launch, playing in the windowed layout at 1280 × 800
# (the whole picture drawn, contained); then a damaged file given at launch: the playback error
# view. No QML warning.
#
#   watch_shots_run.sh <build dir> [<out dir>] [<language>]
set -euo pipefail
source "$(dirname "$0")/../support/app_session.sh"
app_session_run KV_WATCH_SHOTS_INNER watch_shots_run "$0" "$@"
shot_prefix=watch-

recording=$work/recording-1600x1000.mkv
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=1600x1000:rate=25:duration=30" \
  -f lavfi -i "sine=duration=30" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$recording"
set_up_app tourDone true

start_app "$recording"
echo "resize 1280 800" >&3
route_is /listen/cinema/watch 100
now_is playback "probe: playback " "probe: playback playing [1-9][0-9][0-9][0-9]* " 200
park; sleep 1; shot "recording-1600x1000.png"

stop_app

# A damaged file given at launch: the playback error view.
head -c 65536 /dev/urandom > "$work/damaged.mkv"
start_app "$work/damaged.mkv"
echo "resize 1280 800" >&3
route_is /listen/cinema/watch 100
ask "item watchError visible" "item watchError visible=true" 200
# The card has the width it is given, inside the picture area.
ask "item watchError width" "item watchError width=520$" 50
park; sleep 1; shot "error.png"
no_qml_warnings Kestova/ "the watch screen"
stop_app
echo "watch shots run: ok"
