#!/usr/bin/env bash
# The real app under Xvfb and openbox, on a PulseAudio null sink, over the shared fixture library
# (indexed by the core): a person hearts one track in the tracks list and opens Favorites from the
# sidebar and from the tracks screen's chip, each with a real pointer's click (xdotool). Favorites
# lists that one track with its own chip chosen, whichever screen came before (the tracks list,
# the albums). No QML warning on the way. Screenshots go to <out dir> when given.
#
#   favorites_app_run.sh <build dir> [<out dir>] [<language>]
set -euo pipefail
source "$(dirname "$0")/../support/app_session.sh"
app_session_run KV_FAVORITES_INNER favorites_app_run "$0" "$@"
shot_prefix=""

fixture=$work/fixture
"$build/tests/kv_make_fixture_library" "$fixture" >/dev/null
set_up_app libraryFolders "$(library_folders music "$fixture/Music")"
[[ -d "$fixture/Music" ]] || fail "the fixture has no Music folder"

start_app
echo "resize 1400 900" >&3
tracks_indexed

# One heart, clicked: the sidebar counts one favourite.
click rowHeart
for _ in $(seq 100); do
  [[ "$(answer "item nav:/listen/music/favorites badgeText" || true)" == *"badgeText=1" ]] && break
  sleep 0.1
done
badge=$(answer "item nav:/listen/music/favorites badgeText") || fail "no favourites entry"
[[ "$badge" == *"badgeText=1" ]] || fail "the sidebar's favourites read \"$badge\" after one heart"

one_favourite() {  # <how Favorites was opened>
  ask "route" "probe: route /listen/music/favorites" 100
  # The count settles once the list's first page answered.
  for _ in $(seq 100); do
    got=$(answer "item tracksCount text") || fail "no tracks count"
    [[ "$got" =~ text=[0-9] ]] && break
    sleep 0.1
  done
  [[ "$got" =~ text=1\ (track|titre)$ ]] || fail "Favorites opened $1 reads \"${got#*=}\" of $total tracks"
  [[ "$(answer "item chip:favorites selected")" == *"selected=true" ]] || fail "Favorites opened $1: its chip is not chosen"
  [[ "$(answer "item chip:all selected")" == *"selected=false" ]] || fail "Favorites opened $1: the All chip is chosen"
}

# From the tracks list, by the sidebar.
click "nav:/listen/music/favorites"
one_favourite "from the tracks list by the sidebar"
sleep 0.5; shot "favorites.png"
# From the tracks list, by its chip.
go_to /listen/music/tracks
ask "item tracksCount text" "text=$total " 100
click "chip:favorites"
one_favourite "from the tracks list by the chip"
# From another screen.
go_to /listen/music/albums
click "nav:/listen/music/favorites"
one_favourite "from the albums"
no_qml_warnings Kestova/Library/ "the tracks and favourites screens"
stop_app
echo "favorites: ok"
