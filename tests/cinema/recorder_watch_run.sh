#!/usr/bin/env bash
# A recording played from the recorder's recent list in the real app under Xvfb and openbox, on a
# PulseAudio null sink: a 1600 × 1000 recording in the list, its row's Play pressed with a real
# pointer, opens the watch screen with the whole frame drawn, contained in the video area (pixels
# of the screen itself, read through the X server, at the corners of where the frame must be and
# beside it); Back returns to the recorder page. In English and in French, no QML warning.
# Screenshots go to <out dir> when given.
#
#   recorder_watch_run.sh <build dir> [<out dir>]
set -euo pipefail
source "$(dirname "$0")/../support/app_session.sh"
app_session_run KV_RECORDER_WATCH_INNER recorder_watch_run "$0" "$@"
shot_prefix=recorder-watch-

# One "item <name> <property>" answer's value.
value_of() { answer "item $1 $2" | sed 's/^[^=]*=//'; }
# The frame is a flat green: a pixel of it is green whatever the scaling.
is_frame() { read -r r g b <<<"$1"; (( g > 150 && r < 90 && b < 130 )); }

folder=$work/home/Videos/Kestova
mkdir -p "$folder"
recording=$folder/recording-1600x1000.mp4
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "color=c=0x20c040:size=1600x1000:rate=25:duration=40" \
  -f lavfi -i "sine=duration=40" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$recording"
size=$(stat -c %s "$recording")

set_up_app tourDone true recordings "[{\"path\":\"$recording\",\"seconds\":40,\"size\":$size,\"format\":\"mp4\"}]"

for lang in en_US.UTF-8 fr_FR.UTF-8; do
  short=${lang%%_*}
  sqlite3 "$data/kestova.db" "insert or replace into playback_state(key, value, updated_at) values('kv:lang','$short',0);"
  start_app
  echo "resize 1280 800" >&3
  go_to /get/recorder
  ask "item recentRow0 visible" "item recentRow0 visible=true" 100
  sleep 0.5; shot "recorder.png"
  click recentPlay
  route_is '/listen/cinema/watch$'
  now_is playback "probe: playback " "probe: playback playing [1-9][0-9][0-9][0-9]* " 200
  xdotool mousemove 5 5; sleep 1.5
  shot "playing.png"

  # Where the frame must be: the video area's rectangle on the screen, and in it the 1600 × 1000
  # frame contained and centred.
  at=$(answer "where watchVideoArea" | cut -d' ' -f4-); read -r cx cy <<<"$at"
  w=$(value_of watchVideoArea width); h=$(value_of watchVideoArea height)
  w=${w%.*}; h=${h%.*}
  (( w > 200 && h > 200 )) || fail "the video area is $w × $h"
  if (( w * 1000 > h * 1600 )); then fh=$h; fw=$(( h * 1600 / 1000 )); else fw=$w; fh=$(( w * 1000 / 1600 )); fi
  left=$(( cx - fw / 2 )); top=$(( cy - fh / 2 ))
  inset_x=$(( fw / 25 )); inset_y=$(( fh / 25 ))
  for corner in "$(( left + inset_x )) $(( top + inset_y ))" "$(( left + fw - inset_x )) $(( top + inset_y ))" \
                "$(( left + inset_x )) $(( top + fh - inset_y ))" "$(( left + fw - inset_x )) $(( top + fh - inset_y ))" \
                "$cx $cy"; do
    # shellcheck disable=SC2086  # "x y"
    colour=$(pixel $corner)
    is_frame "$colour" || fail "$short: the frame is not drawn at $corner (the area $w × $h around $cx $cy): rgb $colour"
  done
  # Beside a pillar-boxed frame lies the player's background, not the frame.
  if (( fw + 40 < w )); then
    colour=$(pixel $(( cx - w / 2 + 8 )) "$cy")
    is_frame "$colour" && fail "$short: the frame spills beside itself: rgb $colour"
  fi

  click watchBack
  route_is '/get/recorder$'
  ask "item recentRow0 visible" "item recentRow0 visible=true" 100
  no_qml_warnings Kestova/ "the recorder and the watch screen"
  stop_app
done
echo "recorder watch run: ok"
