// Folder walks and reconciliations on real folders and a real SQLite file.
#include <kestova/library/indexer.hpp>
#include <kestova/library/scan.hpp>
#include <kestova/library/status.hpp>
#include <kestova/library/tags.hpp>
#include <kestova/storage/database.hpp>
#include <kestova/storage/media_store.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>

#include <gtest/gtest.h>

#include "media_fixtures.hpp"

namespace kestova::library {
namespace {

namespace fs = std::filesystem;
using storage::MediaKind;
using testing::TempDir;

void touch(const fs::path& p, std::string_view content = "x") {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << content;
}

// Sets the file's modification time (not following links) to `at`.
void set_mtime(const fs::path& p, std::chrono::system_clock::time_point at) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
    const timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000}, {ns / 1'000'000'000, ns % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

std::vector<std::string> names_of(const std::vector<fs::path>& paths, const fs::path& base) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(fs::relative(p, base).string());
    std::sort(out.begin(), out.end());
    return out;
}

// A Library on a fresh database file, without a runtime: scans need only its connection.
struct Fixture {
    TempDir dir;
    fs::path db = dir.path() / "kestova.db";
    fs::path music = dir.path() / "music";
    std::atomic<int> hooks{0};
    std::unique_ptr<Library> library;

    Fixture() {
        fs::create_directories(music);
        auto c = storage::open_database(db.string());
        EXPECT_TRUE(c.has_value());
        library = std::make_unique<Library>(ToolLocator{dir.path() / "components", {}}, dir.path() / "thumbnails",
                                            std::move(*c), [this] { ++hooks; });
    }

    std::vector<storage::MediaPresence> rows() {
        auto r = library->with_connection([](storage::Connection& c) { return storage::list_media_presence(c); });
        EXPECT_TRUE(r.has_value());
        return r.value_or(std::vector<storage::MediaPresence>{});
    }
    storage::MediaRecord row(const fs::path& p) {
        auto r = library->with_connection([&](storage::Connection& c) { return storage::get_media_by_path(c, p.string()); });
        EXPECT_TRUE(r && *r) << p;
        return r && *r ? **r : storage::MediaRecord{};
    }
    bool tags_read(const fs::path& p) {
        auto r = library->with_connection([&](storage::Connection& c) -> storage::StorageResult<bool> {
            auto st = c.prepare("SELECT tags_read FROM media WHERE path = ?1");
            if (!st) return storage::storage_fail(std::move(st.error()));
            (void)st->bind(1, p.string());
            (void)st->step();
            return st->flag(0);
        });
        EXPECT_TRUE(r.has_value()) << p;
        return r.value_or(false);
    }
    // The first column of the first row of `sql`, a number; -1 on failure.
    int64_t number(const std::string& sql) {
        auto r = library->with_connection([&](storage::Connection& c) -> storage::StorageResult<int64_t> {
            auto st = c.prepare(sql);
            if (!st) return storage::storage_fail(std::move(st.error()));
            (void)st->step();
            return st->integer(0);
        });
        return r.value_or(-1);
    }
    void exec(const std::string& sql) {
        auto r = library->with_connection([&](storage::Connection& c) { return c.execute_batch(sql); });
        ASSERT_TRUE(r.has_value()) << r.error().message();
    }
    ScanCounts scan(const std::vector<fs::path>& folders) {
        std::vector<std::string> texts;
        for (const auto& f : folders) texts.push_back(f.string());
        auto r = scan_folders(*library, texts);
        EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text());
        return r.value_or(ScanCounts{});
    }
};

TEST(Scan, SkipsHiddenAndUnfinishedNames) {
    TempDir dir;
    for (const char* name : {"song.mp3", "song.mp3.part", "clip.f137.mp4.part-frag1", "video.mp4.ytdl", "Cover.JPG",
                             "SONG.PART", ".hidden.mp3"})
        touch(dir.path() / name);
    touch(dir.path() / ".cache" / "inside.mp3");
    touch(dir.path() / "work.part.d" / "inside.mp3");
    EXPECT_EQ(names_of(scan_media_folder(dir.path()), dir.path()), std::vector<std::string>{"song.mp3"});
}

