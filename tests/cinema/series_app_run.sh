#!/usr/bin/env bash
# A series plays on from its page with the watch screen closed, in the real app under Xvfb and
# openbox on a PulseAudio null sink, over the fixture library's videos: the page's play button,
# pressed with a real pointer (xdotool), opens the watch screen on S1 · E1; back on the page while
# it plays, E1 ends and E2 plays on (its position moves, its sound reaches the sound server and
# nothing reports an error), and the open page follows: "1 watched of 3" and "Play S1 · E2" (or,
# once E2 is over too, "2 watched of 3" and "Play S1 · E3").
# Opening the watch screen again shows E2's picture. Screenshots go to <out dir> when given.
#
#   series_app_run.sh <build dir> [<out dir>] [<language>]
set -euo pipefail
source "$(dirname "$0")/../support/app_session.sh"
app_session_run KV_SERIES_INNER series_app_run "$0" "$@"
shot_prefix=series-on-

fixture=/tmp/kestova-series-app-fixture
"$build/tests/kv_make_fixture_library" "$fixture" >/dev/null

set_up_app tourDone true libraryFolders "$(library_folders video "$fixture/Series")"

start_app
echo "resize 1280 800" >&3
go_to "/listen/cinema/series?name=Blue%20Coast"
ask "item seasonCaption text" "item seasonCaption text=0 \(watched of\|vus sur\|hita amin'ny\) 3" 1200
ask "item seriesPlay label" "item seriesPlay label=\(Play S1 · E1\|Lire S1 · É1\|Alefaso F1 · T1\)" 100
sleep 0.5; shot "page-before.png"
click seriesPlay; park
route_is /listen/cinema/watch 100
playing "E1" 300 200
click watchBack; park
route_is "/listen/cinema/series?name="
# E1 ends with the watch screen closed: E2 plays on, with its sound.
playing "E2" 1500 300
sink_inputs=$(pactl list sink-inputs 2>/dev/null || true)
grep -q 'application.name = "Kestova Media"' <<<"$sink_inputs" || fail "no sound stream of the app: $sink_inputs"
grep -q "Corked: no" <<<"$sink_inputs" || fail "the app's sound stream is corked: $sink_inputs"
grep -q "video output initialization failed\|could not play an item" "$work/err" && fail "the player reported a failure"
# (The episodes last 5 s: by now E3 may follow E2, and on a loaded machine the second season's
# episode may follow E3, which the page then shows: "0 watched of 1". The stale page read
# "0 watched of 3" and "Play S1 · E1".)
ask "item seasonCaption text" "item seasonCaption text=\([123] \(watched of\|vus sur\|hita amin'ny\) 3\|[01] \(watched of\|vus sur\|hita amin'ny\) 1\)" 100
ask "item seriesPlay label" "item seriesPlay label=\(Play S1 · E[23]\|Lire S1 · É[23]\|Alefaso F1 · T[23]\|Play S2 · E1\|Lire S2 · É1\|Alefaso F2 · T1\)" 100
sleep 0.5; shot "page-after.png"
# The watch screen again: the picture of E2 (or of the episode that follows it), no error view.
click seriesPlay; park
route_is /listen/cinema/watch 100
playing "E[123]" 300 200
ask "item watchOpening visible" "item watchOpening visible=false" 50
sleep 1; shot "watch-again.png"
no_qml_warnings Kestova/Cinema/ "the series page and the watch screen"
stop_app
echo "series app run: ok"
