#!/usr/bin/env bash
# The session script's questions to a stand-in app that answers slowly: an action that was carried
# out is sent once however long its answer takes, an action that found no item and a read are sent
# again, and only an answer to this question counts, not an earlier one of the same text.
#
#   app_session_test.sh
set -euo pipefail
source "$(dirname "$(realpath "$0")")/app_session.sh"
work=$(mktemp -d); trap 'kill "$app_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
lang=en_US.UTF-8
# Answers each line after 0.4 s; "tap late" finds no item the first time; "item flag visible" is
# false twice, then true; "tap gone" never finds its item. Every line read goes to got.
cat >"$work/app" <<'EOF'
#!/usr/bin/env bash
echo "probe: ready"
late=0 flag=0
while read -r line; do
  echo "$line" >>"$(dirname "$0")/got"
  sleep 0.4
  case $line in
    "tap late") late=$((late + 1)); [[ $late -gt 1 ]] && echo "probe: tap late done" || echo "probe: tap late <none>" ;;
    "item flag visible") flag=$((flag + 1)); [[ $flag -gt 2 ]] && echo "probe: item flag visible=true" || echo "probe: item flag visible=false" ;;
    "tap gone") echo "probe: tap gone <none>" ;;
    tap*) echo "probe: $line done" ;;
  esac
done
EOF
chmod +x "$work/app"
program=$work/app start_app
sent() { grep -cx -- "$1" "$work/got" || true; }
expect() {  # <what> <got> <wanted>
  [[ "$2" == "$3" ]] || { echo "FAIL: $1: $2, not $3"; exit 1; }
}

ask "tap slow" "tap slow done" 20
expect "a slow action's sends" "$(sent "tap slow")" 1
ask "tap slow" "tap slow done" 20
expect "the same action again: its sends" "$(sent "tap slow")" 2
expect "the same action again: it waited for its own answer" "$(grep -c "^probe: tap slow done" "$work/out")" 2
tap late 20
expect "an action that found no item at first: its sends" "$(sent "tap late")" 2
ask "item flag visible" "visible=true" 20
expect "a read until it holds: its sends" "$(sent "item flag visible")" 3
if (ask "tap gone" " done$" 3) >/dev/null; then echo "FAIL: an item that never comes was found"; exit 1; fi
expect "an item that never comes: its sends" "$(sent "tap gone")" 3
echo "app session questions: ok"
