# Sourced by the whole-app script tests, inside their xvfb-run and D-Bus session: a private work
# folder (removed at exit with openbox, PulseAudio and the app), private runtime, home and data
# folders, openbox, a PulseAudio daemon with one null sink, and the helpers that drive the app
# through its test probe (KESTOVA_TEST_PROBE=1: commands on fd 3, answers in $work/out).
#
#   probe_session <name>        sets everything up; $work, $data (the app's data folder)
#   start_app [VAR=value...]    starts $build/runner/kestova_media and waits for "probe: ready"
#   ask <command> <answer> <tenths>   repeats the command until the answer is in the output
#   wait_for <text> <tenths>    waits for a line of the output
#   shot <file name>            a screenshot into $out (when given) as <language>-<file name>
#   no_qml_warnings <qrc folder>  fails on a QML warning or error that names a file of that folder
#   stop_app                    closes the window and waits for the app
# Expects $build (the build folder), $lang (LANG of the app) and $out (screenshots, may be empty).

probe_pids=
app_pid=
probe_cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
  for p in $probe_pids; do kill "$p" 2>/dev/null || true; done
  pulseaudio --kill 2>/dev/null || true
  [[ -n "${work:-}" ]] && rm -rf "$work"
}
fail() {
  echo "FAIL: $*"
  tail -3 "$work/out" 2>/dev/null || true
  grep -v "^QFont" "$work/err" 2>/dev/null | tail -20 || true
  exit 1
}
probe_session() {
  work=$(mktemp -d "/tmp/kv-$1-XXXXXX")
  trap probe_cleanup EXIT
  export XDG_RUNTIME_DIR=$work/run HOME=$work/home APPDATA=$work/data
  mkdir -m 0700 "$XDG_RUNTIME_DIR"; mkdir -p "$HOME" "$APPDATA"
  data=$APPDATA/org.kestova.media
  openbox >/dev/null 2>&1 & probe_pids="$!"
  pulseaudio --daemonize=yes --exit-idle-time=-1 -n --load=module-native-protocol-unix \
    --load="module-null-sink sink_name=speakers" >/dev/null 2>&1
}
start_app() {
  rm -f "$work/in"; mkfifo "$work/in"
  env LANG="$lang" LANGUAGE="${lang%%.*}" QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 KESTOVA_TEST_PROBE=1 "$@" \
    "$build/runner/kestova_media" <"$work/in" >"$work/out" 2>"$work/err" & app_pid=$!
  exec 3>"$work/in"
  wait_for "probe: ready" 300
}
wait_for() {
  for _ in $(seq "$2"); do grep -q -- "$1" "$work/out" && return 0; sleep 0.1; done
  fail "no \"$1\""
}
ask() {
  for _ in $(seq "$3"); do
    echo "$1" >&3; sleep 0.1
    grep -q -- "$2" "$work/out" && return 0
  done
  fail "$1: no \"$2\""
}
stop_app() { echo "close-window" >&3; wait "$app_pid" || true; app_pid=; exec 3>&-; }
shot() {
  [[ -n "${out:-}" ]] || return 0
  local f="$out/${lang%%_*}-$1"
  echo "screenshot $f" >&3
  wait_for "screenshot saved $f" 100
}
no_qml_warnings() {  # QML warnings name a qrc: file
  if grep -E "qrc:/Kestova/$1/.*(Warning|Error|TypeError|ReferenceError|Unable|unavailable|is not)" "$work/err"; then
    fail "QML warnings in qrc:/Kestova/$1"
  fi
}
