#include "kestova/storage/media_query.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "kestova/storage/database_stamp.hpp"
#include "kestova/storage/media_appends.hpp"
#include "kestova/common/text.hpp"
#include "media_writes.hpp"
#include "try.hpp"

namespace kestova::storage {
namespace {

using Value = std::variant<int64_t, std::string>;

struct SortKey {
    const char* expr;
    bool nocase;
    bool natural_desc;
    const char* tie_desc;  // tie-break when the direction is DESC
    const char* tie_asc;
};

SortKey sort_key(MediaSort s) {
    constexpr const char* kTitleId = "m.title COLLATE NOCASE, m.id";
    switch (s) {
        case MediaSort::Added: return {"m.added_at", false, true, "m.id DESC", "m.id"};
        case MediaSort::Title: return {"m.title", true, false, "m.id", "m.id"};
        case MediaSort::Size: return {"m.size_bytes", false, true, "m.id DESC", "m.id"};
        case MediaSort::Duration: return {"m.duration_secs", false, true, kTitleId, kTitleId};
        case MediaSort::Artist: return {"coalesce(m.artist, m.album_artist)", true, false, kTitleId, kTitleId};
        case MediaSort::Album: {
            constexpr const char* kAlbumTie =
                "coalesce(m.disc_no, 1), coalesce(m.track_no, 9999), m.title COLLATE NOCASE, m.id";
            return {"m.album", true, false, kAlbumTie, kAlbumTie};
        }
        case MediaSort::Format:
            return {"upper(coalesce(CASE WHEN m.kind = 'audio' THEN m.audio_codec END, m.container))", false, false,
                    kTitleId, kTitleId};
        case MediaSort::Plays: return {"m.play_count", false, true, kTitleId, kTitleId};
    }
    return {"m.added_at", false, true, "m.id DESC", "m.id"};
}

std::string order_by(const MediaPageQuery& q) {
    if (q.album && q.sort == MediaSort::Title && !q.reverse) {
        return "coalesce(m.disc_no, 1), coalesce(m.track_no, 9999), m.title COLLATE NOCASE, m.id";
    }
    SortKey o = sort_key(q.sort);
    bool desc = o.natural_desc != q.reverse;
    std::string b = o.expr;
    // Rows without a key come last in either direction. The columns declared NOT NULL never lack
    // one, so their order leaves the test out, which lets an index (added_at) serve the order.
    const bool never_null = q.sort == MediaSort::Added || q.sort == MediaSort::Title || q.sort == MediaSort::Size ||
                            q.sort == MediaSort::Plays;
    return (never_null ? "" : "(" + b + ") IS NULL, ") + b + (o.nocase ? " COLLATE NOCASE" : "") +
           (desc ? " DESC" : " ASC") + ", " + (desc ? o.tie_desc : o.tie_asc);
}

// Whether the page is read through an index on (kind, missing, sort key): the plain lists by
// title, date added and plays, with no filter that has an index of its own.
bool uses_kind_index(const MediaPageQuery& q, bool searching) {
    const bool indexed_order = q.sort == MediaSort::Title || q.sort == MediaSort::Added || q.sort == MediaSort::Plays;
    const bool own_index = searching || q.album || q.artist || q.group_artist || q.folder || q.favorites_only;
    return indexed_order && !own_index;
}

std::string like_escape(std::string_view s, char esc) {
    std::string out;
    for (char ch : s) {
        if (ch == esc || ch == '%' || ch == '_') out += esc;
        out += ch;
    }
    return out;
}

StorageStatus bind_values(Statement& st, const std::vector<Value>& values, int i = 0) {
    for (const auto& v : values) {
        ++i;
        auto r = std::visit([&](const auto& x) { return st.bind(i, x); }, v);
        if (!r) return r;
    }
    return {};
}

// The count of `SELECT count(*) FROM media m <rest>` with `values` bound.
StorageResult<uint64_t> count_of(Connection& c, const std::string& rest, const std::vector<Value>& values) {
    KV_TRY_ASSIGN(auto st, c.prepare("SELECT count(*) FROM media m " + rest));
    KV_TRY(bind_values(st, values));
    KV_TRY_ASSIGN(bool row, st.step());
    if (!row) return uint64_t{0};
    return st.count(0);
}

StorageResult<uint64_t> count_rows(Connection& c, const std::string& where, const std::vector<Value>& values) {
    return count_of(c, "WHERE " + where, values);
}

// Whether the row `r` matches `where` (written against media m, its values bound after the row's):
// the WHERE is evaluated on a one-row table of the row's columns, so it answers for a row as it
// was before a write. Columns outside MediaRecord fail to prepare.
StorageResult<uint64_t> matches_as(Connection& c, const std::string& where, const std::vector<Value>& values,
                                   const MediaRecord& r) {
    // Never destroyed: indexer threads may still match rows while exit() runs.
    static const std::string& kRow = *new std::string(
        "SELECT count(*) FROM (SELECT ?1 AS id, ?2 AS path, ?3 AS title, ?4 AS kind, ?5 AS source_host, "
        "?6 AS source_url, ?7 AS task_id, ?8 AS size_bytes, ?9 AS duration_secs, ?10 AS width, ?11 AS height, "
        "?12 AS video_codec, ?13 AS audio_codec, ?14 AS container, ?15 AS thumbnail, ?16 AS probed, ?17 AS missing, "
        "?18 AS added_at, ?19 AS modified_at, ?20 AS artist, ?21 AS album, ?22 AS album_artist, ?23 AS year, "
        "?24 AS genre, ?25 AS track_no, ?26 AS disc_no, ?27 AS favorite, ?28 AS cover_custom, ?29 AS play_count, "
        "?30 AS last_played_at, ?31 AS sample_rate, ?32 AS bit_depth, ?33 AS bit_rate) AS m WHERE ");
    constexpr int kRowValues = 33;
    KV_TRY_ASSIGN(auto st, c.prepare(kRow + where));
    KV_TRY(st.bind_all(r.id, r.path, r.title, media_kind_text(r.kind), r.source_host, r.source_url, r.task_id,
                       static_cast<int64_t>(r.size_bytes), r.duration_secs, r.width, r.height, r.video_codec,
                       r.audio_codec, r.container, r.thumbnail, r.probed, r.missing, r.added_at, r.modified_at,
                       r.artist, r.album, r.album_artist, r.year, r.genre, r.track_no, r.disc_no, r.favorite,
                       r.cover_custom, static_cast<int64_t>(r.play_count), r.last_played_at, r.sample_rate,
                       r.bit_depth, r.bit_rate));
    KV_TRY(bind_values(st, values, kRowValues));
    KV_TRY_ASSIGN(bool row, st.step());
    if (!row) return uint64_t{0};
    return st.count(0);
}

// The rows matching `where` above the media id `after_id`, read through the table's own order
// (its rowid range) whatever indexes the filter could use.
StorageResult<uint64_t> count_rows_after(Connection& c, const std::string& where, std::vector<Value> values,
                                         int64_t after_id) {
    values.emplace_back(after_id);
    return count_of(c, "NOT INDEXED WHERE " + where + " AND m.id > ?", values);
}

// The totals counted on a connection under one database stamp, keyed by the WHERE clause and its
// bound values. A screen asks for many pages of one filter; only the first of them counts. A
// declared play or favourite keeps the totals of filters that do not name its columns; a declared
// removal or tag edit moves each total by the difference of the row before and after it;
// rows added since (a scan, a file added by hand: see media_appends.hpp) are counted alone and
// added to every kept total.
struct CountCache {
    struct Total {
        std::string where;
        std::vector<Value> values;
        uint64_t rows = 0;
    };
    std::optional<DatabaseStamp> stamp;
    std::unordered_map<std::string, Total> totals;
    MediaAppendWatch watch;
    bool appended = false;  // rows may have been added since the totals were counted

