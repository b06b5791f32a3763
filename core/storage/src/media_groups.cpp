// The album and artist groups, aggregated here from one scan of the present audio rows (the
// covering index media_page_groups) rather than by SQL aggregates, which for the artists sort
// every row by the group expression first; and kept with the connection until the database
// changes, since the library screens ask for the same groups again and again. A declared play
// (see database_stamp.hpp) is added to the kept groups of its track instead, and a declared
// favourite changes nothing here.
//
// Every rule below reproduces the SQL that defines the groups (see media_query.hpp):
// - names are grouped and ordered by SQLite's NOCASE collation, which folds ASCII letters only;
// - min() and max() of texts compare bytes (BINARY), and ignore NULLs;
// - lower() and trim() are SQLite's built-ins: ASCII letters only, spaces only;
// - a flag built from "x IN (…) OR y" is absent (NULL) when x is NULL and y is false.
#include <algorithm>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <sqlite3.h>

#include "kestova/common/text.hpp"
#include "kestova/storage/database_stamp.hpp"
#include "kestova/storage/media_query.hpp"
#include "try.hpp"

namespace kestova::storage {
namespace {

// SQLite's NOCASE key of a text: ASCII upper-case letters lowered, every other byte kept.
void fold_nocase(std::string_view s, std::string& out) {
    out.assign(s);
    for (char& ch : out) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
}

// lower(trim(s)) of SQLite.
std::string lower_trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    std::string out;
    fold_nocase(s, out);
    return out;
}

// The compilation names, read once from their SQL list text ('a', 'b', …).
const std::unordered_set<std::string>& various_artist_names() {
    // Never destroyed: worker threads may still read it while exit() runs.
    static const std::unordered_set<std::string>& names = *new std::unordered_set<std::string>([] {
        std::unordered_set<std::string> out;
        std::string_view rest = kVariousArtistNames;
        for (std::size_t open = rest.find('\''); open != std::string_view::npos; open = rest.find('\'')) {
            const std::size_t close = rest.find('\'', open + 1);
            out.emplace(rest.substr(open + 1, close - open - 1));
            rest.remove_prefix(close + 1);
        }
        return out;
    }());
    return names;
}

bool is_various_artists(std::string_view album_artist) {
    return various_artist_names().count(lower_trim(album_artist)) > 0;
}

void keep_max(std::optional<std::string>& kept, std::optional<std::string_view> v) {
    if (v && (!kept || *v > *kept)) kept = std::string(*v);
}

StorageStatus add_checked(int64_t& sum, int64_t v) {
    if (__builtin_add_overflow(sum, v, &sum)) return storage_fail(StorageError::sqlite({1, "integer overflow"}));
    return {};
}

StorageStatus check_utf8(const std::optional<std::string>& s) {
    if (s && !text::valid_utf8(*s)) return storage_fail(StorageError::sqlite({0, "invalid UTF-8 in a group"}));
    return {};
}

StorageError conversion(int col, const char* type) {
    return StorageError::sqlite({0, "column " + std::to_string(col) + " is not " + type});
}

// The current row's columns, read through sqlite3_column_value: one call per column, and texts
// as their stored bytes (sqlite3_value_blob), which spares the copy that sqlite3_column_text
// makes to end each value with a NUL. The values are unprotected, which is safe here because a
// connection is used by one thread at a time. A database that stores UTF-16 (no file of this
// build does) has its texts converted. The texts are valid until the next step.
struct RowValues {
    sqlite3_stmt* st;
    bool utf8;

    StorageResult<std::optional<std::string_view>> text(int col) const {
        sqlite3_value* v = sqlite3_column_value(st, col);
        const int type = sqlite3_value_type(v);
        if (type == SQLITE_NULL) return std::optional<std::string_view>();
        if (type != SQLITE_TEXT) return storage_fail(conversion(col, "text"));
        const auto* p = utf8 ? static_cast<const char*>(sqlite3_value_blob(v))
                             : reinterpret_cast<const char*>(sqlite3_value_text(v));
        return std::optional<std::string_view>(
            std::string_view(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v))));
    }
    StorageResult<std::optional<int64_t>> integer(int col) const {
        sqlite3_value* v = sqlite3_column_value(st, col);
        const int type = sqlite3_value_type(v);
        if (type == SQLITE_NULL) return std::optional<int64_t>();
        if (type != SQLITE_INTEGER) return storage_fail(conversion(col, "integer"));
        return std::optional<int64_t>(sqlite3_value_int64(v));
    }
    StorageResult<std::optional<double>> real(int col) const {
        sqlite3_value* v = sqlite3_column_value(st, col);
        const int type = sqlite3_value_type(v);
        if (type == SQLITE_NULL) return std::optional<double>();
        if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return storage_fail(conversion(col, "real"));
        return std::optional<double>(sqlite3_value_double(v));
    }
};

