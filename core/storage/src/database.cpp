#include "kestova/storage/database.hpp"

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "try.hpp"

namespace kestova::storage {
namespace {

constexpr std::string_view kStep1 = R"sql(
CREATE TABLE tasks (
  id TEXT PRIMARY KEY,
  url TEXT NOT NULL,
  source_host TEXT NOT NULL,
  title TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('video', 'audio')),
  engine TEXT NOT NULL,
  format_id TEXT,
  format_label TEXT NOT NULL,
  state TEXT NOT NULL,
  position INTEGER NOT NULL,
  dest_dir TEXT NOT NULL,
  file_name TEXT NOT NULL,
  part_path TEXT,
  final_path TEXT,
  total_bytes INTEGER,
  downloaded_bytes INTEGER NOT NULL DEFAULT 0,
  supports_resume INTEGER NOT NULL DEFAULT 0,
  attempts INTEGER NOT NULL DEFAULT 0,
  error_code TEXT,
  error_message TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  completed_at INTEGER
);
CREATE INDEX tasks_state_position ON tasks (state, position);
CREATE TABLE history (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  task_id TEXT NOT NULL,
  title TEXT NOT NULL,
  source_host TEXT NOT NULL,
  format_label TEXT NOT NULL,
  total_bytes INTEGER,
  done_bytes INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL CHECK (status IN ('completed', 'failed', 'canceled')),
  reason TEXT,
  final_path TEXT,
  finished_at INTEGER NOT NULL,
  url TEXT NOT NULL
);
CREATE INDEX history_finished_at ON history (finished_at DESC);
CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
)sql";

constexpr std::string_view kStep2 = R"sql(
CREATE TABLE media (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  path TEXT NOT NULL UNIQUE,
  title TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('video', 'audio')),
  source_host TEXT,
  source_url TEXT,
  task_id TEXT,
  size_bytes INTEGER NOT NULL DEFAULT 0,
  duration_secs REAL,
  width INTEGER,
  height INTEGER,
  video_codec TEXT,
  audio_codec TEXT,
  container TEXT,
  thumbnail TEXT,
  probed INTEGER NOT NULL DEFAULT 0,
  missing INTEGER NOT NULL DEFAULT 0,
  added_at INTEGER NOT NULL,
  modified_at INTEGER NOT NULL
);
CREATE INDEX media_added ON media (added_at DESC);
CREATE INDEX media_probe ON media (probed, missing);
CREATE VIRTUAL TABLE media_fts USING fts5(title, source_host, content='media', content_rowid='id',
  tokenize='unicode61 remove_diacritics 2');
CREATE TRIGGER media_ai AFTER INSERT ON media BEGIN
  INSERT INTO media_fts (rowid, title, source_host) VALUES (new.id, new.title, coalesce(new.source_host, ''));
END;
CREATE TRIGGER media_ad AFTER DELETE ON media BEGIN
  INSERT INTO media_fts (media_fts, rowid, title, source_host)
    VALUES ('delete', old.id, old.title, coalesce(old.source_host, ''));
END;
CREATE TRIGGER media_au AFTER UPDATE OF title, source_host ON media BEGIN
  INSERT INTO media_fts (media_fts, rowid, title, source_host)
    VALUES ('delete', old.id, old.title, coalesce(old.source_host, ''));
  INSERT INTO media_fts (rowid, title, source_host) VALUES (new.id, new.title, coalesce(new.source_host, ''));
END;
)sql";

constexpr std::string_view kStep3 = "ALTER TABLE tasks ADD COLUMN thumbnail TEXT;";

constexpr std::string_view kStep4 =
    "CREATE TABLE media_removed (path TEXT PRIMARY KEY, removed_at INTEGER NOT NULL);";

