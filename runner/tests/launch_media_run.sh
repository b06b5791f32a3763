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
app_session_run KV_LAUNCH_INNER launch_media_run "$0" "$@"
shot_prefix=launch-

fixture=/tmp/kestova-launch-media-fixture
"$build/tests/kv_make_fixture_library" "$fixture" >/dev/null
episode="$fixture/Series/Blue Coast (2019)/Season 1/Blue.Coast.S01E02.mkv"
lesson="$fixture/Courses/Maths Basics/02 Fractions.mp3"

set_up_app tourDone true libraryFolders "$(library_folders video "$fixture/Series" music "$fixture/Courses")"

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
playing "^$episode_title" 0 300
sleep 1; shot "episode.png"
click watchBack
route_leaves /listen/cinema/watch "back left the watch screen open"

open_with "$lesson"
route_is /listen/focus/player
playing "Fractions" 0 300
ask "item focusHeader text" "$lesson_header" 200
sleep 1; shot "lesson.png"
click focusPlayerBack
route_leaves /listen/focus/player "back left the focus player open"
no_qml_warnings Kestova/Cinema/ "the watch screen opened by a launch"
no_qml_warnings Kestova/Focus/ "the focus player opened by a launch"
stop_app

# The first start's own launch file takes the same way.
start_app "$episode"
route_is /listen/cinema/watch
playing "^$episode_title" 0 300
stop_app
echo "launch media run: ok"
