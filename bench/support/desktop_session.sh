# Sourced by the bench scripts that run the app in a real window, inside their xvfb-run: a
# temporary folder ($work, removed at exit with every background job), private runtime and home
# folders, openbox, and a PulseAudio daemon whose one output is a null sink named "speakers".
work=$(mktemp -d); trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/run; mkdir -m 0700 "$XDG_RUNTIME_DIR"
export HOME=$work/home; mkdir "$HOME"
openbox >/dev/null 2>&1 &
pulseaudio --daemonize=no --exit-idle-time=-1 -n --load=module-native-protocol-unix \
  --load="module-null-sink sink_name=speakers" >/dev/null 2>&1 &
until pactl list short sinks 2>/dev/null | grep -q speakers; do sleep 0.1; done
