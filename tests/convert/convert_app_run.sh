#!/usr/bin/env bash
# The converter's screens in the real app under Xvfb and openbox: the converter, the app's own file
# and folder dialogs (no desktop portal answers here) and the format picker, without a QML warning.
# Screenshots go to <out dir> when given.
#
#   convert_app_run.sh <build dir> [<out dir>] [<language>]
set -euo pipefail
source "$(dirname "$0")/../support/app_session.sh"
app_session_run KV_CONVERT_INNER convert_app_run "$0" "$@"

set_up_app
start_app
echo "resize 1280 800" >&3
go_to /get/convert
ask "item convertScreen visible" "item convertScreen visible=true" 100
sleep 1; shot "convert.png"

# The app's own file dialog, over the dark tools workspace: a typed folder path enters the folder,
# whose files are listed (a camera's upper-case names too), one highlighted.
mkdir -p "$HOME/Camera roll"; : >"$HOME/Camera roll/CLIP.MP4"; : >"$HOME/Camera roll/song.mp3"
click addFilesButton
sleep 1.5; shot "convert-file-dialog.png"
send "key Ctrl+L"; sleep 0.3; send "type $HOME/Camera roll"; sleep 0.3; send "key Return"; sleep 0.8
send "key Down"; sleep 0.5; shot "convert-file-dialog-folder.png"
send "key Escape"; sleep 0.5
# Several files at once by a real pointer: a click, then a Ctrl+click; both join the queue.
click addFilesButton; sleep 1
[[ "$(answer "item fileChooserPath text")" == *"=$HOME/Camera roll" ]] || fail "the file dialog did not open in the folder last used"
click fileChooserRow0
xdotool keydown ctrl; sleep 0.2; click fileChooserRow1; xdotool keyup ctrl; sleep 0.3
shot "convert-file-dialog-two.png"
click fileChooserOpen
ask "item jobList count" "item jobList count=2" 100
# The next opening starts with nothing selected: Open is disabled (its word still reads) and a
# real Enter adds nothing again.
click addFilesButton; sleep 1
ask "where fileChooserTitle" "fileChooserTitle [0-9]" 50
ask "item fileChooserOpen enabled" "enabled=false" 10
shot "convert-file-dialog-reopened.png"
xdotool key Return; sleep 0.8
ask "where fileChooserTitle" "fileChooserTitle [0-9]" 10
xdotool key Escape; sleep 0.5
ask "where fileChooserTitle" "<none>" 50
ask "item jobList count" "item jobList count=2" 10
click clearButton; sleep 0.5
# The folder dialog: a typed path enters the folder and "Open" stays usable.
click changeDirLink
sleep 1.5; shot "convert-folder-dialog.png"
send "key Ctrl+L"; sleep 0.3; send "type $HOME/Camera roll"; sleep 0.3; send "key Return"; sleep 0.8
shot "convert-folder-dialog-typed.png"
send "key Escape"; sleep 0.5

# The join tool with one file: its notice reads over the dialog's dim layer, and a press beside
# the dialog keeps it with its file.
ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=25 -t 1 -pix_fmt yuv420p "$HOME/Camera roll/one.mp4"
click railJoin
ask "item convertScreen visible" "item convertScreen visible=true" 100
click addFilesButton; sleep 1.5
send "key Ctrl+L"; sleep 0.3; send "type $HOME/Camera roll/one.mp4"; sleep 0.3; send "key Return"
ask "item optionsDialog visible" "item optionsDialog visible=true" 100
click optionsAdd; sleep 0.8; shot "convert-join-one-file.png"
xdotool mousemove 1000 760 click 1; sleep 0.5
ask "item optionsDialog visible" "item optionsDialog visible=true" 10
shot "convert-join-press-beside.png"
send "key Escape"; sleep 0.5
click railConvert
ask "item convertScreen visible" "item convertScreen visible=true" 100

# The format picker of the whole queue, beside its box (not at the window's edge over the rail).
click convertAllBox
sleep 0.8; shot "convert-picker.png"
read -r _ _ _ px py < <(answer "where convertPicker")
read -r _ _ _ bx by < <(answer "where convertAllBox")
bh=$(answer "item convertAllBox height" | cut -d= -f2)
sx=$(answer "where convertScreen" | cut -d' ' -f4); sw=$(answer "item convertScreen width" | cut -d= -f2)
awk -v px="$px" -v py="$py" -v bx="$bx" -v by="$by" -v bh="$bh" -v sx="$sx" -v sw="$sw" 'BEGIN {
  left = px - 310; top = py - 215; bottom = py + 215
  exit !(left >= sx - sw / 2 + 7 && left <= bx && (top >= by + bh / 2 || bottom <= by - bh / 2)) }' ||
  fail "the format picker (middle $px $py) is not beside its box (middle $bx $by)"
send "key Escape"; sleep 0.3

no_qml_warnings Kestova/Convert/ "the converter's screens"
no_qml_warnings Kestova/Views/ "the file dialog"
stop_app
echo "convert app run: ok"
