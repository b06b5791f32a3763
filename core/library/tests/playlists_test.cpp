// Playlist edits over a real library.
#include <kestova/library/playlists.hpp>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <kestova/library/m3u.hpp>
#include <kestova/storage/database_slot.hpp>

#include "library_queries_fixture.hpp"

namespace kestova::library {
namespace {

using Ids = std::vector<int64_t>;
using testing::Library;

// A library with five rows, where row i is titled "Ti" and lasts 10 * (i + 1) seconds. The
// different lengths make a total tell which entries were counted.
struct Fixture {
    Library lib;
    Ids media;  // five library rows

    Fixture() {
        for (int i = 0; i < 5; ++i) {
            media.push_back(lib.add("/m/" + std::to_string(i) + ".mp3", "T" + std::to_string(i),
                                    "duration_secs = " + std::to_string(10 * (i + 1))));
        }
    }

    // On failure the test is marked as failed and 0 is returned, so the caller goes on with an id
    // that matches no playlist created here.
    int64_t create(const std::string& name, const Ids& ids) {
        auto p = playlist_create(lib.c, name, ids);
        EXPECT_TRUE(p) << p.error().message();
        return p ? p->id : 0;
    }

    // Returns the media ids in playlist order, repeats included. An absent playlist gives an empty
    // list and a recorded failure.
    Ids entries(int64_t id) {
        auto d = playlist_get(lib.c, id);
        // Two layers are checked: the outer result fails on a storage error, the inner optional is
        // empty when the playlist does not exist.
        EXPECT_TRUE(d && *d);
        Ids out;
        if (d && *d) {
            for (const auto& item : (*d)->items) out.push_back(item.id);
        }
        return out;
    }
};

TEST(Playlists, CreateCleansTheNameAndKeepsKnownIds) {
    Fixture f;
    const int64_t a = f.media[0], b = f.media[1];
    // Id 999 has no row and is dropped without an error, while the repeated a is kept, leaving
    // three entries.
    auto info = playlist_create(f.lib.c, "  Road Trip\t", {a, 999, a, b});
    ASSERT_TRUE(info) << info.error().message();
    EXPECT_EQ(info->name, "Road Trip");
    EXPECT_EQ(info->itemCount, 3u);
    // A repeated entry counts each time it occurs: 10 for each a and 20 for b, 40 in all.
    EXPECT_DOUBLE_EQ(info->totalDuration, 10 + 10 + 20);
    EXPECT_EQ(f.entries(info->id), (Ids{a, a, b}));

    auto detail = playlist_get(f.lib.c, info->id);
    ASSERT_TRUE(detail && *detail);
    EXPECT_EQ((*detail)->info.name, "Road Trip");
    EXPECT_EQ((*detail)->items[2].title, "T1");

    // The name is trimmed before it is tested, so blanks alone are refused like an empty text.
    for (const char* bad : {" \t\n ", ""}) {
        auto refused = playlist_create(f.lib.c, bad, {a});
        ASSERT_FALSE(refused) << bad;
        EXPECT_EQ(refused.error().message(), "refused: a playlist needs a name");
    }
}

// Positions count from 0, and a move names the entry's final position: moving 0 to 2 in {0, 1, 2}
// gives {1, 2, 0}. Each edit receives a playlist made for its case, so no result depends on an
// earlier edit.
TEST(Playlists, EditsByPosition) {
    Fixture f;
    const auto& m = f.media;
    struct Case {
        const char* name;
        Ids start;
        std::function<storage::StorageStatus(storage::Connection&, int64_t)> edit;
        Ids expected;
    } cases[] = {
        {"add keeps duplicates and drops unknown ids", {m[0]},
         [&](auto& c, int64_t id) { return playlist_add(c, id, {m[0], 4242, m[1]}); }, {m[0], m[0], m[1]}},
        {"remove the only entry", {m[2]}, [](auto& c, int64_t id) { return playlist_remove(c, id, 0); }, {}},
        {"remove in the middle", {m[0], m[1], m[2]}, [](auto& c, int64_t id) { return playlist_remove(c, id, 1); },
         {m[0], m[2]}},
        {"move first to last", {m[0], m[1], m[2]}, [](auto& c, int64_t id) { return playlist_move(c, id, 0, 2); },
         {m[1], m[2], m[0]}},
        {"move last to first", {m[0], m[1], m[2]}, [](auto& c, int64_t id) { return playlist_move(c, id, 2, 0); },
         {m[2], m[0], m[1]}},
        {"move onto itself", {m[0], m[1]}, [](auto& c, int64_t id) { return playlist_move(c, id, 1, 1); },
         {m[0], m[1]}},
    };
    for (const auto& k : cases) {
        // A second playlist gives the edited one a rival for the first place in the list.
        const int64_t other = f.create("Other", {m[4]});
        const int64_t id = f.create(k.name, k.start);
        // Puts the edited playlist far behind "Other" in time. It can come first below only if the
        // edit itself stamps a new time, which holds even for a move onto the same position.
        ASSERT_TRUE(f.lib.c.execute("UPDATE playlists SET updated_at = 1 WHERE id = ?1", id));
        auto status = k.edit(f.lib.c, id);
        ASSERT_TRUE(status) << k.name << ": " << status.error().message();
        EXPECT_EQ(f.entries(id), k.expected) << k.name;
        // The edited playlist is the most recently changed one.
        auto list = playlists_list(f.lib.c);
        ASSERT_TRUE(list && !list->empty());
        EXPECT_EQ(list->front().id, id) << k.name;
        EXPECT_NE(list->front().id, other);
    }
}

// The calls run while the table is being filled, one after the other on the same two entries, and
// the results are checked afterwards. Position 2 equals the count and is therefore one past the
// last valid place. A missing playlist is reported as not found by rename, delete and add, but as
// a missing entry by remove.
TEST(Playlists, RefusalsAndMissingPlaylists) {
    Fixture f;
    const int64_t id = f.create("Mix", {f.media[0], f.media[1]});
    struct Case {
        const char* name;
        storage::StorageStatus status;
        const char* message;
    } cases[] = {
        {"remove at count", playlist_remove(f.lib.c, id, 2), "refused: no entry at this place"},
        {"move from count", playlist_move(f.lib.c, id, 2, 0), "refused: no entry at this place"},
        {"move to count", playlist_move(f.lib.c, id, 0, 2), "refused: no entry at this place"},
        {"rename to spaces", playlist_rename(f.lib.c, id, "   "), "refused: a playlist needs a name"},
        {"rename missing", playlist_rename(f.lib.c, 777, "X"), "task 777 not found"},
        {"delete missing", playlist_delete(f.lib.c, 777), "task 777 not found"},
        {"remove in missing", playlist_remove(f.lib.c, 777, 0), "refused: no entry at this place"},
        {"add to missing, unknown ids", playlist_add(f.lib.c, 777, {4242}), "task 777 not found"},
    };
    for (const auto& k : cases) {
        ASSERT_FALSE(k.status) << k.name;
        EXPECT_EQ(k.status.error().message(), k.message) << k.name;
    }
    // Adding a library row to a missing playlist fails on the entry's reference and stores nothing.
    auto add_missing = playlist_add(f.lib.c, 777, {f.media[0]});
    ASSERT_FALSE(add_missing);
    // The number of deleted rows serves as the probe: 0 means that the failed add left no entry
    // behind.
    auto stray = f.lib.c.execute("DELETE FROM playlist_items WHERE playlist_id = 777");
    ASSERT_TRUE(stray);
    EXPECT_EQ(*stray, 0);

    EXPECT_EQ(f.entries(id), (Ids{f.media[0], f.media[1]}));  // refusals changed nothing
    auto detail = playlist_get(f.lib.c, id);
    ASSERT_TRUE(detail && *detail);
    EXPECT_EQ((*detail)->info.name, "Mix");

    ASSERT_TRUE(playlist_rename(f.lib.c, id, "\t Late Night  "));
    ASSERT_TRUE(playlist_delete(f.lib.c, id));
    auto gone = playlist_get(f.lib.c, id);
    // Reading a deleted playlist succeeds with an empty optional; deleting it again is a failure.
    ASSERT_TRUE(gone);
    EXPECT_FALSE(*gone);
    auto again = playlist_delete(f.lib.c, id);
    ASSERT_FALSE(again);
    auto entries = f.lib.c.execute("DELETE FROM playlist_items WHERE playlist_id = ?1", id);
    ASSERT_TRUE(entries);
    EXPECT_EQ(*entries, 0);  // the entries went with the playlist
}

// A playlist may be created empty. It is still listed, with a count of 0 and no covers.
TEST(Playlists, RenameStoresTheCleanedName) {
    Fixture f;
    const int64_t id = f.create("Mix", {});
    ASSERT_TRUE(playlist_rename(f.lib.c, id, "  Road Trip\t"));
    auto list = playlists_list(f.lib.c);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front().name, "Road Trip");
    EXPECT_EQ(list->front().itemCount, 0u);
    EXPECT_TRUE(list->front().covers.empty());
}

// A library on a small tmpfs of its own, whose disk a test fills up.
class FullDiskLibrary {
    // Declared before db, whose initialiser needs the folder's path, and destroyed after the
    // destructor's body has unmounted the tmpfs from it.
    testing::TempFolder dir_;
    bool mounted_ = false;

public:
    FullDiskLibrary() {
        // Mounting needs a privilege that many machines do not grant. On failure no database is
        // opened and c stays unconnected, so a test must ask mounted() before using the library.
        mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=4m,mode=0700") == 0;
        if (!mounted_) return;
        auto opened = storage::open_database(db);
        EXPECT_TRUE(opened) << opened.error().message();
        if (opened) c = std::move(*opened);
    }
    // The connection closes before the unmount, while its database files can still be reached.
    // MNT_DETACH takes the mount out of the folder at once, even if something still holds a file
    // on it, so that the folder can then be removed.
    ~FullDiskLibrary() {
        c.close();
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

    // Writes a filler until the disk is full, then gives `spare` bytes back. The write-ahead log
    // is emptied first, so that every page a write adds needs new room on the disk.
    void fill(off_t spare) {
        ASSERT_TRUE(c.execute_batch("PRAGMA wal_checkpoint(TRUNCATE)"));
        // O_TRUNC lets a second fill start from an empty filler if one is still there.
        const int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(64 * 1024, 'x');
        off_t size = 0;
        // Adds up what each write really stored, since the last one before the disk is full may be
        // shorter than a block. size is then the true length of the filler.
        for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;) size += n;
        // The loop ends on any write error; this confirms that the reason was a full disk and not
        // another failure.
        EXPECT_EQ(errno, ENOSPC);
        // Cutting the tail off the filler frees about `spare` bytes. A filler no longer than that
        // is cut to 0, as a negative length would be rejected.
        EXPECT_EQ(::ftruncate(fd, size > spare ? size - spare : 0), 0);
        ::close(fd);
    }
    // Removes the filler, which gives the whole of its space back to the tmpfs.
    void make_room() { ::unlink(filler().c_str()); }

