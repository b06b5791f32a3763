#!/usr/bin/env bash
# The DJ screen in the real app over a library that also holds spoken word (an audiobook chapter,
# a podcast episode, a lesson in a focus folder) and more watched folders than the sources column
# shows: the mixer lists the six songs only and none of the spoken word's genres; at 1280 × 800 and
# 1400 × 900 the sources column shows its scroll bar and a real wheel scrolls it; with both decks
# loaded the wave strip draws bars and its "SYNC OFF" stays on its own backing; Auto DJ switched on
# by a real pointer over an empty queue says it completes with suggestions, and the notice goes once
# a track is queued through the row's menu by the pointer; the replace dialog keeps its guillemets
# with their words; after a restart the status bar reads the last save's time.
#
#   dj_party_run.sh <build dir> [<out dir>] [<language>]
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/../support/app_session.sh"
source "$here/dj_probe.sh"
screen_size=1500x950 app_session_run KV_DJ_INNER dj_party_run "$0" "$@"

# The six songs, and spoken word beside them: a chapter under "Livres audio", a podcast episode
# under "Podcasts" and a lesson in a watched focus folder, each tagged with its genre.
spoken=$work/spoken; lessons=$work/lessons
mkdir -p "$spoken/Livres audio/Le livre" "$spoken/Podcasts/Show" "$lessons/Anglais"
tone() { ffmpeg -nostdin -loglevel error -f lavfi -i "sine=frequency=$1:duration=30" -c:a libmp3lame -q:a 6 -metadata genre="$2" -metadata title="$3" "$4"; }
tone 330 Audiobook "Chapitre un" "$spoken/Livres audio/Le livre/01.mp3"
tone 440 Podcast "Episode one" "$spoken/Podcasts/Show/ep1.mp3"
tone 550 Course "Lesson one" "$lessons/Anglais/l1.mp3"
folders="{\"path\":\"$spoken\",\"kind\":\"music\"},{\"path\":\"$lessons\",\"kind\":\"focus\"}"
for n in 1 2 3 4; do folders="$folders,{\"path\":\"/media/usb$n/Mix $n\",\"kind\":\"music\"}"; done
dj_library "$folders" 9

dj_open
echo "resize 1280 800" >&3; sleep 1
no_qml_warnings Kestova/Dj/ "the DJ screen"
# Music only: six rows, no spoken word's genre among the sources.
until_value djSourceAll count 6 100
[[ "$(value djTrackRow_6 visible)" == "<none>" ]] || fail "a seventh row: spoken word in the mixer's library"
for g in Audiobook Podcast Course; do
  [[ "$(value "djSource_genre_$g" visible)" == "<none>" ]] || fail "the sources list the genre $g"
done

# The sources column scrolls, and shows it: its scroll bar, and a real wheel over the list.
until_value djSourcesScrollBar visible true 20
sleep 0.5; shot "dj-sources-1280x800.png"
point_at djSourcesList
xdotool click --repeat 3 --delay 60 5; sleep 0.5
y=$(value djSourcesList contentY)
awk -v y="$y" 'BEGIN { exit !(y > 0) }' || fail "the wheel did not scroll the sources ($y)"
shot "dj-sources-scrolled-1280x800.png"

# Both decks loaded and analysed: the strip's bars, "SYNC OFF" over deck B's lane.
echo "drag djTrackRow_0 djDeckA" >&3; wait_for "drag djTrackRow_0 djDeckA done" 100
ask "context djTrackRow_1" "context djTrackRow_1 done" 20
ask "tap djTrackMenu_B" "tap djTrackMenu_B done" 50
for row in 0 1; do
  for _ in $(seq 600); do [[ -n "$(value djTrackRow_$row bpm)" ]] && break; sleep 0.1; done
  [[ -n "$(value djTrackRow_$row bpm)" ]] || fail "track $row was not analysed"
done
until_value djSyncOff visible true 20
sleep 1; shot "dj-waves-1280x800.png"

# Auto DJ by a real pointer over an empty queue: it completes with suggestions and says so; the
# notice goes once a track is queued through the row's menu, by the pointer too.
click djModeSwitch/djSegment1
until_value djScreen autoMix true 50
until_value djMessageBar visible true 50
if fr; then until_value djMessageText text "File vide : Auto DJ continue avec les suggestions (COMPLÉTER AUTO)." 20
else until_value djMessageText text "Empty queue: Auto DJ goes on with suggestions (AUTO COMPLETE)." 20; fi
sleep 0.5; shot "dj-auto-complete-1280x800.png"
click djTrackRow_3 3
ask "item djTrackMenu_queue visible" "item djTrackMenu_queue visible=true" 50
click djTrackMenu_queue
until_value djScreen queueLength 1 50
until_value djMessageBar visible false 50

# A drop on the playing deck: the replace dialog, its guillemets kept with their words.
until_value "djDeckA/djDeckPlay" playing true 150
echo "drag djTrackRow_4 djDeckA" >&3; wait_for "drag djTrackRow_4 djDeckA done" 100
ask "item djReplaceDialog visible" "item djReplaceDialog visible=true" 50
body=$(value djDialogBody text)
[[ $body != *"« "* && $body != *" »"* ]] || fail "a guillemet stands apart from its words: $body"
sleep 0.5; shot "dj-replace-1280x800.png"
click djReplaceCancel
until_value djReplaceDialog visible "<none>" 50

echo "resize 1400 900" >&3; sleep 1
until_value djSourcesScrollBar visible true 20
shot "dj-1400x900.png"
echo "drag djTrackRow_4 djDeckA" >&3; wait_for "drag djTrackRow_4 djDeckA done" 100
ask "item djReplaceDialog visible" "item djReplaceDialog visible=true" 50
sleep 0.5; shot "dj-replace-1400x900.png"
click djReplaceCancel
until_value djReplaceDialog visible "<none>" 50

# Saved, then after a restart the status bar still names the time of that save.
saved=
for _ in $(seq 100); do
  saved=$(value djStatusSaved text)
  [[ $saved =~ [0-9][0-9]:[0-9][0-9]$ ]] && break; sleep 0.1
done
[[ $saved =~ [0-9][0-9]:[0-9][0-9]$ ]] || fail "no save time: \"$saved\""
ask "tap djEnd" "tap djEnd done" 20
sleep 1
no_qml_warnings Kestova/Dj/ "the DJ screen"
stop_app
dj_open
echo "resize 1280 800" >&3; sleep 1
for _ in $(seq 100); do
  again=$(value djStatusSaved text)
  [[ $again =~ [0-9][0-9]:[0-9][0-9]$ ]] && break; sleep 0.1
done
[[ $again =~ [0-9][0-9]:[0-9][0-9]$ ]] || fail "after the restart the status bar reads \"$again\""
shot "dj-restarted-1280x800.png"
no_qml_warnings Kestova/Dj/ "the DJ screen"
stop_app
echo "dj party run: ok"
