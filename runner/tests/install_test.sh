#!/usr/bin/env bash
# The build installs a runnable copy: the program with its core and browser host beside it, the
# tools the build shipped in the tools folder beside it (each the copy the core pins, so that the
# installed app finds and accepts it), a desktop entry that names them, and the icon the entry
# refers to.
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
# The entry speaks the app's three languages: English by default, French and Malagasy by locale.
for key in Name GenericName Comment; do
  grep -q "^$key=." "$entry" || fail "the entry has no $key"
  for lang in fr mg; do grep -q "^$key\[$lang\]=." "$entry" || fail "the entry has no $key[$lang]"; done
done
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[[ -x "$root/bin/${exec_line%% *}" ]] || fail "Exec names no installed program: $exec_line"
icon=$(sed -n 's/^Icon=//p' "$entry")
[[ -f "$root/share/icons/hicolor/scalable/apps/$icon.svg" ]] || fail "Icon names no installed icon: $icon"

# Each tool this build pinned (the generated header): installed as a regular executable file in
# <tools>/<kind>/<first 16 hex of the kind's digest>/, with the pinned digest and size, and runs.
header="$build/core/download-engine/generated/kestova/download/shipped_tools.hpp"
[[ -f "$header" ]] || fail "the build has no pinned tools header"
pinned() { sed -nE "s/.*constexpr Program $1 = \{true, \"([0-9a-f]{64})\", ([0-9]+)u,.*/\1 \2/p" "$header"; }
expect_tool() {  # <path under the tools folder> <record of its content> <argument that prints a version>
    local path="$root/bin/tools/$1" want
    want=$(pinned "$2")
    [[ -f "$path" && ! -L "$path" && -x "$path" ]] || fail "no executable $1 in the installed tools folder"
    [[ "$(sha256sum <"$path" | cut -d' ' -f1) $(stat -c %s "$path")" == "$want" ]] || fail "$1 is not the copy the core pins"
    "$path" "$3" >/dev/null 2>&1 || fail "the installed $1 does not run"
}
shipped=0
if read -r digest _ < <(pinned kFfmpeg) && [[ -n "$digest" ]]; then
    expect_tool "ffmpeg/${digest:0:16}/ffmpeg" kFfmpeg -version
    expect_tool "ffmpeg/${digest:0:16}/ffprobe" kFfprobe -version
    shipped=$((shipped + 1))
fi
if read -r digest _ < <(pinned kYtDlp) && [[ -n "$digest" ]]; then
    expect_tool "yt-dlp/${digest:0:16}/yt-dlp" kYtDlp --version
    shipped=$((shipped + 1))
fi
echo "install: ok ($shipped tools)"
