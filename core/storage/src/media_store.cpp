#include "kestova/storage/media_store.hpp"

#include <array>
#include <bit>
#include <memory>

#include "kestova/storage/database.hpp"
#include "kestova/storage/database_stamp.hpp"
#include "kestova/common/text.hpp"
#include "try.hpp"

namespace kestova::storage {
namespace {

// Never destroyed: the indexer and the downloads may still read rows while exit() runs.
const std::string& kById = *new std::string("SELECT " + std::string(kMediaColumns) + " FROM media WHERE id = ?1");
const std::string& kByPath = *new std::string("SELECT " + std::string(kMediaColumns) + " FROM media WHERE path = ?1");
const std::string& kMissing =
    *new std::string("SELECT " + std::string(kMediaColumns) + " FROM media WHERE missing = 1 ORDER BY path");

StorageStatus changed_one(StorageResult<int64_t> changed, int64_t id) {
    if (!changed) return storage_fail(std::move(changed.error()));
    if (*changed == 0) return storage_fail(StorageError::not_found(std::to_string(id)));
    return {};
}

std::optional<std::string> clamp_text(const std::optional<std::string>& t, std::size_t n) {
    if (!t) return std::nullopt;
    std::string_view s = text::trim_white(*t);
    if (s.empty()) return std::nullopt;
    return std::string(text::first_scalars(s, n));
}

// A JSON array of the ids, for "id IN (SELECT value FROM json_each(?))".
std::string id_list(std::span<const int64_t> ids) {
    std::string list = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i) list.push_back(',');
        list += std::to_string(ids[i]);
    }
    list.push_back(']');
    return list;
}

template <class T>
std::optional<T> in_range(const std::optional<T>& v, T lo, T hi) {
    if (v && *v >= lo && *v <= hi) return v;
    return std::nullopt;
}

}  // namespace

std::string position_key(int64_t media_id) { return "kv:position:" + std::to_string(media_id); }

StorageResult<MediaRecord> get_media_by_id(Connection& c, int64_t id) {
    KV_TRY_ASSIGN(auto st, c.prepare(kById));
    KV_TRY(st.bind(1, id));
    KV_TRY_ASSIGN(bool row, st.step());
    if (!row) return storage_fail(StorageError::not_found(std::to_string(id)));
    return read_media_row(st);
}

StorageResult<std::optional<MediaRecord>> get_media_by_path(Connection& c, const std::string& path) {
    KV_TRY_ASSIGN(auto st, c.prepare(kByPath));
    KV_TRY(st.bind(1, path));
    KV_TRY_ASSIGN(bool row, st.step());
    if (!row) return std::optional<MediaRecord>{};
    KV_TRY_ASSIGN(auto m, read_media_row(st));
    return std::optional<MediaRecord>(std::move(m));
}

StorageResult<std::optional<int64_t>> find_media_id_by_path(Connection& c, const std::string& path) {
    // The exact path first (the unique index answers it); only then a scan without case, which
    // counts when it finds one row: of two names differing in case, neither is a guess.
    for (const char* sql : {"SELECT id FROM media WHERE path = ?1",
                            "SELECT id FROM media WHERE path = ?1 COLLATE NOCASE LIMIT 2"}) {
        KV_TRY_ASSIGN(auto st, c.prepare(sql));
        KV_TRY(st.bind(1, path));
        KV_TRY_ASSIGN(bool row, st.step());
        if (!row) continue;
        KV_TRY_ASSIGN(int64_t id, st.integer(0));
        KV_TRY_ASSIGN(bool another, st.step());
        if (another) return std::optional<int64_t>{};
        return std::optional<int64_t>(id);
    }
    return std::optional<int64_t>{};
}