    void clear() {
        totals.clear();
        appended = false;
    }
    // Applies declared changes to the kept totals; a total it cannot bring up to date is dropped.
    void apply(Connection& c, const std::vector<DeclaredChange>& changes);
    // A removed or written row: each total that may have counted it, or may count it now, takes the
    // difference between the row now and the row `was` it counted.
    struct Edited {
        const MediaRecord* was = nullptr;
        uint32_t columns = 0;
        bool removed = false;
        const WrittenRow* written = nullptr;  // another connection's write: the row as SQLite held it
    };
    void apply_edited(Connection& c, const std::unordered_map<int64_t, Edited>& edited);
    std::unordered_set<int64_t> declared_rows;  // the rows the declared changes of the last follow moved
    // Applies other connections' writes to the rows counted; false when a total cannot follow them.
    bool apply_written(Connection& c, const std::vector<WrittenRow>& written) {
        std::unordered_map<int64_t, Edited> edited;
        for (const auto& row : written) {
            // Inserted by a commit that the count may or may not have seen; or also written through
            // this connection since, whose declared change moved the totals already by the row as
            // it was before that write (which of the two came first is not known).
            if (row.was.empty() || declared_rows.count(row.id)) return false;
            edited[row.id] = Edited{&row.was.front(), ~0u, false, &row};
        }
        apply_edited(c, edited);
        return true;
    }

