// Opening, migrating and backing up real database files in temporary folders.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <fstream>
#include <map>
#include <set>

#include "kestova/storage/app_database.hpp"
#include "kestova/storage/backup.hpp"
#include "kestova/storage/database.hpp"
#include "kestova/storage/records.hpp"
#include "temp_folder.hpp"

namespace kestova::storage {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::TempFolder;

// Opens the file without the migration that open_database runs, so tests can build an old version
// or look at a file as it was left.
Connection raw(const fs::path& p) {
    auto c = Connection::open(p.string());
    if (!c) ADD_FAILURE() << c.error().message();
    return std::move(*c);
}

// A database at version k, made by applying the first k steps as an older build did.
void apply_steps(Connection& c, int64_t k) {
    // The loop stops at the first step beyond k, so it relies on the steps being in ascending
    // order.
    for (const auto& step : build_migrations()) {
        if (step.version > k) break;
        // ASSERT_TRUE returns from this helper only; the calling test goes on after a failed step.
        ASSERT_TRUE(c.execute_batch(step.sql)) << "step " << step.version;
    }
    ASSERT_TRUE(c.execute_batch("PRAGMA user_version = " + std::to_string(k)));
}

// For queries that give at least one row, such as a count; reads the first column of the first
// row.
int64_t query_int(Connection& c, const std::string& sql) {
    auto st = c.prepare(sql);
    EXPECT_TRUE(st) << sql << ": " << st.error().message();
    auto row = st->step();
    EXPECT_TRUE(row && *row) << sql;
    return *st->integer(0);
}

int64_t version_of(const fs::path& p) {
    auto c = raw(p);
    return *schema_version(c);
}

// Describes each object as type, name and table, for example "index media_played media". A set
// makes the comparison independent of creation order. Columns are not part of the text, and names
// starting with sqlite_ are SQLite's own.
std::set<std::string> schema_objects(Connection& c) {
    std::set<std::string> out;
    auto st = c.prepare("SELECT type || ' ' || name || ' ' || coalesce(tbl_name, '') FROM sqlite_master "
                        "WHERE name NOT LIKE 'sqlite_%'");
    while (*st->step()) out.insert(*st->text(0));
    return out;
}

// Rows an older build may have left, by the version that made their tables.
void seed(Connection& c, int64_t k) {
    // The blocks add up: k = 0 leaves the file without rows, k = 1 adds a task and a setting, k =
    // 2 a media row and k = 6 a play history.
    if (k >= 1) {
        ASSERT_TRUE(c.execute_batch(
            "INSERT INTO tasks (id, url, source_host, title, kind, engine, format_label, state, position, dest_dir, "
            "file_name, created_at, updated_at) VALUES ('t1', 'https://h/x', 'h', 'T', 'video', 'http', 'mp4', "
            "'queued', 0, '/d', 'x.mp4', 1, 1);"
            "INSERT INTO settings (key, value) VALUES ('theme', '\"dark\"');"));
    }
    if (k >= 2) {
        // The accented title lets a test search for the plain spelling.
        ASSERT_TRUE(c.execute_batch("INSERT INTO media (id, path, title, kind, added_at, modified_at, probed) "
                                    "VALUES (1, '/m/song.mp3', 'Résumé Song', 'audio', 1, 1, 1);"));
    }
    if (k >= 6) {
        // Two plays of media row 1, which step 10 is expected to turn into a play count of 2.
        ASSERT_TRUE(c.execute_batch("INSERT INTO playback_state (key, value, updated_at) VALUES "
                                    "('kv:playHistory:v1', '[{\"id\":1,\"at\":5},{\"id\":1,\"at\":9}]', 1);"));
    }
}

TEST(Migrations, EveryOlderVersionReachesTheNewestSchemaWithItsRows) {
    TempFolder dir;
    std::set<std::string> fresh_schema;
    {
        // A file migrated from nothing is the reference that every upgraded file is compared with.
        auto fresh = open_database((dir / "fresh.db").string());
        ASSERT_TRUE(fresh) << fresh.error().message();
        fresh_schema = schema_objects(*fresh);
        EXPECT_EQ(*schema_version(*fresh), kNewestSchema);
        // The final column order of media is the record's column list followed by nothing else
        // but the tag-reader's own columns.
        auto st = fresh->prepare("SELECT " + std::string(kMediaColumns) + ", comment, lyrics, tags_read FROM media");
        // Preparing already resolves table and column names, so a missing column shows here
        // without running the query.
        EXPECT_TRUE(st);
        auto fts = fresh->prepare("SELECT title, source_host, artist, album FROM media_fts");
        EXPECT_TRUE(fts);
    }
    // Checks the reference itself: an object missing from both the fresh and the upgraded files
    // would pass the comparison below.
    for (const char* name : {"table tasks tasks", "index tasks_state_position tasks", "table history history",
                             "index history_finished_at history", "table settings settings", "table media media",
                             "index media_played media", "table media_fts media_fts", "trigger media_au media",
                             "table media_removed media_removed", "table playback_state playback_state",
                             "table playlist_items playlist_items", "index playlist_items_media playlist_items",
                             "table browser_history browser_history", "index browser_history_url browser_history",
                             "index media_favorite media", "index media_album media", "index media_artist media",
                             "index media_page_title media", "index media_page_added media",
                             "index media_page_plays media", "index media_page_groups media"}) {
        EXPECT_TRUE(fresh_schema.count(name)) << name;
    }

    // Starts at 0, an empty file, and ends one below the newest version, so each round has at
    // least one step to run.
    for (int64_t k = 0; k < kNewestSchema; ++k) {
        SCOPED_TRACE("from version " + std::to_string(k));
        const fs::path p = dir / ("v" + std::to_string(k) + ".db");
        {
            // The inner scope closes this connection before open_database opens the same file.
            auto c = raw(p);
            apply_steps(c, k);
            seed(c, k);
        }
        auto c = open_database(p.string());
        ASSERT_TRUE(c) << c.error().message();
        EXPECT_EQ(*schema_version(*c), kNewestSchema);
        EXPECT_EQ(schema_objects(*c), fresh_schema);
        // seed adds one row per table, so 1 shows that the row was neither lost nor doubled.
        EXPECT_EQ(query_int(*c, "SELECT count(*) FROM tasks"), k >= 1 ? 1 : 0);
        EXPECT_EQ(query_int(*c, "SELECT count(*) FROM settings"), k >= 1 ? 1 : 0);
        EXPECT_EQ(query_int(*c, "SELECT count(*) FROM media"), k >= 2 ? 1 : 0);
        if (k >= 2) {
            // Rows from before the index rebuild are findable, accents folded.
            EXPECT_EQ(query_int(*c, "SELECT count(*) FROM media_fts WHERE media_fts MATCH '\"resume\"'"), 1);
        }
        // A file already at version 10 or later does not run step 10, so its seeded row is not
        // converted.
        if (k >= 2 && k < 10) {
            // Converted by step 10.
            EXPECT_EQ(query_int(*c, "SELECT play_count FROM media WHERE id = 1"), k >= 6 ? 2 : 0);
            EXPECT_EQ(query_int(*c, "SELECT probed FROM media WHERE id = 1"), 0);  // probed again
        }
    }
}

// Each case starts from a version 9 file, so that opening it runs step 10 on the history given.
TEST(Migrations, PlayHistoryConversionTakesOnlyUsableArrays) {
    struct Case {
        const char* name;
        const char* history;  // nullptr: no play history stored
        // Expected play count and last play of media rows 7 and 9; -1 stands for NULL, as the
        // coalesce in the queries below returns it.
        int64_t plays7, last7, plays9, last9;
    };
    // In the good array row 7 appears at 100, 300 and 200: 3 plays, the last at 300, the largest
    // time and not the final element. Among the odd elements only the one with id "9" and time
    // "70" counts, so numbers written as strings are accepted, while a missing or non-numeric id
    // is passed over.
    const Case cases[] = {
        {"good array", R"([{"id":7,"at":100},{"id":7,"at":300},{"id":9,"at":50},{"id":7,"at":200}])", 3, 300, 1, 50},
        {"object instead of array", R"({"id":7,"at":1})", 0, -1, 0, -1},
        {"malformed JSON", R"([{"id":7,"at":1)", 0, -1, 0, -1},
        {"odd elements", R"(["x", 5, null, [7], {"id":"9","at":"70"}, {"at":1}, {"id":"seven"}])", 0, -1, 1, 70},
        {"no history", nullptr, 0, -1, 0, -1},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        TempFolder dir;
        const fs::path p = dir / "kestova.db";
        {
            auto c = raw(p);
            apply_steps(c, 9);
            // Row 7 is present audio, row 8 is audio marked missing that has only a resume
            // position, and row 9 is video.
            ASSERT_TRUE(c.execute_batch(
                "INSERT INTO media (id, path, title, kind, added_at, modified_at, probed, missing) VALUES "
                "(7, '/a7', 'a', 'audio', 1, 1, 1, 0), (8, '/a8', 'b', 'audio', 1, 1, 1, 1), "
                "(9, '/v9', 'c', 'video', 1, 1, 1, 0);"
                "INSERT INTO playback_state (key, value, updated_at) VALUES ('kv:position:8', '12', 1);"));
            // With nullptr the key is not stored at all, which is a different case from a value
            // that cannot be used.
            if (tc.history) {
                auto st = c.prepare("INSERT INTO playback_state (key, value, updated_at) VALUES ('kv:playHistory:v1', ?1, 1)");
                ASSERT_TRUE(st->bind(1, tc.history));
                ASSERT_TRUE(st->execute());
            }
        }
        auto c = open_database(p.string());
        ASSERT_TRUE(c) << c.error().message();
        EXPECT_EQ(query_int(*c, "SELECT play_count FROM media WHERE id = 7"), tc.plays7);
        EXPECT_EQ(query_int(*c, "SELECT coalesce(last_played_at, -1) FROM media WHERE id = 7"), tc.last7);
        EXPECT_EQ(query_int(*c, "SELECT play_count FROM media WHERE id = 9"), tc.plays9);
        EXPECT_EQ(query_int(*c, "SELECT coalesce(last_played_at, -1) FROM media WHERE id = 9"), tc.last9);
        EXPECT_EQ(query_int(*c, "SELECT play_count FROM media WHERE id = 8"), 1);  // resume position only
        // Present audio is probed again; missing rows and video keep their flag.
        EXPECT_EQ(query_int(*c, "SELECT probed FROM media WHERE id = 7"), 0);
        EXPECT_EQ(query_int(*c, "SELECT probed FROM media WHERE id = 8"), 1);
        EXPECT_EQ(query_int(*c, "SELECT probed FROM media WHERE id = 9"), 1);
    }
}

// A file of the newest version made before the query indexes existed gets them on its next open,
// keeping its version and its rows.
TEST(Migrations, TheQueryIndexesComeWithAnyOpen) {
    TempFolder dir;
    const fs::path p = dir / "kestova.db";
    std::set<std::string> fresh_schema;
    {
        auto fresh = open_database((dir / "fresh.db").string());
        ASSERT_TRUE(fresh);
        fresh_schema = schema_objects(*fresh);
    }
    {
        // The steps alone bring the file to the newest version without the media_page_ indexes. No
        // migration is due afterwards, so open_database has to add them by itself.
        auto c = raw(p);
        apply_steps(c, kNewestSchema);
        seed(c, kNewestSchema);
        EXPECT_EQ(query_int(c, "SELECT count(*) FROM sqlite_master WHERE name LIKE 'media_page_%'"), 0);
    }
    auto c = open_database(p.string());
    ASSERT_TRUE(c) << c.error().message();
    EXPECT_EQ(schema_objects(*c), fresh_schema);
    EXPECT_EQ(*schema_version(*c), kNewestSchema);
    EXPECT_EQ(query_int(*c, "SELECT count(*) FROM media"), 1);
}

// The pending steps succeed or fail together: an error in step 9 must also undo steps 7 and 8,
// which ran before it.
TEST(Migrations, AFailingStepLeavesTheOldVersionWithoutTrace) {
    TempFolder dir;
    const fs::path p = dir / "kestova.db";
    {
        auto c = raw(p);
        apply_steps(c, 6);
        // Steps 7 and 8 would succeed; step 9 meets a table of that name.
        ASSERT_TRUE(c.execute_batch("CREATE TABLE browser_history (x)"));
    }
    auto opened = open_database(p.string());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind(), StorageError::Kind::Migration);
    // The prefix comes from StorageError::message(); the step number comes from the migration
    // code.
    EXPECT_EQ(opened.error().message().rfind("migration error: step 9 failed: ", 0), 0u) << opened.error().message();
    // Opened raw, because open_database would try the migration again.
    auto c = raw(p);
    EXPECT_EQ(*schema_version(c), 6);
    // Preparing fails on an unknown column or table, so these three lines show that nothing of the
    // undone steps remains.
    EXPECT_FALSE(c.prepare("SELECT favorite FROM media"));      // step 7
    EXPECT_FALSE(c.prepare("SELECT cover_custom FROM media"));  // step 8
    EXPECT_FALSE(c.prepare("SELECT id FROM playlists"));
    // A failed migration must not add the query indexes either.
    EXPECT_EQ(query_int(c, "SELECT count(*) FROM sqlite_master WHERE name LIKE 'media_page_%'"), 0);
}

