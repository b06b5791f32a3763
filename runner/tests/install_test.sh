#!/usr/bin/env bash
# The build installs a runnable copy: the program with its core and browser host beside it, a
# desktop entry that names them, and the icon the entry refers to.
set -euo pipefail
build=$1
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
root="$dest/usr"
fail() { echo "install: $*" >&2; exit 1; }
[[ -x "$root/bin/kestova_media" ]] || fail "no program in bin"
[[ -f "$root/bin/libkestova_bridge.so" ]] || fail "no core beside the program"
[[ -x "$root/bin/kestova-browser-bridge" ]] || fail "no browser host beside the program"
[[ -f "$root/bin/libkv_page_requests.so" ]] || fail "no web engine module beside the program"
entry="$root/share/applications/org.kestova.media.desktop"
[[ -f "$entry" ]] || fail "no desktop entry"
grep -qx '\[Desktop Entry\]' "$entry" || fail "the entry has no [Desktop Entry] group"
grep -qx 'Type=Application' "$entry" || fail "the entry is not an application"
grep -qx 'Name=Kestova Media' "$entry" || fail "the entry's name"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[[ -x "$root/bin/${exec_line%% *}" ]] || fail "Exec names no installed program: $exec_line"
icon=$(sed -n 's/^Icon=//p' "$entry")
[[ -f "$root/share/icons/hicolor/scalable/apps/$icon.svg" ]] || fail "Icon names no installed icon: $icon"
echo "install: ok"