constexpr std::string_view kStep5 = R"sql(
ALTER TABLE media ADD COLUMN artist TEXT;
ALTER TABLE media ADD COLUMN album TEXT;
ALTER TABLE media ADD COLUMN album_artist TEXT;
ALTER TABLE media ADD COLUMN year INTEGER;
ALTER TABLE media ADD COLUMN genre TEXT;
ALTER TABLE media ADD COLUMN track_no INTEGER;
ALTER TABLE media ADD COLUMN disc_no INTEGER;
ALTER TABLE media ADD COLUMN comment TEXT;
ALTER TABLE media ADD COLUMN lyrics TEXT;
ALTER TABLE media ADD COLUMN tags_read INTEGER NOT NULL DEFAULT 0;
CREATE INDEX media_tags_pending ON media (tags_read, missing);
CREATE INDEX media_album ON media (album COLLATE NOCASE) WHERE album IS NOT NULL;
CREATE INDEX media_artist ON media (artist COLLATE NOCASE) WHERE artist IS NOT NULL;
DROP TRIGGER media_ai;
DROP TRIGGER media_ad;
DROP TRIGGER media_au;
DROP TABLE media_fts;
CREATE VIRTUAL TABLE media_fts USING fts5(title, source_host, artist, album, content='media',
  content_rowid='id', tokenize='unicode61 remove_diacritics 2');
CREATE TRIGGER media_ai AFTER INSERT ON media BEGIN
  INSERT INTO media_fts (rowid, title, source_host, artist, album)
    VALUES (new.id, new.title, coalesce(new.source_host, ''), coalesce(new.artist, ''), coalesce(new.album, ''));
END;
CREATE TRIGGER media_ad AFTER DELETE ON media BEGIN
  INSERT INTO media_fts (media_fts, rowid, title, source_host, artist, album)
    VALUES ('delete', old.id, old.title, coalesce(old.source_host, ''), coalesce(old.artist, ''), coalesce(old.album, ''));
END;
CREATE TRIGGER media_au AFTER UPDATE OF title, source_host, artist, album ON media BEGIN
  INSERT INTO media_fts (media_fts, rowid, title, source_host, artist, album)
    VALUES ('delete', old.id, old.title, coalesce(old.source_host, ''), coalesce(old.artist, ''), coalesce(old.album, ''));
  INSERT INTO media_fts (rowid, title, source_host, artist, album)
    VALUES (new.id, new.title, coalesce(new.source_host, ''), coalesce(new.artist, ''), coalesce(new.album, ''));
END;
INSERT INTO media_fts (media_fts) VALUES ('rebuild');
)sql";

constexpr std::string_view kStep6 =
    "CREATE TABLE playback_state (key TEXT PRIMARY KEY, value TEXT NOT NULL, updated_at INTEGER NOT NULL);";

constexpr std::string_view kStep7 = R"sql(
ALTER TABLE media ADD COLUMN favorite INTEGER NOT NULL DEFAULT 0;
CREATE INDEX media_favorite ON media (favorite) WHERE favorite = 1;
CREATE TABLE playlists (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE playlist_items (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  playlist_id INTEGER NOT NULL REFERENCES playlists (id) ON DELETE CASCADE,
  media_id INTEGER NOT NULL REFERENCES media (id) ON DELETE CASCADE,
  position INTEGER NOT NULL
);
CREATE INDEX playlist_items_order ON playlist_items (playlist_id, position);
CREATE INDEX playlist_items_media ON playlist_items (media_id);
)sql";

constexpr std::string_view kStep8 = "ALTER TABLE media ADD COLUMN cover_custom INTEGER NOT NULL DEFAULT 0;";

constexpr std::string_view kStep9 = R"sql(
CREATE TABLE browser_history (
  id INTEGER PRIMARY KEY,
  url TEXT NOT NULL,
  title TEXT NOT NULL DEFAULT '',
  visited_at INTEGER NOT NULL
);
CREATE INDEX browser_history_time ON browser_history (visited_at);
CREATE INDEX browser_history_url ON browser_history (url);
)sql";

// The play history is converted only when it is a JSON array; elements that are not objects or
// have no usable id match no media row. The CASE guards keep malformed JSON from failing the step.
constexpr std::string_view kStep10 = R"sql(
ALTER TABLE media ADD COLUMN play_count INTEGER NOT NULL DEFAULT 0;
ALTER TABLE media ADD COLUMN last_played_at INTEGER;
ALTER TABLE media ADD COLUMN sample_rate INTEGER;
ALTER TABLE media ADD COLUMN bit_depth INTEGER;
ALTER TABLE media ADD COLUMN bit_rate INTEGER;
CREATE TEMP TABLE v10_plays AS
  SELECT CAST(CASE WHEN e.type = 'object' THEN json_extract(e.value, '$.id') END AS INTEGER) AS id,
         count(*) AS plays,
         max(CAST(CASE WHEN e.type = 'object' THEN json_extract(e.value, '$.at') END AS INTEGER)) AS last_at
  FROM playback_state p,
       json_each(CASE WHEN json_valid(p.value) THEN
                   CASE WHEN json_type(p.value) = 'array' THEN p.value END END) e
  WHERE p.key = 'kv:playHistory:v1'
  GROUP BY 1;
