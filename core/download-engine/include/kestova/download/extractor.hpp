// Running the web-media extractor (yt-dlp): which program runs, the arguments every run carries,
// the JavaScript runtime handed to it, the availability checks, the command lines of the three
// collecting runs (link analysis, online search, stream resolution) and `run_extractor`, the run
// that collects the extractor's whole answer under a time limit.
//
// Safety: the extractor is started from an argument array, never through a shell; user text
// (links, search terms) always follows "--". The program is checked against its digest before it
// runs (a copy that fails the check reads as not installed), and so is FFmpeg before the
// extractor is pointed at it. The extractor's standard output is kept up to kExtractorStdoutCap
// bytes: one byte more ends the whole process tree at once. Its standard error is kept up to
// kExtractorStderrCap bytes and drained and dropped past that, so the child never blocks on it.
//
// Older extractor releases refuse some of the common arguments ("--no-plugin-dirs",
// "--js-runtimes"): each program's "--help" is read once per process, and a common argument the
// program does not list is left out with its value. Every other argument goes as written.
//
// Threads: the look-ups are plain file-system queries, any thread. `run_extractor` runs on the
// caller's Asio executor; several runs may be active at once, each with its own process group.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>
#include <tl/expected.hpp>

#include "kestova/download/components.hpp"
#include "kestova/download/download_error.hpp"
#include "kestova/download/engine.hpp"

namespace kestova::download {

inline constexpr std::string_view kExtractorNotInstalled = "the media extractor (yt-dlp) is not installed";
inline constexpr std::string_view kExtractorTooSlow = "the source took too long to answer";
inline constexpr std::string_view kExtractorOutputTooLarge = "extractor output too large";

inline constexpr std::size_t kExtractorStdoutCap = std::size_t{32} << 20;
inline constexpr std::size_t kExtractorStderrCap = 65536;

inline constexpr std::chrono::seconds kAnalysisTimeLimit{90};
inline constexpr std::chrono::seconds kSearchTimeLimit{30};
inline constexpr std::chrono::seconds kResolutionTimeLimit{60};

// A JavaScript runtime found on the PATH: "deno" or "node" and its executable.
struct JsRuntime {
    std::string name;
    std::filesystem::path program;
    bool operator==(const JsRuntime&) const = default;
};

// The first of deno, then node, found as a regular file in an absolute folder of `path_variable`
// (folders in order; relative and empty entries never match). deno anywhere wins over node.
std::optional<JsRuntime> find_js_runtime_in(std::string_view path_variable);
// The same for this process's PATH, computed on first use and kept for the process's life.
const std::optional<JsRuntime>& find_js_runtime();

// What starts one extractor run: the program, the common arguments, then the caller's own.
struct ExtractorCommand {
    std::filesystem::path program;
    std::vector<std::string> common;
    std::vector<std::string> arguments;
};

// The verified extractor with `extractor_common_args` filled in, or Unsupported
// kExtractorNotInstalled when none is installed or its copy fails its digest check.
tl::expected<ExtractorCommand, DownloadError> extractor_command(const ComponentRoots& roots);

// "--ignore-config", "--no-plugin-dirs", "--no-playlist", "--no-color", "--no-mtime",
// "--encoding" "utf-8", "--cache-dir" <main>/cache, the JavaScript runtimes found,
// "--socket-timeout" "20", "--retries" "3", "--fragment-retries" "3".
std::vector<std::string> extractor_common_args(const ComponentRoots& roots);

// `extractor_command` would succeed.
bool is_extractor_installed(const ComponentRoots& roots);

// FFmpeg's program when both ffmpeg and ffprobe of the component pass their digest checks.
std::optional<std::filesystem::path> verified_ffmpeg(const ComponentRoots& roots);
bool has_ffmpeg(const ComponentRoots& roots);

// `common` without the arguments that the extractor's "--help" text `help` does not list (an
// option that takes a value goes with its value).
std::vector<std::string> usable_common_args(const std::vector<std::string>& common, std::string_view help);

// The caller's arguments of the collecting runs (after the common ones).
std::vector<std::string> analysis_args(std::string_view link, bool playlist);
// None when the cleaned query is empty: no run is made and the search answers no results.
std::optional<std::vector<std::string>> search_args(std::string_view text, uint32_t count);
std::vector<std::string> resolution_args(std::string_view watch_url);

// The lines of a standard error, newest first, at most 30 (line feeds split, one trailing
// carriage return removed from each, no empty line after a final line feed).
std::vector<std::string> last_stderr_lines(std::string_view stderr_bytes);

// Runs the extractor and answers its standard output. Canceled when `cancel` is set, Network
// kExtractorTooSlow when `time_limit` passes (both also while waiting for the exit), Unsupported
// kExtractorOutputTooLarge past kExtractorStdoutCap, the classified error of the last lines of
// standard error for a non-zero exit. Every path ends the whole process tree before it answers.
asio::awaitable<tl::expected<std::string, DownloadError>> run_extractor(ExtractorCommand command,
                                                                      std::chrono::milliseconds time_limit,
                                                                      std::shared_ptr<CancelSignal> cancel);

}  // namespace kestova::download
