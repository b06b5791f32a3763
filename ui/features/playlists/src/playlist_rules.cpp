/*
 * Decides what the playlists page shows and does, as functions without stored state: summary and
 * age texts, the meaning of a key press, the row that a step or a removal leads to, what a play
 * queues and how an export is called. Callers pass in the row count, the selection or the items
 * and carry out the returned outcome themselves. Rows are counted from zero, and an empty optional
 * stands for no row or no action.
 */
#include "kestova/playlists/playlist_rules.hpp"

#include <QtCore/QStringList>

#include <algorithm>
#include <cmath>

#include "kestova/library/library_rules.hpp"

namespace kestova::playlists {

using l10n::Text;

QString playlist_line(const l10n::L10n& t, uint32_t count, double seconds, int missing) {
    QStringList parts;
    parts << library::counted(t, Text::playlistEntriesZero, Text::playlistEntriesOne, Text::playlistEntriesOther, count);
    // The test is made on the unrounded value, so 59.6 s is left out although it would round to
    // 60.
    if (seconds >= 60) parts << short_duration(std::llround(seconds));
    if (missing > 0)
        parts << library::counted(t, std::nullopt, Text::playlistMissingOne, Text::playlistMissingOther, missing);
    return parts.join(QStringLiteral(" · "));
}

QString ago(const l10n::L10n& t, int64_t thenMs, int64_t nowMs) {
    const int64_t elapsed = nowMs - thenMs;
    // Integer division truncates at each step: 47 h gives d = 1. A time later than nowMs gives m
    // below 1 and so reads as "now".
    const int64_t m = elapsed / 60000, h = m / 60, d = h / 24;
    if (m < 1) return library::qtext(t.text(Text::playlistAgoNow));
    if (h < 1) return library::filled(t.text(Text::playlistAgoMinutes), {{"n", QString::number(m)}});
    if (d < 1) return library::filled(t.text(Text::playlistAgoHours), {{"n", QString::number(h)}});
    return library::counted(t, std::nullopt, Text::playlistAgoDaysOne, Text::playlistAgoDaysOther, d);
}

KeyOutcome playlist_key(const KeyEvent& e, int count, std::optional<int> selected) {
    using Key = KeyEvent::Key;
    KeyOutcome out;
    if (count <= 0) return out;
    if (e.key == Key::up || e.key == Key::down) {
        out.handled = true;
        if (!selected) {
            out.select = 0;
            return out;
        }
        // A selection past the end is pulled back first, so that the target is compared with a row
        // that exists: 7 of 5 rows counts as 4.
        const int s = std::clamp(*selected, 0, count - 1);
        const int target = std::clamp(s + (e.key == Key::down ? 1 : -1), 0, count - 1);
        if (e.alt) {
            // At either end the target equals s: the key is still taken, but no move is reported.
            if (target != s) out.move = std::make_pair(s, target);
        } else {
            out.select = target;
        }
        return out;
    }
    // Repeats stop here and not above, so a held arrow keeps walking while a held Delete removes
    // one entry. A selection out of range is refused, not clamped, because clamping would remove
    // or play a row that was not chosen.
    if (!selected || e.repeat || *selected < 0 || *selected >= count) return out;
    if (e.key == Key::del) {
        out.handled = true;
        out.remove = *selected;
    } else if (e.key == Key::enter) {
        out.handled = true;
        out.play = *selected;
    }
    return out;
}

std::optional<int> step_target(int index, int step, int count) {
    if (count <= 0) return std::nullopt;
    const int target = std::clamp(index + step, 0, count - 1);
    if (target == index) return std::nullopt;
    return target;
}

std::optional<int> selection_after_remove(int index, int count) {
    if (count <= 1) return std::nullopt;
    // After the removal the last row is count - 2: removing row 4 of 5 selects 3, removing row 1
    // keeps 1, where the next entry has moved up.
    return std::clamp(index, 0, count - 2);
}

PlayPick play_pick(const std::vector<api::LibraryItem>& items, int start) {
    PlayPick pick;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        if (items[i].missing && i != start) continue;
        // The start is translated to its place in the filtered list: with items 0 and 2 missing
        // and start 2, the indexes are {1, 2, 3} and the start is 1.
        if (i == start) pick.start = static_cast<int>(pick.indexes.size());
        pick.indexes.push_back(i);
    }
    return pick;
}

QString export_file_name(const QString& playlistName) {
    QString name;
    for (const QChar c : playlistName) {
        const bool reserved = c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
                              c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('"') ||
                              c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('|') ||
                              c.unicode() < 0x20 || c.unicode() == 0x7F;
        name.append(reserved ? QLatin1Char('_') : c);
    }
    while (name.contains(QLatin1String(".."))) name.replace(QLatin1String(".."), QLatin1String("_"));
    // Trimming comes before the dots are cut, so that " .hidden" loses its dot too.
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
    while (name.endsWith(QLatin1Char('.'))) name.chop(1);
    // A name of spaces, or a single dot, has nothing left at this point.
    if (name.isEmpty()) name = QStringLiteral("playlist");
    return name + QStringLiteral(".m3u8");
}

}  // namespace kestova::playlists