UPDATE media SET play_count = (SELECT plays FROM v10_plays v WHERE v.id = media.id),
                 last_played_at = (SELECT last_at FROM v10_plays v WHERE v.id = media.id)
  WHERE id IN (SELECT id FROM v10_plays WHERE id IS NOT NULL);
UPDATE media SET play_count = 1
  WHERE play_count = 0 AND EXISTS (SELECT 1 FROM playback_state s WHERE s.key = 'kv:position:' || media.id);
DROP TABLE v10_plays;
CREATE INDEX media_played ON media (play_count);
UPDATE media SET probed = 0 WHERE kind = 'audio' AND missing = 0;
)sql";

// The tag pass takes its pending rows newest first: an index of the pending rows alone, by date
// added, serves that order, so a batch no longer sorts every pending row. Being partial, it
// cannot draw the scans of every present row ("missing = 0" and a filter of no index) into
// looking rows up in its order.
constexpr std::string_view kStep11 = R"sql(
DROP INDEX media_tags_pending;
CREATE INDEX media_tags_pending ON media (added_at) WHERE tags_read = 0 AND missing = 0;
)sql";

// Secondary indexes of the library's page and group queries. They are no part of any schema
// version: every open adds the missing ones after the migrations, so files of every version get
// them without a new step, and a build that does not know them simply carries them along.
// Each serves one WHERE and ORDER BY shape of media_query.cpp and media_groups.cpp: equality on
// kind and missing, then the sort key with its collation and the rowid (id) as the last
// tie-break; the last one covers every column the group scan reads.
// kind leads on purpose: queries that test only missing = 0 (the indexer's pending lists, the
// missing-file check, the fuzzy scan) cannot use these indexes and keep their table scans, which
// beat an index search that looks up every present row. Without ANALYZE statistics the planner
// would take "missing = ?" on a leading column for a selective search.
// The album artists' index finds the rows of one artist group (with the artists' index of the
// schema), which the kept groups build again after a change to one of its tracks.
constexpr std::string_view kQueryIndexNames =
    "'media_page_title', 'media_page_added', 'media_page_plays', 'media_page_groups', 'media_album_artist'";
constexpr std::array<std::string_view, 5> kQueryIndexes{
    "CREATE INDEX IF NOT EXISTS media_page_title ON media (kind, missing, title COLLATE NOCASE)",
    "CREATE INDEX IF NOT EXISTS media_page_added ON media (kind, missing, added_at)",
    "CREATE INDEX IF NOT EXISTS media_page_plays ON media (kind, missing, play_count, title COLLATE NOCASE)",
    "CREATE INDEX IF NOT EXISTS media_page_groups ON media (kind, missing, album COLLATE NOCASE, album_artist, artist, "
    "year, thumbnail, added_at, play_count, size_bytes, duration_secs, bit_depth, sample_rate, task_id, source_url)",
    "CREATE INDEX IF NOT EXISTS media_album_artist ON media (album_artist COLLATE NOCASE) WHERE album_artist IS NOT NULL",
};
constexpr auto kQueryIndexCount = static_cast<int64_t>(kQueryIndexes.size());

StorageResult<int64_t> present_query_indexes(Connection& c) {
    KV_TRY_ASSIGN(auto st, c.prepare("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN (" +
                                     std::string(kQueryIndexNames) + ")"));
    KV_TRY_ASSIGN(bool row, st.step());
    if (!row) return storage_fail(StorageError::sqlite({1, "no answer from sqlite_master"}));
    return st.integer(0);
}

}  // namespace