namespace {

// The insert of upsert_media and upsert_media_batch, around their VALUES lists.
constexpr std::string_view kUpsertHead =
    "INSERT INTO media (path, title, kind, source_host, source_url, task_id, size_bytes, added_at, modified_at) "
    "VALUES ";
constexpr std::string_view kUpsertConflict =
    " ON CONFLICT(path) DO UPDATE SET "
    "size_bytes = excluded.size_bytes, missing = 0, "
    "source_host = coalesce(excluded.source_host, source_host), "
    "source_url = coalesce(excluded.source_url, source_url), "
    "task_id = coalesce(excluded.task_id, task_id), modified_at = excluded.modified_at";

// Rows per statement of upsert_media_batch: 256 rows of 7 values stay far below SQLite's limit of
// 32,766 parameters. A shorter rest goes in statements of powers of two, so that each connection
// keeps at most nine shapes of each statement.
constexpr std::size_t kBatchRows = 256;
constexpr std::size_t kBatchShapes = 9;  // 1, 2, 4 … 256 rows
constexpr int kUpsertValues = 7;

std::size_t next_chunk(std::size_t left) { return left >= kBatchRows ? kBatchRows : std::bit_floor(left); }

std::size_t shape_of(std::size_t rows) { return static_cast<std::size_t>(std::countr_zero(rows)); }

// The batch insert of `1 << shape` rows: ?1 is the time stamp, then seven values per row. The
// values are numbered by their order ("?" takes the number after the highest so far, the first
// one "?2"): SQLite looks every numbered parameter up in a list of those seen, which makes the
// parse of thousands of them slow, and the statement is parsed again after each schema change
// (a bulk load makes two per folder).
const std::string& batch_upsert_sql(std::size_t shape) {
    // Never destroyed: the indexer may still write while exit() runs.
    static const std::array<std::string, kBatchShapes>& texts = *new std::array<std::string, kBatchShapes>([] {
        std::array<std::string, kBatchShapes> out;
        for (std::size_t k = 0; k < kBatchShapes; ++k) {
            std::string sql(kUpsertHead);
            for (std::size_t row = 0; row < (std::size_t{1} << k); ++row) {
                if (row) sql += ", ";
                sql += row ? "(?, " : "(?2, ";
                for (int v = 1; v < kUpsertValues; ++v) sql += "?, ";
                sql += "?1, ?1)";
            }
            out[k] = sql + std::string(kUpsertConflict);
        }
        return out;
    }());
    return texts[shape];
}

// The tombstone removal of `1 << shape` paths.
const std::string& batch_unremove_sql(std::size_t shape) {
    // Never destroyed: the indexer may still write while exit() runs.
    static const std::array<std::string, kBatchShapes>& texts = *new std::array<std::string, kBatchShapes>([] {
        std::array<std::string, kBatchShapes> out;
        for (std::size_t k = 0; k < kBatchShapes; ++k) {
            std::string sql = "DELETE FROM media_removed WHERE path IN (";
            for (std::size_t row = 0; row < (std::size_t{1} << k); ++row) sql += row ? ", ?" : "?";
            out[k] = sql + ")";
        }
        return out;
    }());
    return texts[shape];
}

StorageStatus store_chunk(Connection& c, std::span<const NewMedia> rows, int64_t now, bool tombstones) {
    const std::size_t shape = shape_of(rows.size());
    if (tombstones) {
        KV_TRY_ASSIGN(auto st, c.prepare(batch_unremove_sql(shape)));
        for (std::size_t i = 0; i < rows.size(); ++i) KV_TRY(st.bind(static_cast<int>(i) + 1, rows[i].path));
        KV_TRY(st.execute());
    }
    KV_TRY_ASSIGN(auto st, c.prepare(batch_upsert_sql(shape)));
    KV_TRY(st.bind(1, now));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const NewMedia& m = rows[i];
        const int first = 2 + static_cast<int>(i) * kUpsertValues;
        // The rows outlive the statement, which is reset before it is handed out again.
        KV_TRY(st.bind_unowned(first, m.path));
        KV_TRY(st.bind_unowned(first + 1, m.title));
        KV_TRY(st.bind_unowned(first + 2, media_kind_text(m.kind)));  // a static text
        KV_TRY(st.bind(first + 3, m.source_host));
        KV_TRY(st.bind(first + 4, m.source_url));
        KV_TRY(st.bind(first + 5, m.task_id));
        KV_TRY(st.bind(first + 6, static_cast<int64_t>(m.size_bytes)));
    }
    KV_TRY(st.execute());
    return {};
}

}  // namespace

StorageStatus upsert_media_batch(Connection& c, std::span<const NewMedia> rows) {
    if (rows.empty()) return {};
    bool tombstones = false;
    {
        KV_TRY_ASSIGN(auto st, c.prepare("SELECT EXISTS (SELECT 1 FROM media_removed)"));
        KV_TRY_ASSIGN(bool row, st.step());
        if (row) {
            KV_TRY_ASSIGN(tombstones, st.flag(0));
        }
    }
    const int64_t now = now_millis();
    KV_TRY_ASSIGN(auto sp, Savepoint::begin(c, "kv_upsert_media_batch"));
    for (std::size_t done = 0; done < rows.size();) {
        const std::size_t n = next_chunk(rows.size() - done);
        KV_TRY(store_chunk(c, rows.subspan(done, n), now, tombstones));
        done += n;
    }
    KV_TRY(sp.release());
    return {};
}

