// Covers on a real Library: a SQLite file in a temporary folder, pictures and frames made by the
// real ffmpeg laid out as the tools folder's FFmpeg component.
#include <kestova/library/cover_store.hpp>
#include <kestova/library/covers.hpp>
#include <kestova/storage/database.hpp>
#include <kestova/storage/media_store.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "ffmpeg_tools.hpp"
#include "media_fixtures.hpp"

namespace kestova::library {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

using testing::ffmpeg_tools_folder;

// A picture made by ffmpeg.
fs::path make_picture(const fs::path& target, const std::string& size) {
    // ffmpeg chooses the output format by extension, so the picture is written under a .png name
    // and then renamed. The bytes stay PNG whatever the target is called: "t1.jpg" below holds a
    // PNG.
    fs::create_directories(target.parent_path());
    const fs::path made = target.parent_path() / ("made-" + target.stem().string() + ".png");
    auto r = testing::run("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                     "color=c=blue:s=" + size + ":d=0.1", "-frames:v", "1", made.string()});
    EXPECT_EQ(r.status, 0);
    fs::rename(made, target);
    return target;
}

// A JPEG begins with the bytes FF D8. Looking at the content matters because the .jpg name alone
// would not show that a conversion took place.
bool is_jpeg(const fs::path& file) {
    const std::string bytes = testing::file_bytes(file);
    return bytes.size() > 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8;
}

// Width and height come from probing the first stream of the file, so they describe the picture as
// written and not as requested.
std::pair<int, int> picture_size(const fs::path& file) {
    auto report = testing::probe_json(file);
    const auto& s = report["streams"][0];
    return {s["width"].get<int>(), s["height"].get<int>()};
}

// A Library over a new database in its own temporary folder. Thumbnails and covers sit side by
// side in `data`, while the user's media lives in a second folder, so tests can tell the
// application's files from the user's. Members are destroyed in reverse order, so this object lets
// go of the library before the folders are removed.
struct TestLibrary {
    explicit TestLibrary(bool with_ffmpeg = true) {
        auto c = storage::open_database((data.path() / "kestova.db").string());
        EXPECT_TRUE(c.has_value());
        ToolLocator tools{data.path() / "components",
                          with_ffmpeg ? std::optional<fs::path>(ffmpeg_tools_folder()) : std::nullopt};
        // The callback counts change notices, which lets tests assert that a refused change
        // announces nothing. It captures `this`, so the object must stay at the same address for
        // as long as the library may call back.
        library = std::make_shared<Library>(tools, thumbnails(), std::move(*c), [this] { ++changes; });
    }

    fs::path thumbnails() const { return data.path() / "thumbnails"; }
    fs::path covers() const { return covers_folder(thumbnails()); }

    int64_t add(const fs::path& file, storage::MediaKind kind, std::optional<std::string> thumbnail = {},
                std::optional<std::string> task = {}) {
        storage::NewMedia m;
        m.path = file.string();
        m.title = file.stem().string();
        m.kind = kind;
        m.task_id = std::move(task);
        auto row = library->with_connection([&](storage::Connection& c) { return storage::upsert_media(c, m); });
        EXPECT_TRUE(row.has_value());
        // The new-row structure is filled without a thumbnail, so one is written by a separate
        // update, just as a probe's frame would already be there before a cover is changed.
        if (thumbnail) exec("UPDATE media SET thumbnail = ?2 WHERE id = ?1", row->id, *thumbnail);
        return row->id;
    }

    // Arguments bind by position, the first to ?1. An empty optional is passed on as it is, which
    // is how a task without a thumbnail gets none.
    template <class... A>
    void exec(const char* sql, const A&... args) {
        auto r = library->with_connection([&](storage::Connection& c) { return c.execute(sql, args...); });
        EXPECT_TRUE(r.has_value()) << sql;
    }

    // Reads the row from the database again, so tests can compare what was stored with what a call
    // returned.
    storage::MediaRecord row(int64_t id) {
        auto r = library->with_connection([&](storage::Connection& c) { return storage::get_media_by_id(c, id); });
        EXPECT_TRUE(r.has_value());
        return *r;
    }

    void add_task(const std::string& id, const std::optional<std::string>& thumbnail) {
        exec("INSERT INTO tasks (id, url, source_host, title, kind, engine, format_id, format_label, state, position, "
             "dest_dir, file_name, created_at, updated_at, thumbnail) VALUES (?1, 'https://example.org/v', "
             "'example.org', 'V', 'video', 'http', NULL, 'best', 'completed', 1, '/tmp', 'v.mp4', 1, 1, ?2)",
             id, thumbnail);
    }

    TempDir data;
    TempDir media;
    std::shared_ptr<Library> library;
    int changes = 0;
};

// The content is plain text, not an image, so these files suit tests of paths, sizes and deletion
// but cannot be decoded as pictures.
fs::path touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "picture";
    return file;
}

// A folder that does not exist counts as 0: the iterator reports the error through `ec` and the
// loop never starts. Tests may therefore ask about the covers folder before anything has created
// it.
std::size_t files_in(const fs::path& folder) {
    std::error_code ec;
    std::size_t n = 0;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); ++it) ++n;
    return n;
}

