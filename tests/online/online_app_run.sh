#!/usr/bin/env bash
# The real app under Xvfb and openbox, on a PulseAudio null sink and a private session bus, with a
# stand-in extractor and loopback servers: online search, play a result (position rising over
# MPRIS), the lyrics panel with synced lyrics, obtain the result into the library (the window's
# format question), the library search's online section, the playing entry's "Get" chip, a screen
# not built yet with its way back, the phone player's pull-down flight onto the mini player, and
# the problem page without tools. Screenshots go to <out dir> when given.
#
#   online_app_run.sh <build dir> [<out dir>] [<language>] [<theme>]
set -euo pipefail
source "$(dirname "$0")/../support/app_session.sh"
theme=${4:-dark}
app_session_run KV_ONLINE_INNER "online_app_run-$theme" "$0" "$@"
here=$(cd "$(dirname "$0")" && pwd)
shot_prefix="$theme-"

ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=30" -c:a aac -movflags +faststart "$work/song.m4a"
python3 "$here/loopback_servers.py" "$work/ports" "$work/song.m4a" & pids="$pids $!"
for _ in $(seq 100); do [[ -f "$work/ports" ]] && break; sleep 0.1; done
read -r _ site stream lrclib < "$work/ports"

# A first start makes the database; then onboarding is done, the outside hosts are on loopback
# and the stand-in extractor is the active one.
set_up_app loopbackHosts "{\"lrclib\":\"http://127.0.0.1:$lrclib/api\",\"videoSite\":\"http://127.0.0.1:$site\"}"
[[ "$theme" == light ]] && sqlite3 "$data/kestova.db" "insert or replace into playback_state(key, value, updated_at) values('kv:theme','light', 0)" 2>/dev/null || true
sed "s/@STREAM@/$stream/" "$here/fake_extractor.sh.in" > "$work/yt-dlp"
digest=$(sha256sum "$work/yt-dlp" | cut -d' ' -f1)
mkdir -p "$data/components/yt-dlp/${digest:0:16}"
install -m 0755 "$work/yt-dlp" "$data/components/yt-dlp/${digest:0:16}/yt-dlp"
printf '{"version":"2099.1.1","sha256":"%s"}' "$digest" > "$data/components/yt-dlp/active.json"

start_app
# Search: the result tiles.
go_to "/listen/online?q=loopback"
ask "item tile_0 visible" "item tile_0 visible=true" 300
sleep 1; shot "online-results.png"
# Play the first result: the stream plays through libmpv and the position rises over MPRIS.
tap tile_0 10
ask "playback" "probe: playback playing [1-9][0-9]* " 300
first=$(playerctl -p kestova_media position 2>/dev/null || playerctl position)
sleep 1.5
second=$(playerctl -p kestova_media position 2>/dev/null || playerctl position)
if ! awk -v a="$first" -v b="$second" 'BEGIN { exit !(b > a) }'; then
  send "playback"; sleep 0.5  # which entry plays now, for the report
  fail "MPRIS position did not rise ($first, $second)"
fi
echo "mpris position $first -> $second"
# The lyrics panel of the playing track: synced lyrics from the loopback LRCLIB.
go_to "/now?tab=lyrics"; sleep 3
shot "online-lyrics.png"
# Obtain it: the format question, then a download that ends in the library.
go_to "/listen/online?q=loopback"
ask "item tile_0 visible" "item tile_0 visible=true" 300
tap obtain_aaaaaaaaaa1 10
ask "item obtainDialog visible" "item obtainDialog visible=true" 50
shot "online-obtain-dialog.png"
tap obtainGet 10
for _ in $(seq 600); do
  n=$(sqlite3 "$data/kestova.db" "select count(*) from media where source_url = 'http://127.0.0.1:$site/watch?v=aaaaaaaaaa1'" 2>/dev/null || echo 0)
  [[ "$n" -ge 1 ]] && break; sleep 0.1
done
[[ "$n" -ge 1 ]] || fail "the obtained track did not reach the library"
echo "obtained into the library"
ask "item obtain_aaaaaaaaaa1 actionable" "obtain_aaaaaaaaaa1 actionable=false" 100
shot "online-obtained.png"
go_to "/listen/online"; sleep 3
shot "online-discover.png"
# The library search's online section: the online chip and the result rows under the library's.
go_to "/listen/search?q=loopback"
ask "item onlineRow_0 visible" "item onlineRow_0 visible=true" 300
ask "item chip_online visible" "item chip_online visible=true" 50
sleep 1; shot "search-online.png"
# The playing online entry's "Get" chip on now playing.
go_to "/now"
ask "item obtainChip visible" "item obtainChip visible=true" 100
sleep 1; shot "online-now-chip.png"
stop_app

# The phone layout: pulling the player down flies its cover onto the mini player, hides the mini
# player's own cover meanwhile, and closes the page when let go.
extra_env=KESTOVA_TEST_PHONE=1 start_app
send "resize 412 900"
go_to "/listen/online?q=loopback"
ask "item tile_0 visible" "item tile_0 visible=true" 300
tap tile_0 10
ask "playback" "probe: playback playing " 300
ask "item mobileMiniPlayer visible" "item mobileMiniPlayer visible=true" 100
tap miniOpen 10
ask "item phoneTitles visible" "item phoneTitles visible=true" 100
sleep 1
ask "pull phonePage 330" "pull phonePage 330 done" 10
ask "item phoneFlightCover visible" "item phoneFlightCover visible=true" 50
ask "item mobilePlayer flyingShown" "item mobilePlayer flyingShown=true" 50
ask "item mobileMiniPlayer miniHidden" "item mobileMiniPlayer miniHidden=true" 50
shot "phone-flight.png"
ask "pull-release" "pull-release done" 10
for _ in $(seq 100); do
  send "route"; sleep 0.1
  [[ "$(grep "^probe: route " "$work/out" | tail -1)" == "probe: route /listen/online?q=loopback" ]] && break
done
[[ "$(grep "^probe: route " "$work/out" | tail -1)" == "probe: route /listen/online?q=loopback" ]] || fail "the player did not close"
ask "item mobileMiniPlayer miniHidden" "item mobileMiniPlayer miniHidden=false" 50
stop_app

# Without tools: a copy of the program with no tools folder and no active extractor.
rm -rf "$data/components/yt-dlp"
mkdir -p "$work/bare"; cp "$build/runner/kestova_media" "$build/runner/libkestova_bridge.so" "$work/bare/"
program="$work/bare/kestova_media" start_app
go_to "/listen/online?q=loopback"
ask "item onlineProblem visible" "item onlineProblem visible=true" 300
sleep 1.5; shot "online-no-tools.png"
stop_app
echo "online app run: ok"