    void follow(Connection& c, const DatabaseStamp& now) {
        if (stamp == now) return;
        auto declared = MediaAppendWatch::Follow::Again;
        declared_rows.clear();
        if (stamp) {
            // A total it cannot bring up to date is dropped (and counted again when asked for).
            const auto followed = watch.follow_declared(
                c, *stamp, now, [&](const std::vector<DeclaredChange>& held, int64_t) -> StorageResult<bool> {
                    apply(c, held);
                    return true;
                });
            if (followed) declared = *followed;
        }
        // Other connections' writes to counted rows (the indexer's tag edits, removals and health
        // checks) move the totals by those rows as they were and as they are.
        const bool moved = stamp && stamp->data_version != now.data_version;
        if (declared == MediaAppendWatch::Follow::Watch && !totals.empty() && !watch.only_appended(moved)) {
            const auto written = watch.take_rows_as_written_by_others(c, moved);
            if (!written || !apply_written(c, *written)) declared = MediaAppendWatch::Follow::Again;
        }
        // The rows added since are counted into the kept totals with the next filter read (see
        // matching_rows).
        if (declared == MediaAppendWatch::Follow::Watch && !totals.empty() &&
            watch.only_appended(stamp->data_version != now.data_version)) {
            appended = true;
        } else if (declared != MediaAppendWatch::Follow::Done) {
            clear();
        }
        stamp = now;
    }
};
void CountCache::apply(Connection& c, const std::vector<DeclaredChange>& changes) {
    // A play or a favourite: the totals of the filters that name its columns are counted again.
    uint32_t played = 0;
    for (const auto& change : changes)
        if (!change.was) played |= change.columns;
    std::erase_if(totals, [&](const auto& entry) { return columns_named_in(entry.second.where, played) != 0; });
    // A removed or retagged row: each total that may have counted it, or may count it now, takes
    // the difference between the row now and the row before its first change here.
    std::unordered_map<int64_t, Edited> edited;
    for (const auto& change : changes) {
        if (!change.was) continue;
        Edited& e = edited[change.media_id];
        if (!e.was) e.was = change.was.get();
        e.columns |= change.columns;
        e.removed |= change.kind == ChangeKind::Removed;
        declared_rows.insert(change.media_id);
    }
    apply_edited(c, edited);
}

void CountCache::apply_edited(Connection& c, const std::unordered_map<int64_t, Edited>& edited) {
    // Whether total `t` is brought up to date with the row `id`.
    const auto update = [&](Total& t, int64_t id, const Edited& e) {
        if (!e.removed && columns_named_in(t.where, e.columns) == 0) return true;
        // The full-text entry of the row before the write is gone: the filter is counted again.
        if (t.where.find("media_fts") != std::string::npos) return false;
        const auto before = e.written ? old_row_matches(c, *e.written->old.front(), *e.written->columns, t.where,
                                                        [&](Statement& st, int after) { return bind_values(st, t.values, after); })
                                      : matches_as(c, t.where, t.values, *e.was);
        std::vector<Value> values = t.values;
        values.emplace_back(id);
        const auto now = count_of(c, "WHERE " + t.where + " AND m.id = ?", values);
        if (!before || !now || *before > t.rows + *now) return false;
        t.rows = t.rows + *now - *before;
        return true;
    };
    for (const auto& [id, e] : edited) {
        for (auto it = totals.begin(); it != totals.end();) it = update(it->second, id, e) ? std::next(it) : totals.erase(it);
    }
}

constexpr char kCountCacheKey = 0;
// Filters seen under one stamp before the cache starts over; a screen uses a handful.
constexpr std::size_t kMaxCachedTotals = 64;

std::string count_key(const std::string& where, const std::vector<Value>& values) {
    std::string key = where;
    for (const auto& v : values) {
        key += '\0';
        if (const auto* i = std::get_if<int64_t>(&v)) {
            key += 'i' + std::to_string(*i);
        } else {
            const auto& t = std::get<std::string>(v);
            key += 't' + std::to_string(t.size()) + ':' + t;
        }
    }
    return key;
}

// The number of rows matching `where`, counted again only when the database changed since the
// same filter was last counted on this connection by more than declared changes and added rows.
// The added rows and a new filter are counted in one read, together with the highest id it saw.
StorageResult<uint64_t> matching_rows(Connection& c, const std::string& where, const std::vector<Value>& values) {
    KV_TRY_ASSIGN(const auto stamp, database_stamp(c));
    if (!stamp) return count_rows(c, where, values);
    auto& cache = connection_state<CountCache>(c, &kCountCacheKey);
    cache.follow(c, *stamp);
    if (cache.totals.size() >= kMaxCachedTotals) cache.clear();
    std::string key = count_key(where, values);
    auto it = cache.totals.find(key);
    if (it != cache.totals.end() && !cache.appended) return it->second.rows;
    std::optional<uint64_t> total;
    const bool fresh = cache.totals.empty();
    KV_TRY(cache.watch.read(c, fresh, [&](int64_t from_id) -> StorageStatus {
        if (cache.appended) {
            for (auto& [k, t] : cache.totals) {
                KV_TRY_ASSIGN(const uint64_t added, count_rows_after(c, t.where, t.values, from_id));
                t.rows += added;
            }
        }
        if (it != cache.totals.end()) {
            total = it->second.rows;
        } else {
            KV_TRY_ASSIGN(total, count_rows(c, where, values));
        }
        return {};
    }));
    cache.appended = false;
    // A write that landed while the rows were counted may have changed rows counted before.
    if (!cache.watch.only_appended(false)) {
        cache.clear();
        cache.stamp.reset();
        return *total;
    }
    if (it == cache.totals.end()) cache.totals.emplace(std::move(key), CountCache::Total{where, values, *total});
    return *total;
}

// Marks in the lists read on a connection, so that a page starts from a row's sort key (an
// index range) instead of skipping every row before it: where the last page of a list ended, for
// the page after it; and the key of every kAnchorStep-th row of the list, walked once from the
// top as far as a jump by offset has gone, for any page further down (which then skips fewer
// than kAnchorStep rows). Kept under one database stamp, or one that only declared changes
// moved which name no column of the filter or the order; kept for the orders whose key and
// tie-break go the same way: by title from A, and by date added either way.
struct PageCursors {
    struct Mark {
        Value key;
        int64_t id = 0;
    };
    struct List {
        uint64_t next_offset = 0;
        std::optional<Mark> next;  // the last row of the page that ended at next_offset
        std::vector<Mark> anchors;  // anchors[j]: the row at (j + 1) * kAnchorStep - 1
        bool walked_to_end = false;
    };
    std::optional<DatabaseStamp> stamp;
    std::unordered_map<std::string, List> lists;  // by WHERE, ORDER BY and bound values

