#!/usr/bin/env bash
# The real app under Xvfb and openbox, on a PulseAudio null sink, over the fixture library's
# videos: the cinema, series and personal videos screens open without a QML warning, show the
# catalogue (three films, two series, three personal videos), open a series page from its tile, and
# play a film. Screenshots of the three screens go to <out dir> when given, at 1280 wide and at
# phone width.
#
#   cinema_app_run.sh <build dir> [<out dir>] [<language>] [<theme>]
set -euo pipefail
source "$(dirname "$0")/../support/app_session.sh"
app_session_xvfb KV_CINEMA_INNER "$0" "$@"
build=$(cd "$1" && pwd); out=${2:-}; lang=${3:-en_US.UTF-8}; theme=${4:-dark}
shot_prefix="$theme-"
app_session_begin cinema_app_run

fixture=/tmp/kestova-cinema-app-fixture
"$build/tests/kv_make_fixture_library" "$fixture" >/dev/null

start_app; stop_app
folders="[{\"path\":\"$fixture/Videos\",\"kind\":\"video\"},{\"path\":\"$fixture/Films\",\"kind\":\"video\"},{\"path\":\"$fixture/Series\",\"kind\":\"video\"}]"
sqlite3 "$data/kestova.db" "insert or replace into settings values('onboardingDone','true');
  insert or replace into settings values('libraryFolders','$folders');"
[[ "$theme" == light ]] && sqlite3 "$data/kestova.db" "insert or replace into playback_state(key, value, updated_at) values('kv:theme','light', 0)"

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
  tap cinemaTile_series 10
  ask "route" "probe: route /listen/cinema/series?name=" 50
  echo "go /listen/cinema/series?name=Blue%20Coast" >&3
  ask "item seriesName visible" "item seriesName visible=true" 100
  sleep 1; shot "series-$layout.png"
  echo "go /listen/cinema/personal" >&3
  ask "item cinemaTile_personal visible" "item cinemaTile_personal visible=true" 100
  sleep 1; shot "personal-$layout.png"
  if [[ $layout == desktop ]]; then
    echo "go /listen/cinema" >&3
    ask "item cinemaTile_film visible" "item cinemaTile_film visible=true" 50
    tap cinemaTile_film 10
    ask "playback" "probe: playback \(playing\|paused\) [0-9]* [1-9][0-9]* " 200
    ask "route" "probe: route /listen/cinema/watch" 50
  fi
  no_qml_warnings Kestova/Cinema/ "the cinema screens"
  stop_app
done
echo "cinema app run: ok"