// A prepared statement owned for the length of one scan.
struct OwnedStatement {
    sqlite3_stmt* st = nullptr;
    ~OwnedStatement() { sqlite3_finalize(st); }
};

StorageStatus prepare(Connection& c, std::string_view sql, OwnedStatement& out) {
    if (sqlite3_prepare_v2(c.handle(), sql.data(), static_cast<int>(sql.size()), &out.st, nullptr) != SQLITE_OK) {
        return storage_fail(StorageError::sqlite(c.last_error()));
    }
    return {};
}

// Whether the texts of the database are stored as UTF-8 (as every file this build creates is).
StorageResult<bool> stored_as_utf8(Connection& c) {
    KV_TRY_ASSIGN(auto st, c.prepare("PRAGMA encoding"));
    KV_TRY_ASSIGN(bool row, st.step());
    if (!row) return false;
    KV_TRY_ASSIGN(const auto encoding, st.text_view(0));
    return encoding == "UTF-8";
}

// A text worked out from the previous row's text, answered again while the rows repeat it (the
// scan meets a group's rows together, and their artists and album artists mostly repeat).
struct Memo {
    std::string input;
    std::string output;
    bool valid = false;
    bool flag = false;
    bool same(std::string_view s) const { return valid && s == input; }
    void keep(std::string_view s) {
        input.assign(s);
        valid = true;
    }
};

struct Group {
    std::string key;  // the NOCASE key of the name
    std::string name;  // the smallest spelling
    std::optional<std::string> detail;  // album: the greatest album artist, else artist
    uint64_t count = 0;
    double duration = 0;
    std::optional<int64_t> year;
    std::optional<std::string> thumbnail;
    std::optional<int64_t> last_added;
    int64_t plays = 0;
    bool negative_plays = false;  // some row counts fewer than no plays
    int64_t size = 0;
    bool hi_res = false;
    bool downloaded = false;
    // Album: max(lower(trim(album_artist))), whether any row has an album artist, and the first
    // three distinct artists (NOCASE keys): enough to decide the compilation rule.
    std::optional<std::string> greatest_album_artist;
    bool has_album_artist = false;
    std::vector<std::string> artists;
    // Artist: the distinct albums (NOCASE keys), and the album of the group's previous row.
    std::unordered_set<std::string> albums;
    std::string last_album;
    bool has_last_album = false;
};

// The columns of the scan; the last one holds the high-resolution flag (1) and the downloaded
// flag (2), each as the defining SQL computes it.
constexpr std::string_view kGroupColumns =
    "SELECT album, album_artist, artist, CAST(duration_secs AS REAL), year, thumbnail, added_at, play_count, "
    "size_bytes, (bit_depth IS NOT NULL OR coalesce(sample_rate, 0) > 48000) + "
    "2 * (task_id IS NOT NULL OR source_url IS NOT NULL) FROM media WHERE kind = 'audio' AND missing = 0";

// The groups in key order, with their keys and their play sums as counted (before the clamp of
// MediaGroupRow::plays).
struct BuiltGroups {
    std::vector<MediaGroupRow> rows;
    std::vector<std::string> keys;
    std::vector<int64_t> plays;
    std::vector<bool> negative_plays;
};

