// Folder walks, the media kind of a path and the title a file name gives; the reconciliation of
// the library with scanned folders (indexerScan) and with a listed set of files
// (indexerSyncListed).
//
// Walk rules: listed down to three folder levels below the scanned folder; at most 50,000 listed
// entries in all (every entry counts, kept or not), after which the walk stops with what it
// found; names (lower-cased) beginning with "." or ending in ".part", ".part.d" or ".ytdl" or
// containing ".part-frag" are skipped; symbolic links are never followed nor returned.
//
// Threads: any thread. The walk and the file-system reads of a reconciliation happen before the
// Library's lock is taken; the lock is held only around the statements of one transaction. While
// a folder of indexerScan is reconciled, the next one is walked on a thread of the call's own; the
// checkpoints of its transactions run on another (storage/wal_checkpoints.hpp), the last one
// finished before the call answers.
// Failures: walks never fail (unreadable folders contribute nothing); the reconciliations answer
// "indexer not started" or a storage error's text, after rolling back the folder (or listed set)
// in progress.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kestova/common/error.hpp"
#include "kestova/storage/records.hpp"

namespace kestova::library {

class Library;

inline constexpr std::size_t kScanEntryCap = 50'000;
inline constexpr int kScanDepthLimit = 3;          // folder levels listed below the scanned folder
inline constexpr std::size_t kListedCap = 20'000;  // accepted paths of one listed sync

// The media files of a folder, in walk order. Never fails.
std::vector<std::filesystem::path> scan_media_folder(const std::filesystem::path& folder,
                                                     std::size_t entry_cap = kScanEntryCap);

// Video: mp4 m4v webm mkv mov avi ogv; audio: mp3 m4a m4b flac ogg oga opus wav aac weba (the
// last extension, lower-cased). Anything else, no extension or one that is not UTF-8: nothing.
std::optional<storage::MediaKind> media_kind_for_path(const std::filesystem::path& path);

// The file stem when it is valid UTF-8 with at least one character that is not white space;
// otherwise "Untitled".
std::string title_from_path(const std::filesystem::path& path);

// Whether `path` lies inside `folder` (or is it), comparing components as given.
bool path_within(const std::filesystem::path& path, const std::filesystem::path& folder);

struct ScanCounts {
    uint32_t added = 0;
    uint32_t missing = 0;
    uint32_t restored = 0;
    bool operator==(const ScanCounts&) const = default;
};

// indexerScan on a given Library: each folder walked, then reconciled in one transaction;
// after the last folder the wake signal is raised and the change counter increased. Both
// reconciliations also mark the tags of a known row unread (and store its file's size and time)
// when its file's size differs from the row or the file was modified after the row was written,
// so that the indexer reads them again. The walk of indexerScan removes the temporary files of
// tag writes that a killed process left in the folders it lists (remove_stale_tag_temp).
Result<ScanCounts> scan_folders(Library& library, const std::vector<std::string>& folders);
// indexerSyncListed on a given Library.
Result<ScanCounts> sync_listed_files(Library& library, const std::vector<std::string>& files);

}  // namespace kestova::library
