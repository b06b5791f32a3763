# Sourced by the real-app runs: the app under Xvfb and openbox, on a PulseAudio null sink and a
# private session bus, driven through its test probe (KESTOVA_TEST_PROBE=1: commands on standard
# input, answers on standard output).
#
#   source "$(dirname "$0")/../support/app_session.sh"
#   app_session_run KV_X_INNER <name> "$0" "$@"   # for <build dir> [<out dir>] [<language>]: the two below
#   app_session_xvfb KV_X_INNER "$0" "$@"   # runs the script again inside xvfb-run and dbus-run-session
#   build=... out=... lang=...; app_session_begin <name>
#   start_app [argument...]                 # $program (default: the built app), $extra_env (VAR=value ...)
#   send / answer / ask / now_is / tap / click / go_to / wait_for / shot / no_qml_warnings / stop_app
#   set_up_app [<setting> <value>]...       # a first start for the database, onboarding done, settings
#   library_folders <kind> <path>...        # the libraryFolders setting's JSON
#   tracks_indexed                          # the tracks list, once the whole library is indexed ($total)
#   route_is / route_leaves / playing / point_at / park / pixel / open_with / fr
#
# shot names its file <out>/<language>-<shot_prefix><name> (shot_prefix may be empty). On any failure
# (a step that fails, or the app ending under a step) the app's exit status and the end of its
# standard error (the crash report's back trace included) are printed, and its output files are
# kept in <build dir>/Testing/Temporary.

app_session_xvfb() {  # <guard variable> <script> <arguments...>; screen_size (default 1400x900)
  local guard=$1; shift
  if [[ -z "${!guard:-}" ]]; then
    export "$guard"=1
    exec xvfb-run -a -s "-screen 0 ${screen_size:-1400x900}x24 -nolisten tcp" dbus-run-session -- "$@"
  fi
}

# The start of a run whose arguments are <build dir> [<out dir>] [<language>] (English by default):
# the script again inside xvfb-run (app_session_xvfb), build, out and lang set from them, and the
# session begun (app_session_begin).
app_session_run() {  # <guard variable> <name> <script> <arguments...>
  local guard=$1 name=$2; shift 2
  app_session_xvfb "$guard" "$@"
  build=$(cd "$2" && pwd); out=${3:-}; lang=${4:-en_US.UTF-8}
  app_session_begin "$name"
}

app_session_begin() {  # <name>
  session_name=$1
  work=$(mktemp -d "/tmp/kv-$session_name-XXXXXX")
  trap app_session_cleanup EXIT
  # A write to the app's input after it ended fails the step instead of killing the script silently.
  trap '' PIPE
  export XDG_RUNTIME_DIR=$work/run HOME=$work/home APPDATA=$work/data
  mkdir -m 0700 "$XDG_RUNTIME_DIR"; mkdir -p "$HOME" "$APPDATA"
  openbox >/dev/null 2>&1 & pids="${pids:-} $!"
  pulseaudio --daemonize=yes --exit-idle-time=-1 -n --load=module-native-protocol-unix \
    --load="module-null-sink sink_name=speakers" >/dev/null 2>&1
  data=$APPDATA/org.kestova.media
  app_pid=
}

app_session_cleanup() {
  local rc=$?
  if [[ $rc -ne 0 ]]; then
    if [[ -n "${app_pid:-}" ]] && ! kill -0 "$app_pid" 2>/dev/null; then
      wait "$app_pid" 2>/dev/null; echo "the app ended with status $?"
    fi
    echo "--- the app's standard error (end)"; grep -v "^QFont" "$work/err" 2>/dev/null | tail -60 || true
    echo "--- playback probes"; grep "probe: playback" "$work/out" 2>/dev/null | tail -5 || true
    local keep; keep="$build/Testing/Temporary/$session_name-${lang%%.*}-$(date +%H%M%S)"
    mkdir -p "$keep" && cp "$work"/out "$work"/err "$keep"/ 2>/dev/null && echo "kept in $keep"
  fi
  set +e
  # Everything this session started ends before its folder goes: openbox and PulseAudio still write
  # under $HOME as they end, and a file made during the removal fails it.
  for p in ${pids:-} ${app_pid:-}; do kill "$p" 2>/dev/null; done
  for p in ${pids:-} ${app_pid:-}; do wait "$p" 2>/dev/null; done
  pulseaudio --kill 2>/dev/null
  for _ in $(seq 100); do pulseaudio --check 2>/dev/null || break; sleep 0.1; done
  for _ in $(seq 10); do rm -rf "$work" 2>/dev/null && break; sleep 0.2; done
  [[ -e "$work" ]] && echo "the session folder $work could not be removed"
  exit "$rc"
}

fail() { echo "FAIL: $*"; exit 1; }
fr() { [[ $lang == fr* ]]; }  # the run's language is French

