// Missing files: the missing rows grouped by their likely cause, and relocation of rows to files
// that moved.
//
// Groups (health_missing), in this order: the volume groups ("volume:<root>", the drive or mount
// that held the files is not there), the moved groups ("moved:<old folder>><new folder>", a
// present row elsewhere has the same lower-cased file name and the same non-zero size; its path
// is the suggestion), then one "lost" group for the rest. Keys depend on paths only, so a group
// keeps its key from call to call while its files stay missing. Rows whose file is back at the
// stored path are marked present first and not listed.
//
// Relocation keeps the row's identity (id, play count, favourite, playlist entries) and gives it
// the new path; a row already stored at the target path is absorbed (its playlist entries and
// favourite move over, then it is deleted). The target must be an absolute path naming an
// existing regular file with a media extension; it is only looked up, never joined onto
// anything or opened.
//
// Threads: any thread. File-system tests and folder walks run without the Library's lock; a
// relocation holds the lock from its first read of the row to its last, so nobody sees a
// half-moved row. The change hook and the wake signal run after the lock is released.
// Failures: see each function.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/library/health.hpp"
#include "kestova/storage/records.hpp"

namespace kestova::library {

class Library;

// The root folder of the volume holding `path`: a drive or share prefix with one backslash
// ("E:\", "\\server\share\"); /Volumes/<1>, /mnt/<1>, /media/<1>/<2>, /run/media/<1>/<2>,
// /storage/<1> (not "self" or "emulated") when the path goes deeper than the root; else nothing.
std::optional<std::filesystem::path> volume_root(const std::filesystem::path& path);

// The file name, lower-cased (full Unicode; invalid UTF-8 replaced); empty without a file name.
std::string lowercase_file_name(const std::filesystem::path& path);
// The parent folder as text (invalid UTF-8 replaced); empty without a parent.
std::string parent_folder_text(const std::filesystem::path& path);

// healthMissing. Errors: the first failing statement (flags cleared before stay cleared only if
// their transaction committed).
LibraryResult<std::vector<api::MissingGroupInfo>> health_missing(Library& library);

// Points the row at `path` and answers it as stored. Errors: Gone when `path` is not an existing
// regular file; InvalidName when it is not absolute or has no media extension; the storage error
// of the row's read or of the transaction. On any failure nothing changed.
LibraryResult<storage::MediaRecord> relocate_media(Library& library, int64_t id, const std::filesystem::path& path);

// healthRelocateFound: pairs ids and paths by position (up to the shorter list) and answers how
// many were relocated; failed pairs are skipped.
uint32_t relocate_found(Library& library, const std::vector<int64_t>& ids, const std::vector<std::string>& paths);

// healthRelocateIn: walks `folder` once (scan_media_folder) and relocates each row to the file of
// the same lower-cased name and, for a known size, the same size (size 0: only when exactly one
// file has the name). Ids without a row count nowhere; the rest count as relocated or not
// (RelocateResult::notFound). A folder that is not absolute, absent or unreadable finds nothing.
api::RelocateResult relocate_in(Library& library, const std::vector<int64_t>& ids, const std::filesystem::path& folder);

}  // namespace kestova::library