// The latest time allowed is half a second before the end: 3600 in a 120 second video gives 119.5,
// and in a 0.2 second video the limit would be negative, so the result is 0. Negative, absent and
// non-finite requests also give 0. With no known duration a finite request passes unchanged, as 10
// does.
TEST(CoverStore, FrameTimeIsClampedIntoTheVideo) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<double> requested, duration;
        double time;
    } cases[] = {
        {3600, 120, 119.5}, {-5, 120, 0}, {{}, 120, 0}, {nan, 120, 0}, {inf, {}, 0},
        {10, 0.2, 0},       {10, {}, 10}, {42.25, 120, 42.25},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(cover_frame_time(c.requested, c.duration), c.time)
            << c.requested.value_or(-1) << " in " << c.duration.value_or(-1);
}

// Mode words must match exactly, so a capital or a trailing space makes them unknown. Picture
// extensions are compared without regard to case. None of these files exist, so the name alone is
// judged.
TEST(CoverStore, ModesAndPicturesAreComparedAsTheCallersSendThem) {
    EXPECT_EQ(parse_cover_mode("image"), CoverMode::image);
    EXPECT_EQ(parse_cover_mode("source"), CoverMode::source);
    EXPECT_EQ(parse_cover_mode("Image"), std::nullopt);
    EXPECT_EQ(parse_cover_mode("frame "), std::nullopt);
    for (const char* ok : {"a.jpg", "a.JPEG", "a.PNG", "a.webp", "a.Bmp", "a.gif"}) EXPECT_TRUE(is_cover_picture(ok)) << ok;
    // "a.jpg.txt" shows that the last extension decides. ".png" is a name without an extension to
    // std::filesystem, so it is refused as well.
    for (const char* bad : {"a.tiff", "a", "a.jpg.txt", ".png"}) EXPECT_FALSE(is_cover_picture(bad)) << bad;
    // The file name is the row's id, a dash and the second number, so covers of one item differ as
    // long as that number does.
    EXPECT_EQ(cover_file_name(42, 1767225600000), "42-1767225600000.jpg");
}

