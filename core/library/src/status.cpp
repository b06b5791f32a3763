// The index counters of a database and the process-wide focus folders.
#include "kestova/library/status.hpp"

#include <mutex>
#include <shared_mutex>

#include "kestova/library/scan.hpp"
#include "kestova/storage/database_stamp.hpp"
#include "kestova/storage/media_query.hpp"

namespace kestova::library {
namespace fs = std::filesystem;

namespace {

struct FocusFolders {
    std::shared_mutex mutex;
    std::vector<fs::path> folders;
};

FocusFolders& focus() {
    // The object is allocated once, on the first call, and never freed, so a thread still asking
    // during process exit finds a live mutex and list.
    static FocusFolders* f = new FocusFolders;
    return *f;
}

// The last counts of the connection, with the stamp they were read under: the index status is
// asked every second while a screen shows it, and over a large library each count is a full scan.
struct KeptCounts {
    std::optional<storage::DatabaseStamp> stamp;
    IndexCounts counts;
};
// Only the address of this constant matters: it identifies the KeptCounts slot within a
// connection's state.
constexpr char kKeptCountsKey = 0;

storage::StorageResult<IndexCounts> read_index_counts(storage::Connection& c);

}  // namespace

storage::StorageResult<IndexCounts> index_counts(storage::Connection& c) {
    // The stamp is taken before counting. A write that lands in between leaves the counts under
    // the older stamp, not old counts under a newer one. An empty stamp is no error: the counts
    // are then read afresh and not kept.
    auto stamp = storage::database_stamp(c);
    if (!stamp) return storage::storage_fail(std::move(stamp.error()));
    auto& kept = storage::connection_state<KeptCounts>(c, &kKeptCountsKey);
    // Plays and favourites touch no counted column.
    const auto changes = *stamp && kept.stamp ? storage::declared_changes(c, *kept.stamp, **stamp) : std::nullopt;
    // Moving the stamp forward here means the next call has to look only at changes made since
    // this one.
    if (changes && storage::only_updates_of(*changes, storage::media_column::kPlays)) {
        kept.stamp = **stamp;
        return kept.counts;
    }
    // Cleared before the read, so a failed count leaves no stamp and the next call counts again.
    kept.stamp.reset();
    auto counts = read_index_counts(c);
    if (counts && *stamp) {
        kept.stamp = **stamp;
        kept.counts = *counts;
    }
    return counts;
}

namespace {

storage::StorageResult<IndexCounts> read_index_counts(storage::Connection& c) {
    IndexCounts counts;
    {
        // The counters overlap: a present row with tags_read = 0 and probed = 0 adds one to the
        // total and to both pending counts. A missing duration counts only once the row is probed.
        auto st = c.prepare(
            "SELECT count(*),              count(*) FILTER (WHERE tags_read = 0),              "
            "count(*) FILTER (WHERE probed = 0),              "
            "count(*) FILTER (WHERE probed = 1 AND duration_secs IS NULL),              "
            "count(*) FILTER (WHERE kind = 'audio'),              count(*) FILTER (WHERE kind = 'video')"
            "              FROM media WHERE missing = 0");
        if (!st) return storage::storage_fail(std::move(st.error()));
        auto row = st->step();
        if (!row) return storage::storage_fail(std::move(row.error()));
        if (*row) {
            // The pointers follow the column order of the SELECT, and the loop bound is their
            // number, so a new counter has to change all three.
            uint64_t* fields[] = {&counts.total, &counts.tags_pending, &counts.probe_pending,
                                  &counts.no_duration, &counts.audio, &counts.video};
            for (int i = 0; i < 6; ++i) {
                auto v = st->count(i);  // a negative value counts as 0
                if (!v) return storage::storage_fail(std::move(v.error()));
                *fields[i] = *v;
            }
        }
    }
    // The statement above has already gone out of scope, so it is finished before this second
    // query runs.
    auto albums = storage::list_media_groups(c, storage::MediaGroupKind::Album);
    if (!albums) return storage::storage_fail(std::move(albums.error()));
    counts.albums = albums->size();
    return counts;
}

}  // namespace

void set_focus_folders(const std::vector<std::string>& folders) {
    // The paths are built before the lock is taken, and the old list is freed after it is
    // released, so readers wait only for the swap.
    std::vector<fs::path> paths(folders.begin(), folders.end());
    std::unique_lock<std::shared_mutex> hold(focus().mutex);
    focus().folders.swap(paths);
}

bool is_focus_path(const fs::path& path) {
    // Readers share the lock, so path checks don't block one another. With no folders set, the
    // answer is false.
    std::shared_lock<std::shared_mutex> hold(focus().mutex);
    for (const auto& folder : focus().folders)
        if (path_within(path, folder)) return true;
    return false;
}

}  // namespace kestova::library