TEST(Scan, MediaKindAndTitleOfNames) {
    struct Case {
        std::string name;
        std::optional<MediaKind> kind;
        std::string title;
    } cases[] = {
        {"SONG.MP3", MediaKind::Audio, "SONG"},
        {"movie.MKV", MediaKind::Video, "movie"},
        {"book.m4b", MediaKind::Audio, "book"},
        {"clip.webm", MediaKind::Video, "clip"},
        {"voice.weba", MediaKind::Audio, "voice"},
        {"film.\xE2\x84\xAAV", std::nullopt, "film"},  // Kelvin sign: lower-cases to "kv", not a media extension
        {"film.m\xE2\x84\xAAv", MediaKind::Video, "film"},  // "mKv" with a Kelvin sign lower-cases to "mkv"
        {"notes.txt", std::nullopt, "notes"},
        {"README", std::nullopt, "README"},
        {"bad.\xFFmp3", std::nullopt, "bad"},
        {"   .mp3", MediaKind::Audio, "Untitled"},
        {"  Intro.mp3", MediaKind::Audio, "  Intro"},
        {"caf\xC3\xA9.flac", MediaKind::Audio, "caf\xC3\xA9"},
        {"\xFF\xFE.mp3", MediaKind::Audio, "Untitled"},
    };
    for (const auto& c : cases) {
        const fs::path p = fs::path("/music") / c.name;
        EXPECT_EQ(media_kind_for_path(p), c.kind) << c.name;
        EXPECT_EQ(title_from_path(p), c.title) << c.name;
    }
}