// Which pictures the application deletes: its own thumbnails and covers, nothing reached by ".."
// or through a link, never the sources folder, never a folder.
TEST(CoverStore, DeletesOnlyTheApplicationsOwnPictures) {
    TestLibrary t;
    const fs::path thumbs = t.thumbnails();
    const fs::path outside = t.data.path() / "other";
    fs::create_directories(thumbs / "sub");
    touch(outside / "target.jpg");
    // This link sits inside the thumbnails folder but leads out of it. A test on the path's text
    // alone would accept "escape/target.jpg" and delete a file the application does not own.
    fs::create_directory_symlink(outside, thumbs / "escape");
    fs::create_symlink(outside / "target.jpg", thumbs / "link.jpg");

    struct Case {
        fs::path stored;   // the path as the row holds it
        fs::path file;     // the file that must go or stay
        bool deleted;
    } cases[] = {
        {touch(thumbs / "1.jpg"), thumbs / "1.jpg", true},
        {touch(thumbs / "sub" / "2.jpg"), thumbs / "sub" / "2.jpg", true},
        {touch(t.covers() / "1-5.jpg"), t.covers() / "1-5.jpg", true},
        {touch(thumbs / "sources" / "s.jpg"), thumbs / "sources" / "s.jpg", false},
        // Folders whose names only begin like the application's, or differ in letter case.
        {touch(thumbs.string() + "X/3.jpg"), thumbs.string() + "X/3.jpg", false},
        {touch(t.covers().string() + "X/4.jpg"), t.covers().string() + "X/4.jpg", false},
        {touch(thumbs.parent_path() / "Thumbnails" / "5.jpg"), thumbs.parent_path() / "Thumbnails" / "5.jpg", false},
        {touch(outside / "x.jpg"), outside / "x.jpg", false},
        {thumbs / ".." / "other" / "x.jpg", outside / "x.jpg", false},
        {t.covers() / ".." / "other" / "x.jpg", outside / "x.jpg", false},
        {thumbs / "escape" / "target.jpg", outside / "target.jpg", false},
        {thumbs / "sub", thumbs / "sub", false},
        {thumbs / "link.jpg", thumbs / "link.jpg", true},  // the link itself
    };
    // The cases run in order and share one tree. By the time the folder "sub" is tried, its 2.jpg
    // has been deleted and it is empty, so a plain remove would succeed on it; it must survive
    // because it is a folder.
    for (const auto& c : cases) {
        delete_owned_thumbnail(*t.library, c.stored);
        std::error_code ec;
        // symlink_status looks at the link and not at its target. With a following check, link.jpg
        // would seem to exist for as long as target.jpg does.
        EXPECT_EQ(!fs::exists(fs::symlink_status(c.file, ec)), c.deleted) << c.stored;
    }
    EXPECT_TRUE(fs::exists(outside / "target.jpg"));  // what the removed link pointed to
}

// The 1200x600 picture comes out as 1000x500, so the longer side is brought down to 1000 and the
// proportions are kept. The upper-case extension in "WIDE.PNG" shows that such names are accepted
// all the way through, and the change is announced once.
TEST(CoverStore, ImageBecomesAJpegInTheCoversFolder) {
    TestLibrary t;
    const int64_t id = t.add(t.media.copy("mp3_320.mp3", "song.mp3"), storage::MediaKind::Audio);
    const fs::path picture = make_picture(t.media.path() / "WIDE.PNG", "1200x600");

    auto row = change_cover(*t.library, id, "image", picture.string(), std::nullopt);
    ASSERT_TRUE(row.has_value()) << row.error().message();
    ASSERT_TRUE(row->thumbnail.has_value());
    const fs::path cover = *row->thumbnail;
    EXPECT_EQ(cover.parent_path(), t.covers());
    EXPECT_TRUE(cover.filename().string().starts_with(std::to_string(id) + "-"));
    EXPECT_TRUE(is_jpeg(cover));
    EXPECT_EQ(picture_size(cover), std::make_pair(1000, 500));
    EXPECT_TRUE(row->cover_custom);
    EXPECT_EQ(t.changes, 1);
    EXPECT_TRUE(fs::exists(picture));  // the user's picture stays where it was
}