StorageStatus upsert_media_bulk(Connection& c, std::span<const NewMedia> rows) {
    if (rows.empty()) return {};
    KV_TRY_ASSIGN(auto sp, Savepoint::begin(c, "kv_upsert_media_bulk"));
    std::optional<std::string> trigger;  // the insert trigger's own statement, to make it again
    {
        KV_TRY_ASSIGN(auto st, c.prepare("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = 'media_ai'"));
        KV_TRY_ASSIGN(bool row, st.step());
        if (row) {
            KV_TRY_ASSIGN(trigger, st.opt_text(0));
        }
    }
    if (!trigger) {
        KV_TRY(upsert_media_batch(c, rows));
        return sp.release();
    }
    // The drop takes the write lock first. New rows get ids above every id so far (AUTOINCREMENT)
    // and no other connection writes while this one holds the lock: the rows above the highest id
    // read now are the inserted ones.
    KV_TRY(c.execute_batch("DROP TRIGGER media_ai"));
    int64_t last_id = 0;
    {
        KV_TRY_ASSIGN(auto st, c.prepare("SELECT coalesce(max(id), 0) FROM media"));
        KV_TRY_ASSIGN(bool row, st.step());
        if (row) {
            KV_TRY_ASSIGN(last_id, st.integer(0));
        }
    }
    KV_TRY(upsert_media_batch(c, rows));
    // The values media_ai stores for a row.
    KV_TRY(c.execute("INSERT INTO media_fts (rowid, title, source_host, artist, album) "
                     "SELECT id, title, coalesce(source_host, ''), coalesce(artist, ''), coalesce(album, '') "
                     "FROM media WHERE id > ?1",
                     last_id));
    KV_TRY(c.execute_batch(*trigger));
    return sp.release();
}

StorageResult<MediaRecord> upsert_media(Connection& c, const NewMedia& m) {
    // Never destroyed: the indexer may still write while exit() runs.
    static const std::string& kUpsert = *new std::string(std::string(kUpsertHead) + "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)" +
                                                         std::string(kUpsertConflict) + " RETURNING " +
                                                         std::string(kMediaColumns));
    const int64_t now = now_millis();
    // Stores the row and answers it as stored (the RETURNING row is the read-back).
    auto store = [&]() -> StorageResult<MediaRecord> {
        KV_TRY_ASSIGN(auto st, c.prepare(kUpsert));
        KV_TRY(st.bind_all(m.path, m.title, media_kind_text(m.kind), m.source_host, m.source_url, m.task_id,
                           static_cast<int64_t>(m.size_bytes), now));
        KV_TRY_ASSIGN(bool row, st.step());
        if (!row) return storage_fail(StorageError::not_found(m.path));
        KV_TRY_ASSIGN(auto stored, read_media_row(st));
        KV_TRY_ASSIGN(bool more, st.step());  // runs the statement to its end
        (void)more;
        return stored;
    };
    bool tombstoned = false;
    {
        KV_TRY_ASSIGN(auto st, c.prepare("SELECT 1 FROM media_removed WHERE path = ?1"));
        KV_TRY(st.bind(1, m.path));
        KV_TRY_ASSIGN(tombstoned, st.step());
    }
    // The write is declared, so that the results kept with the connection take it in alone
    // (database_stamp.hpp): a new row, or a stored one given a new size and time (and, for a file
    // that had gone missing or comes from a download, its presence and its source). The stamp
    // comes first: another connection's commit before the write then shows in it.
    const auto before = stamp_before_write(c);
    std::optional<MediaRecord> was;
    if (before) {
        KV_TRY_ASSIGN(was, get_media_by_path(c, m.path));
    }
    std::optional<MediaRecord> stored;
    if (!tombstoned) {
        KV_TRY_ASSIGN(stored, store());
    } else {
        // The tombstone goes only together with the stored row: a failed insert keeps the file
        // removed. (Without a tombstone no savepoint is needed; a savepoint per row would also
        // make the full-text index flush on every call.)
        KV_TRY_ASSIGN(auto sp, Savepoint::begin(c, "kv_upsert_media"));
        KV_TRY(c.execute("DELETE FROM media_removed WHERE path = ?1", m.path));
        KV_TRY_ASSIGN(stored, store());
        KV_TRY(sp.release());
    }
    if (!before) return std::move(*stored);
    DeclaredChange change;
    change.media_id = stored->id;
    if (!was) {
        change.kind = ChangeKind::Added;
    } else {
        change.columns = media_column::kSizeBytes | media_column::kModifiedAt;
        if (was->missing != stored->missing) change.columns |= media_column::kMissing;
        if (was->source_host != stored->source_host || was->source_url != stored->source_url ||
            was->task_id != stored->task_id)
            change.columns |= media_column::kSource;
        change.was = std::make_shared<const MediaRecord>(std::move(*was));
    }
    declare_change_since(c, before, std::move(change));
    return std::move(*stored);
}