TEST(Migrations, ANewerSchemaIsRefusedUntouched) {
    TempFolder dir;
    const fs::path p = dir / "kestova.db";
    {
        auto c = raw(p);
        // 12 has to stay above kNewestSchema for this test to mean anything, so it must grow once
        // the newest schema reaches it.
        ASSERT_TRUE(c.execute_batch("CREATE TABLE later (x); PRAGMA user_version = 12"));
    }
    // Read after the inner scope has closed the connection, so that its writes are in the file.
    const std::string before = read_bytes(p);
    auto opened = open_database(p.string());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind(), StorageError::Kind::Migration);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two binary files.
    EXPECT_TRUE(read_bytes(p) == before);
}

TEST(OpenDatabase, ACurrentDatabaseIsNotWritten) {
    TempFolder dir;
    const fs::path p = dir / "kestova.db";
    // The result is a temporary, so the connection closes at the end of this statement, before the
    // bytes are read.
    ASSERT_TRUE(open_database(p.string()));  // created, migrated and closed
    const std::string before = read_bytes(p);
    {
        auto again = open_database(p.string());
        ASSERT_TRUE(again);
        EXPECT_EQ(*schema_version(*again), kNewestSchema);
    }
    EXPECT_TRUE(read_bytes(p) == before);
}

