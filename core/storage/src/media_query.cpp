#include "kestova/storage/media_query.hpp"

#include <variant>

#include "kestova/common/text.hpp"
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

std::string like_escape(std::string_view s, char esc) {
    std::string out;
    for (char ch : s) {
        if (ch == esc || ch == '%' || ch == '_') out += esc;
        out += ch;
    }
    return out;
}

StorageStatus bind_values(Statement& st, const std::vector<Value>& values) {
    int i = 0;
    for (const auto& v : values) {
        ++i;
        auto r = std::visit([&](const auto& x) { return st.bind(i, x); }, v);
        if (!r) return r;
    }
    return {};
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
    if (auto match = fts_match_expression(q.text)) {
        add("m.id IN (SELECT rowid FROM media_fts WHERE media_fts MATCH ?)");
        values.emplace_back(std::move(*match));
    }
    if (q.kind) {
        add("m.kind = ?");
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
    {
        KV_TRY_ASSIGN(auto st, c.prepare("SELECT count(*) FROM media m WHERE " + where));
        KV_TRY(bind_values(st, values));
        KV_TRY_ASSIGN(bool row, st.step());
        if (row) {
            KV_TRY_ASSIGN(page.total, st.count(0));
        }
    }
    const int64_t limit = (q.limit >= 1 && q.limit <= 9999) ? q.limit : 10000;
    KV_TRY_ASSIGN(auto st, c.prepare("SELECT " + media_columns_prefixed() + " FROM media m WHERE " + where +
                                     " ORDER BY " + order_by(q) + " LIMIT ? OFFSET ?"));
    KV_TRY(bind_values(st, values));
    const int n = static_cast<int>(values.size());
    KV_TRY(st.bind(n + 1, limit));
    KV_TRY(st.bind(n + 2, static_cast<int64_t>(q.offset)));
    KV_TRY_ASSIGN(page.rows, read_all(st, read_media_row));
    return page;
}

StorageResult<std::vector<MediaGroupRow>> list_media_groups(Connection& c, MediaGroupKind kind) {
    const std::string tail =
        "max(added_at), coalesce(sum(play_count), 0), coalesce(sum(size_bytes), 0), "
        "max(bit_depth IS NOT NULL OR coalesce(sample_rate, 0) > 48000), "
        "max(task_id IS NOT NULL OR source_url IS NOT NULL)";
    std::string sql;
    if (kind == MediaGroupKind::Album) {
        sql = "SELECT min(album), max(coalesce(album_artist, artist)), count(*), coalesce(sum(duration_secs), 0.0), "
              "max(year), max(thumbnail), " +
              tail + ", (max(lower(trim(album_artist))) IN (" + std::string(kVariousArtistNames) +
              ") OR (max(album_artist) IS NULL AND count(DISTINCT artist COLLATE NOCASE) >= 3)) "
              "FROM media WHERE kind = 'audio' AND missing = 0 AND album IS NOT NULL "
              "GROUP BY album COLLATE NOCASE ORDER BY album COLLATE NOCASE";
    } else {
        const std::string e = artist_group_expression("");
        sql = "SELECT min(" + e + "), CAST(count(DISTINCT album COLLATE NOCASE) AS TEXT), count(*), "
              "coalesce(sum(duration_secs), 0.0), max(year), max(thumbnail), " +
              tail + ", 0 FROM media WHERE kind = 'audio' AND missing = 0 AND " + e + " IS NOT NULL GROUP BY " + e +
              " COLLATE NOCASE ORDER BY " + e + " COLLATE NOCASE";
    }
    KV_TRY_ASSIGN(auto st, c.prepare(sql));
    return read_all(st, [](const Statement& r) -> StorageResult<MediaGroupRow> {
        MediaGroupRow g;
        KV_TRY_ASSIGN(g.name, r.text(0));
        KV_TRY_ASSIGN(g.detail, r.opt_text(1));
        KV_TRY_ASSIGN(g.item_count, r.count(2));
        KV_TRY_ASSIGN(g.total_duration, r.real(3));
        KV_TRY_ASSIGN(g.year, r.year(4));
        KV_TRY_ASSIGN(g.thumbnail, r.opt_text(5));
        KV_TRY_ASSIGN(g.last_added, r.opt_integer(6));
        KV_TRY_ASSIGN(g.plays, r.count(7));
        KV_TRY_ASSIGN(g.size, r.count(8));
        KV_TRY_ASSIGN(g.hi_res, r.opt_flag(9));
        KV_TRY_ASSIGN(g.downloaded, r.opt_flag(10));
        KV_TRY_ASSIGN(g.various_artists, r.opt_flag(11));
        return g;
    });
}

}  // namespace kestova::storage
