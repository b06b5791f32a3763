# Sourced by the bench scripts that play sound in a real window, inside their xvfb-run: the window
# session, and a PulseAudio daemon whose one output is a null sink named "speakers".
source "$(dirname "${BASH_SOURCE[0]}")/window_session.sh"
pulseaudio --daemonize=no --exit-idle-time=-1 -n --load=module-native-protocol-unix \
  --load="module-null-sink sink_name=speakers" >/dev/null 2>&1 &
until pactl list short sinks 2>/dev/null | grep -q speakers; do sleep 0.1; done