// The query indexes are no condition of opening: a file that has no room for them opens with its
// rows and gets them at an open with room.
TEST(OpenDatabase, WithoutRoomForTheQueryIndexesTheFileStillOpens) {
    TempFolder dir;
    const fs::path disk = dir / "disk";
    fs::create_directories(disk);
    // A 2 MiB tmpfs is a disk that can really be filled. Mounting needs privileges, so the test is
    // skipped where they are lacking.
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=2m") != 0) GTEST_SKIP() << "mount not permitted";
    // Declared after dir and before the connections: destruction runs in reverse, so the
    // connections close first, then the mount goes, then the folder. This also holds when an
    // ASSERT returns early.
    struct Unmount {
        fs::path p;
        ~Unmount() { ::umount2(p.c_str(), MNT_DETACH); }
    } unmount{disk};
    const fs::path p = disk / "kestova.db";
    // An older build's file, kept open so that its shared-memory file stays allocated.
    auto holder = raw(p);
    apply_steps(holder, kNewestSchema);
    // The checkpoint moves the 2000 rows into the main file and cuts the log to zero length, so
    // later writes need fresh room in the log.
    ASSERT_TRUE(holder.execute_batch(
        "PRAGMA journal_mode = WAL;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "INSERT INTO media (path, title, kind, added_at, modified_at) "
        "SELECT '/m/' || i, 'title ' || i, 'audio', i, i FROM n;"
        "PRAGMA wal_checkpoint(TRUNCATE);"));
    {
        std::ofstream fill(disk / "fill", std::ios::binary);
        const std::string block(4096, 'x');
        // Writes 4 KiB blocks until one fails. Flushing each block lets the stream notice the full
        // disk at once instead of leaving data in its buffer.
        while (fill.write(block.data(), static_cast<std::streamsize>(block.size())) && fill.flush()) {
        }
    }
    const auto indexes = "SELECT count(*) FROM sqlite_master WHERE name LIKE 'media_page_%'";
    {
        auto c = open_database(p.string());
        ASSERT_TRUE(c) << c.error().message();
        // No index fitted, yet the open succeeded and the rows below are all readable.
        EXPECT_EQ(query_int(*c, indexes), 0);
        EXPECT_EQ(query_int(*c, "SELECT count(*) FROM media"), 2000);
    }
    // Deleting the filler frees the room that the next open needs for the indexes.
    fs::remove(disk / "fill");
    auto c = open_database(p.string());
    ASSERT_TRUE(c) << c.error().message();
    // The four are those for title, added, plays and groups, as listed in the first migration
    // test.
    EXPECT_EQ(query_int(*c, indexes), 4);
}

