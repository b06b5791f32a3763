#!/usr/bin/env bash
# The DJ screen in the real app under Xvfb and openbox, on a PulseAudio null sink, with its two
# real deck engines over six rhythmic tracks indexed by the core: a track goes on deck A by a drag
# from the table and on deck B by the row's menu; both decks play; the crossfader and a channel
# fader move by mouse and by keys; the replace dialog comes for a drop on a playing deck (QUEUE IT
# focused, Cancel changes nothing, QUEUE IT queues); the tempo dialog refuses 29.9 and takes
# "128,5"; Auto DJ goes on; PAUSE ALL posts its notice in the message bar, which closes; the
# session bar stands in for the playback bar on another screen and pauses and resumes the party;
# END gives the audio back. No QML warning on the way. With <out dir>, screenshots of the whole
# screen at 1200 × 720 (wide top bar), 1100 × 700 (scrolling), 1400 × 800 (very wide top bar),
# the dialogs and the session bar.
#
#   dj_app_run.sh <build dir> [<out dir>] [<language>]
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/../support/app_session.sh"
source "$here/dj_probe.sh"
screen_size=1500x950 app_session_run KV_DJ_INNER dj_app_run "$0" "$@"

dj_library
dj_open
no_qml_warnings Kestova/Dj/ "the DJ screen"
sleep 1; shot "dj-empty-1200.png"

# Deck A by a drag from the table, deck B by the row's menu.
echo "drag djTrackRow_0 djDeckA" >&3; wait_for "drag djTrackRow_0 djDeckA done" 100
until_value "djDeckA/djDeckTrack" text "Click 100" 150
ask "context djTrackRow_1" "context djTrackRow_1 done" 20
ask "tap djTrackMenu_B" "tap djTrackMenu_B done" 50
until_value "djDeckB/djDeckTrack" text "Kick 120" 150

# Both decks play (the mix takes the audio).
ask "tap djDeckA/djDeckPlay" "tap djDeckA/djDeckPlay done" 20
until_value "djDeckA/djDeckPlay" playing true 150
ask "tap djDeckB/djDeckPlay" "tap djDeckB/djDeckPlay done" 20
until_value "djDeckB/djDeckPlay" playing true 150
if fr; then until_value djStatusAudio text "AUDIO : SESSION DJ" 50; else until_value djStatusAudio text "AUDIO: DJ SESSION" 50; fi

# The crossfader and deck A's channel fader by mouse, then by keys. Each slide is asked for once:
# a mouse has one button, so a second slide asked for while the first holds it is refused.
xf="slide djCrossfader 0.5 0.5 0.98 0.5"
printf '%s\n%s\n' "$xf" "$xf" >&3
wait_for "$xf busy" 30; wait_for "$xf done" 30
for _ in $(seq 50); do x=$(value djCrossfader value); awk -v x="$x" 'BEGIN { exit !(x > 0.6) }' && break; sleep 0.1; done
awk -v x="$x" 'BEGIN { exit !(x > 0.6) }' || fail "the crossfader did not follow the mouse ($x)"
ask "focus djCrossfader" "focus djCrossfader done" 20
echo "key Home" >&3
until_value djCrossfader value 0 50
echo "slide djVolumeA 0.5 0.2 0.5 0.7" >&3; wait_for "slide djVolumeA 0.5 0.2 0.5 0.7 done" 30
a=$(value djVolumeA value)
awk -v x="$a" 'BEGIN { exit !(x < 0.6) }' || fail "channel A did not follow the mouse ($a)"
ask "focus djVolumeA" "focus djVolumeA done" 20
echo "key End" >&3
until_value djVolumeA value 1 50
sleep 1; shot "dj-playing-1200.png"

# A drop on a playing deck asks first: Cancel keeps the deck, QUEUE IT queues.
echo "drag djTrackRow_2 djDeckA" >&3; wait_for "drag djTrackRow_2 djDeckA done" 100
ask "item djReplaceDialog visible" "item djReplaceDialog visible=true" 50
ask "item djReplaceQueue activeFocus" "item djReplaceQueue activeFocus=true" 50
sleep 0.5; shot "dj-replace.png"
ask "tap djReplaceCancel" "tap djReplaceCancel done" 20
until_value "djDeckA/djDeckTrack" text "Click 100" 20
echo "drag djTrackRow_2 djDeckA" >&3; wait_for "drag djTrackRow_2 djDeckA done" 100
ask "tap djReplaceQueue" "tap djReplaceQueue done" 50
until_value djScreen queueLength 1 50

