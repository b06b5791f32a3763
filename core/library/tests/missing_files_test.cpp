/*
 * Checks how rows whose files are gone get grouped by cause, and how they are pointed at new
 * files. The first tests cover the text rules for volume roots and file names; the others build a
 * library with real files, flag rows as missing and compare groups, rows and playlists afterwards.
 * health_missing suggests a path for a moved file, relocate_media moves one row to a path,
 * relocate_found does so for paired lists, and relocate_in searches a folder. Rows added with a
 * path but no written file stand for lost files. The fixture also counts change hooks, which shows
 * whether a call announced a change.
 */
#include "kestova/library/missing_files.hpp"

#include <gtest/gtest.h>

#include <random>

#include "health_fixture.hpp"

namespace kestova::library {
namespace {

namespace fs = std::filesystem;
using testing::HealthLibrary;

// The root is worked out from the path's text, so Windows forms can stand in the same table as
// mount points. A path has a root only when it lies below it: "/mnt/usb/a.mp3" gives "/mnt/usb",
// but "/mnt/usb" alone gives none. Doubled slashes and "." are dropped first. Under /storage,
// "emulated" and "self" do not count as removable volumes.
TEST(VolumeRootTest, NamesTheDriveOrMountThatHoldsAPath) {
    struct Case {
        const char* path;
        const char* root;  // nullptr: no root
    };
    const Case cases[] = {
        {"/media/user/USB/Music/a.mp3", "/media/user/USB"},
        {"/media/user/song.mp3", nullptr},  // not deeper than /media/<user>/<disk>
        {"/mnt/usb/a.mp3", "/mnt/usb"},
        {"/mnt/usb", nullptr},
        {"/Volumes/Disk/x/a.mp3", "/Volumes/Disk"},
        {"/run/media/user/Disk/a.mp3", "/run/media/user/Disk"},
        {"/run/user/0/a.mp3", nullptr},
        {"/storage/1234-ABCD/Music/a.mp3", "/storage/1234-ABCD"},
        {"/storage/emulated/0/Music/a.mp3", nullptr},
        {"/storage/self/a.mp3", nullptr},
        {"//mnt//usb/./a.mp3", "/mnt/usb"},
        {"/home/user/a.mp3", nullptr},
        {"Music/a.mp3", nullptr},
        {"E:\\Music\\a.mp3", "E:\\"},
        {"\\\\server\\share\\Music\\a.mp3", "\\\\server\\share\\"},
        {"\\\\?\\E:\\Music\\a.mp3", "\\\\?\\E:\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto root = volume_root(c.path);
        if (!c.root) {
            // The text after << is evaluated only when the check fails, that is, when a root is
            // present, so reading it here is valid.
            EXPECT_FALSE(root.has_value()) << root->string();
        } else {
            ASSERT_TRUE(root.has_value());
            EXPECT_EQ(root->string(), c.root);
        }
    }
}

// Just the file name is lowered, with non-ASCII letters included; the parent keeps its case. Bytes
// that are not valid UTF-8 become U+FFFD, and a path without a name or a parent gives an empty
// string.
TEST(MissingTextTest, FileNameAndParentFolder) {
    EXPECT_EQ(lowercase_file_name("/a/B/Été Song.MP3"), "été song.mp3");
    EXPECT_EQ(lowercase_file_name("/"), "");
    EXPECT_EQ(lowercase_file_name("/a/bad\xff.mp3"), "bad\xEF\xBF\xBD.mp3");
    EXPECT_EQ(parent_folder_text("/a/B/x.mp3"), "/a/B");
    EXPECT_EQ(parent_folder_text("x.mp3"), "");
    EXPECT_EQ(parent_folder_text("/"), "");
}

// A mount root that certainly does not exist on this machine.
std::string absent_mount() {
    std::random_device rd;
    for (;;) {
        // A random name is tried until one does not exist, because the volume group depends on the
        // root being absent from the disk.
        std::string root = "/mnt/kv-absent-" + std::to_string(rd());
        if (!fs::exists(root)) return root;
    }
}

TEST(HealthMissingTest, GroupsByVolumeThenMovedThenLost) {
    HealthLibrary h;
    const std::string mount = absent_mount();
    int64_t on_usb1 = h.add_row(mount + "/Music/b.mp3", {.title = "b", .size = 10});
    int64_t on_usb2 = h.add_row(mount + "/Music/a.mp3", {.title = "a", .size = 10});
    // Moved: same name up to letter case and same size, present elsewhere.
    int64_t moved = h.add_row(h.at("old/Song.mp3"), {.title = "Song", .size = 5000});
    // Name and size must both fit for a move: "song.MP3" equals "Song.mp3" without case, and both
    // have 5000 bytes.
    fs::path found = h.write_file("new/song.MP3", 5000);
    h.add_row(found, {.title = "song", .size = 5000});
    // Lost: no twin; a size-0 row is never a moved candidate, even with a size-0 twin present.
    int64_t gone = h.add_row(h.at("gone.mp3"), {.title = "gone", .size = 1234});
    int64_t zero = h.add_row(h.at("old/zero.mp3"), {.title = "zero", .size = 0});
    h.add_row(h.write_file("new/zero.mp3", 0), {.title = "zero", .size = 0});
    // Back: flagged missing but the file is there again.
    int64_t back = h.add_row(h.write_file("back.mp3", 7), {.title = "back", .size = 7});
    // Just these six are flagged. The two twins stay unflagged and must not show up in any group.
    for (int64_t id : {on_usb1, on_usb2, moved, gone, zero, back}) h.set_missing(id, true);

    auto groups = health_missing(h.lib());
    ASSERT_TRUE(groups) << groups.error().message();
    ASSERT_EQ(groups->size(), 3u);

    const auto& volume = (*groups)[0];
    EXPECT_EQ(volume.cause, api::MissingCause::volumeAbsent);
    // The key is built from the cause and the root, so it does not depend on row ids.
    EXPECT_EQ(volume.key, "volume:" + mount);
    EXPECT_EQ(volume.label, mount);
    EXPECT_FALSE(volume.detail);
    ASSERT_EQ(volume.files.size(), 2u);
    // b.mp3 was added first, so this order cannot come from the ids.
    EXPECT_EQ(volume.files[0].id, on_usb2);  // path order
    EXPECT_EQ(volume.files[1].id, on_usb1);

    const auto& m = (*groups)[1];
    const std::string old_folder = h.at("old").string(), new_folder = h.at("new").string();
    EXPECT_EQ(m.cause, api::MissingCause::moved);
    EXPECT_EQ(m.key, "moved:" + old_folder + ">" + new_folder);
    EXPECT_EQ(m.label, old_folder);
    EXPECT_EQ(m.detail, new_folder);
    ASSERT_EQ(m.files.size(), 1u);
    EXPECT_EQ(m.files[0].id, moved);
    // The suggestion is the twin's path as written on disk, capitals included, ready to be used as
    // a relocation target.
    EXPECT_EQ(m.files[0].suggestedPath, found.string());
    EXPECT_FALSE(m.files[0].isVideo);

    const auto& lost = (*groups)[2];
    EXPECT_EQ(lost.cause, api::MissingCause::notFound);
    EXPECT_EQ(lost.key, "lost");
    EXPECT_EQ(lost.label, "");
    ASSERT_EQ(lost.files.size(), 2u);
    EXPECT_EQ(lost.files[0].id, gone);
    // The row of size 0 ends up here although new/zero.mp3 has the same name and size; an empty
    // size proves nothing about identity.
    EXPECT_EQ(lost.files[1].id, zero);
    EXPECT_FALSE(lost.files[0].suggestedPath);

    // The call also writes: the row whose file is back loses its flag and appears in no group.
    // That change is announced by one hook and a wake signal, which take() reads.
    EXPECT_FALSE(h.row(back)->missing);
    EXPECT_EQ(h.hooks, 1);
    EXPECT_TRUE(h.lib().wake().take());

    // Keys depend on paths only: a second call gives the same groups and changes nothing.
    auto again = health_missing(h.lib());
    ASSERT_TRUE(again);
    ASSERT_EQ(again->size(), 3u);
    EXPECT_EQ((*again)[1].key, m.key);
    // The flag was already cleared by the first call, so the second has nothing to change and
    // fires no hook.
    EXPECT_EQ(h.hooks, 1);
}

TEST(RelocateTest, KeepsIdentityPlayCountAndPlaylistEntries) {
    HealthLibrary h;
    int64_t id = h.add_row(h.at("old/a.mp3"), {.title = "My Song", .size = 100});
    // Values that a freshly scanned row would not have, so their survival shows that the row was
    // updated in place and not replaced.
    ASSERT_TRUE(h.run("UPDATE media SET play_count = 7, favorite = 1 WHERE id = ?1", id));
    h.set_missing(id, true);
    // The same row is entered twice; both entries must survive the move.
    int64_t pl = h.playlist({id, id});
    fs::path target = h.write_file("new/a.mp3", 100);
    // Marks the target as a path the user removed. Relocating onto it must delete this mark, as
    // checked below.
    ASSERT_TRUE(h.run("INSERT INTO media_removed (path, removed_at) VALUES (?1, 1)", target.string()));

    auto r = relocate_media(h.lib(), id, target);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->id, id);
    EXPECT_EQ(r->path, target.string());
    EXPECT_EQ(r->title, "My Song");
    EXPECT_EQ(r->play_count, 7u);
    EXPECT_TRUE(r->favorite);
    EXPECT_FALSE(r->missing);
    EXPECT_EQ(h.playlist_ids(pl), (std::vector<int64_t>{id, id}));
    EXPECT_FALSE(h.tombstoned(target.string()));
    EXPECT_EQ(h.hooks, 1);
    EXPECT_TRUE(h.lib().wake().take());
}

// When another row already holds the target path, it is merged into the moved one: its favourite
// mark carries over, its playlist entries now name the surviving id, and then its row and its
// picture are gone. The id that the caller passed is the one that lives on.
TEST(RelocateTest, AbsorbsTheRowStoredAtTheTarget) {
    HealthLibrary h;
    int64_t id = h.add_row(h.at("old/a.mp3"), {.title = "a", .size = 100});
    h.set_missing(id, true);
    fs::path target = h.write_file("new/a.mp3", 100);
    int64_t other = h.add_row(target, {.title = "a copy", .size = 100});
    // The picture's name carries the id of the row to be absorbed and lies in the library's
    // thumbnails folder.
    fs::path picture = h.write_file("thumbnails/" + std::to_string(other) + ".jpg", 10);
    ASSERT_TRUE(h.run("UPDATE media SET favorite = 1, thumbnail = ?2 WHERE id = ?1", other, picture.string()));
    int64_t pl = h.playlist({other});

    auto r = relocate_media(h.lib(), id, target);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_FALSE(h.row(other));
    EXPECT_TRUE(r->favorite);
    EXPECT_EQ(h.playlist_ids(pl), std::vector<int64_t>{id});
    EXPECT_FALSE(fs::exists(picture));
}

// Each target fails for one reason only. folder.mp3 has a good extension but is a directory,
// notes.txt exists with the right size but is not a media name, and the last target would be valid
// if row 999 existed.
TEST(RelocateTest, RefusalsChangeNothing) {
    HealthLibrary h;
    int64_t id = h.add_row(h.at("old/a.mp3"), {.title = "a", .size = 100});
    h.set_missing(id, true);
    fs::create_directories(h.at("folder.mp3"));
    struct Case {
        fs::path target;
        int64_t id;
        std::string error;
    };
    const Case cases[] = {
        {h.at("folder.mp3"), id, "the file is no longer on disk"},
        {h.at("absent.mp3"), id, "the file is no longer on disk"},
        {h.write_file("notes.txt", 100), id, "invalid name"},
        {"new/a.mp3", id, "invalid name"},  // relative: never resolved against the working folder
        {h.write_file("new/a.mp3", 100), 999, "task 999 not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.string());
        auto r = relocate_media(h.lib(), c.id, c.target);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), c.error);
        // Reads the real row even in the case that used id 999, so a wrong write to it would be
        // seen there too.
        auto row = h.row(id);
        EXPECT_EQ(row->path, h.at("old/a.mp3").string());
        EXPECT_TRUE(row->missing);
    }
    EXPECT_EQ(h.hooks, 0);
}

// The row found at the target path is the moved row itself. It must not be treated as a second row
// to absorb, or the relocation would delete its own subject.
TEST(RelocateTest, OntoItsOwnPathOnlyClearsTheFlag) {
    HealthLibrary h;
    fs::path p = h.write_file("a.mp3", 10);
    int64_t id = h.add_row(p, {.title = "a", .size = 10});
    h.set_missing(id, true);
    auto r = relocate_media(h.lib(), id, p);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->path, p.string());
    EXPECT_FALSE(r->missing);
}

