#!/usr/bin/env bash
# The sidebar as a person sees it, in the real app under Xvfb and openbox on a PulseAudio null sink,
# driven with a real pointer (xdotool) and read from the X server's pixels:
# - on screens without an entry (the search results, Now playing) no entry is drawn active, after
#   Playlists was clicked and the search typed with the pointer away from the sidebar;
# - while a conversion runs, the PC tools entry carries its "●" badge, and loses it once the run is
#   stopped.
# Screenshots go to <out dir> when given.
#
#   sidebar_app_run.sh <build dir> [<out dir>] [<language>]
set -euo pipefail
source "$(dirname "$0")/../../../../tests/support/app_session.sh"
app_session_run KV_SIDEBAR_INNER sidebar_app_run "$0" "$@"
shot_prefix=sidebar-

set_up_app tourDone true

# The pointer rests over the page, away from the sidebar and every control.
away() { park 800 650 0.5; }
# The drawn colour inside the left end of an entry's row (its fill when active, the rail's colour
# when not).
row_colour() {  # <entry route>
  local at; at=$(answer "where nav:$1") || fail "where nav:$1: no answer"
  read -r _ _ _ x y <<<"$at"
  pixel $(( x - 92 )) "$y"
}
# No entry is drawn as the active one: Playlists' row looks as Artists' row does.
none_drawn_active() {  # <what>
  local playlists artists
  playlists=$(row_colour /listen/music/playlists); artists=$(row_colour /listen/music/artists)
  [[ "$playlists" == "$artists" ]] || fail "$1: Playlists is drawn active ($playlists, an idle row is $artists)"
}

start_app
echo "resize 1400 900" >&3
go_to /listen/music/tracks
sleep 1
click "nav:/listen/music/playlists"
route_is /listen/music/playlists
away
# The measure tells an active row from an idle one.
sleep 0.5
[[ "$(row_colour /listen/music/playlists)" != "$(row_colour /listen/music/artists)" ]] ||
  fail "the active Playlists row is drawn as an idle one"
click searchField; sleep 0.3
xdotool type --delay 40 "harbour"
route_is "/listen/search?q=harbour"
away
none_drawn_active "the search results"
shot "search.png"
click queueButton
route_is "/now?tab=queue"
away
none_drawn_active "Now playing"
shot "now.png"

# A conversion of a long recording: the PC tools entry shows "●" while it runs.
mkdir -p "$HOME/Recordings"
ffmpeg -v error -f lavfi -i "sine=frequency=330:sample_rate=44100:duration=3600" -c:a flac "$HOME/Recordings/long.flac"
go_to /get/convert
ask "item convertScreen visible" "item convertScreen visible=true" 100
click addFilesButton; sleep 1.5
send "key Ctrl+L"; sleep 0.3; send "type $HOME/Recordings/long.flac"; sleep 0.3; send "key Return"
ask "item jobList count" "item jobList count=1" 100
ask "item nav:/get/convert badgeText" "badgeText=$" 10
click convertButton
ask "item stopButton visible" "item stopButton visible=true" 100
go_to /get
ask "item nav:/get/convert badgeText" "badgeText=●" 100
away; sleep 0.5
shot "converting.png"
go_to /get/convert
click stopButton
ask "item convertButton visible" "item convertButton visible=true" 100
go_to /get
ask "item nav:/get/convert badgeText" "badgeText=$" 100
no_qml_warnings Kestova/Shell/ "the sidebar"
stop_app
echo "sidebar app run: ok"