TEST(OpenDatabase, FailuresAreSqliteErrors) {
    TempFolder dir;
    std::ofstream(dir / "junk.db") << std::string(4096, 'x');
    // Three kinds of failure: a parent folder that does not exist, a file without a database
    // header, and a name with a NUL inside. The explicit length 3 keeps that NUL; as a C string
    // the name would end after "a".
    for (const std::string& path : {(dir / "missing" / "kestova.db").string(), (dir / "junk.db").string(),
                                    std::string("a\0b", 3)}) {
        SCOPED_TRACE(path);
        auto c = open_database(path);
        ASSERT_FALSE(c);
        EXPECT_EQ(c.error().kind(), StorageError::Kind::Sqlite);
        EXPECT_EQ(c.error().message().rfind("database error: ", 0), 0u);
    }
    // The failed open must not have created the parent folder.
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(OpenDatabase, AFileNameThatLooksLikeAUriIsAPlainFile) {
    TempFolder dir;
    // The name below has to begin with "file:", so it cannot carry a folder; the working directory
    // supplies it instead.
    fs::current_path(dir.path());
    // Read as a URI, this would name plain.db, read-only, with a file system module called
    // "nothing".
    auto c = open_database("file:plain.db?mode=ro&vfs=nothing");
    ASSERT_TRUE(c) << c.error().message();
    EXPECT_TRUE(fs::exists(dir / "file:plain.db?mode=ro&vfs=nothing"));
    // Leaves the folder before dir is destroyed, so the process does not stay in a removed
    // directory.
    fs::current_path("/");
}

TEST(OpenDatabase, ConnectionSettingsAreApplied) {
    TempFolder dir;
    auto c = open_database((dir / "kestova.db").string());
    ASSERT_TRUE(c);
    auto text_of = [&](const char* sql) {
        auto st = c->prepare(sql);
        EXPECT_TRUE(*st->step());
        return *st->text(0);
    };
    EXPECT_EQ(text_of("PRAGMA journal_mode"), "wal");
    // synchronous and foreign_keys belong to the connection and are not stored in the file, unlike
    // WAL mode, so every open has to set them again.
    EXPECT_EQ(query_int(*c, "PRAGMA synchronous"), 1);  // NORMAL
    EXPECT_EQ(query_int(*c, "PRAGMA foreign_keys"), 1);
    // Checks the unit: a present-day clock in seconds would be about a thousand times smaller.
    EXPECT_GE(now_millis(), 1700000000000);
}

// ------------------------------------------------------------------------------------------------
// Backups

void touch(const fs::path& p) { std::ofstream(p) << "x"; }

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

TEST(Backups, ACopyIsNamedByStemSchemaAndTimeAndOpensAtItsVersion) {
    TempFolder dir;
    const fs::path db = dir / "kestova.db";
    auto c = raw(db);
    apply_steps(c, 7);
    seed(c, 7);
    // Taken before the copy, so that this and a second reading afterwards enclose the stamp in the
    // name.
    const int64_t before = now_millis();
    // Neither "deep" nor "backups" exists yet, so the call has to create both levels.
    auto copy = backup_before_upgrade(c, db, dir / "deep" / "backups", 7);
    ASSERT_TRUE(copy) << copy.error().message();
    const std::string name = copy->filename().string();
    ASSERT_EQ(name.rfind("kestova-schema7-", 0), 0u) << name;
    ASSERT_EQ(name.substr(name.size() - 3), ".db");
    // The prefix has 16 characters and ".db" has 3, so the stamp is the size - 19 characters from
    // position 16.
    const int64_t stamp = std::stoll(name.substr(16, name.size() - 19));
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, now_millis());
    auto back = raw(*copy);
    EXPECT_EQ(*schema_version(back), 7);
    EXPECT_EQ(query_int(back, "SELECT count(*) FROM media"), 1);
}

