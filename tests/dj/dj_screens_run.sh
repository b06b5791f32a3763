#!/usr/bin/env bash
# The DJ screen in the real app for its pictures and stale lines: at the window's default size
# (1280 × 800) and at 1400 wide with the session picker's menu open (its tooltip gone); during a
# manual MIX NOW (the incoming deck reads "In", the outgoing "Out"; the empty-queue notice gone
# once the queue is filled); after "New party" (empty decks, no old playhead); the analysis
# panel's title beside its counter. The deck's play button is pressed by a real pointer.
#
#   dj_screens_run.sh <build dir> <out dir> [<language>]
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/../support/app_session.sh"
source "$here/dj_probe.sh"
screen_size=1500x950 app_session_run KV_DJ_INNER dj_screens_run "$0" "$@"
until_not() {  # <item> <property> <not expected> <tenths>
  for _ in $(seq "$4"); do [[ "$(value "$1" "$2")" != "$3" ]] && return 0; sleep 0.1; done
  fail "$1.$2 stays \"$3\""
}

dj_library
dj_open
echo "resize 1280 800" >&3; sleep 1
no_qml_warnings Kestova/Dj/ "the DJ screen"

# The analysis panel's title keeps clear of its counter.
tx=$(value djAnalysisTitle x); tw=$(value djAnalysisTitle width); cx=$(value djAnalysisCounter x)
awk -v a="$tx" -v b="$tw" -v c="$cx" 'BEGIN { exit !(a + b <= c + 0.5) }' || fail "the analysis title ($tx + $tw) runs into its counter ($cx)"
tp=$(value djAnalysisTitle paintedWidth)
awk -v p="$tp" -v b="$tw" 'BEGIN { exit !(p <= b + 0.5) }' || fail "the analysis title paints $tp in $tw"

# The sources column shows its add-folder button whole above the analysis panel.
read -r _ _ _ _ ay < <(answer "where djAddFolder"); ah=$(value djAddFolder height)
read -r _ _ _ _ py < <(answer "where djAnalysisPanel"); ph=$(value djAnalysisPanel height)
awk -v a="$ay" -v ah="$ah" -v p="$py" -v ph="$ph" 'BEGIN { exit !(a + ah / 2 <= p - ph / 2 + 0.5) }' ||
  fail "the add-folder button (middle $ay, $ah high) runs under the analysis panel (middle $py, $ph high)"

# Deck A by a drag, then played by a real pointer (the screen's main action).
echo "drag djTrackRow_0 djDeckA" >&3; wait_for "drag djTrackRow_0 djDeckA done" 100
until_not "djDeckA/djDeckTrack" text "" 150
sleep 0.5
click "djDeckA/djDeckPlay"
until_value "djDeckA/djDeckPlay" playing true 150
sleep 1; shot "dj-default-1280.png"
# Deck B's Auto DJ line ("Empty queue: stops after this track") stays whole.
until_value "djDeckB/djDeckAutoLine" truncated false 20

# MIX NOW with an empty queue: its notice, gone once a track is queued.
ask "tap djMixNow" "tap djMixNow done" 20
until_value djMessageBar visible true 50
ask "context djTrackRow_1" "context djTrackRow_1 done" 20
ask "tap djTrackMenu_queue" "tap djTrackMenu_queue done" 50
until_value djScreen queueLength 1 50
until_value djMessageBar visible false 50
ask "tap djMixNow" "tap djMixNow done" 20
until_value djScreen queueLength 0 100
sleep 1.5; shot "dj-mix-now-1280.png"
a=$(value "djDeckA/djDeckAutoLine" text); b=$(value "djDeckB/djDeckAutoLine" text)
[[ "$a" != "$b" ]] || fail "both decks read \"$a\" during MIX NOW"

# Below 1320 the picker is not in the bar: a double click on the bar's free space maximizes the
# window, and there it is.
[[ "$(value djSessionPicker visible)" != "true" ]] || fail "the picker shows at 1280"
point_at djDragLeft
xdotool click --repeat 2 --delay 80 1
until_value djSessionPicker visible true 50
sleep 1; shot "dj-maximized.png"
xdotool click --repeat 2 --delay 80 1; sleep 1

# At 1400 wide the session picker; its menu open without the tooltip over it.
echo "resize 1400 800" >&3; sleep 1
until_value djSessionPicker visible true 20
echo "hover djSessionPicker" >&3; sleep 1.5
click djSessionPicker
sleep 1.5; shot "dj-picker-1400.png"
[[ "$(value kvToolTip visible)" != "true" ]] || fail "the picker's tooltip covers its open menu"

# New party from the open menu (the decks stop first): empty decks without the old playhead.
ask "tap djSessionEntry_2" "tap djSessionEntry_2 done" 20
ask "item djNameField visible" "item djNameField visible=true" 50
echo "type Late" >&3; echo "key Return" >&3
ask "item djPlayingContinue visible" "item djPlayingContinue visible=true" 50
ask "tap djPlayingContinue" "tap djPlayingContinue done" 20
until_value djScreen queueLength 0 50
sleep 1.5; shot "dj-new-party-1400.png"
echo "resize 1280 800" >&3; sleep 1; shot "dj-new-party-1280.png"
# A track loaded on deck A, which held one in the party before: its jog marker stands at the
# track's start, not a little before it where the player's first report of a new file is.
echo "drag djTrackRow_2 djDeckA" >&3; wait_for "drag djTrackRow_2 djDeckA done" 100
until_not "djDeckA/djDeckTrack" text "" 150
sleep 1.5
jog=$(value djDeckA/djJog position); cue=$(value djDeckA/djDeckCueTime text)
awk -v j="$jog" -v c="$cue" 'BEGIN { exit !(j >= 0 && (c != "" || j < 0.5)) }' ||
  fail "deck A's jog stands for $jog s (cue \"$cue\"), not the loaded track's start"
shot "dj-new-party-loaded-1280.png"
no_qml_warnings Kestova/Dj/ "the DJ screen"
stop_app
echo "dj screens run: ok"
