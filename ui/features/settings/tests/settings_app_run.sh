#!/usr/bin/env bash
# The settings' data section in the real app under Xvfb and openbox on a PulseAudio null sink, with
# a real pointer (xdotool): after a track of the library was played, "Clear history…" asks the
# history screen's question ("Clear history?", nothing but the plays is forgotten); Cancel keeps the
# history, Clear empties it and the action turns off. Screenshots go to <out dir> when given.
#
#   settings_app_run.sh <build dir> [<out dir>] [<language>]
set -euo pipefail
source "$(dirname "$0")/../../../../tests/support/app_session.sh"
app_session_run KV_SETTINGS_INNER settings_app_run "$0" "$@"
shot_prefix=settings-

mkdir -p "$HOME/Music"
song="$HOME/Music/Tide Pool.mp3"
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=20" "$song"
set_up_app tourDone true libraryFolders "$(library_folders music "$HOME/Music")"

# The pointer rests at the window's bottom right, away from every control.
away() { park 1300 850 0.4; }
start_app
echo "resize 1400 900" >&3
# The launch scan finds the track; a later start plays it from the library, which notes the play.
ask "item nav:/listen/music/tracks badgeText" "badgeText=1$" 300
open_with "$song"
ask "playback" "probe: playback playing" 200
go_to /settings/data
ask "item clearHistoryAction enabled" "enabled=true" 300

question="item settingsClearHistoryQuestion"
click clearHistoryAction; away
ask "$question visible" "visible=true" 50
ask "$question title" "title=\(Clear history?\|Effacer l'historique ?\|Hofafana ve ny tantara ?\)$" 10
ask "$question text" "text=\(The plays listed here are forgotten. No file, favorite or resume point is deleted.\|Les lectures listées ici sont oubliées. Aucun fichier, favori ni point de reprise n'est supprimé.\|Hadino ireo fandefasana voatanisa eto. Tsy misy rakitra, tiako indrindra na toerana fanohizana voafafa.\)$" 10
sleep 0.5; shot "clear-history.png"
send "key Escape"
ask "$question visible" "visible=false" 50
ask "item clearHistoryAction enabled" "enabled=true" 10
click clearHistoryAction; away
ask "$question visible" "visible=true" 50
click confirmButton; away
ask "$question visible" "visible=false" 50
ask "item clearHistoryAction enabled" "enabled=false" 100
sleep 0.5; shot "history-cleared.png"
no_qml_warnings Kestova/Settings/ "the settings"
no_qml_warnings Kestova/Library/ "the history question"
stop_app
echo "settings app run: ok"
