#!/usr/bin/env bash
# The music alarm in the real app under Xvfb and openbox, on a PulseAudio null sink, driven by a
# real pointer (xdotool): the alarm screen reads "The alarm is off"; a click on the time opens the
# picker, whose hours turn by the mouse wheel and by a click on a number; OK arms the alarm and the
# status names the next ring; a weekday pill and the switch answer a click; Settings › Playback
# shows the ring's time on its "Music alarm" button, which opens the alarm screen; a drop-down menu
# closes on Escape. A snooze kept from the last run rings after a restart: the ringing screen shows
# the built-in sound (the library is empty) and it is heard; "10 more min" snoozes and Stop stops.
# No QML warning on the way. Screenshots go to <out dir> when given.
#
#   alarm_app_run.sh <build dir> [<out dir>] [<language>]
set -euo pipefail
source "$(dirname "$0")/../support/app_session.sh"
app_session_run KV_ALARM_INNER alarm_app_run "$0" "$@"
shot_prefix="alarm-"

set_up_app

start_app; send "resize 1280 800"
go_to /listen/alarm
ask "item alarmStatus text" "item alarmStatus text=The alarm is off\|item alarmStatus text=Le réveil est désactivé" 100
sleep 0.5; shot "off.png"
click alarmTime
ask "item alarmHours visible" "item alarmHours visible=true" 100
ask "item alarmHours currentIndex" "item alarmHours currentIndex=7" 50
# Two notches of the wheel down over the hours: 09.
point_at alarmHours
xdotool click 5; sleep 0.2; xdotool click 5
ask "item alarmHours currentIndex" "item alarmHours currentIndex=9" 50
sleep 0.6; shot "picker.png"
# A click on 10, just under the middle.
click number10
ask "item alarmHours currentIndex" "item alarmHours currentIndex=10" 50
sleep 0.6
click alarmTime_ok
ask "item alarmStatus text" "item alarmStatus text=Next alarm: .* · 10:00\|item alarmStatus text=Prochain réveil : .* · 10:00" 100
click alarmDay_1
ask "item alarmDay_1 selected" "item alarmDay_1 selected=true" 50
sleep 0.5; shot "on.png"
click alarmEnabled
ask "item alarmStatus text" "item alarmStatus text=The alarm is off\|item alarmStatus text=Le réveil est désactivé" 50
click alarmEnabled
ask "item alarmStatus text" "item alarmStatus text=Next alarm: .* · 10:00\|item alarmStatus text=Prochain réveil : .* · 10:00" 50
no_qml_warnings Kestova/Alarm/ "the alarm screen"

go_to /settings/playback
ask "item alarmAction text" "item alarmAction text=10:00" 100
sleep 0.5; shot "settings-playback.png"
click alarmAction
ask "route" "probe: route /listen/alarm" 100

# A drop-down menu takes the keyboard: Escape closes it and the next click is not spent on it.
go_to /settings/general
click languageMenu
ask "item settingsMenuList open" "item settingsMenuList open=true" 50
sleep 0.5; shot "menu-open.png"
send "key Escape"  # through the window, as a key press reaches the focused item
ask "item settingsMenuList open" "item settingsMenuList open=false" 50
no_qml_warnings Kestova/Settings/ "the settings"
stop_app

# A snooze due in a few seconds, kept by the last run: it rings after the start.
ring_soon() {
  local at; at=$(( $(date +%s%3N) + ${1:-6000} ))
  sqlite3 "$data/kestova.db" "insert or replace into settings values('alarm.snooze','$at');"
}
ring_soon 8000
start_app; send "resize 1280 800"
ask "route" "probe: route /alarm" 300
ask "item alarmPlayingTitle text" "item alarmPlayingTitle text=Music alarm\|item alarmPlayingTitle text=Réveil en musique" 200
ask "playback" "probe: playback playing" 100
sleep 1; shot "ringing.png"
click alarmSnooze
route_leaves /alarm "snooze left the ringing screen open"
go_to /listen/alarm
ask "item alarmStatus text" "item alarmStatus text=Next alarm: \|item alarmStatus text=Prochain réveil : " 50
no_qml_warnings Kestova/Alarm/ "the ringing screen"
stop_app
snoozed=$(sqlite3 "$data/kestova.db" "select value from settings where key='alarm.snooze';")
[[ "$snoozed" =~ ^[0-9]+(\.0)?$ ]] || fail "the snooze was not kept: '$snoozed'"

ring_soon 8000
start_app; send "resize 1280 800"
ask "route" "probe: route /alarm" 300
ask "playback" "probe: playback playing" 100
click alarmStop
ask "playback" "probe: playback paused" 100
route_leaves /alarm "stop left the ringing screen open"
no_qml_warnings Kestova/Alarm/ "the ringing screen"
stop_app
echo "alarm app run: ok"
