// The tag editor's calls through their API bodies, on the running indexer (real database, real
// files made by ffmpeg, the real ffmpeg as the FFmpeg component).
#include <kestova/app/api/bodies.hpp>
#include <kestova/library/covers.hpp>
#include <kestova/library/indexer.hpp>
#include <kestova/library/tags.hpp>
#include <kestova/storage/media_store.hpp>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "ffmpeg_tools.hpp"
#include "media_fixtures.hpp"
#include "tag_fixtures.hpp"

namespace kestova::library {
namespace {

namespace fs = std::filesystem;
namespace api = kestova::app::api;
namespace fn = kestova::api::fn;
using testing::TempDir;

// One indexer for the whole program, on a database of its own.
class TagsApi : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static const TempDir data;
        data_ = &data;
        auto started = start_indexer((data.path() / "kestova.db").string(), data.path(), testing::ffmpeg_tools_folder());
        ASSERT_TRUE(started.has_value()) << started.error().message();
        library_ = *library_of_indexer();
    }

    // A row for `file` that the indexer's loop leaves alone (tags read and probed already).
    int64_t add(const fs::path& file, storage::MediaKind kind = storage::MediaKind::Audio) {
        storage::NewMedia m;
        m.path = file.string();
        m.title = "Stored title";
        m.kind = kind;
        auto row = library_->with_connection([&](storage::Connection& c) -> storage::StorageResult<int64_t> {
            auto r = storage::upsert_media(c, m);
            if (!r) return storage::storage_fail(r.error());
            auto u = c.execute("UPDATE media SET tags_read = 1, probed = 1 WHERE id = ?1", r->id);
            if (!u) return storage::storage_fail(u.error());
            return r->id;
        });
        EXPECT_TRUE(row.has_value());
        return *row;
    }

    storage::MediaRecord row(int64_t id) {
        return *library_->with_connection([&](storage::Connection& c) { return storage::get_media_by_id(c, id); });
    }

    template <class... A>
    void exec(const char* sql, const A&... args) {
        auto r = library_->with_connection([&](storage::Connection& c) { return c.execute(sql, args...); });
        EXPECT_TRUE(r.has_value()) << sql;
    }

    static Result<kestova::api::LibraryItem> save(int64_t id, const kestova::api::TagFields& f, bool write,
                                                  std::optional<std::string> name = {}) {
        return api::body(fn::tagsSave{}, id, f, write, std::move(name));
    }

    static std::string code(const Error& e) { return e.message(); }

    TempDir media;
    static inline const TempDir* data_ = nullptr;
    static inline std::shared_ptr<Library> library_;
};

TEST_F(TagsApi, SaveClampsWritesTheFileAndStoresTheRow) {
    const fs::path file = media.copy("tagged.mp3", "song.mp3");
    const int64_t id = add(file);
    exec("UPDATE media SET track_no = 7 WHERE id = ?1", id);  // as read from the file
    kestova::api::TagFields f;
    f.title = "  " + std::string(600, 'T') + " ";
    f.artist = "Artist";
    f.comment = "   ";
    f.year = 987;
    f.trackNumber = 0;
    f.discNumber = 1000;
    f.lyrics = "la la";

    const uint64_t before = change_counter();
    auto item = save(id, f, true);
    ASSERT_TRUE(item.has_value()) << item.error().message();
    EXPECT_EQ(item->title, std::string(500, 'T'));
    EXPECT_EQ(item->artist, "Artist");
    EXPECT_FALSE(item->trackNumber.has_value());
    EXPECT_GT(change_counter(), before);

    // The file carries the same clamped values; the old tempo and track totals are the file's.
    auto tags = read_tags(file);
    ASSERT_TRUE(tags.has_value());
    EXPECT_EQ(tags->title, std::string(500, 'T'));
    EXPECT_EQ(tags->year, 987);
    EXPECT_FALSE(tags->comment || tags->track_number || tags->disc_number);
    EXPECT_EQ(tags->lyrics, "la la");
    EXPECT_EQ(read_bpm(file), 128.0);
    EXPECT_FALSE(fs::exists(tag_temp_path(file)));
    // The row keeps the written file's size: a scan does not take it for a file changed behind it.
    EXPECT_EQ(row(id).size_bytes, fs::file_size(file));

    // tagsGet answers the row as stored.
    auto sheet = api::body(fn::tagsGet{}, id);
    ASSERT_TRUE(sheet.has_value());
    EXPECT_EQ(sheet->fields.title, std::string(500, 'T'));
    EXPECT_EQ(sheet->fields.year, 987);
    EXPECT_FALSE(sheet->fields.comment || sheet->fields.trackNumber || sheet->fields.discNumber);
    EXPECT_TRUE(sheet->canWrite);
    EXPECT_FALSE(sheet->hasPicture);
}

