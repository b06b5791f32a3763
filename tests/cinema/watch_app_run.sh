#!/usr/bin/env bash
# The watch screen in the real app under Xvfb and openbox, on a PulseAudio null sink: an episode
# with two sound tracks, subtitles and chapters given at launch opens on the watch screen; the side
# panel shows its chapters at 1280 wide and not at 1000; each menu page opens from its button, C
# and A open the subtitles and audio pages, Escape closes a page, F enters full screen (the
# overlay layout) and Escape leaves it; the phone layout shows the centre controls and the lock;
# all without a QML warning. The controls are pressed with a real pointer (xdotool through the X
# server): play and pause, the menu buttons, full screen and its menu; a double click on the
# picture leaves full screen.
# Screenshots go to <out dir> when given.
#
#   watch_app_run.sh <build dir> [<out dir>] [<language>]
set -euo pipefail
source "$(dirname "$0")/../support/app_session.sh"
app_session_run KV_WATCH_INNER watch_app_run "$0" "$@"
shot_prefix=watch-

videos=/tmp/kestova-watch-app-videos
episode=$("$build/tests/kv_make_fixture_library" --watch "$videos" | head -1)

set_up_app tourDone true

start_app "$episode"
echo "resize 1280 800" >&3
ask "route" "probe: route /listen/cinema/watch" 100
ask "playback" "probe: playback playing" 200
ask "item watchChapters visible" "item watchChapters visible=true" 100
ask "item watchTitle text" "item watchTitle text=Harbour" 50
sleep 1; shot "windowed.png"
click watchPlay
now_is playback "probe: playback " "probe: playback paused" 50
click watchPlay
now_is playback "probe: playback " "probe: playback playing" 50
for page in Subtitles Audio Speed Video; do
  click watch${page}Button
  now_is "item watchMenuTitle visible" "probe: item watchMenuTitle visible=" "visible=true" 50
  sleep 0.5; shot "menu-${page,,}.png"
  click watch${page}Button
  now_is "item watchMenu open" "probe: item watchMenu open=" "open=false" 50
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
click watchFullscreenButton
now_is "item watchOverlay visible" "probe: item watchOverlay visible=" "visible=true" 50
sleep 1; shot "fullscreen.png"
# (The episode is 12 s long and has ended by now, so the controls stay: their hiding while playing
# is the view model's test.)
click watchVideoButton
now_is "item watchMenu open" "probe: item watchMenu open=" "open=true" 50
sleep 0.5; shot "fullscreen-menu.png"
click watchVideoButton
now_is "item watchMenu open" "probe: item watchMenu open=" "open=false" 50
# A double click on the picture leaves full screen.
xdotool mousemove 640 300; sleep 0.6
xdotool click --repeat 2 --delay 80 1
now_is "item watchOverlay visible" "probe: item watchOverlay visible=" "visible=false" 50
echo "key F" >&3
now_is "item watchOverlay visible" "probe: item watchOverlay visible=" "visible=true" 50
echo "key Escape" >&3
now_is "item watchOverlay visible" "probe: item watchOverlay visible=" "visible=false" 50
no_qml_warnings Kestova/ "the watch screen"
stop_app

# The phone layout: the overlay with the centre controls, the lock and the technical line.
extra_env=KESTOVA_TEST_PHONE=1 start_app "$episode"
echo "resize 412 900" >&3
ask "route" "probe: route /listen/cinema/watch" 100
ask "playback" "probe: playback playing" 200
ask "item watchCenterControls visible" "item watchCenterControls visible=true" 100
sleep 1; shot "phone.png"
tap watchLockButton 10
ask "item watchUnlock visible" "item watchUnlock visible=true" 50
sleep 0.5; shot "phone-locked.png"
no_qml_warnings Kestova/ "the watch screen"
stop_app
echo "watch app run: ok"
