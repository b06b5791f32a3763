// Whole-file writes that never leave a half-written file behind.
//
// `write_file_atomically` writes `bytes` to `temp` (created or truncated, not following a link at
// that name), flushes it to the disk and renames it over `target`; on any failure the temporary
// file is removed and the error's text is the system's. `temp` must be in `target`'s folder.
#pragma once

#include <filesystem>
#include <string_view>

#include "kestova/common/error.hpp"

namespace kestova::platform {

Status write_file_atomically(const std::filesystem::path& target, const std::filesystem::path& temp,
                             std::string_view bytes);

}  // namespace kestova::platform