TEST(Backups, PruningKeepsTheThreeNewestOfTheStemAcrossSchemas) {
    TempFolder dir;
    const fs::path backups = dir / "backups";
    fs::create_directories(backups);
    // Names that nearly fit: a stamp that is no number, no stamp, another stem, another extension
    // and two numbers. Pruning must leave them all alone.
    const std::set<std::string> decoys = {"kestova-schema5-abc.db", "kestova-schema5.db", "other-schema5-100.db",
                                          "kestova-schema5-100.txt", "kestova-schema5-1-2.db"};
    for (const auto& n : decoys) touch(backups / n);
    for (const char* n : {"kestova-schema5-100.db", "kestova-schema5-200.db", "kestova-schema3-300.db",
                          "kestova-schema8-350.db", "kestova-schema5-400.db"}) {
        touch(backups / n);
    }
    const fs::path db = dir / "kestova.db";
    auto c = raw(db);
    apply_steps(c, 5);
    auto copy = backup_before_upgrade(c, db, backups, 5);
    ASSERT_TRUE(copy) << copy.error().message();
    std::set<std::string> expected = decoys;
    // The new copy is stamped with the current time, far above 400, so it is the newest, followed
    // by 400 and 350; 300, 200 and 100 are deleted. That schema8-350 stays while schema5-200 goes
    // shows that the stamp decides and not the schema.
    expected.insert({copy->filename().string(), "kestova-schema5-400.db", "kestova-schema8-350.db"});
    EXPECT_EQ(names_in(backups), expected);
}