    // Gives -1 when the query cannot be prepared or read, a value that no real count has, so a
    // failed query cannot pass for an empty table. The table name goes straight into the SQL and
    // must be a literal from the test.
    int64_t count(const char* table) {
        auto st = c.prepare(std::string("SELECT count(*) FROM ") + table);
        EXPECT_TRUE(st && st->step().value_or(false));
        return st ? st->integer(0).value_or(-1) : -1;
    }

    // Initialised before the constructor's body runs, so the path is ready when the database is
    // opened on the new mount.
    const std::string db = dir_ / "kestova.db";
    storage::Connection c;

private:
    std::string filler() const { return dir_ / "filler"; }
};

// A playlist and its entries must be stored together or not at all. Each way of creating one runs
// on a fresh small disk, first without enough room and then with it, and the rows are counted
// after both attempts.
TEST(Playlists, CreationOnAFullDiskLeavesNoPlaylist) {
    testing::TempFolder lists;
    struct Case {
        const char* name;
        std::function<bool(FullDiskLibrary&, const Ids&)> create;  // true when it succeeded
    } cases[] = {
        {"playlistCreate", [](FullDiskLibrary& lib, const Ids& ids) {
             return playlist_create(lib.c, "Full", ids).has_value();
         }},
        {"playlistImportM3U", [&](FullDiskLibrary& lib, const Ids& ids) {
             std::string text;
             // One line for each wanted entry, all naming the single library row, so the import
             // needs as many entries as the direct call.
             for (std::size_t i = 0; i < ids.size(); ++i) text += "/m/a.mp3\n";
             // The list is written to a folder outside the tmpfs, so it can be stored while that
             // disk is full.
             testing::write_file(lists.path() / "Full.m3u", text);
             // The import reaches the database through its own slot and the path, not through
             // lib.c, so the counts below read the result over another connection.
             storage::DatabaseSlot slot;
             return import_playlist_m3u(slot, lib.db, lists / "Full.m3u").has_value();
         }},
    };
    for (const auto& k : cases) {
        FullDiskLibrary lib;
        // Skips the whole test instead of failing it where the small disk cannot be made.
        if (!lib.mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
        auto row = storage::upsert_media(lib.c, {"/m/a.mp3", "A", storage::MediaKind::Audio});
        ASSERT_TRUE(row) << row.error().message();
        // The same id repeated up to the playlist limit, which is 5000 entries: enough pages to
        // outgrow the space that fill leaves free.
        const Ids ids(storage::kMaxPlaylistItems, row->id);

        // Room for the playlist row alone, not for its 5000 entries.
        lib.fill(64 * 1024);
        EXPECT_FALSE(k.create(lib, ids)) << k.name;
        // The playlist row is written before its entries run out of room, so a count of 0 shows
        // that it was rolled back with them.
        EXPECT_EQ(lib.count("playlists"), 0) << k.name;
        EXPECT_EQ(lib.count("playlist_items"), 0) << k.name;

        // The connection stays usable: with room again the same call stores everything.
        lib.make_room();
        // The same call with the same ids now succeeds, which also shows that the failed attempt
        // left no open transaction in the way.
        EXPECT_TRUE(k.create(lib, ids)) << k.name;
        EXPECT_EQ(lib.count("playlists"), 1) << k.name;
        EXPECT_EQ(lib.count("playlist_items"), 5000) << k.name;
    }
}

}  // namespace
}  // namespace kestova::library