// Each kind of refusal has its own code, and some share a message: an empty picture is reported as
// "too large" just like an oversized one. After all of them the rows, the covers folder and the
// change count must be as before, so a refusal may leave no half-made cover behind.
TEST(CoverStore, RefusalsLeaveTheRowAsItWas) {
    TestLibrary t;
    const int64_t song = t.add(t.media.copy("mp3_320.mp3", "song.mp3"), storage::MediaKind::Audio);
    const int64_t clip = t.add(t.media.path() / "gone.mkv", storage::MediaKind::Video);
    const int64_t no_task = t.add(t.media.copy("video.mkv", "clip.mkv"), storage::MediaKind::Video);
    const int64_t bad_task = t.add(t.media.path() / "dl.mkv", storage::MediaKind::Video, {}, "t-outside");
    // The picture exists and the task names it, but it lies outside the sources folder, so it is
    // treated as if the source had given none.
    t.add_task("t-outside", touch(t.media.path() / "thumb.jpg").string());  // not in the sources folder
    const fs::path tiff = touch(t.media.path() / "a.tiff");
    const fs::path empty = t.media.path() / "empty.png";
    std::ofstream(empty).close();
    const fs::path big = t.media.path() / "big.jpg";
    // One byte above the limit, the smallest size that must be refused. resize_file extends the
    // short file without its content having to be written.
    fs::resize_file(touch(big), kMaxCoverPictureBytes + 1);

    struct Case {
        int64_t id;
        std::string mode;
        std::optional<std::string> picture;
        std::string code;
        std::string message;
    } cases[] = {
        {song, "image", tiff.string(), "cover_refused", "cover refused: not a supported picture"},
        {song, "image", empty.string(), "cover_refused", "cover refused: picture too large"},
        {song, "image", big.string(), "cover_refused", "cover refused: picture too large"},
        {song, "image", std::nullopt, "cover_refused", ""},
        {song, "image", (t.media.path() / "absent.png").string(), "library", ""},
        {song, "frame", std::nullopt, "cover_refused", "cover refused: only videos have frames"},
        {clip, "frame", std::nullopt, "file_missing", "the file is no longer on disk"},
        {no_task, "source", std::nullopt, "cover_refused", "cover refused: the source gave no thumbnail"},
        {bad_task, "source", std::nullopt, "cover_refused", "cover refused: the source gave no thumbnail"},
        {song, "Image", std::nullopt, "cover_refused", ""},
        {9999, "none", std::nullopt, "not_found", ""},
    };
    for (const auto& c : cases) {
        auto r = change_cover(*t.library, c.id, c.mode, c.picture, std::nullopt);
        ASSERT_FALSE(r.has_value()) << c.mode << " " << c.picture.value_or("-");
        EXPECT_EQ(cover_error_code(r.error()), c.code) << c.mode << " " << c.picture.value_or("-");
        // An empty message means that the case pins down the code alone.
        if (!c.message.empty()) {
            EXPECT_EQ(r.error().message(), c.message);
        }
    }
    for (int64_t id : {song, clip, no_task}) {
        EXPECT_FALSE(t.row(id).cover_custom);
        EXPECT_FALSE(t.row(id).thumbnail.has_value());
    }
    // Rows were added through with_connection without raising the count checked next, so any
    // notice seen here would have come from change_cover.
    EXPECT_EQ(files_in(t.covers()), 0u);
    EXPECT_EQ(t.changes, 0);
}

// The library gets no tools folder, although the test still runs ffmpeg itself to make the
// picture. Both modes that must produce a JPEG are refused, while clearing needs no conversion and
// still works.
TEST(CoverStore, WithoutFfmpegOnlyClearingWorks) {
    TestLibrary t(false);
    const fs::path picture = make_picture(t.media.path() / "p.png", "64x64");
    const int64_t id = t.add(t.media.copy("video.mkv", "clip.mkv"), storage::MediaKind::Video);
    for (const char* mode : {"image", "frame"}) {
        auto r = change_cover(*t.library, id, mode, picture.string(), 0.0);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message(), "cover refused: FFmpeg is needed for covers") << mode;
    }
    auto cleared = change_cover(*t.library, id, "none", std::nullopt, std::nullopt);
    ASSERT_TRUE(cleared.has_value());
    // Clearing counts as the user's own choice, so the row is marked custom even though it has no
    // picture.
    EXPECT_TRUE(cleared->cover_custom);
}

