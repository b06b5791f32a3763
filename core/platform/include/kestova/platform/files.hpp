// Whole-file writes that never leave a half-written file behind.
//
// `write_file_atomically` writes `bytes` to `temp` (created or truncated, not following a link at
// that name), flushes it to the disk and renames it over `target`; on any failure the temporary
// file is removed and the error's text is the system's. `temp` must be in `target`'s folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "kestova/common/error.hpp"

namespace kestova::platform {

Status write_file_atomically(const std::filesystem::path& target, const std::filesystem::path& temp,
                             std::string_view bytes);

// Files found by name beside a person's files (plans, lists, notes, segments) can be links, FIFOs
// or devices planted there. `open_regular_file` opens one for reading without following a link at
// its name and without blocking, and keeps it only when it is a regular file with one link:
// ELOOP for a link, EINVAL for anything not regular, EMLINK for a file with other names. The
// descriptor is blocking again and closes on exec; the caller closes it.
tl::expected<int, std::error_code> open_regular_file(const std::filesystem::path& path);

// The whole of such a file, refused (EFBIG) when it holds more than `limit` bytes.
tl::expected<std::string, std::error_code> read_regular_file(const std::filesystem::path& path, std::size_t limit);

// Creates `path` for writing only when nothing is there (never through a link); the caller closes it.
tl::expected<int, std::error_code> create_exclusive_file(const std::filesystem::path& path, unsigned mode = 0600);

}  // namespace kestova::platform
