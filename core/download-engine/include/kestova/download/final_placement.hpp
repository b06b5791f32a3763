// Final placement of a finished file: it is moved into its folder under the name it should carry
// and never replaces anything there. When the name is taken, the first free "stem (n).ext"
// (n = 1 … 9999, the whole name kept within 180 bytes) is used.
//
// Threads: blocking file-system calls; any thread. Other programs may create files in the folder
// at any moment: the check before a move is only a hint, the no-replace move is the guarantee, and
// a name taken in between makes the search go on (at most 32 times per call).
//
// Failure: a `std::error_code`: the system's (ENOSPC/EDQUOT, EACCES/EPERM, EEXIST after 32 lost
// races …) or `NamingError::TooManyDuplicates`. The source file is then where it was.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <tl/expected.hpp>

namespace kestova::download {

inline constexpr int kMaxNameCounter = 9999;
inline constexpr int kMaxFailedMoves = 32;

// Whether `candidate` is in `taken` (exact bytes) or anything of that name exists in `dest_dir`
// (a failure to read its metadata counts as free).
bool name_is_taken(const std::vector<std::string>& taken, const std::filesystem::path& dest_dir,
                   std::string_view candidate);

// Moves `source` to `dest_dir`/`name`, or to the first free counter name, and answers the final
// path. A destination on another file system is reached by copying into a private temporary file
// beside the target, flushing it to disk, moving it into place without replacing, and only then
// removing the source.
tl::expected<std::filesystem::path, std::error_code> move_to_final_name(const std::filesystem::path& source,
                                                                        const std::filesystem::path& dest_dir,
                                                                        std::string_view name);

// `file_name` with the extension of the file a tool produced, when that extension is 1 to 8 ASCII
// letters or digits (lower-cased); otherwise `file_name` unchanged.
std::string final_file_name(std::string_view file_name, const std::filesystem::path& produced);

}  // namespace kestova::download