TEST(Backups, ListingReadsTheStampAfterTheFirstDash) {
    TempFolder dir;
    // An empty stamp means that the file must not be listed. What follows the first dash after the
    // prefix is read as a signed integer, so "5-+7" gives 7, "5--7" gives -7 and "-9" gives 9.
    // "1-2" is not a number as a whole, and the long run of nines does not fit into int64_t.
    struct Case {
        const char* name;
        std::optional<int64_t> stamp;
    } cases[] = {
        {"kestova-schema5-123.db", 123}, {"kestova-schema5-+7.db", 7},      {"kestova-schema5--7.db", -7},
        {"kestova-schema-9.db", 9},      {"kestova-schema5-1-2.db", {}},    {"kestova-schema5-.db", {}},
        {"kestova-schema5-99.db.x", {}}, {"kestova-schema5-99999999999999999999.db", {}},
        {"kestovax-schema5-1.db", {}},
    };
    for (const auto& tc : cases) touch(dir / tc.name);
    std::map<std::string, int64_t> found;
    // Keyed by name, because a directory is read in no particular order.
    for (const auto& e : list_backup_files(dir.path(), "kestova-schema")) found[e.path.filename().string()] = e.stamp;
    for (const auto& tc : cases) {
        auto it = found.find(tc.name);
        if (tc.stamp) {
            ASSERT_NE(it, found.end()) << tc.name;
            EXPECT_EQ(it->second, *tc.stamp) << tc.name;
        } else {
            EXPECT_EQ(it, found.end()) << tc.name;
        }
    }
    // A folder that does not exist counts as having no backups.
    EXPECT_TRUE(list_backup_files(dir / "absent", "kestova-schema").empty());
}

