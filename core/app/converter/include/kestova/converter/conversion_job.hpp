// One conversion job run: output folder, free name and hidden temporary file, the FFmpeg process,
// its progress, its stop, and the rename into place.
//
// FFmpeg writes into ".<job id>.part.<ext>" inside the output folder (created exclusively, 0600,
// before FFmpeg starts, so an unwritable folder fails with a clear text and nothing is left), or,
// for frame extraction, into the hidden folder ".<job id>.part.frames" as 0001.jpg, 0002.jpg …
// The final name is claimed before (an empty file or folder) and gets the result only once FFmpeg
// succeeded. The run notes its part and claim before it makes them (left_parts.hpp), so that a
// start after a kill at any moment removes them, or places a part that was complete. A part that
// cannot reach its name stays whole and noted, and the job fails with the file system's text.
//
// Stop: the job's `StopSignal` may fire from any thread at any moment. Once FFmpeg runs, firing
// kills its process group; the run then waits for it, removes the temporary file (or the frames
// folder) and ends as stopped. A rename that completed before the stop was seen counts as done.
//
// Threads: `run_conversion_job` blocks its thread for the whole run (a blocking thread of the
// indexer's runtime); the progress callback is called on that thread at most once per second.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "kestova/api/records.hpp"

namespace kestova::converter {

inline constexpr std::size_t kStderrKeptBytes = 16384;
inline constexpr std::size_t kErrorChars = 300;

// A one-shot stop that can end a running process: `watch` installs the action that `fire` runs.
class StopSignal {
public:
    void fire();
    bool fired() const;
    // Runs `on_fire` at the first `fire` (at once, and answers false, when it has fired already).
    bool watch(std::function<void()> on_fire);
    // After it returns, the watched action is never run again.
    void unwatch();

private:
    mutable std::mutex mutex_;
    bool fired_ = false;
    std::function<void()> on_fire_;
};

struct ConversionOutput {
    std::filesystem::path path;  // the file, or the folder of frames
    uint64_t bytes = 0;
};

struct ConversionFailure {
    bool stopped = false;  // the stop marker; no message
    std::string message;
};

using ConversionResult = tl::expected<ConversionOutput, ConversionFailure>;

struct ConversionRun {
    api::ConvertJob job;                        // a copy: id, category, action, source
    std::vector<std::filesystem::path> inputs;  // absolute, canonical, in the job's order
    api::ConvertOptions options;
    std::filesystem::path ffmpeg;
    std::string encoder;
};

ConversionResult run_conversion_job(const ConversionRun& run, StopSignal& stop,
                                    const std::function<void(double percent)>& progress);

// Tests: called on the run's thread at each step it reaches: "claimed" (its part and the claim of
// its name exist, not yet noted as such), "complete" (its part is complete and noted so, not yet
// at its name).
void set_conversion_step_hook(std::function<void(std::string_view step)> hook);

// ---- the rules of the run, for tests --------------------------------------------------------------

// The output extension; none for "frames" (a folder).
std::optional<std::string> output_extension(std::string_view category, std::string_view action,
                                            const std::filesystem::path& first_input);
// The file stem of the first input with the action's mark: "clip (extrait)", "holiday (16x9)".
std::string output_stem(std::string_view action, const api::ConvertOptions& options,
                        const std::filesystem::path& first_input);
// The base of the percentage and of a target-size rate, seconds.
double expected_duration(const api::ConvertJob& job, const api::ConvertOptions& options);
// Progress of an "out_time_us=" line: 0..99 percent, none for other lines or an unknown duration.
std::optional<double> progress_of_line(std::string_view line, double expected_seconds);
// The last non-blank line of FFmpeg's standard error, trimmed; "FFmpeg failed" when there is none.
std::string failure_message(std::string_view stderr_text);
// The first 300 characters (never cutting a UTF-8 sequence).
std::string cut_error_text(std::string_view text);
// The line of FFmpeg's standard error that says the output could not be written (a full disk, a
// failed trailer or close), which this FFmpeg reports with exit code 0; none when there is none.
std::optional<std::string> write_failure(std::string_view stderr_text);
// Why a finished output file cannot count as written (missing, empty, or a failed flush to disk).
std::optional<std::string> check_written_file(const std::filesystem::path& path);
// `path` with every "%" doubled, so that FFmpeg's numbered outputs take it literally.
std::string literal_pattern_part(std::string_view path);

}  // namespace kestova::converter