StorageResult<BuiltGroups> build_groups(Connection& c, MediaGroupKind kind) {
    const bool by_album = kind == MediaGroupKind::Album;
    KV_TRY_ASSIGN(const bool utf8, stored_as_utf8(c));
    OwnedStatement owned;
    KV_TRY(prepare(c, std::string(kGroupColumns) + (by_album ? " AND album IS NOT NULL" : ""), owned));
    const RowValues row{owned.st, utf8};

    std::deque<Group> groups;  // never moved as it grows
    std::unordered_map<std::string, std::size_t> index;  // NOCASE key → position in groups
    index.reserve(4096);
    std::string key;
    Memo last_name;          // the previous row's group name → its position (in flag: none)
    std::size_t last = 0;
    Memo album_artist_memo;  // album artist → lower(trim()) (albums) or whether a compilation name (artists)
    Memo last_artist;        // albums: the artist last added to the group at_last_artist
    std::size_t at_last_artist = 0;
    std::string folded;
    for (;;) {
        const int rc = sqlite3_step(owned.st);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) return storage_fail(StorageError::sqlite(c.last_error()));
        KV_TRY_ASSIGN(const auto album, row.text(0));
        KV_TRY_ASSIGN(const auto album_artist, row.text(1));
        KV_TRY_ASSIGN(const auto artist, row.text(2));
        // The group's name: the album, or the album artist unless absent or a compilation name,
        // else the artist.
        std::optional<std::string_view> name = album;
        if (!by_album) {
            bool compilation = false;
            if (album_artist) {
                if (!album_artist_memo.same(*album_artist)) {
                    album_artist_memo.keep(*album_artist);
                    album_artist_memo.flag = is_various_artists(*album_artist);
                }
                compilation = album_artist_memo.flag;
            }
            name = album_artist && !compilation ? album_artist : artist;
        }
        if (!name) continue;

        if (!last_name.same(*name)) {
            fold_nocase(*name, key);
            if (auto it = index.find(key); it != index.end()) {
                last = it->second;
            } else {
                last = groups.size();
                index.emplace(key, last);
                groups.emplace_back().key = key;
                groups.back().name = std::string(*name);
            }
            last_name.keep(*name);
            Group& g = groups[last];
            if (*name < g.name) g.name = std::string(*name);
        }
        Group& g = groups[last];
        ++g.count;

        KV_TRY_ASSIGN(const auto duration, row.real(3));
        if (duration) g.duration += *duration;
        KV_TRY_ASSIGN(const auto year, row.integer(4));
        if (year && (!g.year || *year > *g.year)) g.year = year;
        KV_TRY_ASSIGN(const auto thumbnail, row.text(5));
        keep_max(g.thumbnail, thumbnail);
        KV_TRY_ASSIGN(const auto added, row.integer(6));
        if (added && (!g.last_added || *added > *g.last_added)) g.last_added = added;
        KV_TRY_ASSIGN(const auto plays, row.integer(7));
        if (plays) {
            KV_TRY(add_checked(g.plays, *plays));
            if (*plays < 0) g.negative_plays = true;
        }
        KV_TRY_ASSIGN(const auto size, row.integer(8));
        if (size) KV_TRY(add_checked(g.size, *size));
        KV_TRY_ASSIGN(const auto flags, row.integer(9));
        if (!flags) return storage_fail(conversion(9, "integer"));
        g.hi_res = g.hi_res || (*flags & 1) != 0;
        g.downloaded = g.downloaded || (*flags & 2) != 0;

        if (by_album) {
            keep_max(g.detail, album_artist ? album_artist : artist);
            if (album_artist) {
                g.has_album_artist = true;
                if (!album_artist_memo.same(*album_artist)) {
                    album_artist_memo.keep(*album_artist);
                    album_artist_memo.output = lower_trim(*album_artist);
                }
                const std::string& lowered = album_artist_memo.output;
                if (!g.greatest_album_artist || lowered > *g.greatest_album_artist) g.greatest_album_artist = lowered;
            }
            // A row that repeats the previous row's artist in the same album adds no artist.
            if (artist && g.artists.size() < 3 && !(at_last_artist == last && last_artist.same(*artist))) {
                last_artist.keep(*artist);
                at_last_artist = last;
                fold_nocase(*artist, folded);
                if (std::find(g.artists.begin(), g.artists.end(), folded) == g.artists.end()) g.artists.push_back(folded);
            }
        } else if (album && (!g.has_last_album || *album != g.last_album)) {
            g.last_album.assign(*album);
            g.has_last_album = true;
            fold_nocase(*album, folded);
            g.albums.insert(folded);
        }
    }

    std::vector<Group*> order;
    order.reserve(groups.size());
    for (Group& g : groups) order.push_back(&g);
    // The index yields the albums in key order already; the artists need sorting.
    const auto by_key = [](const Group* a, const Group* b) { return a->key < b->key; };
    if (!std::is_sorted(order.begin(), order.end(), by_key)) std::sort(order.begin(), order.end(), by_key);
    BuiltGroups out;
    out.rows.reserve(groups.size());
    out.keys.reserve(groups.size());
    out.plays.reserve(groups.size());
    for (Group* at : order) {
        Group& g = *at;
        MediaGroupRow r;
        r.name = std::move(g.name);
        KV_TRY(check_utf8(r.name));
        if (by_album) {
            r.detail = std::move(g.detail);
            const bool named = g.greatest_album_artist.has_value();
            const bool various = named && various_artist_names().count(*g.greatest_album_artist) > 0;
            const bool many_artists = !g.has_album_artist && g.artists.size() >= 3;
            if (various || many_artists) {
                r.various_artists = true;
            } else if (named) {
                r.various_artists = false;
            }
        } else {
            r.detail = std::to_string(g.albums.size());
            r.various_artists = false;
        }
        KV_TRY(check_utf8(r.detail));
        r.item_count = g.count;
        r.total_duration = g.duration;
        if (g.year) {
            if (*g.year < std::numeric_limits<int32_t>::min() || *g.year > std::numeric_limits<int32_t>::max()) {
                return storage_fail(StorageError::sqlite({0, "year " + std::to_string(*g.year) + " out of range"}));
            }
            r.year = static_cast<int32_t>(*g.year);
        }
        r.thumbnail = std::move(g.thumbnail);
        KV_TRY(check_utf8(r.thumbnail));
        r.last_added = g.last_added;
        r.plays = g.plays < 0 ? 0 : static_cast<uint64_t>(g.plays);
        r.size = g.size < 0 ? 0 : static_cast<uint64_t>(g.size);
        r.hi_res = g.hi_res;
        r.downloaded = g.downloaded;
        out.rows.push_back(std::move(r));
        out.keys.push_back(std::move(g.key));
        out.plays.push_back(g.plays);
        out.negative_plays.push_back(g.negative_plays);
    }
    return out;
}

