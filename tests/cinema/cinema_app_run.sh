#!/usr/bin/env bash
# The real app under Xvfb and openbox, on a PulseAudio null sink, over the fixture library's
# videos: the cinema, series and personal videos screens open without a QML warning and show the
# catalogue (three films, two series, three personal videos). At 1280 wide each screen's actions
# are pressed with a real pointer (xdotool through the X server, as a hand would): the filters and
# the sort menu, a series tile, an episode row and the header's play button, the back link, the
# right-button menu of an episode and of a film, a personal video, a film and a video to continue;
# every play reaches the watch screen, and back from it returns to the series page. Screenshots of
# the three screens go to <out dir> when given, at 1280 wide and at phone width.
#
#   cinema_app_run.sh <build dir> [<out dir>] [<language>] [<theme>]
set -euo pipefail
source "$(dirname "$0")/../support/app_session.sh"
app_session_run KV_CINEMA_INNER cinema_app_run "$0" "$@"
theme=${4:-dark}
shot_prefix="$theme-"

fixture=/tmp/kestova-cinema-app-fixture
"$build/tests/kv_make_fixture_library" "$fixture" >/dev/null

set_up_app libraryFolders "$(library_folders video "$fixture/Videos" video "$fixture/Films" video "$fixture/Series")"
[[ "$theme" == light ]] && sqlite3 "$data/kestova.db" "insert or replace into playback_state(key, value, updated_at) values('kv:theme','light', 0)"

shown() { now_is "item $1 visible" "probe: item $1 visible=" "visible=true" "${2:-100}"; }
# A click that opens the watch screen: the video plays there.
watch_opens() {
  route_is /listen/cinema/watch 100
  now_is playback "probe: playback " "probe: playback \(playing\|paused\) [0-9]* [1-9][0-9]* " 200
}
desktop_clicks() {
  # The filters and the sort menu.
  click cinemaFilter_films; park
  now_is "item cinemaFilter_films selected" "probe: item cinemaFilter_films selected=" "selected=true" 50
  shown cinemaTile_film
  click cinemaFilter_all; park
  now_is "item cinemaFilter_all selected" "probe: item cinemaFilter_all selected=" "selected=true" 50
  shown cinemaTile_series
  click cinemaSort; park
  shown cinemaSort_added 50
  click cinemaSort_added; park
  now_is "item cinemaSort semanticLabel" "probe: item cinemaSort semanticLabel=" ": \(Recently added\|Ajout récent\|Vao nampidirina\)$" 50
  click cinemaSort; park; shown cinemaSort_title 50; click cinemaSort_title; park
  now_is "item cinemaSort semanticLabel" "probe: item cinemaSort semanticLabel=" ": \(Title\|Titre\|Lohateny\)$" 50
  # A film plays from its tile; a few seconds on, back leaves a video to continue.
  click cinemaTile_film; park
  watch_opens
  send "key Right"; send "key Right"
  now_is playback "probe: playback " "probe: playback \(playing\|paused\) [1-9][0-9][0-9][0-9][0-9][0-9]* " 100
  sleep 1  # the jump is saved as the resume position
  click watchBack; park
  route_is '/listen/cinema$'
  shown cinemaTile_resume 200
  click cinemaFilter_films; park  # the films above the fold, under the videos to continue
  now_is "item cinemaFilter_films selected" "probe: item cinemaFilter_films selected=" "selected=true" 50
  click cinemaTile_film 3; park   # the right button: the video menu at the pointer
  now_is "item videoMenu open" "probe: item videoMenu open=" "open=true" 50
  sleep 0.5; shot "cinema-menu.png"
  # A press outside closes it (here on the screen's title): nothing chosen.
  point_at cinemaCount; xdotool click 1; park
  now_is "item videoMenu open" "probe: item videoMenu open=" "open=false" 50
  click cinemaFilter_all; park
  shown cinemaTile_resume
  click cinemaTile_resume; park
  watch_opens
  click watchBack; park
  # A series tile opens its page; an episode row plays the series from it; back returns to the
  # page with its name.
  route_is '/listen/cinema$'
  click cinemaTile_series; park
  route_is '/listen/cinema/series?name='
  shown episodeRow
  click episodeRow 3; park
  now_is "item videoMenu open" "probe: item videoMenu open=" "open=true" 50
  sleep 0.5; shot "series-menu.png"
  click videoMenuEntry0; park    # "Play"
  watch_opens
  click watchBack; park
  route_is '/listen/cinema/series?name='
  shown episodeRow
  click episodeRow; park
  watch_opens
  click watchBack; park
  shown seriesPlay
  click seriesPlay; park
  watch_opens
  click watchBack; park
  shown seriesBack
  click seriesBack; park
  route_is '/listen/cinema$'
  # A personal video.
  go_to /listen/cinema/personal
  shown cinemaTile_personal
  click cinemaTile_personal; park
  watch_opens
  go_to /listen/cinema
}

for layout in desktop phone; do
  if [[ $layout == phone ]]; then extra_env=KESTOVA_TEST_PHONE=1 start_app; echo "resize 412 900" >&3; else start_app; echo "resize 1280 800" >&3; fi
  # The start-up scan adds the fixture's videos and probes their lengths (films are 40 minutes);
  # the screen follows the library's refreshes until the count line shows the three films. (The
  # database is only read through the app: another reader beside the start-up scan can hold its
  # writes past their time limit.)
  echo "go /listen/cinema" >&3
  ask "item cinemaCount text" "item cinemaCount text=3 films" 1200
  ask "item cinemaTile_film visible" "item cinemaTile_film visible=true" 100
  no_qml_warnings Kestova/Cinema/ "the cinema screens"
  if [[ $layout == desktop ]]; then
    ask "item cinemaCount text" "item cinemaCount text=3 films · 2 séries\|item cinemaCount text=3 films · 2 series" 50
  fi
  sleep 1; shot "cinema-$layout.png"
  if [[ $layout == phone ]]; then
    tap cinemaTile_series 10
    ask "route" "probe: route /listen/cinema/series?name=" 50
  else
    # The films alone: each card names its film and gives its year and length.
    click cinemaFilter_films; park
    now_is "item cinemaFilter_films selected" "probe: item cinemaFilter_films selected=" "selected=true" 50
    sleep 1; shot "cinema-films.png"
    click cinemaFilter_all; park
    now_is "item cinemaFilter_all selected" "probe: item cinemaFilter_all selected=" "selected=true" 50
    desktop_clicks
  fi
  echo "go /listen/cinema/series?name=Blue%20Coast" >&3
  ask "item seriesName visible" "item seriesName visible=true" 100
  sleep 1; shot "series-$layout.png"
  echo "go /listen/cinema/personal" >&3
  ask "item cinemaTile_personal visible" "item cinemaTile_personal visible=true" 100
  sleep 1; shot "personal-$layout.png"
  no_qml_warnings Kestova/Cinema/ "the cinema screens"
  stop_app
done
echo "cinema app run: ok"