namespace {

StorageResult<int64_t> pragma_number(Connection& c, std::string_view sql) {
    KV_TRY_ASSIGN(auto st, c.prepare(sql));
    KV_TRY_ASSIGN(bool row, st.step());
    if (!row) return storage_fail(StorageError::sqlite({1, "no answer to " + std::string(sql)}));
    return st.integer(0);
}

// The sort of an index build, for the time of one build. With the temporary store in memory
// SQLite sorts every key of an index in one list on one thread; with temporary files it sorts runs
// of the page cache's size, on helper threads while the table is still being read, and merges
// them (a million rows: about a third less time). A small page cache makes the runs small enough
// to spread over the threads. The connection's own settings are back afterwards. Changing the
// temporary store drops temporary tables, so a connection that has any keeps its settings.
class IndexBuildSort {
public:
    static constexpr int kThreads = 4;
    static constexpr int kCacheKib = 8192;

    explicit IndexBuildSort(Connection& c) : c_(c) {
        auto temporary = pragma_number(c, "SELECT count(*) FROM temp.sqlite_master");
        auto store = pragma_number(c, "PRAGMA temp_store");
        auto cache = pragma_number(c, "PRAGMA cache_size");
        auto threads = pragma_number(c, "PRAGMA threads");
        if (!temporary || *temporary != 0 || !store || !cache || !threads) return;
        if (!c.execute_batch("PRAGMA temp_store = FILE")) return;
        store_ = *store;
        cache_ = *cache;
        threads_ = *threads;
        (void)c.execute_batch("PRAGMA cache_size = -" + std::to_string(kCacheKib) +
                              "; PRAGMA threads = " + std::to_string(kThreads));
    }
    ~IndexBuildSort() {
        if (!store_) return;
        (void)c_.execute_batch("PRAGMA temp_store = " + std::to_string(*store_) + "; PRAGMA cache_size = " +
                               std::to_string(cache_) + "; PRAGMA threads = " + std::to_string(threads_));
    }
    bool active() const { return store_.has_value(); }
    IndexBuildSort(const IndexBuildSort&) = delete;
    IndexBuildSort& operator=(const IndexBuildSort&) = delete;

private:
    Connection& c_;
    std::optional<int64_t> store_;  // set once the settings were changed
    int64_t cache_ = 0;
    int64_t threads_ = 0;
};

}  // namespace

StorageStatus ensure_query_indexes(Connection& c) {
    KV_TRY_ASSIGN(int64_t present, present_query_indexes(c));
    if (present == kQueryIndexCount) return {};
    // One transaction per index: while a scan's checkpoints run beside it (wal_checkpoints.hpp),
    // the copy of one built index into the database file overlaps the build of the next.
    auto build = [&]() -> StorageStatus {
        for (std::string_view index : kQueryIndexes) {
            KV_TRY_ASSIGN(auto tx, Transaction::begin(c, Transaction::Mode::Immediate));
            KV_TRY(c.execute_batch(index));
            KV_TRY(tx.commit());
        }
        return {};
    };
    {
        IndexBuildSort sort(c);
        if (sort.active())
            if (auto built = build()) return built;
    }
    // No temporary file could be written (say): sorted in memory, as the connection is set.
    return build();
}

StorageStatus drop_query_indexes(Connection& c) {
    return c.execute_batch(
        "DROP INDEX IF EXISTS media_page_title; DROP INDEX IF EXISTS media_page_added; "
        "DROP INDEX IF EXISTS media_page_plays; DROP INDEX IF EXISTS media_page_groups; "
        "DROP INDEX IF EXISTS media_album_artist;");
}

namespace {

StorageError as_migration(int64_t step, const StorageError& e) {
    std::string msg = "step " + std::to_string(step) + " failed: " + e.message();
    if (e.kind() == StorageError::Kind::Sqlite) return StorageError::migration(msg, e.sqlite_error().detail());
    return StorageError::migration(msg);
}

}  // namespace

const std::vector<Migration>& build_migrations() {
    // Never destroyed: a worker may still open a database while exit() runs.
    static const std::vector<Migration>* const steps = new std::vector<Migration>{
        {1, kStep1}, {2, kStep2}, {3, kStep3}, {4, kStep4}, {5, kStep5},
        {6, kStep6}, {7, kStep7}, {8, kStep8}, {9, kStep9}, {10, kStep10}, {11, kStep11},
    };
    return *steps;
}