start_app() {  # [argument...]
  rm -f "$work/in"; mkfifo "$work/in"
  # shellcheck disable=SC2086  # extra_env is a list of VAR=value words
  env LANG=$lang LANGUAGE=${lang%%.*} QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 KESTOVA_TEST_PROBE=1 ${extra_env:-} \
    "${program:-$build/runner/kestova_media}" "$@" <"$work/in" >"$work/out" 2>"$work/err" & app_pid=$!
  exec 3>"$work/in"
  wait_for "probe: ready" 300
}
running() { kill -0 "$app_pid" 2>/dev/null || fail "the app ended"; }
send() { running; echo "$1" >&3 || fail "the app no longer reads its input"; }
wait_for() {  # <text> <tenths>
  for _ in $(seq "$2"); do grep -q -- "$1" "$work/out" && return 0; running; sleep 0.1; done
  fail "no \"$1\""
}
# The answers so far to <query>: the probe's lines that start with the query and then a space or "=".
answers() {  # <query>
  awk -v q="probe: $1" 'index($0, q) == 1 && (length($0) == length(q) || substr($0, length(q) + 1, 1) ~ /[ =]/)' "$work/out"
}
# <query> sent once; prints the answer to it, waited for up to 30 s so that a slow app still
# answers. Fails (status 1, nothing printed) when no answer comes or the app ended.
answer() {  # <query>
  local seen; seen=$(answers "$1" | wc -l)
  kill -0 "$app_pid" 2>/dev/null && echo "$1" >&3 || return 1
  for _ in $(seq 600); do
    [[ $(answers "$1" | wc -l) -gt $seen ]] && { answers "$1" | tail -1; return 0; }
    kill -0 "$app_pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
# <query> until its answer holds <expected> (grep). A read is asked again; an action ("tap",
# "context", "focus" ...) is sent again only when its answer says it found no item, so a slow
# answer never makes it act twice. Only the answer to this call counts, not an earlier one.
ask() {  # <probe query> <expected text> <tries>
  local got
  for _ in $(seq "$3"); do
    got=$(answer "$1") || { running; fail "$1: no answer"; }
    grep -q -- "$2" <<<"$got" && return 0
    case ${1%% *} in
      item | route | routes | playback | where | window | icon | hotkeys) ;;
      *) [[ $got == *" <none>" ]] || fail "$1: the answer is \"$got\", not \"$2\"" ;;
    esac
    sleep 0.1
  done
  fail "$1: no \"$2\" (the newest answer is \"$got\")"
}
# The newest answer to <query> matches <pattern> (grep), asked again until it does: earlier
# answers of the same query do not count.
now_is() {  # <query> <answer prefix> <pattern> <tenths>
  for _ in $(seq "$4"); do
    send "$1"; sleep 0.1
    grep "^$2" "$work/out" | tail -1 | grep -q -- "$3" && return 0
  done
  fail "$1: the newest answer is \"$(grep "^$2" "$work/out" | tail -1)\", not \"$3\""
}
# "tap <name>" once: an action is never repeated while the app is slow to answer. Only an answer
# that found no such item is tried again.
tap() {  # <object name> <tries>
  ask "tap $1" " done$" "$2"
}
# The real pointer moved to the middle of the first visible item of that name, once the item stays
# put (an item that a view still moves would be missed), and rested there.
point_at() {  # <object name> [<what for, in a failure>]
  local at before=
  for _ in $(seq 50); do
    at=$(answer "where $1") || { running; fail "where $1: no answer"; }
    at=$(cut -d' ' -f4- <<<"$at")
    [[ -n "$at" && "$at" != "<none>" && "$at" == "$before" ]] && break
    before=$at; at=; sleep 0.1
  done
  [[ -n "$at" ]] || fail "${2:-point at} $1: no such item"
  # shellcheck disable=SC2086  # "x y"
  xdotool mousemove $at; sleep 0.3
}
# A person's click on the first visible item of that name, at rest: the pointer moves there through the X
# server (xdotool, point_at), rests, presses and releases, so the press goes through the same input path as a
# hand's (handlers above a control can take a real release while the probe's tap still works).
click() {  # <object name> [<button>]
  local button=${2:-1}
  point_at "$1" click
  xdotool mousemove_relative 1 0 sleep 0.1 mousemove_relative -- -1 0; sleep 0.2
  xdotool mousedown "$button"; sleep 0.08; xdotool mouseup "$button"
}
# "go <location>" until the router shows it: a page that start-up opens late may still replace it.
go_to() {  # <location>
  for _ in $(seq 20); do
    send "go $1"
    for _ in $(seq 10); do
      send "route"; sleep 0.1
      [[ "$(grep "^probe: route " "$work/out" | tail -1)" == "probe: route $1" ]] && return 0
    done
  done
  fail "go $1: the route stays elsewhere"
}
stop_app() { send "close-window"; wait "$app_pid" || true; exec 3>&-; }
# The app started once so that it makes its database, then its onboarding marked done and each
# <setting> stored with its <value> (quoted for SQL here).
set_up_app() {  # [<setting> <value>]...
  start_app; stop_app
  local sql="insert or replace into settings values('onboardingDone','true');"
  while (( $# >= 2 )); do
    sql+=" insert or replace into settings values('${1//\'/\'\'}','${2//\'/\'\'}');"
    shift 2
  done
  sqlite3 "$data/kestova.db" "$sql"
}
# The libraryFolders setting's value: a JSON list of the folders, each with its kind (music, video,
# focus).
library_folders() {  # <kind> <path> [<kind> <path>]...
  local list= path
  while (( $# >= 2 )); do
    path=${2//\\/\\\\}; path=${path//\"/\\\"}
    list+="${list:+,}{\"path\":\"$path\",\"kind\":\"$1\"}"
    shift 2
  done
  echo "[$list]"
}
# Opens the tracks list and waits until the whole library is indexed: its count, of more than one
# track, stays put for two seconds. total is that count.
tracks_indexed() {
  local got n
  go_to /listen/music/tracks
  total=
  for _ in $(seq 300); do
    got=$(answer "item tracksCount text") || fail "no tracks count"
    n=$(grep -o '[0-9]\+' <<<"${got#*=}" | head -1 || true)
    [[ -n "$n" && "$n" -gt 1 && "$n" == "$total" ]] && { sleep 2; [[ "$(answer "item tracksCount text")" == "$got" ]] && break; }
    total=$n; sleep 0.5
  done
  [[ -n "$total" && "$total" -gt 1 ]] || fail "the library was not indexed (the count reads \"$got\")"
  echo "the library holds $total tracks"
}
# The router shows a location that matches <pattern> (grep; add "$" for the whole of it).
route_is() {  # <pattern> [<tenths>, 100]
  now_is route "probe: route " "probe: route $1" "${2:-100}"
}
# The router leaves <location> (a back or a close took effect); <failure> is said if it stays.
route_leaves() {  # <location> <failure>
  for _ in $(seq 100); do
    send route; sleep 0.1
    [[ "$(grep "^probe: route " "$work/out" | tail -1)" != "probe: route $1" ]] && return 0
  done
  fail "$2"
}
# The newest playback answer ("probe: playback <status> <position ms> <duration ms> <title>") is a
# title that matches <title pattern> (grep) playing at <least position ms> or later. A playback
# error fails at once.
playing() {  # <title pattern> <least position ms> <tenths>
  local got
  for _ in $(seq "$3"); do
    send playback; sleep 0.1
    got=$(grep "^probe: playback " "$work/out" | tail -1)
    [[ $got == *" error "* ]] && fail "playback failed: $got"
    if [[ $got =~ ^probe:\ playback\ playing\ ([0-9]+)\ [0-9]+\ (.*)$ ]] && (( BASH_REMATCH[1] >= $2 )) &&
       grep -q -- "$1" <<<"${BASH_REMATCH[2]}"; then return 0; fi
  done
  fail "no \"$1\" playing past $2 ms (the newest answer is \"$(grep "^probe: playback " "$work/out" | tail -1)\")"
}
# The pointer rests away from every control (a click leaves it where it pressed): at <x> <y>, the
# screen's top left corner unless told, for <seconds>.
park() {  # [<x> <y> [<seconds>, 0.2]]
  xdotool mousemove "${1:-5}" "${2:-5}"; sleep "${3:-0.2}"
}
# The colour of the screen's pixel at <x> <y> (global), as "r g b", read from the X server: what a
# person sees, not a fresh drawing of the scene.
pixel() {  # <x> <y>
  ffmpeg -hide_banner -loglevel error -f x11grab -video_size 1x1 -i "$DISPLAY+$1,$2" -frames:v 1 \
    -f rawvideo -pix_fmt rgb24 - | od -An -tu1 | xargs
}
# A later start of the program with <file>, as a file manager's "Open with" makes it: it hands the
# file to the window on screen and ends.
open_with() {  # <file>
  env LANG=$lang LANGUAGE=${lang%%.*} QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 "$build/runner/kestova_media" "$1" \
    >/dev/null 2>&1 || fail "the later start failed"
  wait_for "probe: args $1" 100
}
shot() {  # <name>
  [[ -n "$out" ]] || return 0
  local f="$out/${lang%%_*}-${shot_prefix:-}$1"
  send "screenshot $f"; wait_for "screenshot saved $f" 100
}
no_qml_warnings() {  # <qrc path prefix, e.g. Kestova/Focus/> <what>: QML warnings name a qrc: file
  if grep -E "qrc:/${1}.*(Warning|Error|TypeError|ReferenceError|Unable|unavailable|is not)" "$work/err"; then
    fail "QML warnings on $2"
  fi
}