// The editor sends back every field it was shown, and the row holds only a key's first value and
// the year of a full date: what the user did not touch stays in the file as it was.
TEST_F(TagsApi, SaveKeepsWhatTheUserDidNotTouch) {
    using Values = std::vector<std::string>;
    const fs::path file = media.copy("flac_24_96.flac", "two.flac");
    testing::set_tag_values(file, {{"TITLE", {"Old"}}, {"ARTIST", {"Ann", "Bob"}}, {"DATE", {"2010-10-11"}}});
    const int64_t id = add(file);
    exec("UPDATE media SET title = 'Old', artist = 'Ann', year = 2010 WHERE id = ?1", id);  // as read
    auto sheet = api::body(fn::tagsGet{}, id);
    ASSERT_TRUE(sheet.has_value());

    // A new name and nothing else: the file moves and keeps its tags as they were.
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    auto moved = save(id, sheet->fields, true, "Renamed");
    ASSERT_TRUE(moved.has_value()) << moved.error().message();
    const fs::path renamed = moved->path;
    EXPECT_EQ(renamed.filename(), "Renamed.flac");
    struct stat after{};
    ASSERT_EQ(::stat(renamed.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, st.st_ino);  // not rewritten
    EXPECT_EQ(moved->title, "Old");

    // Only the title changed: the second artist and the full date stay.
    auto f = sheet->fields;
    f.title = "New";
    auto item = save(id, f, true);
    ASSERT_TRUE(item.has_value()) << item.error().message();
    auto tags = testing::tag_values(renamed);
    EXPECT_EQ(tags["TITLE"], Values{"New"});
    EXPECT_EQ(tags["ARTIST"], (Values{"Ann", "Bob"}));
    EXPECT_EQ(tags["DATE"], Values{"2010-10-11"});
    EXPECT_EQ(item->artist, "Ann");
    EXPECT_EQ(row(id).year, 2010);
}

TEST_F(TagsApi, LibraryOnlySaveLeavesTheFileAlone) {
    const fs::path file = media.copy("tagged.flac", "Song.FLAC");
    const int64_t id = add(file);
    const std::string bytes = testing::file_bytes(file);
    kestova::api::TagFields f;  // no title: the stored one stays
    f.genre = "Jazz";

    auto item = save(id, f, false);
    ASSERT_TRUE(item.has_value()) << item.error().message();
    EXPECT_EQ(item->title, "Stored title");
    EXPECT_EQ(item->genre, "Jazz");
    EXPECT_EQ(testing::file_bytes(file), bytes);

    auto sheet = api::body(fn::tagsGet{}, id);
    ASSERT_TRUE(sheet.has_value());
    EXPECT_TRUE(sheet->canWrite);  // capitals in the extension are writable
}

TEST_F(TagsApi, RenameMakesOneSanitisedFreeNameInTheSameFolder) {
    media.copy("mp3_320.mp3", "Taken.mp3");
    struct Case {
        std::string file;                // the row's file before
        std::optional<std::string> name; // the new name asked for
        std::string after;               // its file name afterwards
    } cases[] = {
        {"a.mp3", "AC/DC: Live?", "AC_DC_ Live_.mp3"},
        {"b.mp3", "../../etc/passwd", "_.._etc_passwd.mp3"},
        {"c.mp3", "Taken", "Taken (1).mp3"},
        {"g.mp3", "Download?", "Download_.mp3"},
        {"h.mp3", ". download .", "download.mp3"},
        {"d.mp3", "d", "d.mp3"},      // the same name: no move
        {"e.mp3", " \t\u3000\u00a0 ", "e.mp3"},  // white space only: no rename
        {"f.mp3", std::nullopt, "f.mp3"},
    };
    for (const auto& c : cases) {
        const fs::path before = media.copy("mp3_320.mp3", c.file);
        const int64_t id = add(before);
        auto item = save(id, {}, false, c.name);
        ASSERT_TRUE(item.has_value()) << c.file << ": " << item.error().message();
        const fs::path after = media.path() / c.after;
        EXPECT_EQ(item->path, after.string()) << c.file;
        EXPECT_TRUE(fs::is_regular_file(after)) << c.after;
        if (before != after) {
            EXPECT_FALSE(fs::exists(before)) << c.file;
            EXPECT_EQ(item->title, after.stem().string());  // the title follows the new name
        } else {
            EXPECT_EQ(item->title, "Stored title");
        }
    }
    EXPECT_TRUE(fs::is_regular_file(media.path() / "Taken.mp3"));  // never replaced
}

TEST_F(TagsApi, RenameTargetStaysOneNameInTheFileFolder) {
    // Separators, NUL, control characters, dot names, device names and trailing dots or spaces
    // never reach the file system as typed: the name is cleaned into one component, or refused.
    struct Case {
        std::string name;
        std::optional<std::string> after;  // none: refused with "invalid_name"
    } cases[] = {
        {"../../x", "_.._x.mp3"},
        {"a/b", "a_b.mp3"},
        {"c\\d", "c_d.mp3"},
        {"CON", "_CON.mp3"},
        {"lpt1 ", "_lpt1.mp3"},
        {"x.", "x.mp3"},
        {"y .  ", "y.mp3"},
        {std::string("n\0ul", 4), "n ul.mp3"},
        {"tab\x01" "bed", "tab bed.mp3"},
        {".", std::nullopt},
        {"..", std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        const fs::path before = media.copy("mp3_320.mp3", "r" + std::to_string(n++) + ".mp3");
        const int64_t id = add(before);
        auto item = save(id, {}, false, c.name);
        if (!c.after) {
            ASSERT_FALSE(item.has_value()) << c.name;
            EXPECT_EQ(code(item.error()), "invalid_name") << c.name;
            EXPECT_TRUE(fs::exists(before)) << c.name;
            continue;
        }
        ASSERT_TRUE(item.has_value()) << c.name << ": " << item.error().message();
        const fs::path after(item->path);
        EXPECT_EQ(after.parent_path(), before.parent_path()) << c.name;
        EXPECT_EQ(after.filename().string(), *c.after) << c.name;
        EXPECT_TRUE(fs::is_regular_file(after)) << c.name;
    }
}

TEST_F(TagsApi, SaveFailuresAnswerTheirCodes) {
    const int64_t wma = add(media.copy("mp3_320.mp3", "old.wma"));
    const fs::path deleted_file = media.copy("mp3_320.mp3", "deleted.mp3");
    const int64_t deleted = add(deleted_file);
    fs::remove(deleted_file);
    const fs::path fake = media.copy("not_audio.mp3", "fake.mp3");
    const int64_t unreadable = add(fake);
    const int64_t no_extension = add(media.copy("mp3_320.mp3", "noext"));
    kestova::api::TagFields f;
    f.title = "New";

    struct Case {
        int64_t id;
        bool write;
        std::optional<std::string> name;
        std::string code;
    } cases[] = {
        {987654, false, std::nullopt, "not_found"},
        {987654, false, "x", "not_found"},
        {wma, true, std::nullopt, "tags_unsupported"},
        {deleted, true, std::nullopt, "file_missing"},
        {unreadable, true, std::nullopt, "tags_write"},
        {no_extension, false, "x", "invalid_name"},
        {wma, false, "???", "invalid_name"},  // nothing usable is left of the name
        {wma, false, " ... ", "invalid_name"},
    };
    const std::string fake_bytes = testing::file_bytes(fake);
    for (const auto& c : cases) {
        auto r = save(c.id, f, c.write, c.name);
        ASSERT_FALSE(r.has_value()) << c.code;
        EXPECT_EQ(code(r.error()), c.code);
    }
    EXPECT_EQ(row(wma).path, (media.path() / "old.wma").string());  // refused names move nothing
    EXPECT_TRUE(fs::exists(media.path() / "old.wma"));
    // A failed write leaves the file and the row as they were, and no temporary file.
    EXPECT_EQ(testing::file_bytes(fake), fake_bytes);
    EXPECT_FALSE(fs::exists(tag_temp_path(fake)));
    EXPECT_EQ(row(unreadable).title, "Stored title");
    // Without the write flag a deleted file still saves to the library.
    auto library_only = save(deleted, f, false);
    ASSERT_TRUE(library_only.has_value());
    EXPECT_EQ(library_only->title, "New");
}

TEST_F(TagsApi, GetReportsWritabilityAndTheSourcePicture) {
    const int64_t video = add(media.copy("video.mkv", "clip.mkv"), storage::MediaKind::Video);
    const int64_t wma = add(media.copy("mp3_320.mp3", "x.wma"));
    const fs::path sources = sources_folder(library_->thumbnails_folder());
    fs::create_directories(sources);
    std::ofstream(sources / "task-1.jpg") << "jpeg";
    exec("INSERT INTO tasks (id, url, source_host, title, kind, engine, format_id, format_label, state, position, "
         "dest_dir, file_name, created_at, updated_at, thumbnail) VALUES ('task-1', 'https://example.org/v', "
         "'example.org', 'V', 'video', 'http', NULL, 'best', 'completed', 1, '/tmp', 'v.mkv', 1, 1, ?1)",
         (sources / "task-1.jpg").string());
    exec("UPDATE media SET task_id = 'task-1', artist = 'Someone', year = 2001, track_no = 4 WHERE id = ?1", video);

    auto sheet = api::body(fn::tagsGet{}, video);
    ASSERT_TRUE(sheet.has_value()) << sheet.error().message();
    EXPECT_FALSE(sheet->canWrite);  // never for a video row
    EXPECT_TRUE(sheet->hasPicture);
    EXPECT_EQ(sheet->fields.title, "Stored title");
    EXPECT_EQ(sheet->fields.artist, "Someone");
    EXPECT_EQ(sheet->fields.year, 2001);
    EXPECT_EQ(sheet->fields.trackNumber, 4u);

    auto unsupported = api::body(fn::tagsGet{}, wma);
    ASSERT_TRUE(unsupported.has_value());
    EXPECT_FALSE(unsupported->canWrite);

    auto none = api::body(fn::tagsGet{}, 987654);
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(code(none.error()), "not_found");

    // The missing flag is brought up to date first.
    fs::remove(media.path() / "x.wma");
    ASSERT_TRUE(api::body(fn::tagsGet{}, wma).has_value());
    EXPECT_TRUE(row(wma).missing);
}

TEST_F(TagsApi, CoverCallAnswersTheItemOrACode) {
    const int64_t clip = add(media.copy("video.mkv", "clip.mkv"), storage::MediaKind::Video);
    auto framed = api::body(fn::tagsCover{}, clip, "frame", std::nullopt, 0.2);
    ASSERT_TRUE(framed.has_value()) << framed.error().message();
    ASSERT_TRUE(framed->thumbnail.has_value());
    EXPECT_EQ(fs::path(*framed->thumbnail).parent_path(), covers_folder(library_->thumbnails_folder()));
    EXPECT_TRUE(fs::is_regular_file(*framed->thumbnail));
    EXPECT_TRUE(framed->video);

    auto cleared = api::body(fn::tagsCover{}, clip, "none", std::nullopt, std::nullopt);
    ASSERT_TRUE(cleared.has_value());
    EXPECT_FALSE(cleared->thumbnail.has_value());
    EXPECT_FALSE(fs::exists(*framed->thumbnail));

    struct Case {
        int64_t id;
        std::string mode;
        std::string code;
    } cases[] = {{clip, "FRAME", "cover_refused"}, {987654, "none", "not_found"}, {clip, "source", "cover_refused"}};
    for (const auto& c : cases) {
        auto r = api::body(fn::tagsCover{}, c.id, c.mode, std::nullopt, std::nullopt);
        ASSERT_FALSE(r.has_value()) << c.mode;
        EXPECT_EQ(code(r.error()), c.code) << c.mode;
    }
}

TEST(LibraryBpm, TempoFromTheFilesTags) {
    struct Case {
        fs::path file;
        std::optional<double> bpm;
    } cases[] = {
        {testing::fixture("tagged.mp3"), 128.0},
        {testing::fixture("tagged.flac"), 120.5},  // " 120,5 " in the file
        {testing::fixture("mp3_320.mp3"), std::nullopt},
        {testing::fixture("not_audio.mp3"), std::nullopt},
        {"/nonexistent/song.mp3", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(api::body(fn::libraryBpm{}, c.file.string()), c.bpm) << c.file;
}

}  // namespace
}  // namespace kestova::library
