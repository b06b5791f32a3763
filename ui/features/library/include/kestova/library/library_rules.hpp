// The pure rules of the library screens: tags and file names, the scan progress figures, the
// selection of the tracks list and the counted texts. Functions of their inputs only; any thread.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/l10n/l10n.hpp"

namespace kestova::library {

// ---------------------------------------------------------------------------------------------
// Tags

using TagTexts = std::map<QString, QString>;  // always the ten keys of tag_keys()
const std::vector<QString>& tag_keys();       // in TagFields order
bool is_number_key(const QString& key);       // "year", "trackNo", "discNo"

TagTexts draftOf(const api::TagFields& fields);
api::TagFields fieldsOf(const TagTexts& texts);
// Empty (after trimming) or one to four ASCII digits.
bool validNumber(const QString& text);
// "{artist} - {title}" of the trimmed texts when both are non-empty, else none.
std::optional<QString> renameTarget(const TagTexts& texts);
// The lower-case extension of a path's last segment ("\" and "/" both separate), "" without one.
QString extensionOf(const QString& path);
// Some of "trackNo", "artist", "title" read from a file name.
TagTexts tagsFromFileName(const QString& path);
// The message of a tag error's text: the first code found, in the table's order.
std::string_view tagError(const l10n::L10n& texts, const std::string& errorText);

// ---------------------------------------------------------------------------------------------
// Scan progress

struct ScanCounts {
    int64_t done = 0;
    int64_t total = 0;
};
// done is clamped to 0..total: the counters are read while the indexer runs.
ScanCounts scanCounts(const api::IndexStatus& status);
// Whole percent of done/total, halves away from zero; 100 for an empty library.
int scanPercent(const ScanCounts& counts);
double scanFraction(const ScanCounts& counts);

// ---------------------------------------------------------------------------------------------
// Selection of the tracks list: rows by index, chosen tracks by library id.

struct TrackSelection {
    std::set<int64_t> chosen;
    std::optional<int> cursor;
    std::optional<int> anchor;
    std::map<int, std::pair<bool, bool>> modifiers;  // row -> (Ctrl held, Shift held) at pointer-down

    // The id of a loaded row, none for a row that is not loaded.
    using IdAt = std::function<std::optional<int64_t>(int row)>;

    void pointerDown(int row, bool ctrl, bool shift) { modifiers[row] = {ctrl, shift}; }
    // A click with the modifiers stored at pointer-down (consumed).
    void click(int row, const IdAt& idAt);
    // Arrow keys: clamps to 0..rows-1; Shift with an anchor extends from it.
    void moveCursor(int row, bool shift, int rows, const IdAt& idAt);
    void addRange(int from, int to, const IdAt& idAt);
    void clear() { *this = TrackSelection{}; }
};

// ---------------------------------------------------------------------------------------------
// Texts

// The counted text: `zero` (may be empty), `one` or `other` by the language's rule; "{n}" (and
// "{count}") become the count in plain decimal digits.
QString counted(const l10n::L10n& texts, l10n::Text zero, l10n::Text one, l10n::Text other, int64_t count);
QString counted(const l10n::L10n& texts, std::optional<l10n::Text> zero, l10n::Text one, l10n::Text other,
                int64_t count);
QString qtext(std::string_view text);
QString filled(std::string_view text, std::initializer_list<std::pair<const char*, QString>> values);

// "{series} · S{season} E{episode}" for an episode with its numbers, else the item's title.
QString resume_title(const l10n::L10n& texts, const api::CinemaItem& item);

// "m:ss" below one hour, else "h:mm:ss"; parts truncated.
QString formatClock(int64_t ms);
// Under an hour "M min", else "H h MM" (whole minutes, cut down).
QString short_duration(int64_t seconds);
// "Podcast", "Course", "Audiobook" in the language of `texts`.
QString focus_kind_label(const l10n::L10n& texts, api::FocusKind kind);

// What a tracks list without rows says. A filter text or a quick chip that matches nothing is
// "no match" (the library itself may be full); else the favourites list has its own message, and
// only the whole list with nothing to narrow it is the empty library.
enum class EmptyTracks { library, favorites, noMatch };
EmptyTracks empty_tracks(bool favoritesOnly, const QString& filter, bool chipOn);
// "No results for “…”": the filter text, else the label of the chip that is on.
QString no_match_title(const l10n::L10n& texts, const QString& filter, const QString& chipLabel);

}  // namespace kestova::library
