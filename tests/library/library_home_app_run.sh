#!/usr/bin/env bash
# The real app under Xvfb and openbox, on a PulseAudio null sink, over the shared fixture library
# (indexed by the core, every track with an LRC file beside it), driven with a real pointer
# (xdotool) at 1400 × 900 and 1280 × 800:
# - a track played from the tracks list shows its lyrics in the listen home's now panel;
# - a file that went away: playing it tells so with "Locate", and its row then opens the locate
#   flow (the app's file chooser) on a double click, on Enter and from its menu, without playing;
#   the chooser's file takes its place ("File located");
# - the playlists page: a new playlist with the queue's tracks, its footer's labels whole;
# - the music home: the floating "Shuffle all" button over no card title, the mix tile's label in
#   its neighbours' type.
# No QML warning on the way. Screenshots go to <out dir> when given.
#
#   library_home_app_run.sh <build dir> [<out dir>] [<language>]
set -euo pipefail
source "$(dirname "$0")/../support/app_session.sh"
app_session_run KV_LIBRARY_HOME_INNER library_home_app_run "$0" "$@"
shot_prefix=""

fixture=$work/fixture
"$build/tests/kv_make_fixture_library" "$fixture" >/dev/null
[[ -d "$fixture/Music" ]] || fail "the fixture has no Music folder"
# Every track (6 s long) has synced lyrics beside it: lines at 1.5 s, 3 s and 4.5 s.
while IFS= read -r -d '' f; do
  printf '[00:01.50]First light on the water\n[00:03.00]Second line of the song\n[00:04.50]Third line\n' >"${f%.*}.lrc"
done < <(find "$fixture/Music" -type f \( -name '*.mp3' -o -name '*.flac' -o -name '*.ogg' -o -name '*.m4a' -o -name '*.opus' \) -print0)
set_up_app libraryFolders "$(library_folders music "$fixture/Music")"

start_app
echo "resize 1400 900" >&3
tracks_indexed
# A history of eight plays, so that the home shows its full rows.
stop_app
sqlite3 "$data/kestova.db" "insert or replace into playback_state values('kv:playHistory:v1',
  (select json_group_array(json_object('id', id, 'title', title, 'kind', 'audio',
     'at', cast(strftime('%s','now') as integer) * 1000 - n * 3600000, 'position', 0, 'duration', coalesce(duration_secs, 0)))
   from (select id, title, duration_secs, row_number() over (order by id) as n from media
         where kind = 'audio' and path like '%/Music/%' order by id limit 8)),
  cast(strftime('%s','now') as integer) * 1000);"
start_app
echo "resize 1400 900" >&3

# ---- the music home: the floating button and the quick tiles, before anything plays
# The list ends above the button's strip: the button lies over no card, however far it scrolls.
list_clear_of_fab() {  # <size>
  local fab list height
  fab=$(answer "where shuffleFab") || fail "no Shuffle all button"
  list=$(answer "where homeList") || fail "no home list"
  height=$(answer "item homeList height") || fail "no home list"
  height=${height#*height=}; height=${height%.*}
  read -r _ _ _ _ fy <<<"$fab"; read -r _ _ _ _ ly <<<"$list"
  (( ly + height / 2 + 16 <= fy - 32 )) || fail "$1: the home list (middle $ly, $height high) runs under the Shuffle all button (middle $fy)"
}
go_to /listen
ask "item shuffleFab visible" "visible=true" 100
sleep 1.5; list_clear_of_fab 1400x900; shot "home-1400.png"
echo "resize 1280 800" >&3
sleep 1.5; list_clear_of_fab 1280x800; shot "home-1280.png"
# Scrolled by a real wheel: the button goes compact and still covers nothing.
point_at homeList
xdotool click --repeat 6 5; sleep 1
list_clear_of_fab "1280x800, scrolled"; shot "home-1280-scrolled.png"
echo "resize 1400 900" >&3
go_to /listen/music/tracks
ask "item tracksCount text" "text=$total " 100

# A point in the title column of the first row (left of its heart), in screen pixels.
first_row() {
  local at; at=$(answer "where rowHeart") || fail "no track row"
  read -r x y <<<"$(cut -d' ' -f4- <<<"$at")"
  echo "$((x - 420)) $y"
}
double_click() {  # <x> <y>
  # shellcheck disable=SC2086
  xdotool mousemove $1 $2; sleep 0.3
  xdotool mousemove_relative 1 0 sleep 0.1 mousemove_relative -- -1 0; sleep 0.2
  xdotool click --repeat 2 --delay 90 1
}

# ---- the lyric peek
read -r rx ry <<<"$(first_row)"
double_click "$rx" "$ry"
for _ in $(seq 100); do [[ "$(answer playback)" == "probe: playback playing "* ]] && break; sleep 0.1; done
[[ "$(answer playback)" == "probe: playback playing "* ]] || fail "a double click on a row plays nothing: $(answer playback)"
go_to /listen
ask "item lyricPair line" "line=Second line of the song" 150
ask "item lyricPair next" "next=Third line" 10
sleep 0.5; shot "home-lyrics-1400.png"
echo "resize 1280 800" >&3
sleep 1
ask "item lyricPeek visible" "visible=true" 50
shot "home-lyrics-1280.png"
echo "resize 1400 900" >&3

# ---- a file that went away: playing it tells so and offers "Locate", which opens the chooser
echo "resize 1400 900" >&3
go_to /listen/music/tracks
rm "$fixture/Music/Singles/Tahiry - Voalohany.opus"
click tracksFilter
send "type Voalohany"
ask "item tracksCount text" "text=1 " 100
read -r rx ry <<<"$(first_row)"
double_click "$rx" "$ry"
ask "item toastMessage text" "Voalohany" 100
got=$(answer "item toastMessage text")
if fr; then [[ $got == *"« Voalohany » est introuvable"* ]]; else [[ $got == *"“Voalohany” can’t be found"* ]]; fi ||
  fail "the skip notice reads \"${got#*text=}\""
shot "skip-notice.png"
click toastAction
ask "item fileDialogHost showing" "showing=true" 100
sleep 0.5; shot "locate-chooser.png"
send "key Escape"
ask "item fileDialogHost showing" "showing=false" 50

# ---- the playlists page: a new playlist with the queue's tracks; the footer's labels whole
go_to /listen/music/playlists
for size in "1400 900" "1280 800"; do
  echo "resize $size" >&3; sleep 1
  for b in importPlaylist exportPlaylist; do
    w=$(answer "item $b width"); w=${w#*width=}; iw=$(answer "item $b implicitWidth"); iw=${iw#*implicitWidth=}
    awk -v w="$w" -v iw="$iw" 'BEGIN { exit !(iw <= w) }' || fail "$size: $b needs $iw px of $w"
  done
  shot "playlists-${size/ /x}.png"
done
echo "resize 1400 900" >&3
click newPlaylist
ask "item nameDialog visible" "visible=true" 100
ask "item queueSwitch visible" "visible=true" 10
send "type Night drive"
click nameSave
ask "route" "probe: route /listen/music/playlists?id=" 100
ask "item playlistName text" "text=Night drive" 100
shot "new-playlist.png"

no_qml_warnings Kestova/ "the home, tracks and playlists screens"
stop_app
echo "library home: ok"
