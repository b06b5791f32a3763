// The playlists screens' rules as plain functions of their inputs: the summary line of a
// playlist, the age of a change, what the keyboard does in a playlist, which entries a play
// queues, where the selection goes after a removal, and the export's suggested file name.
// Any thread.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/library/library_rules.hpp"

namespace kestova::playlists {

// Entry count, then the duration when it reaches 60 s ("1 h 02"), then the missing entries.
QString playlist_line(const l10n::L10n& texts, uint32_t count, double seconds, int missing = 0);
// The age of `thenMs` at `nowMs` in words (a time in the future is "just now").
QString ago(const l10n::L10n& texts, int64_t thenMs, int64_t nowMs);
using library::short_duration;

// One key event in a playlist of `count` entries with `selected` as the cursor.
struct KeyEvent {
    enum class Key { up, down, del, enter, other } key = Key::other;
    bool alt = false;
    bool repeat = false;
};
struct KeyOutcome {
    bool handled = false;
    std::optional<int> select;                 // the new cursor
    std::optional<std::pair<int, int>> move;   // from, to
    std::optional<int> remove;                 // entry index
    std::optional<int> play;                   // start index
};
// With no entries nothing happens: there is no row to select, move, remove or play.
KeyOutcome playlist_key(const KeyEvent& event, int count, std::optional<int> selected);
// The target of a one-place step, none when it stays where it is.
std::optional<int> step_target(int index, int step, int count);
// The cursor after removing `index` of `count` entries.
std::optional<int> selection_after_remove(int index, int count);

// What a play from `start` queues: the indexes of the entries kept (files not missing, and the
// start entry always) and the start's place among them.
struct PlayPick {
    std::vector<int> indexes;
    int start = 0;
};
PlayPick play_pick(const std::vector<api::LibraryItem>& items, int start);

// The suggested name of an export: the playlist's name made into one bare file name (no folder
// separators, no reserved characters, no ".." and no leading dot), followed by ".m3u8".
QString export_file_name(const QString& playlistName);

}  // namespace kestova::playlists
