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

#include <filesystem>
#include <optional>
#include <string_view>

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
// while the result is made. It is made with the permissions of a new file (the umask's), which the
// result then gets too.
struct ClaimedOutput {
    std::filesystem::path path;  // the claimed name
    std::string name;            // the name asked for, before any " (n)"
    bool folder = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t mode = 0644;  // permission bits of the claim
};

// `unique_output_path`, then the exclusive create; a name created by someone else in between makes
// the search go on. Failure: the naming errors' texts or "the output folder cannot be written: …".
tl::expected<ClaimedOutput, std::string> claim_output_path(const std::filesystem::path& folder, std::string_view stem,
                                                           std::optional<std::string_view> extension);

// Puts the finished file or folder `finished` (in the claim's folder) at the claimed name without
// ever replacing anything: the claim is given up when it is still the empty one made, and the
// result moves in with a no-replace rename; when the name was taken meanwhile, the first free
// " (n)" name is used. `finished` gets the claim's permissions first. Answers the final path;
// on failure `finished` stays where it was and the claim is given up.
tl::expected<std::filesystem::path, std::error_code> place_claimed_output(const std::filesystem::path& finished,
                                                                          const ClaimedOutput& claim);

// Gives up a claim that is no longer needed (only while it is still the empty file or folder made).
void release_claim(const ClaimedOutput& claim);

}  // namespace kestova::converter
