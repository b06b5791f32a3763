// Screenshot encoding: a PNG the UI wrote becomes a JPEG or WebP file through one FFmpeg run.
//
// FFmpeg writes a hidden file of a unique name beside the output (".<output name>.XXXXXX.part"),
// created here exclusively, never through a link, with the permissions of a new file under the
// umask, and noted as a made file (platform/made_files.hpp) so that the next start removes it
// after a kill. It is renamed to the output when FFmpeg succeeded: a free name is taken without
// replacing anything, an earlier regular file there is replaced, and a link or anything else at
// the output is neither followed nor replaced ("File exists"). The output must be absolute. A run
// that fails, cannot start or passes its time limit (30 s) is killed, its partial file removed,
// and the call answers "encode_failed"; the source is never touched and nothing is left at the
// output.
//
// Threads: blocks the calling thread for at most the limit; concurrent calls are independent.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "kestova/common/error.hpp"

namespace kestova::converter {

inline constexpr std::chrono::seconds kScreenshotLimit{30};

// The encoder options and output format of "jpg" and "webp"; none for any other format.
std::optional<std::vector<std::string>> screenshot_format_args(const std::string& format);

// Errors: "format <f> not supported", "the output path is not absolute: <output>", "encode_failed",
// the file system's text of the placement.
Status encode_screenshot(const std::filesystem::path& ffmpeg, const std::string& source, const std::string& output,
                         const std::string& format, std::chrono::milliseconds limit = kScreenshotLimit);

}  // namespace kestova::converter