StorageResult<MediaRecord> move_media_path(Connection& c, int64_t id, const std::string& new_path,
                                           const std::string& new_title) {
    KV_TRY(changed_one(c.execute("UPDATE media SET path = ?2, title = ?3, modified_at = ?4 WHERE id = ?1", id,
                                 new_path, new_title, now_millis()),
                       id));
    return get_media_by_id(c, id);
}

StorageStatus save_probe_result(Connection& c, int64_t id, const ProbeFields& p,
                                const std::optional<std::string>& thumbnail) {
    return changed_one(
        c.execute("UPDATE media SET duration_secs = ?2, width = ?3, height = ?4, video_codec = ?5, "
                  "audio_codec = ?6, container = ?7, kind = ?8, "
                  "thumbnail = CASE WHEN cover_custom = 1 THEN thumbnail ELSE coalesce(?9, thumbnail) END, "
                  "sample_rate = ?10, bit_depth = ?11, bit_rate = ?12, probed = 1 WHERE id = ?1",
                  id, p.duration_secs, p.width, p.height, p.video_codec, p.audio_codec, p.container,
                  media_kind_text(p.has_video ? MediaKind::Video : MediaKind::Audio), thumbnail, p.sample_rate,
                  p.bit_depth, p.bit_rate),
        id);
}

StorageStatus mark_media_probed(Connection& c, int64_t id) {
    return changed_one(c.execute("UPDATE media SET probed = 1 WHERE id = ?1", id), id);
}

StorageStatus set_media_missing(Connection& c, int64_t id, bool missing) {
    return changed_one(c.execute("UPDATE media SET missing = ?2 WHERE id = ?1", id, missing), id);
}

StorageStatus set_media_missing_batch(Connection& c, std::span<const int64_t> ids, bool missing) {
    if (ids.empty()) return {};
    KV_TRY(c.execute("UPDATE media SET missing = ?1 WHERE id IN (SELECT value FROM json_each(?2))", missing, id_list(ids)));
    return {};
}

StorageStatus mark_media_changed(Connection& c, int64_t id, uint64_t size_bytes, int64_t modified_at) {
    return changed_one(c.execute("UPDATE media SET tags_read = 0, size_bytes = ?2, modified_at = ?3 WHERE id = ?1", id,
                                 static_cast<int64_t>(size_bytes), modified_at),
                       id);
}

StorageStatus delete_media(Connection& c, int64_t id) {
    KV_TRY_ASSIGN(int64_t changed, c.execute("DELETE FROM media WHERE id = ?1", id));
    KV_TRY(delete_playback_entry(c, position_key(id)));
    if (changed == 0) return storage_fail(StorageError::not_found(std::to_string(id)));
    return {};
}

StorageStatus delete_playback_entry(Connection& c, const std::string& key) {
    KV_TRY(c.execute("DELETE FROM playback_state WHERE key = ?1", key));
    return {};
}

namespace {

constexpr std::string_view kPresenceColumns = "SELECT id, path, missing, size_bytes, modified_at FROM media";

StorageResult<std::vector<MediaPresence>> read_presence(Statement& st) {
    return read_all(st, [](const Statement& r) -> StorageResult<MediaPresence> {
        MediaPresence p;
        KV_TRY_ASSIGN(p.id, r.integer(0));
        KV_TRY_ASSIGN(p.path, r.text(1));
        KV_TRY_ASSIGN(p.missing, r.flag(2));
        KV_TRY_ASSIGN(p.size_bytes, r.count(3));
        KV_TRY_ASSIGN(p.modified_at, r.integer(4));
        return p;
    });
}

}  // namespace

StorageResult<std::vector<MediaPresence>> list_media_presence(Connection& c) {
    KV_TRY_ASSIGN(auto st, c.prepare(kPresenceColumns));
    return read_presence(st);
}

