// Whole-file writes that never leave a half-written file behind, and files opened or made by
// name beside a person's files.
//
// `write_file_atomically` is the core's one whole-file write: `bytes` go into a new temporary of a
// unique hidden name in `target`'s folder (".<name>.XXXXXX.part", created exclusively, never
// through a link, with `mode` under the umask), which is flushed to the disk and renamed over
// `target` (a link or a pipe at `target` is replaced, never followed or written into). On any
// failure the temporary is removed, `target` is as it was, and the error's text is the system's.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "kestova/common/error.hpp"

namespace kestova::platform {

Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes, unsigned mode = 0666);

// Files found by name beside a person's files (plans, lists, notes, segments) can be links, FIFOs
// or devices planted there. `open_regular_file` opens one for reading without following a link at
// its name and without blocking, and keeps it only when it is a regular file: ELOOP for a link,
// EINVAL for anything not regular. The descriptor is blocking again and closes on exec; the caller
// closes it.
//
// Other names of the file (hard links a backup made with `cp -al` or rsnapshot) change nothing
// for a reader, so `OtherNames::accepted` keeps such a file. A caller that goes on to change the
// file through the descriptor (its bits, its size, its bytes) would change it under every name, so
// `OtherNames::refused` answers EMLINK for a file with more than one.
enum class OtherNames : unsigned char { accepted, refused };
tl::expected<int, std::error_code> open_regular_file(const std::filesystem::path& path, OtherNames other_names);

// The whole of such a file, opened for reading (other names accepted), refused (EFBIG) when it
// holds more than `limit` bytes.
tl::expected<std::string, std::error_code> read_regular_file(const std::filesystem::path& path, std::size_t limit);

// Creates `path` for writing only when nothing is there (never through a link); the caller closes it.
tl::expected<int, std::error_code> create_exclusive_file(const std::filesystem::path& path, unsigned mode = 0600);

// `<prefix>XXXXXX<suffix>` with six random letters and digits.
std::string unique_file_name(std::string_view prefix, std::string_view suffix);

// A new file of a name no one else holds: `<folder>/` and a `unique_file_name`, created like
// `create_exclusive_file` (another name is tried while one is taken). The caller closes `fd`.
struct UniqueFile {
    int fd = -1;
    std::filesystem::path path;
};
tl::expected<UniqueFile, std::error_code> create_unique_file(const std::filesystem::path& folder, std::string_view prefix,
                                                             std::string_view suffix, unsigned mode = 0600);

// The hidden prefix of such a file beside `target`: "." and `target`'s name (cut to at most 96
// bytes on a UTF-8 boundary) and ".".
std::string hidden_prefix_of(const std::filesystem::path& target);

}  // namespace kestova::platform
