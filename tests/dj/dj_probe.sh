# Sourced after tests/support/app_session.sh by the DJ screen's whole-app run and its benchmark:
# a library of six rhythmic tracks of 90 s made by the fixture generator, indexed by the core, and
# the DJ screen opened on it at 1200 × 720.
#
#   dj_library [<more folders> <files>]   makes the tracks, starts the app once for its database,
#                  sets the library folder (and the more folders given, JSON objects joined by
#                  commas) and lets a second start index the six tracks (or the files given)
#   dj_open [VAR=value...]   starts the app, opens /listen/dj and waits for the track table's rows
#   value <item> <property>  the property as the probe answers it now
#   until_value <item> <property> <expected> <tries>
dj_library() {
  beats=/tmp/kestova-dj-beats
  local more=${1:-} files=${2:-6}
  "$build/tests/kv_make_fixture_library" --beats "$beats" >/dev/null
  extra_env=KESTOVA_NO_DJ_BACKGROUND=1 start_app; stop_app
  sqlite3 "$data/kestova.db" "insert or replace into settings values('onboardingDone','true');
    insert or replace into settings values('libraryFolders','[{\"path\":\"$beats\",\"kind\":\"music\"}${more:+,$more}]');"
  extra_env=KESTOVA_NO_DJ_BACKGROUND=1 start_app
  for _ in $(seq 600); do
    [[ $(sqlite3 "$data/kestova.db" "select count(*) from media;" 2>/dev/null || echo 0) == "$files" ]] && break
    sleep 0.1
  done
  [[ $(sqlite3 "$data/kestova.db" "select count(*) from media;" 2>/dev/null || echo 0) == "$files" ]] || fail "the $files files were not indexed"
  stop_app
}
dj_open() {
  extra_env="KESTOVA_NO_DJ_BACKGROUND=1 $*" start_app
  echo "resize 1200 720" >&3
  echo "go /listen/dj" >&3
  ask "item djTrackRow_5 visible" "item djTrackRow_5 visible=true" 300
}
value() {
  local got; got=$(answer "item $1 $2") || { echo "FAIL: item $1 $2: no answer" >&2; return 1; }
  echo "${got#"probe: item $1 $2="}"
}
until_value() {  # <item> <property> <expected> <tries>
  for _ in $(seq "$4"); do [[ "$(value "$1" "$2")" == "$3" ]] && return 0; running; sleep 0.1; done
  fail "$1.$2 is \"$(value "$1" "$2")\", not \"$3\""
}