// Both covers are made for the same row. The second call gives no time and so takes the frame at
// 0, and its file must have a new name, because the first cover is deleted once it has been
// replaced.
TEST(CoverStore, FrameOfTheVideoReplacesTheOldCover) {
    TestLibrary t;
    const fs::path video = t.media.copy("video.mkv", "clip.mkv");
    const fs::path old_frame = touch(t.thumbnails() / "1.jpg");
    const int64_t id = t.add(video, storage::MediaKind::Video, old_frame.string());
    // The duration sets the clamp: 1.0 minus half a second puts the request for 3600 at 0.5. It
    // has to be stored by hand, since adding a row here does not probe the file.
    t.exec("UPDATE media SET duration_secs = 1.0 WHERE id = ?1", id);

    auto first = change_cover(*t.library, id, "frame", std::nullopt, 3600.0);  // clamped to 0.5 s
    ASSERT_TRUE(first.has_value()) << first.error().message();
    EXPECT_FALSE(fs::exists(old_frame));  // the probe's frame was the application's own
    ASSERT_TRUE(first->thumbnail && is_jpeg(*first->thumbnail));
    EXPECT_EQ(picture_size(*first->thumbnail), std::make_pair(320, 240));

    auto second = change_cover(*t.library, id, "frame", std::nullopt, std::nullopt);
    ASSERT_TRUE(second.has_value()) << second.error().message();
    ASSERT_TRUE(second->thumbnail.has_value());
    EXPECT_NE(*second->thumbnail, *first->thumbnail);
    EXPECT_FALSE(fs::exists(*first->thumbnail));
    // One file left means that the replaced cover is gone and that no intermediate frame stays in
    // the folder.
    EXPECT_EQ(files_in(t.covers()), 1u);
}

// The source picture is also the row's current thumbnail, so replacing it goes through the same
// clean-up as any old cover. It must survive that, since it belongs to the task, and
// source_picture must still find it afterwards.
TEST(CoverStore, SourcePictureIsCopiedAndKept) {
    TestLibrary t;
    const fs::path source = make_picture(t.thumbnails() / "sources" / "t1.jpg", "80x60");
    t.add_task("t1", source.string());
    const int64_t id = t.add(t.media.copy("video.mkv", "dl.mkv"), storage::MediaKind::Video, source.string(), "t1");

    auto r = change_cover(*t.library, id, "source", std::nullopt, std::nullopt);
    ASSERT_TRUE(r.has_value()) << r.error().message();
    ASSERT_TRUE(r->thumbnail.has_value());
    EXPECT_EQ(fs::path(*r->thumbnail).parent_path(), t.covers());
    EXPECT_TRUE(fs::exists(source));  // a picture in the sources folder is never deleted
    EXPECT_EQ(source_picture(*t.library, t.row(id)), source);
}

// The third case stores a path that begins with the thumbnails folder but climbs out through "..",
// and the file it reaches must stay. In all four cases the row loses its thumbnail, whether or not
// the file was deleted.
TEST(CoverStore, ClearingDeletesOnlyOwnedPictures) {
    TestLibrary t;
    const fs::path outside = touch(t.data.path() / "victim.jpg");
    struct Case {
        fs::path thumbnail;
        fs::path file;
        bool deleted;
    } cases[] = {
        {touch(t.covers() / "1-1.jpg"), t.covers() / "1-1.jpg", true},
        {touch(t.thumbnails() / "sources" / "a.jpg"), t.thumbnails() / "sources" / "a.jpg", false},
        {t.thumbnails() / ".." / "victim.jpg", outside, false},
        {touch(t.media.path() / "folder.jpg"), t.media.path() / "folder.jpg", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a path of its own, so no case works on a row that an earlier one has
        // already cleared. The videos are never created, which shows that clearing does not need
        // the media file.
        const int64_t id = t.add(t.media.path() / ("v" + std::to_string(++n) + ".mkv"), storage::MediaKind::Video,
                                 c.thumbnail.string());
        auto r = change_cover(*t.library, id, "none", std::nullopt, std::nullopt);
        ASSERT_TRUE(r.has_value());
        EXPECT_FALSE(r->thumbnail.has_value());
        EXPECT_TRUE(r->cover_custom);
        EXPECT_EQ(!fs::exists(c.file), c.deleted) << c.thumbnail;
    }
    // One notice for each clearing, including those that left the file in place.
    EXPECT_EQ(t.changes, n);
}

// set_custom_cover takes over the picture it is given: when the row cannot be updated, it deletes
// the file, so the covers folder does not collect pictures that no row refers to.
TEST(CoverStore, FailedUpdateRemovesTheNewPicture) {
    TestLibrary t;
    const fs::path made = touch(t.covers() / "5-1.jpg");
    storage::MediaRecord gone;
    gone.id = 5;  // no such row
    auto r = set_custom_cover(*t.library, gone, made);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(cover_error_code(r.error()), "not_found");
    EXPECT_FALSE(fs::exists(made));
}

}  // namespace
}  // namespace kestova::library
