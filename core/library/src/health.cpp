/*
 * Turns library errors into text and keeps the stored missing flag of media rows in step with the
 * disk. A single check refreshes one row against its file and reports the result, while the
 * overall counts combine the duplicate search with the flags already stored, without touching the
 * disk.
 */
#include "kestova/library/health.hpp"

#include <kestova/common/text.hpp>

#include <algorithm>
#include <system_error>

#include "kestova/library/duplicates.hpp"
#include "kestova/library/indexer.hpp"
#include "kestova/storage/media_store.hpp"

namespace kestova::library {

std::string LibraryError::message() const {
    switch (kind_) {
        case Kind::Storage: return storage_.message();
        case Kind::FileSystem: return "file system error: " + detail_;
        case Kind::Metadata: return "metadata could not be read: " + detail_;
        case Kind::Thumbnail: return "thumbnail could not be created: " + detail_;
        case Kind::InvalidName: return "invalid name";
        case Kind::Tags: return detail_;
        case Kind::Gone: return "the file is no longer on disk";
        case Kind::Cover: return "cover refused: " + detail_;
    }
    return detail_;
}

Error LibraryError::to_error() const {
    // Storage errors use their own conversion instead of being reduced to a message.
    if (kind_ == Kind::Storage) return storage_.to_error();
    return Error(message());
}

std::string lower_text(std::string_view text) { return text::unicode_lower(text); }

bool file_present(const std::filesystem::path& path) {
    std::error_code ec;
    // The error_code overload does not throw, and a failed lookup gives false, so an unreachable
    // path counts as absent, as does a directory.
    return std::filesystem::is_regular_file(path, ec);
}

LibraryResult<storage::MediaRecord> refresh_missing(Library& library, int64_t id) {
    {
        auto guard = library.lock();
        auto row = storage::get_media_by_id(*guard, id);
        if (!row) return library_fail(std::move(row.error()));
        bool present = file_present(row->path);
        // The flag is the opposite of presence, so unequal values mean the row is already right:
        // missing false with the file present needs no write.
        if (row->missing != present) return std::move(*row);
        if (auto s = storage::set_media_missing(*guard, id, !present); !s) return library_fail(std::move(s.error()));
    }
    // Runs after the guard's scope has closed, and only when the flag was changed.
    run_rows_change_hook(library);
    auto guard = library.lock();
    // Read again because the earlier copy holds the old flag and the lock was released in between.
    auto row = storage::get_media_by_id(*guard, id);
    if (!row) return library_fail(std::move(row.error()));
    return std::move(*row);
}

LibraryResult<bool> health_check(Library& library, int64_t id) {
    auto row = refresh_missing(library, id);
    if (!row) return library_fail(std::move(row.error()));
    return !row->missing;
}

LibraryResult<api::HealthCounts> health_counts(Library& library) {
    // Must come before the lock below, since the search takes the library lock itself.
    auto sets = find_duplicate_sets(library);
    if (!sets) return library_fail(std::move(sets.error()));
    api::HealthCounts counts;
    counts.duplicateSets = static_cast<uint32_t>(sets->size());
    auto guard = library.lock();
    auto st = guard->prepare("SELECT count(*) FROM media WHERE missing = 1");
    if (!st) return library_fail(std::move(st.error()));
    auto step = st->step();
    if (!step) return library_fail(std::move(step.error()));
    if (*step) {
        auto n = st->count(0);
        if (!n) return library_fail(std::move(n.error()));
        counts.missing = *n;
    }
    return counts;
}

}  // namespace kestova::library