# The tempo dialog: 29.9 is refused with the error, "128,5" is taken. It opens with the tempo known
# then, so the background analysis has to reach the track first (its row shows the tempo).
until_value djTrackRow_3 bpm "128.0" 600
ask "context djTrackRow_3" "context djTrackRow_3 done" 20
ask "focus djTrackMenu_bpm" "focus djTrackMenu_bpm done" 50
echo "key Return" >&3
until_value djBpmField text "128.0" 50
echo "key Ctrl+A" >&3; echo "type 29.9" >&3; echo "key Return" >&3
ask "item djDialogError visible" "item djDialogError visible=true" 50
sleep 0.3; shot "dj-bpm-error.png"
echo "key Ctrl+A" >&3; echo "type 128,5" >&3; echo "key Return" >&3
until_value djBpmDialog visible "<none>" 50
# Opened again once the correction is stored, the field holds it; Escape closes without a value.
until_value djTrackRow_3 bpm "128.5" 50
ask "context djTrackRow_3" "context djTrackRow_3 done" 20
ask "focus djTrackMenu_bpm" "focus djTrackMenu_bpm done" 50
echo "key Return" >&3
until_value djBpmField text "128.5" 50
echo "key Escape" >&3
until_value djBpmDialog visible "<none>" 50

# Auto DJ on; PAUSE ALL posts its notice; the message bar closes.
ask "tap djModeSwitch/djSegment1" "tap djModeSwitch/djSegment1 done" 20
until_value djScreen autoMix true 50
ask "tap djPauseAll" "tap djPauseAll done" 20
until_value djMessageBar visible true 50
if fr; then until_value djMessageText text "Pause générale : Auto DJ et la transition attendent." 50
else until_value djMessageText text "Paused: Auto DJ and the transition are waiting." 50; fi
until_value djMessageTag text "PAUSE" 20
sleep 0.5; shot "dj-message-1200.png"
ask "tap djMessageAction" "tap djMessageAction done" 20   # RESUME THE PARTY
until_value "djDeckA/djDeckPlay" playing true 100
# A second pause, closed with the bar's close button; the session bar resumes it below.
ask "tap djPauseAll" "tap djPauseAll done" 20
until_value djMessageBar visible true 50
ask "tap djMessageClose" "tap djMessageClose done" 20
until_value djMessageBar visible false 50

# Scrolling below 1200 × 720, the very wide top bar with the session picker.
echo "resize 1100 700" >&3; sleep 1
until_value djScroller interactive true 20
shot "dj-1100x700.png"
echo "resize 1400 800" >&3; sleep 1
until_value djSessionPicker visible true 20
until_value djScroller interactive false 20
shot "dj-very-wide-1400.png"
echo "resize 1200 720" >&3; sleep 0.5

# The session bar on another screen: pause and resume the party there, back to the DJ screen.
echo "go /listen" >&3
ask "item djSessionBar visible" "item djSessionBar visible=true" 100
sleep 1; shot "session-bar.png"
until_value djSessionBarToggle icon "$((0xE3D0))" 100
ask "tap djSessionBarToggle" "tap djSessionBarToggle done" 20
until_value djSessionBarToggle icon "$((0xE39E))" 100
sleep 0.5; shot "session-bar-playing.png"
ask "tap djSessionBarToggle" "tap djSessionBarToggle done" 20
until_value djSessionBarToggle icon "$((0xE3D0))" 100
ask "tap djSessionBar" "tap djSessionBar done" 20
ask "route" "probe: route /listen/dj" 50

# END gives the audio back: no session bar elsewhere.
ask "tap djEnd" "tap djEnd done" 20
if fr; then until_value djStatusAudio text "AUDIO : LIBRE" 100; else until_value djStatusAudio text "AUDIO: FREE" 100; fi
echo "go /listen" >&3; sleep 1
[[ "$(value djSessionBar visible)" == "<none>" ]] || fail "the session bar stayed after END"
no_qml_warnings Kestova/Dj/ "the DJ screen"
stop_app
echo "dj app run: ok"
