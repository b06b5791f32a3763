/*
 * Checks three ways a media row leaves the library: forget_media, remove_media for a list of ids,
 * and set_aside, which first hands a row's favourite mark and playlist entries to the version that
 * is kept. Each test seeds rows through a fresh HealthLibrary, makes the removal and then compares
 * the database (rows, tombstones, playlists, resume position) with what is left on disk. DataHome
 * and ReadOnlyMount shape the trash that set_aside finds, so they have to be in place before the
 * call and are declared after the library whose folders they use.
 */
#include "kestova/library/removal.hpp"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cstdlib>

#include "health_fixture.hpp"
#include "kestova/library/scan.hpp"
#include "kestova/storage/database_stamp.hpp"
#include "kestova/storage/settings_store.hpp"

namespace kestova::library {
namespace {

namespace fs = std::filesystem;
using testing::HealthLibrary;

// Reads the raw bytes without any translation. A file that cannot be opened gives an empty string,
// so the caller's check on the content fails instead of an exception ending the test.
std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Points XDG_DATA_HOME at a folder of the test (the home trash lives below it) and restores it.
class DataHome {
public:
    explicit DataHome(const fs::path& folder) {
        // The text is copied before setenv runs, since the pointer from getenv may no longer be
        // valid once the variable changes.
        if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old;
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~DataHome() {
        if (saved_)
            ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

private:
    // Empty when the variable was not set at all, which the destructor answers with unsetenv; a
    // variable set to an empty text is put back as such.
    std::optional<std::string> saved_;
};

// A small tmpfs holding one file, then remounted read-only; unmounted at the end.
class ReadOnlyMount {
public:
    // Mounting needs privileges the test run may lack. A failure is not reported here but leaves
    // ok() false, for the test to skip on.
    explicit ReadOnlyMount(fs::path at) : at_(std::move(at)) {
        fs::create_directories(at_);
        if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0) return;
        // Set before the remount, so that the destructor unmounts the tmpfs even when making it
        // read-only fails.
        mounted_ = true;
        { std::ofstream(at_ / "song.mp3") << "0123456789"; }
        // The stream above is a temporary and closed by now; with a file still open for writing
        // the kernel would refuse the read-only remount.
        ok_ = ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyMount() {
        // The lazy unmount detaches the folder at once even if something still holds it open.
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool ok() const { return ok_; }
    fs::path file(const std::string& name) const { return at_ / name; }

private:
    fs::path at_;
    bool mounted_ = false, ok_ = false;
};

// The stored resume position, or nullopt. A failed read is folded into nullopt too, so the two
// look alike to the caller.
std::optional<std::string> position(HealthLibrary& h, int64_t id) {
    return h.lib().with_connection([&](storage::Connection& c) {
        return storage::get_playback_value(c, storage::position_key(id)).value_or(std::nullopt);
    });
}
void set_position(HealthLibrary& h, int64_t id) {
    h.lib().with_connection([&](storage::Connection& c) {
        // A failing ASSERT here returns from the lambda only; the failure is recorded and the
        // calling test goes on.
        ASSERT_TRUE(storage::apply_playback_batch(c, {{storage::position_key(id), std::string("42.5")}}));
    });
}

TEST(ForgetMediaTest, DeletesTheRowAndWhatBelongsToItAndLeavesATombstone) {
    HealthLibrary h;
    fs::path file = h.write_file("music/a.mp3", 10);
    int64_t id = h.add_row(file, {.title = "a", .size = 10});
    int64_t other = h.add_row(h.write_file("music/b.mp3", 10), {.title = "b", .size = 10});
    // This one lies in the thumbnails folder and carries the row's id as its name, while the
    // foreign one below is a picture of the user's that a row merely points to.
    fs::path owned = h.write_file("thumbnails/" + std::to_string(id) + ".jpg", 5);
    fs::path foreign = h.write_file("pictures/b.jpg", 5);
    ASSERT_TRUE(h.run("UPDATE media SET thumbnail = ?2 WHERE id = ?1", id, owned.string()));
    ASSERT_TRUE(h.run("UPDATE media SET thumbnail = ?2 WHERE id = ?1", other, foreign.string()));
    int64_t pl = h.playlist({id, other});
    set_position(h, id);

    ASSERT_TRUE(forget_media(h.lib(), id));
    EXPECT_FALSE(h.row(id));
    EXPECT_TRUE(h.tombstoned(file.string()));
    EXPECT_TRUE(fs::exists(file));  // the file stays on disk
    // Only the entry of the forgotten row leaves the playlist; the other keeps its place.
    EXPECT_EQ(h.playlist_ids(pl), std::vector<int64_t>{other});
    EXPECT_FALSE(position(h, id));
    EXPECT_FALSE(fs::exists(owned));
    // Read before the second forget_media, so one hook stands for the whole removal, however many
    // tables and files it touched.
    EXPECT_EQ(h.hooks, 1);

    // A thumbnail outside the application's folders is never touched.
    ASSERT_TRUE(forget_media(h.lib(), other));
    EXPECT_TRUE(fs::exists(foreign));
}

// Each removal is declared with the row as it was, so that the totals and search rows kept with
// the connection take it out instead of reading every row again; the rows that hang from it
// (playlist entries, the position) go with it.
TEST(ForgetMediaTest, EachRemovalIsDeclared) {
    HealthLibrary h;
    int64_t a = h.add_row(h.at("a.mp3"), {.title = "a"});
    int64_t b = h.add_row(h.at("b.mp3"), {.title = "b"});
    h.playlist({a, b});
    set_position(h, a);
    // Taken after the set-up, so the inserts, the playlist and the position lie before the stamp
    // and only the removals count as changes since.
    const auto before = h.lib().with_connection([](storage::Connection& c) { return storage::stamp_before_write(c); });
    ASSERT_TRUE(before);
    ASSERT_TRUE(remove_media(h.lib(), {a, b}));
    h.lib().with_connection([&](storage::Connection& c) {
        const auto now = storage::database_stamp(c);
        // Two layers: the outer one tells whether the read worked, the inner one whether there is
        // a stamp at all. Both must hold before **now below.
        ASSERT_TRUE(now && *now);
        const auto changes = storage::declared_changes(c, *before, **now);
        ASSERT_TRUE(changes);
        ASSERT_EQ(changes->size(), 2u);
        // The changes come in the order of the ids passed in: a first, then b.
        for (std::size_t k = 0; k < 2; ++k) {
            const auto& change = (*changes)[k];
            EXPECT_EQ(change.kind, storage::ChangeKind::Removed);
            EXPECT_EQ(change.media_id, k == 0 ? a : b);
            // The row is gone from the table by now, so its old title can only come from the copy
            // kept in the declaration.
            ASSERT_TRUE(change.was);
            EXPECT_EQ(change.was->title, k == 0 ? "a" : "b");
        }
    });
}

TEST(ForgetMediaTest, AnExistingTombstoneOnlyGetsANewTime) {
    HealthLibrary h;
    fs::path file = h.write_file("a.mp3", 1);
    int64_t id = h.add_row(file, {.title = "a", .size = 1});
    // upsert_media clears a tombstone, so the old one is written after the row.
    ASSERT_TRUE(h.run("INSERT INTO media_removed (path, removed_at) VALUES (?1, 1)", file.string()));
    ASSERT_TRUE(forget_media(h.lib(), id));
    EXPECT_EQ(h.count("SELECT count(*) FROM media_removed"), 1);
    // The seeded time was 1, so a larger value shows that the existing entry was updated; the
    // count above rules out a second one.
    EXPECT_GT(h.count("SELECT removed_at FROM media_removed"), 1);
}

TEST(RemoveMediaTest, StopsAtTheFirstFailure) {
    HealthLibrary h;
    int64_t a = h.add_row(h.at("a.mp3"), {.title = "a"});
    int64_t c = h.add_row(h.at("c.mp3"), {.title = "c"});
    // The ids are handled in order, without one transaction around the list: a is already removed
    // when 999 fails, and c is never reached.
    auto r = remove_media(h.lib(), {a, 999, c});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "task 999 not found");
    EXPECT_FALSE(h.row(a));
    EXPECT_TRUE(h.row(c));
    EXPECT_TRUE(remove_media(h.lib(), {}));
}

TEST(SetAsideTest, HiddenVersionStaysOnDiskAndARescanDoesNotBringItBack) {
    HealthLibrary h;
    int64_t keep = h.add_row(h.write_file("music/song.flac", 10), {.title = "song", .size = 10});
    fs::path dropped = h.write_file("music/song.mp3", 10);
    int64_t drop = h.add_row(dropped, {.title = "song", .size = 10});
    // Only the version to be dropped is a favourite, so a mark found on the kept row later must
    // have been handed over.
    ASSERT_TRUE(h.run("UPDATE media SET favorite = 1 WHERE id = ?1", drop));
    int64_t pl = h.playlist({drop});

    ASSERT_TRUE(set_aside(h.lib(), keep, drop, false));
    EXPECT_FALSE(h.row(drop));
    EXPECT_TRUE(fs::exists(dropped));
    EXPECT_TRUE(h.tombstoned(dropped.string()));
    EXPECT_TRUE(h.row(keep)->favorite);
    EXPECT_EQ(h.playlist_ids(pl), std::vector<int64_t>{keep});

    // The dropped file still lies in this folder and the walk meets it again; only its tombstone
    // keeps it from being added, which leaves the kept row alone in the table.
    auto scan = scan_folders(h.lib(), {h.at("music").string()});
    ASSERT_TRUE(scan) << scan.error().message();
    EXPECT_EQ(scan->added, 0u);
    EXPECT_EQ(h.count("SELECT count(*) FROM media"), 1);
}

TEST(SetAsideTest, RecycledVersionGoesToTheTrashWithoutATombstone) {
    HealthLibrary h;
    // Sends the home trash to data/Trash inside the test's folder, so the trash of whoever runs
    // the test is left alone.
    DataHome home(h.at("data"));
    int64_t keep = h.add_row(h.write_file("music/song.flac", 10), {.title = "song", .size = 10});
    fs::path dropped = h.write_file("music/song.mp3", 10);
    int64_t drop = h.add_row(dropped, {.title = "song", .size = 10});
    int64_t pl = h.playlist({drop});

    ASSERT_TRUE(set_aside(h.lib(), keep, drop, true));
    EXPECT_FALSE(fs::exists(dropped));
    EXPECT_FALSE(h.row(drop));
    // The file has left the folder, so a rescan has nothing to bring back and no tombstone is
    // needed.
    EXPECT_FALSE(h.tombstoned(dropped.string()));
    EXPECT_EQ(h.playlist_ids(pl), std::vector<int64_t>{keep});

    const fs::path trash = h.at("data/Trash");
    EXPECT_TRUE(fs::is_regular_file(trash / "files/song.mp3"));
    const std::string info = read_text(trash / "info/song.mp3.trashinfo");
    // rfind with position 0 tests for a prefix: it gives 0 only if the text starts this way.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
    EXPECT_NE(info.find("Path=" + dropped.string() + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\nDeletionDate="), std::string::npos) << info;
}

TEST(SetAsideTest, RecycleWithTheFileAlreadyGoneDeletesTheRow) {
    HealthLibrary h;
    DataHome home(h.at("data"));
    int64_t keep = h.add_row(h.write_file("song.flac", 10), {.title = "song", .size = 10});
    // The row names a path where no file was ever written.
    int64_t drop = h.add_row(h.at("song.mp3"), {.title = "song", .size = 10});
    ASSERT_TRUE(set_aside(h.lib(), keep, drop, true));
    EXPECT_FALSE(h.row(drop));
    // Holds when the trash has no files folder or an empty one. The existence check comes first
    // because is_empty throws on a missing path.
    EXPECT_FALSE(fs::exists(h.at("data/Trash/files")) && !fs::is_empty(h.at("data/Trash/files")));
}

TEST(SetAsideTest, TrashFailureKeepsTheRowAndItsFile) {
    HealthLibrary h;
    // The file lies on a read-only mount, which has no trash to offer, and the home trash is on
    // another file system: the trash cannot take it, and it is never deleted instead.
    ReadOnlyMount mount(h.at("ro"));
    if (!mount.ok()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    DataHome home(h.at("data"));
    int64_t keep = h.add_row(h.write_file("song.flac", 10), {.title = "song", .size = 10});
    fs::path dropped = mount.file("song.mp3");
    int64_t drop = h.add_row(dropped, {.title = "song", .size = 10});
    ASSERT_TRUE(h.run("UPDATE media SET favorite = 1 WHERE id = ?1", drop));

    // The hand-over is committed before the trash is tried, and the row is deleted only after the
    // trash took the file. A failure in between therefore leaves the dropped row and file in
    // place.
    auto r = set_aside(h.lib(), keep, drop, true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), LibraryError::Kind::FileSystem);
    EXPECT_EQ(r.error().message().rfind("file system error: ", 0), 0u) << r.error().message();
    EXPECT_TRUE(fs::exists(dropped));
    EXPECT_TRUE(h.row(drop));
    EXPECT_TRUE(h.row(keep)->favorite);  // the merge stays
}

// RAISE(ABORT) undoes just the statement that hit the trigger, so the rest of the step survives
// unless set_aside rolls it back. In the first case the hand-over fails and the playlist still
// holds drop; in the second it is already committed, so the playlist holds keep, while the failed
// removal leaves row and position.
TEST(SetAsideTest, AFailingStepChangesNothingOfItsRows) {
    struct Case {
        const char* name;
        const char* trigger;  // makes one statement of the step fail
        bool recycle;
        bool merged;  // the hand-over of the entries committed before the failing step
    } cases[] = {
        {"hand-over of the favourite",
         "CREATE TRIGGER refuse BEFORE UPDATE OF favorite ON media BEGIN SELECT RAISE(ABORT, 'refused'); END",
         false, false},
        {"removal of the resume position",
         "CREATE TRIGGER refuse BEFORE DELETE ON playback_state BEGIN SELECT RAISE(ABORT, 'refused'); END", true,
         true},
    };
    for (const auto& k : cases) {
        HealthLibrary h;
        DataHome home(h.at("data"));
        int64_t keep = h.add_row(h.write_file("song.flac", 10), {.title = "song", .size = 10});
        int64_t drop = h.add_row(h.at("song.mp3"), {.title = "song", .size = 10});
        ASSERT_TRUE(h.run("UPDATE media SET favorite = 1 WHERE id = ?1", drop));
        set_position(h, drop);
        int64_t pl = h.playlist({drop});
        // Created last, because the first trigger would also refuse the set-up's own UPDATE of
        // favorite.
        ASSERT_TRUE(h.run(k.trigger)) << k.name;

        ASSERT_FALSE(set_aside(h.lib(), keep, drop, k.recycle)) << k.name;
        EXPECT_TRUE(h.row(drop)) << k.name;
        EXPECT_TRUE(position(h, drop)) << k.name;
        EXPECT_EQ(h.playlist_ids(pl), std::vector<int64_t>{k.merged ? keep : drop}) << k.name;
    }
}

TEST(SetAsideTest, TheSameIdTwiceIsRefused) {
    HealthLibrary h;
    fs::path file = h.write_file("a.mp3", 1);
    int64_t id = h.add_row(file, {.title = "a", .size = 1});
    // Recycling is asked for on purpose: without the refusal, the only copy would go to the trash.
    auto r = set_aside(h.lib(), id, id, true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "invalid name");
    EXPECT_TRUE(h.row(id));
    EXPECT_TRUE(fs::exists(file));
}

}  // namespace
}  // namespace kestova::library
