#!/usr/bin/env bash
# The real app under Xvfb and openbox, on a PulseAudio null sink, over the fixture library's
# videos: the cinema, series and personal videos screens open without a QML warning, show the
# catalogue (three films, two series, three personal videos), open a series page from its tile, and
# play a film. Screenshots of the three screens go to <out dir> when given, at 1280 wide and at
# phone width.
#
#   cinema_app_run.sh <build dir> [<out dir>] [<language>] [<theme>]
set -euo pipefail
if [[ -z "${KV_CINEMA_INNER:-}" ]]; then
  export KV_CINEMA_INNER=1
  exec xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" dbus-run-session -- "$0" "$@"
fi
build=$(cd "$1" && pwd); out=${2:-}; lang=${3:-en_US.UTF-8}; theme=${4:-dark}
work=$(mktemp -d /tmp/kv-cinema-XXXXXX)
cleanup() { for p in ${pids:-}; do kill "$p" 2>/dev/null || true; done; pulseaudio --kill 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; grep -v "^QFont" "$work/err" 2>/dev/null | tail -20 || true; exit 1; }
export XDG_RUNTIME_DIR=$work/run HOME=$work/home APPDATA=$work/data
mkdir -m 0700 "$XDG_RUNTIME_DIR"; mkdir -p "$HOME" "$APPDATA"
openbox >/dev/null 2>&1 & pids="$!"
pulseaudio --daemonize=yes --exit-idle-time=-1 -n --load=module-native-protocol-unix \
  --load="module-null-sink sink_name=speakers" >/dev/null 2>&1

fixture=/tmp/kestova-cinema-app-fixture
"$build/tests/kv_make_fixture_library" "$fixture" >/dev/null

app_pid=
start_app() {  # <extra env...>
  rm -f "$work/in"; mkfifo "$work/in"
  env LANG=$lang LANGUAGE=${lang%%.*} QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 KESTOVA_TEST_PROBE=1 "$@" \
    "$build/runner/kestova_media" <"$work/in" >"$work/out" 2>"$work/err" & app_pid=$!
  exec 3>"$work/in"
  wait_for "probe: ready" 300
}
wait_for() {  # <text> <tenths>
  for _ in $(seq "$2"); do grep -q -- "$1" "$work/out" && return 0; sleep 0.1; done
  fail "no \"$1\""
}
ask() {  # <probe command> <expected text> <tenths>
  for _ in $(seq "$3"); do
    echo "$1" >&3; sleep 0.1
    grep -q -- "$2" "$work/out" && return 0
  done
  fail "$1: no \"$2\""
}
stop_app() { echo "close-window" >&3; wait "$app_pid" || true; exec 3>&-; }
shot() { [[ -n "$out" ]] || return 0; local f="$out/${lang%%_*}-$theme-$1"; echo "screenshot $f" >&3; wait_for "screenshot saved $f" 100; }
no_qml_warnings() {  # QML warnings name a qrc: file
  if grep -E "qrc:/Kestova/Cinema/.*(Warning|Error|TypeError|ReferenceError|Unable|unavailable|is not)" "$work/err"; then
    fail "QML warnings on the cinema screens"
  fi
}

data=$APPDATA/org.kestova.media
start_app; stop_app
folders="[{\"path\":\"$fixture/Videos\",\"kind\":\"video\"},{\"path\":\"$fixture/Films\",\"kind\":\"video\"},{\"path\":\"$fixture/Series\",\"kind\":\"video\"}]"
sqlite3 "$data/kestova.db" "insert or replace into settings values('onboardingDone','true');
  insert or replace into settings values('libraryFolders','$folders');"
[[ "$theme" == light ]] && sqlite3 "$data/kestova.db" "insert or replace into playback_state(key, value, updated_at) values('kv:theme','light', 0)"

for layout in desktop phone; do
  if [[ $layout == phone ]]; then start_app KESTOVA_TEST_PHONE=1; echo "resize 412 900" >&3; else start_app; echo "resize 1280 800" >&3; fi
  # The start-up scan adds the fixture's videos and probes their lengths (films are 40 minutes);
  # the screen follows the library's refreshes until the count line shows the three films. (The
  # database is only read through the app: another reader beside the start-up scan can hold its
  # writes past their time limit.)
  echo "go /listen/cinema" >&3
  ask "item cinemaCount text" "item cinemaCount text=3 films" 1200
  ask "item cinemaTile_film visible" "item cinemaTile_film visible=true" 100
  no_qml_warnings
  if [[ $layout == desktop ]]; then
    ask "item cinemaCount text" "item cinemaCount text=3 films · 2 séries\|item cinemaCount text=3 films · 2 series" 50
  fi
  sleep 1; shot "cinema-$layout.png"
  ask "tap cinemaTile_series" "tap cinemaTile_series done" 10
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
    ask "tap cinemaTile_film" "tap cinemaTile_film done" 10
    ask "playback" "probe: playback \(playing\|paused\) [0-9]* [1-9][0-9]* " 200
    ask "route" "probe: route /listen/cinema/watch" 50
  fi
  no_qml_warnings
  stop_app
done
echo "cinema app run: ok"
