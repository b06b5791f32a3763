#!/usr/bin/env bash
# The real app under Xvfb and openbox, on a PulseAudio null sink, over the fixture library's spoken
# programmes (indexed by the core): the focus screen lists the five programmes with their summary,
# a course's items open on their screen, a lesson plays in the focus player with its header line,
# a bookmark is added with B, the .txt transcript shows in the Text tab, and the chaptered m4b
# lists its chapters. No QML warning on the way. Screenshots go to <out dir> when given, at
# 1280x800 and at phone width.
#
#   focus_app_run.sh <build dir> [<out dir>] [<language>]
set -euo pipefail
if [[ -z "${KV_FOCUS_INNER:-}" ]]; then
  export KV_FOCUS_INNER=1
  exec xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" dbus-run-session -- "$0" "$@"
fi
build=$(cd "$1" && pwd); out=${2:-}; lang=${3:-en_US.UTF-8}
source "$(dirname "$(realpath "$0")")/../support/app_probe.sh"
probe_session focus

fixture=/tmp/kestova-focus-app-fixture
"$build/tests/kv_make_fixture_library" "$fixture" >/dev/null

start_app; stop_app
# Plain music folders: the core finds the spoken programmes by their genre, their folder's name
# or the .m4b format alone.
folders="[{\"path\":\"$fixture/Spoken\",\"kind\":\"music\"},{\"path\":\"$fixture/Courses\",\"kind\":\"music\"},{\"path\":\"$fixture/Podcasts\",\"kind\":\"music\"},{\"path\":\"$fixture/Audiobooks\",\"kind\":\"music\"}]"
sqlite3 "$data/kestova.db" "insert or replace into settings values('onboardingDone','true');
  insert or replace into settings values('libraryFolders','$folders');"

for layout in desktop phone; do
  if [[ $layout == phone ]]; then start_app KESTOVA_TEST_PHONE=1; echo "resize 412 900" >&3; else start_app; echo "resize 1280 800" >&3; fi
  echo "go /listen/focus" >&3
  for _ in $(seq 600); do
    echo "item focusProgram_4 visible" >&3; sleep 0.1
    grep -q "item focusProgram_4 visible=true" "$work/out" && break
    grep -q "launch scan failed" "$work/err" && fail "the launch scan failed: $(grep 'launch scan failed' "$work/err" | head -1)"
  done
  grep -q "item focusProgram_4 visible=true" "$work/out" || fail "the focus programmes did not appear"
  no_qml_warnings Focus
  if [[ $layout == desktop ]]; then
    ask "item focusSummary text" "item focusSummary text=1 podcast · 1 course · 3 audiobooks\|item focusSummary text=1 podcast · 1 cours · 3 livres audio" 300
  fi
  sleep 1; shot "focus-$layout.png"
  echo "go /listen/focus/program?name=Maths%20Basics" >&3
  ask "item focusItem_2 visible" "item focusItem_2 visible=true" 200
  sleep 1; shot "program-$layout.png"
  ask "tap focusItem_0" "tap focusItem_0 done" 20
  ask "route" "probe: route /listen/focus/player" 100
  ask "playback" "probe: playback \(playing\|paused\) [0-9]* [1-9][0-9]* " 200
  ask "item focusHeader text" "item focusHeader text=COURSE 1 OF 3\|item focusHeader text=COURS 1 SUR 3" 100
  echo "key B" >&3
  ask "item focusMark_0 visible" "item focusMark_0 visible=true" 100
  no_qml_warnings Focus
  sleep 1; shot "player-$layout.png"
  ask "tap focusTab_text" "tap focusTab_text done" 20
  ask "item focusTranscript visible" "item focusTranscript visible=true" 100
  sleep 0.5; shot "player-text-$layout.png"
  if [[ $layout == desktop ]]; then
    echo "go /listen/focus/program?name=Starlight" >&3
    ask "item focusItem_0 visible" "item focusItem_0 visible=true" 200
    ask "tap focusItem_0" "tap focusItem_0 done" 20
    ask "route" "probe: route /listen/focus/player" 100
    ask "tap focusTab_chapters" "tap focusTab_chapters done" 20
    ask "item focusChapter_2 visible" "item focusChapter_2 visible=true" 200
    sleep 0.5; shot "player-chapters-$layout.png"
    ask "tap focusTimer" "tap focusTimer done" 20
  fi
  no_qml_warnings Focus
  stop_app
done
echo "focus app run: ok"
