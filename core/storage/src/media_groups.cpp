// The album and artist groups, aggregated here from one scan of the present audio rows (the
// covering index media_page_groups) rather than by SQL aggregates, which for the artists sort
// every row by the group expression first; and kept with the connection until the database
// changes, since the library screens ask for the same groups again and again.
//
// Every rule below reproduces the SQL that defines the groups (see media_query.hpp):
// - names are grouped and ordered by SQLite's NOCASE collation, which folds ASCII letters only;
// - min() and max() of texts compare bytes (BINARY), and ignore NULLs;
// - lower() and trim() are SQLite's built-ins: ASCII letters only, spaces only;
// - a flag built from "x IN (…) OR y" is absent (NULL) when x is NULL and y is false.
#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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
    static const std::unordered_set<std::string> names = [] {
        std::unordered_set<std::string> out;
        std::string_view rest = kVariousArtistNames;
        for (std::size_t open = rest.find('\''); open != std::string_view::npos; open = rest.find('\'')) {
            const std::size_t close = rest.find('\'', open + 1);
            out.emplace(rest.substr(open + 1, close - open - 1));
            rest.remove_prefix(close + 1);
        }
        return out;
    }();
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
    int64_t size = 0;
    bool hi_res = false;
    bool downloaded = false;
    // Album: max(lower(trim(album_artist))), whether any row has an album artist, and the first
    // three distinct artists (NOCASE keys): enough to decide the compilation rule.
    std::optional<std::string> greatest_album_artist;
    bool has_album_artist = false;
    std::vector<std::string> artists;
    // Artist: the distinct albums (NOCASE keys).
    std::unordered_set<std::string> albums;
};

constexpr std::string_view kGroupColumns =
    "SELECT album, album_artist, artist, CAST(duration_secs AS REAL), year, thumbnail, added_at, play_count, "
    "size_bytes, bit_depth IS NOT NULL OR coalesce(sample_rate, 0) > 48000, "
    "task_id IS NOT NULL OR source_url IS NOT NULL FROM media WHERE kind = 'audio' AND missing = 0";

StorageResult<std::vector<MediaGroupRow>> build_groups(Connection& c, MediaGroupKind kind) {
    const bool by_album = kind == MediaGroupKind::Album;
    KV_TRY_ASSIGN(auto st, c.prepare(std::string(kGroupColumns) + (by_album ? " AND album IS NOT NULL" : "")));

    std::vector<Group> groups;
    std::unordered_map<std::string, std::size_t> index;  // NOCASE key → position in groups
    std::string key;
    std::string folded;
    std::size_t last = 0;  // the previous row's group
    for (;;) {
        KV_TRY_ASSIGN(bool row, st.step());
        if (!row) break;
        KV_TRY_ASSIGN(const auto album, st.opt_text_view(0));
        KV_TRY_ASSIGN(const auto album_artist, st.opt_text_view(1));
        KV_TRY_ASSIGN(const auto artist, st.opt_text_view(2));
        // The group's name: the album, or the album artist unless absent or a compilation name,
        // else the artist.
        std::optional<std::string_view> name = album;
        if (!by_album) name = album_artist && !is_various_artists(*album_artist) ? album_artist : artist;
        if (!name) continue;

        fold_nocase(*name, key);
        std::size_t at;
        // Rows of one group mostly follow each other (the index holds them by album).
        if (last < groups.size() && groups[last].key == key) {
            at = last;
        } else if (auto it = index.find(key); it != index.end()) {
            at = it->second;
        } else {
            at = groups.size();
            index.emplace(key, at);
            groups.emplace_back().key = key;
            groups.back().name = std::string(*name);
        }
        last = at;
        Group& g = groups[at];
        if (*name < g.name) g.name = std::string(*name);
        ++g.count;

        KV_TRY_ASSIGN(const auto duration, st.opt_real(3));
        if (duration) g.duration += *duration;
        KV_TRY_ASSIGN(const auto year, st.opt_integer(4));
        if (year && (!g.year || *year > *g.year)) g.year = year;
        KV_TRY_ASSIGN(const auto thumbnail, st.opt_text_view(5));
        keep_max(g.thumbnail, thumbnail);
        KV_TRY_ASSIGN(const auto added, st.opt_integer(6));
        if (added && (!g.last_added || *added > *g.last_added)) g.last_added = added;
        KV_TRY_ASSIGN(const auto plays, st.opt_integer(7));
        if (plays) KV_TRY(add_checked(g.plays, *plays));
        KV_TRY_ASSIGN(const auto size, st.opt_integer(8));
        if (size) KV_TRY(add_checked(g.size, *size));
        KV_TRY_ASSIGN(const bool hi_res, st.flag(9));
        g.hi_res = g.hi_res || hi_res;
        KV_TRY_ASSIGN(const bool downloaded, st.flag(10));
        g.downloaded = g.downloaded || downloaded;

        if (by_album) {
            keep_max(g.detail, album_artist ? album_artist : artist);
            if (album_artist) {
                g.has_album_artist = true;
                const std::string lowered = lower_trim(*album_artist);
                if (!g.greatest_album_artist || lowered > *g.greatest_album_artist) g.greatest_album_artist = lowered;
            }
            if (artist && g.artists.size() < 3) {
                fold_nocase(*artist, folded);
                if (std::find(g.artists.begin(), g.artists.end(), folded) == g.artists.end()) g.artists.push_back(folded);
            }
        } else if (album) {
            fold_nocase(*album, folded);
            g.albums.insert(folded);
        }
    }

    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.key < b.key; });
    std::vector<MediaGroupRow> out;
    out.reserve(groups.size());
    for (auto& g : groups) {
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
        out.push_back(std::move(r));
    }
    return out;
}

// The groups of both kinds as last built on a connection, and the stamp they were built under.
struct GroupCache {
    std::optional<DatabaseStamp> stamp;
    std::optional<std::vector<MediaGroupRow>> albums, artists;
};
constexpr char kGroupCacheKey = 0;

}  // namespace

StorageResult<std::vector<MediaGroupRow>> list_media_groups(Connection& c, MediaGroupKind kind) {
    KV_TRY_ASSIGN(const auto stamp, database_stamp(c));
    if (!stamp) return build_groups(c, kind);
    auto& cache = connection_state<GroupCache>(c, &kGroupCacheKey);
    if (cache.stamp != stamp) {
        cache.albums.reset();
        cache.artists.reset();
        cache.stamp = stamp;
    }
    auto& kept = kind == MediaGroupKind::Album ? cache.albums : cache.artists;
    if (!kept) {
        KV_TRY_ASSIGN(kept, build_groups(c, kind));
    }
    return *kept;
}

}  // namespace kestova::storage