StorageStatus set_pragma(Connection& c, Pragma p) {
    switch (p) {
        case Pragma::JournalModeWal: return c.execute_batch("PRAGMA journal_mode = WAL");
        case Pragma::SynchronousNormal: return c.execute_batch("PRAGMA synchronous = NORMAL");
        case Pragma::ForeignKeysOn: return c.execute_batch("PRAGMA foreign_keys = ON");
        case Pragma::CacheSize: return c.execute_batch("PRAGMA cache_size = -65536");
        case Pragma::TempStoreMemory: return c.execute_batch("PRAGMA temp_store = MEMORY");
    }
    return {};
}

StorageResult<int64_t> schema_version(Connection& c) {
    KV_TRY_ASSIGN(auto st, c.prepare("PRAGMA user_version"));
    KV_TRY_ASSIGN(bool row, st.step());
    if (!row) return storage_fail(StorageError::sqlite({1, "no answer to PRAGMA user_version"}));
    return st.integer(0);
}

StorageStatus migrate_to_newest(Connection& c) {
    const auto& steps = build_migrations();
    if (steps.empty()) return storage_fail(StorageError::migration("no migration steps defined"));
    const int64_t newest = static_cast<int64_t>(steps.size());
    auto v = schema_version(c);
    if (!v) return storage_fail(StorageError::migration("could not read the schema version: " + v.error().message()));
    if (*v == newest) return {};
    if (*v > newest) {
        return storage_fail(StorageError::migration("database version " + std::to_string(*v) +
                                                    " is newer than the " + std::to_string(newest) +
                                                    " known migrations"));
    }
    // Take the write lock first, then read the version again: another connection may have
    // migrated the file while this one waited.
    auto tx = Transaction::begin(c, Transaction::Mode::Immediate);
    if (!tx) return storage_fail(as_migration(*v + 1, tx.error()));
    v = schema_version(c);
    if (!v) return storage_fail(StorageError::migration("could not read the schema version: " + v.error().message()));
    if (*v == newest) return {};
    if (*v > newest) return storage_fail(StorageError::migration("database version changed to " + std::to_string(*v)));
    for (const auto& step : steps) {
        if (step.version <= *v) continue;
        if (auto r = c.execute_batch(step.sql); !r) return storage_fail(as_migration(step.version, r.error()));
    }
    if (auto r = c.execute_batch("PRAGMA user_version = 11"); !r) return storage_fail(as_migration(newest, r.error()));
    if (auto r = tx->commit(); !r) return storage_fail(as_migration(newest, r.error()));
    return {};
}

StorageResult<Connection> prepare_connection(Connection c) {
    static_assert(kNewestSchema == 11, "PRAGMA user_version text above names the newest version");
    // The timeout goes first so that the journal switch, too, waits for a busy file.
    c.set_busy_timeout(kBusyTimeoutMs);
    // A newer file is refused before the journal switch, which would rewrite its header.
    if (auto v = schema_version(c); v && *v > static_cast<int64_t>(build_migrations().size())) {
        return storage_fail(StorageError::migration("database version " + std::to_string(*v) + " is newer than the " +
                                                    std::to_string(build_migrations().size()) + " known migrations"));
    }
    for (Pragma p : {Pragma::JournalModeWal, Pragma::SynchronousNormal, Pragma::ForeignKeysOn, Pragma::CacheSize,
                     Pragma::TempStoreMemory}) {
        if (auto r = set_pragma(c, p); !r) return storage_fail(std::move(r.error()));
    }
    if (auto r = migrate_to_newest(c); !r) return storage_fail(std::move(r.error()));
    // The indexes only make queries faster: a file they cannot be added to (a full disk, a lock
    // held past the busy timeout) opens without them, and the next open tries again.
    (void)ensure_query_indexes(c);
    return c;
}

StorageResult<Connection> open_database(const std::string& path) {
    KV_TRY_ASSIGN(auto c, Connection::open(path));
    return prepare_connection(std::move(c));
}

int64_t now_millis() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    return ms < 0 ? 0 : static_cast<int64_t>(ms);
}

}  // namespace kestova::storage