    void follow(Connection& c, const DatabaseStamp& now) {
        if (stamp == now) return;
        const auto changes = stamp ? declared_changes(c, *stamp, now) : std::nullopt;
        // A removed row moves every row after it one place up.
        if (!changes || !only_updates_of(*changes, ~0u)) {
            lists.clear();
        } else {
            uint32_t columns = 0;
            for (const auto& change : *changes) columns |= change.columns;
            std::erase_if(lists, [&](const auto& entry) { return columns_named_in(entry.first, columns) != 0; });
        }
        stamp = now;
    }
};
constexpr char kPageCursorsKey = 0;
constexpr std::size_t kMaxCursors = 16;
constexpr uint64_t kAnchorStep = 1024;

// The condition "after the row with this key and id" for the order of `q`, or nothing when the
// order has no such condition (see PageCursors).
std::optional<std::string> after_row_condition(const MediaPageQuery& q) {
    if (q.album && q.sort == MediaSort::Title && !q.reverse) return std::nullopt;  // ordered by disc and track
    if (q.sort == MediaSort::Title && !q.reverse) return "m.title >= ? COLLATE NOCASE AND (m.title > ? COLLATE NOCASE OR m.id > ?)";
    if (q.sort == MediaSort::Added) return q.reverse ? "(m.added_at, m.id) > (?, ?)" : "(m.added_at, m.id) < (?, ?)";
    return std::nullopt;
}

}  // namespace

std::string artist_group_expression(std::string_view p) {
    std::string ps(p);
    return "(CASE WHEN " + ps + "album_artist IS NOT NULL AND lower(trim(" + ps + "album_artist)) NOT IN (" +
           std::string(kVariousArtistNames) + ") THEN " + ps + "album_artist ELSE " + ps + "artist END)";
}

std::optional<std::string> fts_match_expression(std::string_view t) {
    std::string out;
    std::string run;
    int runs = 0;
    auto flush = [&] {
        if (run.empty() || runs >= 8) {
            run.clear();
            return;
        }
        if (!out.empty()) out += ' ';
        out += '"';
        out += run;
        out += "\"*";
        ++runs;
        run.clear();
    };
    for (std::size_t i = 0; i < t.size();) {
        std::size_t at = i;
        char32_t ch = text::next_scalar(t, i);
        // An invalid byte (decoded as U+FFFD) separates runs, so a run is always valid UTF-8
        // made of letters and digits only, never a quote.
        if (ch != 0xFFFD && text::is_alphanumeric(ch)) {
            run.append(t.substr(at, i - at));
        } else {
            flush();
        }
    }
    flush();
    if (out.empty()) return std::nullopt;
    return out;
}

std::pair<std::string, std::string> folder_like_patterns(std::string_view folder) {
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.remove_suffix(1);
    std::string f = like_escape(folder, '!');
    return {f + "\\%", f + "/%"};
}

StorageResult<MediaPage> query_media_page(Connection& c, const MediaPageQuery& q) {
    std::string where = "m.missing = 0";
    std::vector<Value> values;
    auto add = [&](const std::string& clause) { where += " AND " + clause; };
    auto match = fts_match_expression(q.text);
    const bool searching = match.has_value();
    if (match) {
        add("m.id IN (SELECT rowid FROM media_fts WHERE media_fts MATCH ?)");
        values.emplace_back(std::move(*match));
    }
    if (q.kind) {
        // "+" keeps the kind indexes (kind, missing, sort key) out of plans they do not order:
        // there a search by kind would look up nearly every row, where the table scan or the
        // filter's own index (album, favourites, the full-text rowids) reads far less.
        add(uses_kind_index(q, searching) ? "m.kind = ?" : "+m.kind = ?");
        values.emplace_back(std::string(media_kind_text(*q.kind)));
    }
    if (q.album) {
        add("m.album = ? COLLATE NOCASE");
        values.emplace_back(*q.album);
    }
    if (q.artist) {
        add("(m.artist = ? COLLATE NOCASE OR m.album_artist = ? COLLATE NOCASE)");
        values.emplace_back(*q.artist);
        values.emplace_back(*q.artist);
    }
    if (q.group_artist) {
        add(artist_group_expression("m.") + " = ? COLLATE NOCASE");
        values.emplace_back(*q.group_artist);
    }
    if (q.favorites_only) add("m.favorite = 1");
    if (q.added_since) {
        add("m.added_at >= ?");
        values.emplace_back(*q.added_since);
    }
    if (q.never_played) add("m.play_count = 0");
    if (q.hi_res) add("(m.bit_depth > 16 OR m.sample_rate > 48000)");
    if (q.folder) {
        add("(m.path LIKE ? ESCAPE '!' OR m.path LIKE ? ESCAPE '!')");
        auto [back, fwd] = folder_like_patterns(*q.folder);
        values.emplace_back(std::move(back));
        values.emplace_back(std::move(fwd));
    }

    MediaPage page;
    KV_TRY_ASSIGN(page.total, matching_rows(c, where, values));
    const int64_t limit = (q.limit >= 1 && q.limit <= 9999) ? q.limit : 10000;
    const std::string order = order_by(q);

    auto read_page = [&](const std::string& page_where, const std::vector<Value>& page_values,
                         int64_t offset) -> StorageStatus {
        KV_TRY_ASSIGN(auto st, c.prepare("SELECT " + media_columns_prefixed() + " FROM media m WHERE " + page_where +
                                         " ORDER BY " + order + " LIMIT ? OFFSET ?"));
        KV_TRY(bind_values(st, page_values));
        const int n = static_cast<int>(page_values.size());
        KV_TRY(st.bind(n + 1, limit));
        KV_TRY(st.bind(n + 2, offset));
        KV_TRY_ASSIGN(page.rows, read_all(st, read_media_row));
        return {};
    };

    // The next page of one read before starts after that page's last row.
    const auto after_row = after_row_condition(q);
    std::optional<DatabaseStamp> stamp;
    if (after_row) {
        KV_TRY_ASSIGN(stamp, database_stamp(c));
    }
    if (!stamp) {
        KV_TRY(read_page(where, values, q.offset));
        return page;
    }
    auto& kept = connection_state<PageCursors>(c, &kPageCursorsKey);
    kept.follow(c, *stamp);
    const std::string list_key = count_key(where + " ORDER BY " + order, values);
    if (!kept.lists.contains(list_key) && kept.lists.size() >= kMaxCursors) kept.lists.clear();
    PageCursors::List& list = kept.lists[list_key];
    const bool by_title = q.sort == MediaSort::Title;
    const std::string after_where = where + " AND " + *after_row;
    auto after_values = [&](const PageCursors::Mark& mark) {
        std::vector<Value> out = values;
        out.push_back(mark.key);
        if (by_title) out.push_back(mark.key);
        out.emplace_back(mark.id);
        return out;
    };

    // The anchors down to the page's offset, walked on from the last one.
    auto walk_anchors = [&](uint64_t to) -> StorageStatus {
        const uint64_t wanted = to / kAnchorStep;
        if (list.walked_to_end || list.anchors.size() >= wanted) return {};
        const bool from_top = list.anchors.empty();
        KV_TRY_ASSIGN(auto st, c.prepare(std::string("SELECT ") + (by_title ? "m.title" : "m.added_at") +
                                         ", m.id FROM media m WHERE " + (from_top ? where : after_where) +
                                         " ORDER BY " + order + " LIMIT ?"));
        std::vector<Value> bound = from_top ? values : after_values(list.anchors.back());
        const int64_t rows = static_cast<int64_t>((wanted - list.anchors.size()) * kAnchorStep);
        bound.emplace_back(rows);
        KV_TRY(bind_values(st, bound));
        int64_t seen = 0;
        for (;;) {
            KV_TRY_ASSIGN(bool row, st.step());
            if (!row) break;
            if (++seen % static_cast<int64_t>(kAnchorStep) != 0) continue;
            PageCursors::Mark mark;
            if (by_title) {
                KV_TRY_ASSIGN(auto title, st.text(0));
                mark.key = std::move(title);
            } else {
                KV_TRY_ASSIGN(const int64_t added, st.integer(0));
                mark.key = added;
            }
            KV_TRY_ASSIGN(mark.id, st.integer(1));
            list.anchors.push_back(std::move(mark));
        }
        if (seen < rows) list.walked_to_end = true;
        return {};
    };

    bool read = false;
    std::optional<std::pair<PageCursors::Mark, int64_t>> start;  // a row and the rows to skip after it
    if (q.offset > 0 && list.next && list.next_offset == q.offset) {
        start.emplace(*list.next, 0);
    } else if (q.offset >= kAnchorStep) {
        KV_TRY(walk_anchors(q.offset));
        const uint64_t j = std::min<uint64_t>(q.offset / kAnchorStep, list.anchors.size());
        if (j > 0) start.emplace(list.anchors[j - 1], static_cast<int64_t>(q.offset - j * kAnchorStep));
    }
    if (start) {
        KV_TRY(read_page(after_where, after_values(start->first), start->second));
        // A commit of another connection that these reads already saw may have moved the rows.
        KV_TRY_ASSIGN(const auto now, database_stamp(c));
        read = now == stamp;
    }
    if (!read) {
        if (start) list = {};
        KV_TRY(read_page(where, values, q.offset));
    }
    list.next.reset();
    if (page.rows.size() == static_cast<std::size_t>(limit)) {
        const MediaRecord& last = page.rows.back();
        list.next_offset = q.offset + page.rows.size();
        list.next = PageCursors::Mark{by_title ? Value(last.title) : Value(last.added_at), last.id};
    }
    return page;
}

}  // namespace kestova::storage