namespace {

// `select` with the rows whose path text begins with `prefix`, prepared and bound: the texts that
// begin with it lie from the prefix up to (not including) the prefix with its last byte below
// 0xFF raised by one; without such a byte there is no upper end. `select` ends in a WHERE clause
// that the range completes.
StorageResult<Statement> prepare_under(Connection& c, std::string_view select, std::string_view prefix) {
    std::string end(prefix);
    while (!end.empty() && static_cast<unsigned char>(end.back()) == 0xFF) end.pop_back();
    if (end.empty()) {
        KV_TRY_ASSIGN(auto st, c.prepare(std::string(select) + " path >= ?1"));
        KV_TRY(st.bind(1, prefix));
        return st;
    }
    end.back() = static_cast<char>(static_cast<unsigned char>(end.back()) + 1);
    KV_TRY_ASSIGN(auto st, c.prepare(std::string(select) + " path >= ?1 AND path < ?2"));
    KV_TRY(st.bind(1, prefix));
    KV_TRY(st.bind(2, end));
    return st;
}

StorageStatus visit_paths(Statement& st, const std::function<void(int64_t id, std::string_view path)>& visit) {
    for (;;) {
        KV_TRY_ASSIGN(bool row, st.step());
        if (!row) return {};
        KV_TRY_ASSIGN(int64_t id, st.integer(0));
        KV_TRY_ASSIGN(std::string_view path, st.text_view(1));
        if (!text::valid_utf8(path)) return storage_fail(StorageError::sqlite({0, "invalid UTF-8 at index 1"}));
        visit(id, path);
    }
}

}  // namespace

StorageResult<std::vector<MediaPresence>> list_media_presence_under(Connection& c, std::string_view prefix) {
    KV_TRY_ASSIGN(auto st, prepare_under(c, std::string(kPresenceColumns) + " WHERE", prefix));
    return read_presence(st);
}

StorageResult<std::vector<MediaPresence>> list_media_presence_of(Connection& c, std::span<const int64_t> ids) {
    if (ids.empty()) return std::vector<MediaPresence>{};
    KV_TRY_ASSIGN(auto st, c.prepare(std::string(kPresenceColumns) + " WHERE id IN (SELECT value FROM json_each(?1))"));
    KV_TRY(st.bind(1, id_list(ids)));
    return read_presence(st);
}

StorageStatus visit_present_media(Connection& c, const std::function<void(int64_t id, std::string_view path)>& visit) {
    KV_TRY_ASSIGN(auto st, c.prepare("SELECT id, path FROM media WHERE missing = 0"));
    return visit_paths(st, visit);
}

StorageStatus visit_present_media_under(Connection& c, std::string_view prefix,
                                        const std::function<void(int64_t id, std::string_view path)>& visit) {
    KV_TRY_ASSIGN(auto st, prepare_under(c, "SELECT id, path FROM media WHERE +missing = 0 AND", prefix));
    return visit_paths(st, visit);
}

StorageResult<std::vector<MediaRecord>> list_missing_media(Connection& c) {
    KV_TRY_ASSIGN(auto st, c.prepare(kMissing));
    return read_all(st, read_media_row);
}

StorageResult<std::set<std::string>> load_removed_paths(Connection& c) {
    KV_TRY_ASSIGN(auto st, c.prepare("SELECT path FROM media_removed"));
    KV_TRY_ASSIGN(auto list, read_all(st, [](const Statement& r) { return r.text(0); }));
    return std::set<std::string>(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
}

StorageStatus forget_removed_path(Connection& c, const std::string& path) {
    KV_TRY(c.execute("DELETE FROM media_removed WHERE path = ?1", path));
    return {};
}

StorageStatus merge_duplicate_media(Connection& c, int64_t drop_id, int64_t keep_id) {
    KV_TRY(c.execute("UPDATE playlist_items SET media_id = ?2 WHERE media_id = ?1", drop_id, keep_id));
    KV_TRY(c.execute("UPDATE media SET favorite = 1 WHERE id = ?2 AND EXISTS "
                     "(SELECT 1 FROM media WHERE id = ?1 AND favorite = 1)",
                     drop_id, keep_id));
    return {};
}

bool TagFields::empty() const noexcept {
    return !title && !artist && !album && !album_artist && !year && !genre && !track_number &&
           !disc_number && !comment && !lyrics;
}

TagFields clamp_tag_fields(TagFields t) {
    t.title = clamp_text(t.title, kTagTextCap);
    t.artist = clamp_text(t.artist, kTagTextCap);
    t.album = clamp_text(t.album, kTagTextCap);
    t.album_artist = clamp_text(t.album_artist, kTagTextCap);
    t.genre = clamp_text(t.genre, kTagTextCap);
    t.comment = clamp_text(t.comment, kCommentCap);
    t.lyrics = clamp_text(t.lyrics, kLyricsCap);
    t.year = in_range<int32_t>(t.year, 1, 9999);
    t.track_number = in_range<uint32_t>(t.track_number, 1, 9999);
    t.disc_number = in_range<uint32_t>(t.disc_number, 1, 999);
    return t;
}

}  // namespace kestova::storage
