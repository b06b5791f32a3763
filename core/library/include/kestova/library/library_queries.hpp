// The library screens' questions and the small changes playback makes: one page of tracks, the
// album and artist groups, the totals, one item by id or by path, adding a file the application
// produced, counting a play and the favourite flag.
//
// Every function runs its statements on the caller's connection, which the caller owns and has
// locked for the whole call (the shared database slot's): the artist-image search and the fuzzy
// fill run under that lock too. Rows reach the caller only as LibraryItem records
// (media_record_to_item).
//
// Failures: a storage error is answered as its message (with its cause chain); the fuzzy matcher's
// errors fail a page as a whole. A grouping other than "album" or "artist" fails with
// "unknown grouping: <text>" before any statement runs. A missing or unreadable picture file in
// the artist-image search only means "no picture". Counting a play or setting the favourite flag
// of an id without a row answers the storage layer's not-found error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <kestova/api/records.hpp>
#include <kestova/common/error.hpp>
#include <kestova/storage/media_query.hpp>
#include <kestova/storage/sqlite.hpp>

namespace kestova::library {

// Largest page of tracks; a limit of 0 asks for one row.
inline constexpr uint32_t kMaxTracksPage = 500;
// Largest list of recent items in the summary.
inline constexpr uint32_t kMaxRecentItems = 200;
// A plain search that finds fewer full-text matches than this is filled with fuzzy hits.
inline constexpr uint64_t kFuzzyFillBelow = 5;

// The arguments of a track page, as the screens send them.
struct TracksRequest {
    std::string search;
    bool favorites_only = false;
    std::optional<std::string> album;
    std::optional<std::string> artist;  // an artist group (album artist, else artist)
    std::string sort;                   // "added", "duration", "artist", "album", "format", "plays"; else title
    bool reverse = false;               // inverts the sort's natural direction
    std::optional<int64_t> added_since; // ms since 1970
    bool never_played = false;
    bool hi_res = false;
    uint32_t offset = 0;
    uint32_t limit = 0;
};

// The sort key a sort text selects; exact, case-sensitive words, anything else sorts by title.
storage::MediaSort tracks_sort(std::string_view text);

// One page of present audio rows, with the number of all matches. A plain search (a search text
// that is not only white space, no other filter, offset 0) with fewer than five matches is filled
// with fuzzy hits that are audio and not on the page yet, each adding one to the total; the page
// never holds more than kMaxTracksPage rows.
Result<api::LibraryPage> library_tracks(storage::Connection& c, const TracksRequest& request);

// "album" or "artist"; other texts fail before any statement runs.
Status check_grouping(std::string_view grouping);

// The album or artist groups of the present audio rows, ordered by name without regard to case.
// An artist group's cover is the artist's picture when one is found beside the tracks (an
// "artist" picture in a folder holding only that artist's tracks, or an "artist" or "folder"
// picture in the parent folder named like the artist), else the largest thumbnail path.
// The pictures found are kept with the connection (as are the answers of each folder, while its
// modification time stays): a repeated call looks in no folder until the folder change counter
// moves (a scan ends; the indexer's tag and probe writes leave it, see indexer.hpp), so a picture
// put in place by hand is seen after the next scan. Only the artists whose tracks' folders
// changed, and those with a folder changed within the last two seconds, are looked up again.
Result<std::vector<api::LibraryGroup>> library_groups(storage::Connection& c, std::string_view grouping);
// The same answer written to `w` as its wire form (what api::write of library_groups' value
// writes), straight from the groups kept with the connection. On failure `w` holds part of it.
Status write_library_groups(storage::Connection& c, std::string_view grouping, api::Writer& w);

// How many times the picture search has looked at a folder in this process (tests, diagnostics).
uint64_t picture_folder_checks() noexcept;

// The same groups as changes since the answer whose token is `since` (see media_groups.hpp): the
// groups added or changed since, in the order of library_groups, and the names of those gone; or
// every group, marked full, when `since` names no earlier answer of this connection's groups (0
// names none). Merged into that answer (api/group_changes.hpp), they give library_groups' answer,
// covers included: an artist whose picture was found, changed or lost counts as changed.
Result<api::LibraryGroupChanges> library_group_changes(storage::Connection& c, std::string_view grouping,
                                                       uint64_t since);

// Counts of the present rows, the schema version and, when `recent` is above 0, the newest
// min(recent, kMaxRecentItems) present rows.
Result<api::LibrarySummary> library_summary(storage::Connection& c, uint32_t recent);

// The row with that id or that exact path (byte for byte); none when no row has it.
Result<std::optional<api::LibraryItem>> library_item(storage::Connection& c, int64_t id);
Result<std::optional<api::LibraryItem>> library_item_by_path(storage::Connection& c, const std::string& path);

// Inserts the file (or refreshes the row at that path, dropping its removal tombstone); answers
// the row's id. Probing and tags are left to the indexer.
Result<int64_t> library_add_file(storage::Connection& c, const std::string& path, const std::string& title,
                                 bool video, uint64_t size_bytes);

// One more play, stamped with the current time.
Status library_note_played(storage::Connection& c, int64_t id);
Status library_set_favorite(storage::Connection& c, int64_t id, bool favorite);

}  // namespace kestova::library
