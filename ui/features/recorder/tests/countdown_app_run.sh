#!/usr/bin/env bash
# A screen recording with the countdown in the real app under Xvfb and openbox: started from the
# recorder page with a real click, stopped from the bar; the recording's first frame shows the bar
# as it records (as a frame a little later does), never "Starting in 1". No QML warning.
# Screenshots go to <out dir> when given.
#
#   countdown_app_run.sh <build dir> <source dir> [<out dir>]
set -euo pipefail
source "$2/tests/support/app_session.sh"
app_session_xvfb KV_RECORDER_COUNTDOWN_INNER "$0" "$@"
build=$(cd "$1" && pwd); out=${3:-}; lang=en_US.UTF-8
shot_prefix=recorder-countdown-
app_session_begin recorder_countdown_run

folder=$work/home/Videos/Filmed
mkdir -p "$folder"
set_up_app tourDone true recorder "{\"countdown\":true,\"source\":\"screen\",\"format\":\"mkv\",\"fps\":30,
    \"quality\":\"medium\",\"systemAudio\":false,\"mic\":false,\"cursor\":false,\"folder\":\"$folder\"}"
start_app
go_to /get/recorder
ask "item recorderLaunch visible" "item recorderLaunch visible=true" 100
sleep 0.5; shot "page.png"
click recorderLaunch
ask "item recorderCountdown visible" "visible=true" 100
ask "item recorderClock visible" "visible=true" 100
sleep 2
shot "bar.png"
tap recorderStop 50
for _ in $(seq 300); do compgen -G "$folder/*.mkv" >/dev/null && break; running; sleep 0.1; done
recording=$(compgen -G "$folder/*.mkv" | head -1) || fail "no recording in $folder"
ask "item recorderLaunch visible" "item recorderLaunch visible=true" 100

# The bar's place on the 1400-pixel-wide screen: 400 × 48 at the top, centred, 14 from the top.
frame() {  # <frame number> <file>
  ffmpeg -hide_banner -loglevel error -i "$recording" -vf "select=eq(n\,$1),crop=400:48:500:14,format=gray" \
    -frames:v 1 -f rawvideo -y "$2"
}
frame 0 "$work/first.raw"
frame 9 "$work/later.raw"
difference=$(python3 - "$work/first.raw" "$work/later.raw" <<'PY'
import sys
a, b = (open(p, "rb").read() for p in sys.argv[1:3])
assert len(a) == len(b) == 400 * 48, (len(a), len(b))
print(sum(abs(x - y) for x, y in zip(a, b)) / len(a))
PY
)
echo "the bar's first frame against its tenth: mean difference $difference"
python3 -c "import sys; sys.exit(0 if float('$difference') < 4 else 1)" ||
  fail "the first frame of the recording holds another bar than the recording's (the countdown): $difference"
no_qml_warnings Kestova/Recorder/ "the recorder page and its bar"
stop_app
echo "recorder countdown run: ok"
