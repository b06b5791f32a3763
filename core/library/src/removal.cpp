/*
 * Takes media rows out of the library, either by forgetting them while their files stay on disk,
 * or by merging a duplicate into the row that is kept and then forgetting or recycling it.
 * Database work runs in immediate transactions under the library's lock. Each deletion takes a
 * database stamp before its first write and declares the removed row after the commit, still under
 * that lock. Owned thumbnails are deleted and change hooks run once the lock is released.
 */
#include "kestova/library/removal.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "kestova/library/cover_store.hpp"
#include "kestova/library/indexer.hpp"
#include "kestova/platform/trash.hpp"
#include "kestova/storage/database.hpp"
#include "kestova/storage/database_stamp.hpp"
#include "kestova/storage/media_store.hpp"

namespace kestova::library {
namespace fs = std::filesystem;
namespace {

// Runs the statements of `write` in one transaction on the locked connection: all or none.
template <class F>
LibraryStatus in_one_transaction(storage::Connection& c, F&& write) {
    auto tx = storage::Transaction::begin(c, storage::Transaction::Mode::Immediate);
    if (!tx) return library_fail(std::move(tx.error()));
    // A failed write returns before the commit, so none of its statements are kept.
    if (auto s = write(); !s) return library_fail(std::move(s.error()));
    if (auto s = tx->commit(); !s) return library_fail(std::move(s.error()));
    return {};
}

// Declares the removal of the row `was`, deleted since stamp `before`, so that the kept totals and
// search rows take it out instead of reading every row again.
void declare_removal(storage::Connection& c, const std::optional<storage::DatabaseStamp>& before,
                     storage::MediaRecord was) {
    storage::DeclaredChange change;
    change.kind = storage::ChangeKind::Removed;
    change.media_id = was.id;
    change.was = std::make_shared<const storage::MediaRecord>(std::move(was));
    storage::declare_change_since(c, before, std::move(change));
}

}  // namespace

// Deletes the row and its playback entry and records the path as removed, all in one transaction.
// The media file itself is not touched.
LibraryStatus forget_media(Library& library, int64_t id) {
    std::optional<std::string> thumbnail;
    {
        auto guard = library.lock();
        auto row = storage::get_media_by_id(*guard, id);
        if (!row) return library_fail(std::move(row.error()));
        // Copied out because the row is moved into the declared change below, while the thumbnail
        // is needed after the lock is released.
        thumbnail = row->thumbnail;
        const auto before = storage::stamp_before_write(*guard);

        auto tx = storage::Transaction::begin(*guard, storage::Transaction::Mode::Immediate);
        if (!tx) return library_fail(std::move(tx.error()));
        std::string path;
        {
            // Read inside the immediate transaction, when no other connection can write, so the
            // recorded path belongs to the very row deleted below.
            auto st = guard->prepare("SELECT path FROM media WHERE id = ?1");
            if (!st) return library_fail(std::move(st.error()));
            if (auto b = st->bind(1, id); !b) return library_fail(std::move(b.error()));
            auto step = st->step();
            if (!step) return library_fail(std::move(step.error()));
            if (!*step) return library_fail(storage::StorageError::not_found(std::to_string(id)));
            auto text = st->text(0);
            if (!text) return library_fail(std::move(text.error()));
            path = std::move(*text);
        }
        // A scan skips files whose path is recorded here; without this entry it would add the
        // file, still on disk, as a new row. Removing the same path again only renews the time.
        auto tomb = guard->execute(
            "INSERT INTO media_removed (path, removed_at) VALUES (?1, ?2) "
            "ON CONFLICT(path) DO UPDATE SET removed_at = excluded.removed_at",
            path, storage::now_millis());
        if (!tomb) return library_fail(std::move(tomb.error()));
        auto gone = guard->execute("DELETE FROM media WHERE id = ?1", id);
        if (!gone) return library_fail(std::move(gone.error()));
        if (auto s = storage::delete_playback_entry(*guard, storage::position_key(id)); !s)
            return library_fail(std::move(s.error()));
        if (auto s = tx->commit(); !s) return library_fail(std::move(s.error()));
        declare_removal(*guard, before, std::move(*row));
    }
    // Deleted only after the commit: had the transaction failed, the surviving row would name an
    // image that is gone.
    if (thumbnail) delete_owned_thumbnail(library, *thumbnail);
    run_rows_change_hook(library);
    return {};
}

// Each id has its own transaction. The first failure ends the loop and leaves earlier ids removed;
// an id listed twice fails the second time, as its row is gone.
LibraryStatus remove_media(Library& library, const std::vector<int64_t>& ids) {
    for (int64_t id : ids)
        if (auto s = forget_media(library, id); !s) return s;
    return {};
}

LibraryStatus set_aside(Library& library, int64_t keep, int64_t drop, bool recycle) {
    // With equal ids the row to keep would itself be removed further down.
    if (keep == drop) return library_fail(LibraryError::invalid_name());
    {
        auto guard = library.lock();
        if (auto k = storage::get_media_by_id(*guard, keep); !k) return library_fail(std::move(k.error()));
        // The merge commits on its own, so a later failure leaves both rows in place with the
        // merge done.
        if (auto s = in_one_transaction(*guard, [&] { return storage::merge_duplicate_media(*guard, drop, keep); }); !s)
            return s;
    }
    if (!recycle) return forget_media(library, drop);

    auto row = library.with_connection([&](storage::Connection& c) { return storage::get_media_by_id(c, drop); });
    if (!row) return library_fail(std::move(row.error()));
    const fs::path path(row->path);
    std::error_code ec;
    // Looks at the entry itself without following a link, so a symbolic link goes to the trash and
    // not its target.
    const fs::file_status st = fs::symlink_status(path, ec);
    // Only the row's file goes to the trash: nothing there, or a folder that took its place,
    // means the file is already gone.
    if (!ec && fs::exists(st) && !fs::is_directory(st)) {
        // Comes before the row's deletion: if the trash refuses the file, the row is still there
        // and the call can be repeated.
        auto moved = platform::move_to_trash(path);
        if (!moved) return library_fail(LibraryError::file_system(moved.error().message()));
    }
    if (row->thumbnail) delete_owned_thumbnail(library, *row->thumbnail);
    {
        auto guard = library.lock();
        // Read again because the lock was released during the file work, and the declared change
        // must describe the row as it is at its deletion.
        auto was = storage::get_media_by_id(*guard, drop);
        if (!was) return library_fail(std::move(was.error()));
        const auto before = storage::stamp_before_write(*guard);
        if (auto s = in_one_transaction(*guard, [&] { return storage::delete_media(*guard, drop); }); !s) return s;
        declare_removal(*guard, before, std::move(*was));
    }
    run_change_hook(library);
    return {};
}

}  // namespace kestova::library
