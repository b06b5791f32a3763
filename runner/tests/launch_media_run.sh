#!/usr/bin/env bash
# Media of the library opened from outside the app (a file manager's "Open with", a later start of
# the program), in the real app under Xvfb and openbox on a PulseAudio null sink, over the fixture
# library's series and course, indexed by the core: an episode plays as the cinema plays it (its
# episode title "E2 · …", not the file's name) on the watch screen; a course lesson plays with its
# programme in the focus player ("COURSE 2 OF 3"). The first start's own launch file does the same.
# Back from each screen with a real pointer's click. Screenshots go to <out dir> when given.
#
#   launch_media_run.sh <build dir> [<out dir>] [<language>]
set -euo pipefail
source "$(dirname "$0")/../../tests/support/app_session.sh"
app_session_xvfb KV_LAUNCH_INNER "$0" "$@"
build=$(cd "$1" && pwd); out=${2:-}; lang=${3:-en_US.UTF-8}
shot_prefix=launch-
app_session_begin launch_media_run

fixture=/tmp/kestova-launch-media-fixture
"$build/tests/kv_make_fixture_library" "$fixture" >/dev/null
episode="$fixture/Series/Blue Coast (2019)/Season 1/Blue.Coast.S01E02.mkv"
lesson="$fixture/Courses/Maths Basics/02 Fractions.mp3"

start_app; stop_app
folders="[{\"path\":\"$fixture/Series\",\"kind\":\"video\"},{\"path\":\"$fixture/Courses\",\"kind\":\"music\"}]"
sqlite3 "$data/kestova.db" "insert or replace into settings values('onboardingDone','true');
  insert or replace into settings values('tourDone','true');
  insert or replace into settings values('libraryFolders','$folders');"

route_is() { now_is route "probe: route " "probe: route $1" "${2:-100}"; }
# The newest playback answer: "probe: playback <status> <position ms> <duration ms> <title>".
playing() {  # <title pattern> <tenths>
  for _ in $(seq "$2"); do
    send playback; sleep 0.1
    local got; got=$(grep "^probe: playback " "$work/out" | tail -1)
    if [[ $got =~ ^probe:\ playback\ playing\ [0-9]+\ [0-9]+\ (.*)$ ]] && grep -q -- "$1" <<<"${BASH_REMATCH[1]}"; then
      return 0
    fi
  done
  fail "no \"$1\" playing (the newest answer is \"$(grep "^probe: playback " "$work/out" | tail -1)\")"
}
# A later start of the program with <file>: it hands the file to the window on screen and ends.
open_with() {  # <file>
  env LANG=$lang LANGUAGE=${lang%%.*} QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 "$build/runner/kestova_media" "$1" \
    >/dev/null 2>&1 || fail "the later start failed"
  wait_for "probe: args $1" 100
}
episode_title="\(E\|É\|T\)2 · "
lesson_header="item focusHeader text=\(COURSE 2 OF 3\|COURS 2 SUR 3\)"

start_app
echo "resize 1280 800" >&3
# The library is indexed once the series' page lists its three episodes.
go_to "/listen/cinema/series?name=Blue%20Coast"
ask "item seasonCaption text" "item seasonCaption text=0 \(watched of\|vus sur\|hita amin'ny\) 3" 1200
go_to /listen/music/tracks

open_with "$episode"
route_is /listen/cinema/watch
playing "^$episode_title" 300
sleep 1; shot "episode.png"
click watchBack
for _ in $(seq 100); do send route; sleep 0.1; [[ "$(grep "^probe: route " "$work/out" | tail -1)" != "probe: route /listen/cinema/watch" ]] && break; done
[[ "$(grep "^probe: route " "$work/out" | tail -1)" != "probe: route /listen/cinema/watch" ]] || fail "back left the watch screen open"

open_with "$lesson"
route_is /listen/focus/player
playing "Fractions" 300
ask "item focusHeader text" "$lesson_header" 200
sleep 1; shot "lesson.png"
click focusPlayerBack
for _ in $(seq 100); do send route; sleep 0.1; [[ "$(grep "^probe: route " "$work/out" | tail -1)" != "probe: route /listen/focus/player" ]] && break; done
[[ "$(grep "^probe: route " "$work/out" | tail -1)" != "probe: route /listen/focus/player" ]] || fail "back left the focus player open"
no_qml_warnings Kestova/Cinema/ "the watch screen opened by a launch"
no_qml_warnings Kestova/Focus/ "the focus player opened by a launch"
stop_app

# The first start's own launch file takes the same way.
start_app "$episode"
route_is /listen/cinema/watch
playing "^$episode_title" 300
stop_app
echo "launch media run: ok"
