// Free output names: a finished conversion or recording never overwrites a file of its folder.
//
// `unique_output_path` makes the stem and extension one safe file name (the downloads' sanitizer)
// and, when that name is taken in the folder, adds " (1)" … " (9999)" before the extension, the
// stem cut on a UTF-8 boundary so that the whole name stays within 180 bytes. Without an extension
// (a folder of extracted frames) the name has none. One existence test per candidate; the name is
// only free at the moment it was tested.
//
// Failure: "invalid file extension" (NamingError::InvalidExtension), "too many files with the same
// name" (NamingError::TooManyDuplicates).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <tl/expected.hpp>

#include "kestova/download/file_names.hpp"

namespace kestova::converter {

inline constexpr int kMaxDuplicates = 9999;

tl::expected<std::filesystem::path, download::NamingError> unique_output_path(
    const std::filesystem::path& folder, std::string_view stem, std::optional<std::string_view> extension);

// The error's text ("invalid file extension", "too many files with the same name").
std::string naming_error_text(download::NamingError error);

// A free output name taken before the result is written: an empty file (or, for a folder result,
// an empty folder) created exclusively, so that no other job and no one else can take the name
// while the result is made. It is told as the app's by its identity (device and inode) and its
// emptiness alone, never by its permission bits, which FAT, exFAT, NTFS through FUSE and SMB show
// as 0644 / 0755 for everything. The result gets the permissions of a new file (the umask's) when
// it replaces it, where the file system keeps permissions at all.
struct ClaimedOutput {
    std::filesystem::path path;  // the claimed name
    std::string name;            // the name asked for, before any " (n)"
    bool folder = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t mode = 0644;  // permission bits of a new file or folder under the umask
};

// `unique_output_path`, then the exclusive create; a name created by someone else in between makes
// the search go on. `before_create` sees each candidate (its path, name, kind and mode; no
// identity yet) before it is created, so that it can be noted first. Failure: the naming errors'
// texts or "the output folder cannot be written: …".
tl::expected<ClaimedOutput, std::string> claim_output_path(
    const std::filesystem::path& folder, std::string_view stem, std::optional<std::string_view> extension,
    const std::function<void(const ClaimedOutput&)>& before_create = {});

// True while the claim is still the empty file or folder made (same identity, nothing inside).
bool still_our_claim(const ClaimedOutput& claim);

// Puts the finished file or folder `finished` (in the claim's folder) at the claimed name without
// ever replacing anything but the claim itself. A file: the claim is given up and the file moves
// in without replacing (`platform::move_file_no_replace`, which serves file systems without
// no-replace renames or hard links too). A folder: it is renamed over the claim while that is
// still the empty folder made (a rename replaces only an empty folder). When the name was taken
// meanwhile, the first free " (n)" name is used. `finished` gets the claim's permissions first.
// Answers the final path; on failure `finished` stays where it was, whole, and the claim is given up.
tl::expected<std::filesystem::path, std::error_code> place_claimed_output(const std::filesystem::path& finished,
                                                                          const ClaimedOutput& claim);

// Gives up a claim that is no longer needed (only while it is still the empty file or folder made).
void release_claim(const ClaimedOutput& claim);

// The permission bits of a new file (`folder` false) or folder under this process's umask.
uint32_t new_entry_mode(bool folder);

}  // namespace kestova::converter
