# Sourced by the bench scripts that run the app in a real window, inside their xvfb-run: a
# temporary folder ($work, removed at exit with every background job), private runtime and home
# folders, openbox, and start_app.
work=$(mktemp -d); trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/run; mkdir -m 0700 "$XDG_RUNTIME_DIR"
export HOME=$work/home; mkdir "$HOME"
openbox >/dev/null 2>&1 &

# start_app NAME [VAR=value...] COMMAND...: starts the app with its test probe on, on the X
# display, with the given environment; the probe's commands go to fd 3 (the fifo $work/inNAME),
# its output to $work/outNAME and $work/errNAME, and $pid is its process.
start_app() {
  local name=$1; shift
  mkfifo "$work/in$name"
  env QT_QPA_PLATFORM=xcb KESTOVA_TEST_PROBE=1 "$@" <"$work/in$name" >"$work/out$name" 2>"$work/err$name" &
  pid=$!
  exec 3>"$work/in$name"
}