TEST(Backups, AFailedCopyLeavesNoPartialFileBehind) {
    TempFolder dir;
    const fs::path backups = dir / "backups";
    fs::create_directories(backups);
    // Three backups are already the number that pruning keeps, so the final check also shows that
    // a failed copy deletes none of them.
    for (const char* n : {"kestova-schema4-100.db", "kestova-schema4-200.db", "kestova-schema4-300.db"}) touch(backups / n);
    const fs::path db = dir / "kestova.db";
    auto c = raw(db);
    apply_steps(c, 4);
    // About 2 MB of random data, far more than the 64 KiB that may be written below.
    ASSERT_TRUE(c.execute_batch("CREATE TABLE filler (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                "FROM n WHERE i < 2000) INSERT INTO filler SELECT randomblob(1000) FROM n;"));
    // Writes beyond 64 KiB fail with EFBIG, like a full disk part-way through the copy.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered, so the old value can be restored without privileges.
    small.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    auto copy = backup_before_upgrade(c, db, backups, 4);
    // Restored before the first assertion: ASSERT_FALSE may return early and would leave the limit
    // in force for later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_FALSE(copy);
    EXPECT_EQ(copy.error().kind(), StorageError::Kind::Sqlite);
    EXPECT_EQ(names_in(backups),
              (std::set<std::string>{"kestova-schema4-100.db", "kestova-schema4-200.db", "kestova-schema4-300.db"}));
}

// ------------------------------------------------------------------------------------------------
// The start-up check

TEST(AppDatabase, NewAndCurrentDatabasesNeedNoBackup) {
    TempFolder dir;
    // Two levels of folders that do not exist yet; the open has to create them.
    const fs::path data = dir / "a" / "b";
    auto first = open_app_database(data);
    // An empty code means success.
    EXPECT_EQ(first.code, "");
    EXPECT_EQ(first.database_path, (data / "kestova.db").string());
    // 0 is the version of a file that has just been created.
    EXPECT_EQ(first.schema_before, 0);
    EXPECT_EQ(first.schema_after, kNewestSchema);
    EXPECT_FALSE(first.backup_path);
    EXPECT_FALSE(first.detail);
    auto again = open_app_database(data);
    EXPECT_EQ(again.code, "");
    EXPECT_EQ(again.schema_before, kNewestSchema);
    EXPECT_EQ(again.schema_after, kNewestSchema);
    EXPECT_FALSE(again.backup_path);
    // Not even the folder is made as long as nothing has to be copied.
    EXPECT_FALSE(fs::exists(data / "backups"));
}

TEST(AppDatabase, AnOlderDatabaseIsCopiedThenMigrated) {
    TempFolder dir;
    {
        auto c = raw(dir / "kestova.db");
        apply_steps(c, 5);
        seed(c, 5);
    }
    auto out = open_app_database(dir.path());
    EXPECT_EQ(out.code, "");
    EXPECT_EQ(out.schema_before, 5);
    EXPECT_EQ(out.schema_after, kNewestSchema);
    ASSERT_TRUE(out.backup_path);
    EXPECT_EQ(fs::path(*out.backup_path).parent_path(), dir / "backups");
    EXPECT_EQ(fs::path(*out.backup_path).filename().string().rfind("kestova-schema5-", 0), 0u);
    // The copy still has version 5 while the live file has the newest, so it was taken before the
    // migration began.
    EXPECT_EQ(version_of(*out.backup_path), 5);
    EXPECT_EQ(version_of(dir / "kestova.db"), kNewestSchema);
}

TEST(AppDatabase, ProblemsBecomeCodes) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below must not capture anything. An ASSERT
        // inside one returns from that lambda only.
        void (*prepare)(const fs::path& data);
        const char* code;
        const char* detail_prefix;  // nullptr: no detail
        int64_t version_after;      // of kestova.db; -1: not checked
    };
    const Case cases[] = {
        {"newer schema",
         [](const fs::path& d) {
             auto c = raw(d / "kestova.db");
             ASSERT_TRUE(c.execute_batch("CREATE TABLE later (x); PRAGMA user_version = 12"));
         },
         "too_new", nullptr, 12},
        {"a failing step",
         [](const fs::path& d) {
             auto c = raw(d / "kestova.db");
             apply_steps(c, 6);
             ASSERT_TRUE(c.execute_batch("CREATE TABLE playlists (x)"));
         },
         "upgrade_failed", "migration error: ", 6},
        {"a file where the backups folder goes",
         [](const fs::path& d) {
             auto c = raw(d / "kestova.db");
             apply_steps(c, 3);
             touch(d / "backups");
         },
         "backup", "could not back up the database before upgrading it: ", 3},
        {"not a database", [](const fs::path& d) { std::ofstream(d / "kestova.db") << std::string(2048, 'z'); },
         "open", "database error: ", -1},
        {"the data folder is a file", [](const fs::path& d) { touch(d / "data"); }, "open", "", -1},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        TempFolder dir;
        tc.prepare(dir.path());
        // Only the last case uses dir/data, which its prepare function made a regular file; the
        // others use the folder itself.
        const fs::path data = std::string(tc.name).find("folder is a file") != std::string::npos ? dir / "data" : dir.path();
        const std::string before = read_bytes(dir / "kestova.db");
        auto out = open_app_database(data);
        EXPECT_EQ(out.code, tc.code);
        EXPECT_EQ(out.database_path, (data / "kestova.db").string());
        if (tc.detail_prefix) {
            ASSERT_TRUE(out.detail);
            // An empty prefix, as in the last case, asks only that some detail is given.
            EXPECT_EQ(out.detail->rfind(tc.detail_prefix, 0), 0u) << *out.detail;
        } else {
            EXPECT_FALSE(out.detail);
        }
        if (tc.version_after >= 0) {
            EXPECT_EQ(version_of(dir / "kestova.db"), tc.version_after);
        }
        if (std::string(tc.code) == "too_new") {
            EXPECT_EQ(out.found, 12);
            EXPECT_EQ(out.supported, kNewestSchema);
            // A refused file reports its version in found; the two schema fields stay 0.
            EXPECT_EQ(out.schema_before, 0);
            EXPECT_EQ(out.schema_after, 0);
            EXPECT_TRUE(read_bytes(dir / "kestova.db") == before);  // byte for byte untouched
            EXPECT_FALSE(fs::exists(dir / "backups"));
        } else if (std::string(tc.code) == "upgrade_failed") {
            EXPECT_EQ(out.schema_before, 6);
            // schema_after names the version aimed at, although the file itself stays at 6, as
            // checked above.
            EXPECT_EQ(out.schema_after, kNewestSchema);
            ASSERT_TRUE(out.backup_path);
            EXPECT_TRUE(fs::exists(*out.backup_path));  // kept after the failure
        } else {
            // Covers the codes "backup" and "open". schema_before stays 0 even in the backup case,
            // whose file is at version 3.
            EXPECT_FALSE(out.backup_path);
            EXPECT_EQ(out.schema_before, 0);
        }
    }
}

}  // namespace
}  // namespace kestova::storage
