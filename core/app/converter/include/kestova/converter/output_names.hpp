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

}  // namespace kestova::converter