// The groups of both kinds as last built on a connection, and the stamp they are valid under.
struct GroupCache {
    std::optional<DatabaseStamp> stamp;
    std::optional<BuiltGroups> albums, artists;
};
constexpr char kGroupCacheKey = 0;

// Adds a declared play count change to the group named `name`; false when the groups must be
// built again instead: a group not kept, a sum the scan would not have reached the same way (a
// negative count in the group, whose partial sums may overflow where the total does not).
StorageResult<bool> add_plays(BuiltGroups& groups, std::string_view name, int64_t delta) {
    std::string key;
    fold_nocase(name, key);
    const auto it = std::lower_bound(groups.keys.begin(), groups.keys.end(), key);
    if (it == groups.keys.end() || *it != key) return false;
    const auto at = static_cast<std::size_t>(it - groups.keys.begin());
    if (groups.negative_plays[at]) return false;
    int64_t plays = groups.plays[at];
    if (__builtin_add_overflow(plays, delta, &plays) || plays < 0) return false;
    groups.plays[at] = plays;
    groups.rows[at].plays = static_cast<uint64_t>(plays);
    return true;
}

// Applies declared changes to the kept groups; false when one of them cannot be applied. Of the
// columns a change may name, the groups read only the play count; the changes leave every other
// column as it was when the groups were built, so the track's groups are found from its row now.
StorageResult<bool> apply_changes(Connection& c, GroupCache& cache, const std::vector<DeclaredChange>& changes) {
    if (!cache.albums && !cache.artists) return true;
    for (const auto& change : changes) {
        if ((change.columns & media_column::kPlayCount) == 0) continue;
        if (!change.play_count_delta) return false;
        KV_TRY_ASSIGN(auto st, c.prepare("SELECT kind = 'audio' AND missing = 0, album, album_artist, artist FROM media "
                                         "WHERE id = ?"));
        KV_TRY(st.bind(1, change.media_id));
        KV_TRY_ASSIGN(bool row, st.step());
        if (!row) return false;
        KV_TRY_ASSIGN(const bool grouped, st.flag(0));
        if (!grouped) continue;
        KV_TRY_ASSIGN(const auto album, st.opt_text_view(1));
        KV_TRY_ASSIGN(const auto album_artist, st.opt_text_view(2));
        KV_TRY_ASSIGN(const auto artist, st.opt_text_view(3));
        if (cache.albums && album) {
            KV_TRY_ASSIGN(bool added, add_plays(*cache.albums, *album, *change.play_count_delta));
            if (!added) return false;
        }
        const auto named = group_artist(album_artist, artist);
        if (cache.artists && named) {
            KV_TRY_ASSIGN(bool added, add_plays(*cache.artists, *named, *change.play_count_delta));
            if (!added) return false;
        }
    }
    return true;
}