TEST(Scan, PathsLieWithinFoldersByTheirComponents) {
    struct Case {
        const char* path;
        const char* folder;
        bool within;
    } cases[] = {
        {"/m/a.mp3", "/m", true},          {"/m//sub/a.mp3", "/m/", true}, {"/m/./a.mp3", "/m/.", true},
        {"/m", "/m", true},                {"/m/a.mp3", "/", true},        {"/music/a.mp3", "/m", false},
        {"/M/a.mp3", "/m", false},         {"m/a.mp3", "/m", false},       {"/m/a", "/m/a/b", false},
        {"/m/../n/a.mp3", "/n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(path_within(c.path, c.folder), c.within) << c.path << " in " << c.folder;
}

TEST(Scan, WalksThreeFolderLevelsDownAndNeverFollowsLinks) {
    TempDir dir;
    const fs::path root = dir.path() / "root";
    touch(root / "a" / "b" / "c" / "file.mp3");
    touch(root / "a" / "b" / "c" / "d" / "deep.mp3");
    touch(dir.path() / "elsewhere" / "linked.mp3");
    fs::create_directory_symlink(dir.path() / "elsewhere", root / "folder-link");
    fs::create_symlink(dir.path() / "elsewhere" / "linked.mp3", root / "file-link.mp3");
    EXPECT_EQ(names_of(scan_media_folder(root), root), std::vector<std::string>{"a/b/c/file.mp3"});
    EXPECT_TRUE(scan_media_folder(dir.path() / "missing").empty());
}

TEST(Scan, StopsAfterFiftyThousandEntriesAndStillSucceeds) {
    Fixture f;
    // 60,000 entries in one folder: the walk stops at the cap, whatever the listing order.
    for (int i = 0; i < 60'000; ++i) {
        const std::string p = (f.music / ("t" + std::to_string(i) + ".mp3")).string();
        const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const auto walked = scan_media_folder(f.music);
    EXPECT_EQ(walked.size(), 50'000u);
    EXPECT_EQ(f.scan({f.music}).added, walked.size());
}

TEST(Scan, MarksMissingRestoresAndHonoursTombstones) {
    Fixture f;
    touch(f.music / "one.mp3", "1234");
    touch(f.music / "sub" / "two.mkv");
    touch(f.music / "removed.mp3");
    touch(f.dir.path() / "other" / "outside.mp3");
    f.exec("INSERT INTO media_removed (path, removed_at) VALUES ('" + (f.music / "removed.mp3").string() + "', 1)");

    EXPECT_EQ(f.scan({f.music, f.dir.path() / "other"}), (ScanCounts{3, 0, 0}));
    EXPECT_EQ(f.rows().size(), 3u);
    auto one = f.library->with_connection(
        [&](storage::Connection& c) { return storage::get_media_by_path(c, (f.music / "one.mp3").string()); });
    ASSERT_TRUE(one && *one);
    EXPECT_EQ((*one)->size_bytes, 4u);
    EXPECT_EQ((*one)->title, "one");
    EXPECT_EQ((*one)->kind, MediaKind::Audio);

    // The folder goes away (a drive unplugged): its rows become missing, the other folder's stay.
    const int hooks_before = f.hooks;
    fs::rename(f.music, f.dir.path() / "unplugged");
    EXPECT_EQ(f.scan({f.music}), (ScanCounts{0, 2, 0}));
    EXPECT_EQ(f.hooks, hooks_before + 1);
    // Nothing changed: no hook.
    EXPECT_EQ(f.scan({f.music}), (ScanCounts{0, 0, 0}));
    EXPECT_EQ(f.hooks, hooks_before + 1);

    fs::rename(f.dir.path() / "unplugged", f.music);
    EXPECT_EQ(f.scan({f.music}), (ScanCounts{0, 0, 2}));
    EXPECT_EQ(f.rows().size(), 3u);
    for (const auto& r : f.rows()) EXPECT_FALSE(r.missing) << r.path;
}

// A file that changed after its row was written (a tag save killed before its row update, an
// outside tag editor) gets its tags read again; the scan's counts do not change.
TEST(Scan, RowsOfChangedFilesGetTheirTagsReadAgain) {
    Fixture f;
    const auto now = std::chrono::system_clock::now();
    for (const char* name : {"same.mp3", "longer.mp3", "newer.mp3", "future.mp3", "back.mp3"}) touch(f.music / name, "1234");
    set_mtime(f.music / "future.mp3", now + std::chrono::hours(24));
    ASSERT_EQ(f.scan({f.music}).added, 5u);
    f.exec("UPDATE media SET tags_read = 1;"
           "UPDATE media SET modified_at = modified_at - 60000 WHERE path LIKE '%newer.mp3';"
           "UPDATE media SET missing = 1 WHERE path LIKE '%back.mp3';");
    touch(f.music / "longer.mp3", "123456");
    touch(f.music / "back.mp3", "12");

    const int hooks_before = f.hooks;
    EXPECT_EQ(f.scan({f.music}), (ScanCounts{0, 0, 1}));
    EXPECT_EQ(f.hooks, hooks_before + 1);
    struct Case {
        const char* name;
        bool read;  // tags still read after the scan
        uint64_t size;
    } cases[] = {{"same.mp3", true, 4}, {"longer.mp3", false, 6}, {"newer.mp3", false, 4},
                 {"future.mp3", false, 4}, {"back.mp3", false, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(f.tags_read(f.music / c.name), c.read) << c.name;
        EXPECT_EQ(f.row(f.music / c.name).size_bytes, c.size) << c.name;
    }
    EXPECT_FALSE(f.row(f.music / "back.mp3").missing);

    // Once read again, the rows stay read: a file dated in the future is not read at every scan.
    f.exec("UPDATE media SET tags_read = 1;");
    EXPECT_EQ(f.scan({f.music}), (ScanCounts{0, 0, 0}));
    EXPECT_EQ(f.hooks, hooks_before + 1);
    for (const auto& c : cases) EXPECT_TRUE(f.tags_read(f.music / c.name)) << c.name;
}

// Temporary files of tag saves that a kill left behind go with the next scan of their folder,
// once they are a minute old; nothing else does.
TEST(Scan, RemovesStaleTagTemporaryFiles) {
    Fixture f;
    const auto old = std::chrono::system_clock::now() - std::chrono::minutes(2);
    struct Case {
        fs::path path;
        bool removed;
    } cases[] = {
        {f.music / ".song.mp3.kestova-tags.tmp", true},
        {f.music / "a" / "b" / ".deep.flac.kestova-tags.tmp", true},
        {f.music / ".young.mp3.kestova-tags.tmp", false},             // made 30 s ago
        {f.music / ".cache" / ".hidden.mp3.kestova-tags.tmp", false},  // in a folder the walk skips
        {f.music / ".kestova-tags.tmp", false},                       // no file's name in it
        {f.music / ".notes.mp3.tmp", false},
    };
    for (const auto& c : cases) {
        touch(c.path);
        set_mtime(c.path, old);
    }
    set_mtime(f.music / ".young.mp3.kestova-tags.tmp", std::chrono::system_clock::now() - std::chrono::seconds(30));
    // A link of that name goes nowhere, and neither does its target.
    touch(f.dir.path() / "target.mp3");
    fs::create_symlink(f.dir.path() / "target.mp3", f.music / ".link.mp3.kestova-tags.tmp");
    fs::create_directory(f.music / ".folder.mp3.kestova-tags.tmp");

    EXPECT_EQ(f.scan({f.music}), (ScanCounts{}));
    for (const auto& c : cases) EXPECT_EQ(!fs::exists(c.path), c.removed) << c.path;
    EXPECT_TRUE(fs::is_symlink(f.music / ".link.mp3.kestova-tags.tmp"));
    EXPECT_TRUE(fs::exists(f.dir.path() / "target.mp3"));
    EXPECT_TRUE(fs::is_directory(f.music / ".folder.mp3.kestova-tags.tmp"));
}

TEST(Scan, EmptyListStillWakesAndCounts) {
    Fixture f;
    f.library->wake().take();
    const uint64_t before = change_counter();
    EXPECT_EQ(f.scan({}), (ScanCounts{}));
    EXPECT_EQ(change_counter(), before + 1);
    EXPECT_TRUE(f.library->wake().take());
}

TEST(Scan, FailingStatementRollsBackOnlyItsFolder) {
    Fixture f;
    touch(f.music / "good.mp3");
    const fs::path bad = f.dir.path() / "bad";
    touch(bad / "first.mp3");
    touch(bad / "refused.mp3");
    f.exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON media WHEN new.path LIKE '%refused%' "
           "BEGIN SELECT RAISE(ABORT, 'refused by test'); END;");
    const uint64_t before = change_counter();
    auto r = scan_folders(*f.library, {f.music.string(), bad.string()});
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().text().find("refused by test"), std::string::npos) << r.error().text();
    EXPECT_EQ(change_counter(), before);  // no final increase after a failure
    const auto rows = f.rows();
    ASSERT_EQ(rows.size(), 1u);  // the first folder stays committed, nothing of the second
    EXPECT_EQ(rows[0].path, (f.music / "good.mp3").string());
}

TEST(SyncListed, AcceptsEachExistingMediaFileOnce) {
    Fixture f;
    touch(f.music / "a.mp3");
    touch(f.music / "notes.txt");
    const std::string a = (f.music / "a.mp3").string();
    const std::string doubled = f.music.string() + "//a.mp3";
    auto r = sync_listed_files(*f.library, {a, doubled, "music/a.mp3", (f.music / "notes.txt").string(),
                                            (f.music / "gone.mp3").string()});
    ASSERT_TRUE(r.has_value()) << r.error().text();
    EXPECT_EQ(*r, (ScanCounts{1, 0, 0}));
    ASSERT_EQ(f.rows().size(), 1u);
    EXPECT_EQ(f.rows()[0].path, a);
}

TEST(SyncListed, EmptyListMarksOnlyVanishedRowsMissing) {
    Fixture f;
    touch(f.music / "stays.mp3");
    touch(f.music / "goes.mp3");
    ASSERT_EQ(f.scan({f.music}).added, 2u);
    fs::remove(f.music / "goes.mp3");
    const uint64_t before = change_counter();
    auto r = sync_listed_files(*f.library, {});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, (ScanCounts{0, 1, 0}));
    EXPECT_EQ(change_counter(), before + 1);
    for (const auto& row : f.rows()) EXPECT_EQ(row.missing, row.path.ends_with("goes.mp3")) << row.path;
}

TEST(Status, CountsAndFocusFolders) {
    Fixture f;
    touch(f.music / "a.mp3");
    touch(f.music / "b.mp3");
    touch(f.music / "v.mp4");
    touch(f.music / "gone.flac");
    ASSERT_EQ(f.scan({f.music}).added, 4u);
    f.exec("UPDATE media SET album = 'Alb', tags_read = 1 WHERE path LIKE '%a.mp3';"
           "UPDATE media SET probed = 1 WHERE path LIKE '%b.mp3';"
           "UPDATE media SET probed = 1, duration_secs = 3.5 WHERE path LIKE '%v.mp4';"
           "UPDATE media SET missing = 1, album = 'Lost' WHERE path LIKE '%gone.flac';");
    auto counts = f.library->with_connection([](storage::Connection& c) { return index_counts(c); });
    ASSERT_TRUE(counts.has_value());
    // total, tags pending, probe pending, no duration, audio, video, albums; the missing row counts nowhere
    EXPECT_EQ(*counts, (IndexCounts{3, 2, 1, 1, 2, 1, 1}));
    // Counts asked again follow every write since (they are kept while nothing changed).
    f.exec("UPDATE media SET tags_read = 1 WHERE path LIKE '%b.mp3';");
    counts = f.library->with_connection([](storage::Connection& c) { return index_counts(c); });
    ASSERT_TRUE(counts.has_value());
    EXPECT_EQ(*counts, (IndexCounts{3, 1, 1, 1, 2, 1, 1}));

    set_focus_folders({(f.music / "books").string(), "/srv/courses/"});
    EXPECT_TRUE(is_focus_path(f.music / "books" / "one.m4b"));
    EXPECT_TRUE(is_focus_path("/srv/courses/x/y.mp3"));
    EXPECT_FALSE(is_focus_path(f.music / "bookshelf.mp3"));
    set_focus_folders({});
    EXPECT_FALSE(is_focus_path(f.music / "books" / "one.m4b"));
}

// A bulk load inserts without the page and group indexes and has them rebuilt at the end; a
// small scan into a larger library keeps them in place. Either way, the scan ends with all four.
TEST(Scan, BulkLoadsEndWithTheQueryIndexesInPlace) {
    Fixture f;
    auto query_indexes = [&] {
        return f.number("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'media_page_%'");
    };
    ASSERT_EQ(query_indexes(), 4);
    for (int i = 0; i < 5000; ++i) touch(f.music / ("album " + std::to_string(i / 10)) / ("track " + std::to_string(i) + ".mp3"));
    EXPECT_EQ(f.scan({f.music}).added, 5000u);
    EXPECT_EQ(query_indexes(), 4);
    EXPECT_EQ(f.rows().size(), 5000u);
    // The full-text rows of a bulk load are written apart from the insert trigger, which is back.
    f.exec("INSERT INTO media_fts (media_fts) VALUES ('integrity-check')");
    EXPECT_EQ(f.number("SELECT count(*) FROM media_fts WHERE media_fts MATCH 'track'"), 5000);
    EXPECT_EQ(f.number("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name = 'media_ai'"), 1);

    // A few more files: the schema is not touched (no index dropped and made again).
    const int64_t before = f.number("PRAGMA schema_version");
    const fs::path more = f.dir.path() / "more";
    for (int i = 0; i < 20; ++i) touch(more / ("extra " + std::to_string(i) + ".mp3"));
    EXPECT_EQ(f.scan({more}).added, 20u);
    EXPECT_EQ(query_indexes(), 4);
    EXPECT_EQ(f.number("PRAGMA schema_version"), before);
}

// A bulk load over two folders whose second fails: the first folder stays committed with its
// full-text rows, nothing of the second remains, and the query indexes and the insert trigger are
// back in place.
TEST(Scan, ABulkLoadThatFailsHalfWayLeavesTheSchemaWhole) {
    Fixture f;
    const fs::path bad = f.dir.path() / "bad";
    for (int i = 0; i < 4200; ++i) {
        touch(f.music / ("good " + std::to_string(i) + ".mp3"));
        touch(bad / ("bad " + std::to_string(i) + ".mp3"));
    }
    touch(bad / "refused.mp3");
    f.exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON media WHEN new.path LIKE '%refused%' "
           "BEGIN SELECT RAISE(ABORT, 'refused by test'); END;");
    auto r = scan_folders(*f.library, {f.music.string(), bad.string()});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(f.rows().size(), 4200u);
    EXPECT_EQ(f.number("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'media_page_%'"), 4);
    EXPECT_EQ(f.number("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name = 'media_ai'"), 1);
    EXPECT_EQ(f.number("SELECT count(*) FROM media_fts WHERE media_fts MATCH 'good'"), 4200);
    EXPECT_EQ(f.number("SELECT count(*) FROM media_fts WHERE media_fts MATCH 'bad'"), 0);
    f.exec("INSERT INTO media_fts (media_fts) VALUES ('integrity-check')");
}

}  // namespace
}  // namespace kestova::library
