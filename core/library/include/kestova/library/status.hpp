// What the UI polls about the library: the index counters of a database, and the focus folders
// the focus catalogue classifies by.
//
// Threads: any thread. index_counts runs on a connection its caller owns and has locked (the
// database slot's). The focus folders sit behind a reader-writer lock: many readers at once, a
// replacement waits for them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kestova/storage/sqlite.hpp"

namespace kestova::library {

// Counters over the rows that are not missing.
struct IndexCounts {
    uint64_t total = 0;
    uint64_t tags_pending = 0;   // tags_read = 0
    uint64_t probe_pending = 0;  // probed = 0
    uint64_t no_duration = 0;    // probed without a duration
    uint64_t audio = 0;
    uint64_t video = 0;
    uint64_t albums = 0;         // album groups
    bool operator==(const IndexCounts&) const = default;
};

// One aggregate query and one album grouping; a failure answers the storage error.
storage::StorageResult<IndexCounts> index_counts(storage::Connection& c);

// Replaces the whole list (kept in order).
void set_focus_folders(const std::vector<std::string>& folders);
// True when `path` lies inside one of the focus folders, compared component by component.
bool is_focus_path(const std::filesystem::path& path);

}  // namespace kestova::library