TEST(RelocateFoundTest, PairsByPositionAndSkipsFailures) {
    HealthLibrary h;
    int64_t a = h.add_row(h.at("old/a.mp3"), {.title = "a", .size = 1});
    int64_t b = h.add_row(h.at("old/b.mp3"), {.title = "b", .size = 1});
    int64_t c = h.add_row(h.at("old/c.mp3"), {.title = "c", .size = 1});
    fs::path pa = h.write_file("new/a.mp3", 1);
    h.write_file("new/c.mp3", 1);
    // Three ids but two paths: a is paired with a real file, b with an absent one, and c with
    // nothing. new/c.mp3 exists, yet c stays put, since this call pairs by position and does not
    // search.
    uint32_t n = relocate_found(h.lib(), {a, b, c}, {pa.string(), h.at("new/none.mp3").string()});
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(h.row(a)->path, pa.string());
    EXPECT_EQ(h.row(b)->path, h.at("old/b.mp3").string());
    EXPECT_EQ(h.row(c)->path, h.at("old/c.mp3").string());  // beyond the shorter list
}

// Candidates are found by name without case, then narrowed by the stored size. The row of 300
// bytes skips x/song.mp3 with 200 and takes y/SONG.mp3. A row with size 0 cannot be narrowed, so
// it moves only when there is a single candidate, as only.mp3 does.
TEST(RelocateInTest, MatchesByNameAndSize) {
    HealthLibrary h;
    int64_t sized = h.add_row(h.at("old/Song.mp3"), {.title = "Song", .size = 300});
    int64_t unsized = h.add_row(h.at("old2/song.mp3"), {.title = "song", .size = 0});
    int64_t single = h.add_row(h.at("old/only.mp3"), {.title = "only", .size = 0});
    int64_t nowhere = h.add_row(h.at("old/none.mp3"), {.title = "none", .size = 5});
    h.write_file("pick/x/song.mp3", 200);
    fs::path right = h.write_file("pick/y/SONG.mp3", 300);
    fs::path only = h.write_file("pick/only.mp3", 42);

    auto r = relocate_in(h.lib(), {sized, unsized, single, nowhere, 999}, h.at("pick"));
    // The two moved are sized and single; unsized counts as not found together with nowhere,
    // because an ambiguous match is left alone.
    EXPECT_EQ(r.relocated, 2u);
    EXPECT_EQ(r.notFound, 2u);  // 999 has no row and counts nowhere
    EXPECT_EQ(h.row(sized)->path, right.string());
    EXPECT_EQ(h.row(unsized)->path, h.at("old2/song.mp3").string());  // two candidates, no size
    EXPECT_EQ(h.row(single)->path, only.string());

    // A search folder that does not exist is not an error: the rows asked for are simply counted
    // as not found.
    auto none = relocate_in(h.lib(), {nowhere}, h.at("no-such-folder"));
    EXPECT_EQ(none.relocated, 0u);
    EXPECT_EQ(none.notFound, 1u);
}

}  // namespace
}  // namespace kestova::library
