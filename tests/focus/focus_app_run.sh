#!/usr/bin/env bash
# The real app under Xvfb and openbox, on a PulseAudio null sink, over the fixture library's spoken
# programmes (indexed by the core): the focus screen lists the five programmes with their summary,
# a course's items open on their screen, a lesson plays in the focus player with its header line,
# a bookmark is added with B, the .txt transcript shows in the Text tab, and the chaptered m4b
# lists its chapters. Each screen's main action is a real pointer's click (xdotool): a programme
# of the catalogue, a lesson, play and pause, a tab of the side panel, the sleep timer, the way
# back. A book listened to and paused shows under "In progress" on Audiobooks without a restart,
# and the home's resume card calls it Focus. No QML warning on the way. Screenshots go to
# <out dir> when given, at 1280x800 and at phone width.
#
#   focus_app_run.sh <build dir> [<out dir>] [<language>]
set -euo pipefail
source "$(dirname "$0")/../support/app_session.sh"
app_session_run KV_FOCUS_INNER focus_app_run "$0" "$@"
shot_prefix=""

fixture=/tmp/kestova-focus-app-fixture
"$build/tests/kv_make_fixture_library" "$fixture" >/dev/null

# Plain music folders: the core finds the spoken programmes by their genre, their folder's name
# or the .m4b format alone.
set_up_app libraryFolders "$(library_folders music "$fixture/Spoken" music "$fixture/Courses" \
  music "$fixture/Podcasts" music "$fixture/Audiobooks")"

# A book listened to in the focus player and paused is "In progress" on Audiobooks as soon as the
# player closes, without a restart, and names the side panel's programme; the home's resume card
# calls it Focus and offers no album page. Every step is a real pointer's click.
start_app; echo "resize 1280 800" >&3
go_to /listen/focus/books
for _ in $(seq 600); do
  echo "item focusProgram_2 visible" >&3; sleep 0.1
  grep -q "item focusProgram_2 visible=true" "$work/out" && break
done
grep -q "item focusProgram_2 visible=true" "$work/out" || fail "the audiobooks did not appear"
ask "item focusResume_0 visible" "item focusResume_0 visible=<none>\|item focusResume_0 visible=false" 20
book=
for i in 0 1 2; do
  answer "item focusProgram_$i semanticLabel" | grep -q "=Starlight$" && { book=$i; break; }
done
[[ -n $book ]] || fail "Starlight is not among the audiobooks"
for _ in 1 2 3; do  # a row laid out anew while the core indexes loses its press: a person clicks again
  click "focusProgram_$book"
  for _ in $(seq 20); do send "item focusProgram_$book selected"; sleep 0.1; grep -q "item focusProgram_$book selected=true" "$work/out" && break; done
  grep -q "item focusProgram_$book selected=true" "$work/out" && break
done
ask "item focusPanel/focusItem_0 visible" "visible=true" 100
click focusPanel/focusItem_0
ask "route" "probe: route /listen/focus/player" 100
# Past the first 5 s, from where a position is kept.
ask "playback" "probe: playback playing \([6-9][0-9][0-9][0-9]\|[1-5][0-9][0-9][0-9][0-9]\) " 300
click focusPlay
ask "playback" "probe: playback paused" 100
click focusPlayerBack
ask "route" "probe: route /listen/focus/books" 100
ask "item focusResume_0 visible" "item focusResume_0 visible=true" 100
ask "item focusPanel/focusItem_0 semanticLabel" "Starlight" 50
no_qml_warnings Kestova/Focus/ "the focus screens"
sleep 1; shot "books-in-progress.png"
go_to /listen
ask "item resumeKind text" "item resumeKind text=Resume · Focus\|item resumeKind text=Reprendre · Focus" 200
ask "item resumeAlbum visible" "item resumeAlbum visible=false" 20
sleep 1; shot "home-resume.png"
stop_app

for layout in desktop phone; do
  if [[ $layout == phone ]]; then extra_env=KESTOVA_TEST_PHONE=1 start_app; echo "resize 412 900" >&3; else start_app; echo "resize 1280 800" >&3; fi
  echo "go /listen/focus" >&3
  for _ in $(seq 600); do
    echo "item focusProgram_4 visible" >&3; sleep 0.1
    grep -q "item focusProgram_4 visible=true" "$work/out" && break
    grep -q "launch scan failed" "$work/err" && fail "the launch scan failed: $(grep 'launch scan failed' "$work/err" | head -1)"
  done
  grep -q "item focusProgram_4 visible=true" "$work/out" || fail "the focus programmes did not appear"
  no_qml_warnings Kestova/Focus/ "the focus screens"
  if [[ $layout == desktop ]]; then
    ask "item focusSummary text" "item focusSummary text=1 podcast · 1 course · 3 audiobooks\|item focusSummary text=1 podcast · 1 cours · 3 livres audio" 300
  fi
  sleep 1; shot "focus-$layout.png"
  # While the core still indexes, each update lays the rows out anew and a press on a row that goes
  # is lost: a person clicks again.
  if [[ $layout == desktop ]]; then probe_q="item focusProgram_1 selected"; want="item focusProgram_1 selected=true"
  else probe_q="route"; want="probe: route /listen/focus/program"; fi
  for _ in 1 2 3; do
    click focusProgram_1
    for _ in $(seq 20); do send "$probe_q"; sleep 0.1; grep -q -- "$want" "$work/out" && break; done
    grep -q -- "$want" "$work/out" && break
  done
  grep -q -- "$want" "$work/out" || fail "a click on a programme did nothing"
  [[ $layout == desktop ]] && { sleep 0.5; shot "focus-selected-$layout.png"; }
  echo "go /listen/focus/program?name=Maths%20Basics" >&3
  ask "item focusItem_2 visible" "item focusItem_2 visible=true" 200
  sleep 1; shot "program-$layout.png"
  click focusItem_0
  ask "route" "probe: route /listen/focus/player" 100
  ask "playback" "probe: playback playing [0-9]* [1-9][0-9]* " 200
  click focusPlay
  ask "playback" "probe: playback paused" 100
  click focusPlay
  ask "playback" "probe: playback playing" 100
  ask "item focusHeader text" "item focusHeader text=COURSE 1 OF 3\|item focusHeader text=COURS 1 SUR 3" 100
  echo "key B" >&3
  ask "item focusMark_0 visible" "item focusMark_0 visible=true" 100
  no_qml_warnings Kestova/Focus/ "the focus screens"
  sleep 1; shot "player-$layout.png"
  click focusTab_text
  ask "item focusTranscript visible" "item focusTranscript visible=true" 100
  sleep 0.5; shot "player-text-$layout.png"
  if [[ $layout == desktop ]]; then
    echo "go /listen/focus/program?name=Starlight" >&3
    ask "item focusItem_0 visible" "item focusItem_0 visible=true" 200
    click focusItem_0
    ask "route" "probe: route /listen/focus/player" 100
    click focusTab_chapters
    ask "item focusChapter_2 visible" "item focusChapter_2 visible=true" 200
    sleep 0.5; shot "player-chapters-$layout.png"
    click focusTimer
    ask "item focusTimer chosen" "item focusTimer chosen=true" 50
    click focusPlayerBack
    route_leaves /listen/focus/player "back left the player open"
  fi
  no_qml_warnings Kestova/Focus/ "the focus screens"
  stop_app
done
echo "focus app run: ok"
