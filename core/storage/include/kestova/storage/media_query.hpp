// The one paged library query and the album and artist groups.
//
// Both run on the caller's locked connection (the database slot's). The page query builds its
// WHERE clause from a closed set of constant clauses with bound values; the user's search text
// reaches the full-text index only as quoted prefix phrases of letters and digits, so it can
// never form FTS5 syntax. Failures are Sqlite; the count runs first and nothing is returned
// when either statement fails.
//
// What is kept with the connection (see database_stamp.hpp): the total of each filter, so that
// the pages of one list count their rows once, and the groups of both kinds. Both are computed
// again after a change to the database, by this connection or another, and never kept inside
// a transaction; both instead follow declared plays and favourites, and take in the rows added
// since (media_appends.hpp): the totals count those rows alone, in their id range, and the
// groups read again alone such a row that another connection writes later. Where a
// page is asked for at the offset where the last page of the same list ended, on the same
// connection and with nothing but declared changes to other columns since, it is read from that
// page's last row on (by title from A, by date added either way): the same rows as by offset. A
// page further down such a list starts from the nearest of its every 1024th row, whose keys are
// walked once from the top as far as the pages asked for have gone, and kept likewise. The plain lists by title, date added and plays read the indexes on (kind,
// missing, key) in their order, so a page costs its rows and the rows it skips, not the library.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestova/storage/records.hpp"

namespace kestova::storage {

enum class MediaSort { Added, Title, Size, Duration, Artist, Album, Format, Plays };

struct MediaPageQuery {
    std::string text;                     // full-text search; empty: off
    std::optional<int64_t> added_since;   // ms since 1970
    std::optional<std::string> album;     // case-insensitive
    std::optional<std::string> artist;    // artist or album artist, case-insensitive
    std::optional<std::string> group_artist;
    std::optional<std::string> folder;    // rows below this folder
    uint32_t offset = 0;
    uint32_t limit = 0;                   // 0 or above 9999: 10000
    bool favorites_only = false;
    bool never_played = false;
    bool hi_res = false;
    bool reverse = false;
    std::optional<MediaKind> kind;
    MediaSort sort = MediaSort::Added;
};

struct MediaPage {
    std::vector<MediaRecord> rows;
    uint64_t total = 0;  // all rows matching the filters
};

enum class MediaGroupKind { Album, Artist };

struct MediaGroupRow {
    std::string name;
    std::optional<std::string> detail;  // album: its artist; artist: the number of albums
    uint64_t item_count = 0;
    double total_duration = 0;
    std::optional<int32_t> year;
    std::optional<std::string> thumbnail;
    std::optional<int64_t> last_added;
    uint64_t plays = 0;
    uint64_t size = 0;
    std::optional<bool> hi_res, downloaded, various_artists;
};

// The compilation names, as an SQL list text.
inline constexpr std::string_view kVariousArtistNames =
    "'various artists', 'various', 'va', 'artistes divers', 'artistes variés', 'compilation', "
    "'verschiedene interpreten', 'varios artistas'";

// The artist-group expression over column prefix `p` ("m." or empty).
std::string artist_group_expression(std::string_view p);
// What that expression gives for a row's album artist and artist.
std::optional<std::string_view> group_artist(std::optional<std::string_view> album_artist,
                                             std::optional<std::string_view> artist);
// Calls `visit` with the group artist, the path and the id of every present audio track that has
// a group artist and an id above `after_id` (with `one_row`: the id `after_id`), in table order
// (one scan of the table, or of its rows above that id). The texts are valid during the call only.
StorageStatus for_each_group_artist_path(
    Connection& c, const std::function<void(std::string_view artist, std::string_view path, int64_t id)>& visit,
    int64_t after_id = 0, bool one_row = false);
// The same for the tracks of one artist group (its name, without regard to the case of ASCII
// letters, through the album artist and artist indexes), by ascending id.
StorageStatus for_each_path_of_group_artist(
    Connection& c, std::string_view name,
    const std::function<void(std::string_view artist, std::string_view path, int64_t id)>& visit);
// The same for the tracks whose path text begins with `prefix` (the path index's range), by path.
StorageStatus for_each_group_artist_path_under(
    Connection& c, std::string_view prefix,
    const std::function<void(std::string_view artist, std::string_view path, int64_t id)>& visit);

// The MATCH text for a search text: its first eight runs of letters and digits, each as a quoted
// prefix phrase; nothing when the text holds no run.
std::optional<std::string> fts_match_expression(std::string_view text);

// LIKE patterns matching paths strictly below `folder` (either separator), '!' escaping.
std::pair<std::string, std::string> folder_like_patterns(std::string_view folder);

StorageResult<MediaPage> query_media_page(Connection& c, const MediaPageQuery& q);
StorageResult<std::vector<MediaGroupRow>> list_media_groups(Connection& c, MediaGroupKind kind);
// The same groups, passed to `visit` in their order without a copy (valid during the call).
StorageStatus visit_media_groups(Connection& c, MediaGroupKind kind,
                                 const std::function<void(const std::vector<MediaGroupRow>&)>& visit);

}  // namespace kestova::storage
