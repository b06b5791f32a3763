#!/usr/bin/env bash
# The watch screen in the real app under Xvfb and openbox, on a PulseAudio null sink: an episode
# with two sound tracks, subtitles and chapters given at launch opens on the watch screen; the side
# panel shows its chapters at 1280 wide and not at 1000; each menu page opens from its button, C
# and A open the subtitles and audio pages, Escape closes a page, F enters full screen (the
# overlay layout) and Escape leaves it; the phone layout shows the centre controls and the lock;
# all without a QML warning. Screenshots go to <out dir>
# when given.
#
#   watch_app_run.sh <build dir> [<out dir>] [<language>]
set -euo pipefail
if [[ -z "${KV_WATCH_INNER:-}" ]]; then
  export KV_WATCH_INNER=1
  exec xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" dbus-run-session -- "$0" "$@"
fi
build=$(cd "$1" && pwd); out=${2:-}; lang=${3:-en_US.UTF-8}
work=$(mktemp -d /tmp/kv-watch-XXXXXX)
cleanup() { for p in ${pids:-}; do kill "$p" 2>/dev/null || true; done; pulseaudio --kill 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; grep -v "^QFont" "$work/err" 2>/dev/null | tail -20 || true; exit 1; }
export XDG_RUNTIME_DIR=$work/run HOME=$work/home APPDATA=$work/data
mkdir -m 0700 "$XDG_RUNTIME_DIR"; mkdir -p "$HOME" "$APPDATA"
openbox >/dev/null 2>&1 & pids="$!"
pulseaudio --daemonize=yes --exit-idle-time=-1 -n --load=module-native-protocol-unix \
  --load="module-null-sink sink_name=speakers" >/dev/null 2>&1

videos=/tmp/kestova-watch-app-videos
episode=$("$build/tests/kv_make_fixture_library" --watch "$videos" | head -1)

app_pid=
start_app() {  # <arguments...>; $extra_env: more environment (VAR=value)
  rm -f "$work/in"; mkfifo "$work/in"
  env LANG=$lang LANGUAGE=${lang%%.*} QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 KESTOVA_TEST_PROBE=1 ${extra_env:-} \
    "$build/runner/kestova_media" "$@" <"$work/in" >"$work/out" 2>"$work/err" & app_pid=$!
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
shot() { [[ -n "$out" ]] || return 0; local f="$out/${lang%%_*}-watch-$1"; echo "screenshot $f" >&3; wait_for "screenshot saved $f" 100; }
no_qml_warnings() {  # QML warnings name a qrc: file
  if grep -E "qrc:/Kestova/.*(Warning|Error|TypeError|ReferenceError|Unable|unavailable|is not)" "$work/err"; then
    fail "QML warnings on the watch screen"
  fi
}

data=$APPDATA/org.kestova.media
start_app; stop_app
sqlite3 "$data/kestova.db" "insert or replace into settings values('onboardingDone','true'); insert or replace into settings values('tourDone','true');"

start_app "$episode"
echo "resize 1280 800" >&3
ask "route" "probe: route /listen/cinema/watch" 100
ask "playback" "probe: playback playing" 200
ask "item watchChapters visible" "item watchChapters visible=true" 100
ask "item watchTitle text" "item watchTitle text=Harbour" 50
sleep 1; shot "windowed.png"
for page in Subtitles Audio Speed Video; do
  ask "tap watch${page}Button" "tap watch${page}Button done" 10
  ask "item watchMenuTitle visible" "item watchMenuTitle visible=true" 50
  sleep 0.5; shot "menu-${page,,}.png"
  ask "tap watch${page}Button" "tap watch${page}Button done" 10
done
echo "key C" >&3
ask "item watchMenuTitle text" "item watchMenuTitle text=\(SUBTITLES\|SOUS-TITRES\|DIKANTENY\)" 50
echo "key Escape" >&3
ask "item watchMenu open" "item watchMenu open=false" 50
echo "key A" >&3
ask "item watchMenuTitle text" "item watchMenuTitle text=\(AUDIO TRACK\|PISTE AUDIO\|LALAN-PEO\)" 50
echo "key Escape" >&3
ask "item watchMenu open" "item watchMenu open=false" 50
echo "resize 1000 700" >&3
ask "item watchChapters visible" "item watchChapters visible=false" 50
sleep 0.5; shot "narrow.png"
echo "key F" >&3
ask "item watchOverlay visible" "item watchOverlay visible=true" 50
sleep 1; shot "fullscreen.png"
ask "tap watchVideoButton" "tap watchVideoButton done" 10
sleep 0.5; shot "fullscreen-menu.png"
echo "key Escape" >&3
echo "key Escape" >&3
ask "item watchOverlay visible" "item watchOverlay visible=false" 50
no_qml_warnings
stop_app

# The phone layout: the overlay with the centre controls, the lock and the technical line.
extra_env=KESTOVA_TEST_PHONE=1 start_app "$episode"
echo "resize 412 900" >&3
ask "route" "probe: route /listen/cinema/watch" 100
ask "playback" "probe: playback playing" 200
ask "item watchCenterControls visible" "item watchCenterControls visible=true" 100
sleep 1; shot "phone.png"
ask "tap watchLockButton" "tap watchLockButton done" 10
ask "item watchUnlock visible" "item watchUnlock visible=true" 50
sleep 0.5; shot "phone-locked.png"
no_qml_warnings
stop_app
echo "watch app run: ok"