// Brings the kept groups to `stamp`: through the declared changes since they were built, or by
// dropping them.
StorageStatus follow(Connection& c, GroupCache& cache, const DatabaseStamp& stamp) {
    if (cache.stamp == stamp) return {};
    std::optional<std::vector<DeclaredChange>> changes;
    if (cache.stamp) changes = declared_changes(c, *cache.stamp, stamp);
    cache.stamp.reset();  // until the groups are known to hold under the new stamp
    bool kept = false;
    if (changes) {
        auto applied = apply_changes(c, cache, *changes);
        if (!applied) {
            cache.albums.reset();
            cache.artists.reset();
            return storage_fail(std::move(applied.error()));
        }
        kept = *applied;
    }
    if (!kept) {
        cache.albums.reset();
        cache.artists.reset();
    }
    cache.stamp = stamp;
    return {};
}

}  // namespace

std::optional<std::string_view> group_artist(std::optional<std::string_view> album_artist,
                                             std::optional<std::string_view> artist) {
    return album_artist && !is_various_artists(*album_artist) ? album_artist : artist;
}

StorageStatus for_each_group_artist_path(Connection& c,
                                         const std::function<void(std::string_view artist, std::string_view path)>& visit) {
    KV_TRY_ASSIGN(const bool utf8, stored_as_utf8(c));
    OwnedStatement owned;
    // Every present track is read: a table scan, never an index search that looks each one up.
    KV_TRY(prepare(c, "SELECT album_artist, artist, path FROM media NOT INDEXED WHERE kind = 'audio' AND missing = 0",
                   owned));
    const RowValues row{owned.st, utf8};
    Memo album_artist_memo;  // whether the previous row's album artist is a compilation name
    for (;;) {
        const int rc = sqlite3_step(owned.st);
        if (rc == SQLITE_DONE) return {};
        if (rc != SQLITE_ROW) return storage_fail(StorageError::sqlite(c.last_error()));
        KV_TRY_ASSIGN(const auto album_artist, row.text(0));
        KV_TRY_ASSIGN(const auto artist, row.text(1));
        std::optional<std::string_view> name = artist;
        if (album_artist) {
            if (!album_artist_memo.same(*album_artist)) {
                album_artist_memo.keep(*album_artist);
                album_artist_memo.flag = is_various_artists(*album_artist);
            }
            if (!album_artist_memo.flag) name = album_artist;
        }
        if (!name) continue;
        KV_TRY_ASSIGN(const auto path, row.text(2));
        if (!path) return storage_fail(conversion(2, "text"));
        visit(*name, *path);
    }
}

StorageResult<std::vector<MediaGroupRow>> list_media_groups(Connection& c, MediaGroupKind kind) {
    KV_TRY_ASSIGN(const auto stamp, database_stamp(c));
    if (!stamp) {
        KV_TRY_ASSIGN(auto built, build_groups(c, kind));
        return std::move(built.rows);
    }
    auto& cache = connection_state<GroupCache>(c, &kGroupCacheKey);
    KV_TRY(follow(c, cache, *stamp));
    auto& kept = kind == MediaGroupKind::Album ? cache.albums : cache.artists;
    if (!kept) {
        KV_TRY_ASSIGN(kept, build_groups(c, kind));
    }
    return kept->rows;
}

}  // namespace kestova::storage
