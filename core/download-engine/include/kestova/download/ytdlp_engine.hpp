// The extractor download engine, "ytdlp": one attempt of `start` runs the extractor for the
// task's format request in a private scratch folder beside the partial file ("<part>.d"), turns
// its progress lines into progress reports, and on success moves the file it produced into the
// destination folder under the task's name (with the produced file's extension), never
// replacing anything there. A format request with a subtitle language downloads only that
// language's subtitles.
//
// The scratch folder outlives a failed or paused attempt: the next one resumes the extractor's
// partial files there ("--continue"). It is removed after a success.
//
// Threads: `start` runs on the downloads runtime; standard output and standard error of the
// child are read concurrently inside the operation; file work is short blocking calls. There is
// no time limit: the extractor's own socket time-out and retries bound stalls, and the cancel
// signal ends a run at any moment, ending the whole process tree first.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <tl/expected.hpp>

#include "kestova/download/components.hpp"
#include "kestova/download/engine.hpp"
#include "kestova/download/format_request.hpp"
#include "kestova/download/progress_pacing.hpp"

namespace kestova::download {

inline constexpr std::string_view kDownloadProgressTemplate =
    "download:KVDL %(progress.downloaded_bytes)s %(progress.total_bytes)s %(progress.total_bytes_estimate)s "
    "%(progress.speed)s %(progress.eta)s";
inline constexpr std::string_view kPostprocessProgressTemplate = "postprocess:KVPP %(progress.status)s";
inline constexpr std::string_view kNoProducedFile = "the extractor finished without producing a file";
inline constexpr std::string_view kNoSubtitles = "no subtitles in this language were found";

// The part path with ".d" appended.
std::filesystem::path scratch_folder(const std::filesystem::path& part_path);

// A progress field: absent for "NA", "None" or anything that is not a decimal number.
std::optional<double> parse_progress_number(std::string_view field);

// The progress state of one media download: the extractor counts each part of a merged format
// (video, then audio) from 0, so a count that goes back adds the finished part to an offset.
class ExtractorProgress {
public:
    ExtractorProgress(PacingClock::time_point start, std::chrono::milliseconds interval)
        : rate_(start), pacer_(interval) {}
    // The report `line` gives at `now`, when one is due: the first post-processing line at once,
    // download lines at most once per interval (every one of them feeds the rate).
    std::optional<ProgressReport> line(std::string_view line, PacingClock::time_point now);

private:
    ProgressReport report(double rate) const;
    uint64_t offset_ = 0, last_downloaded_ = 0, last_total_ = 0;
    bool processing_ = false;
    RateEstimator rate_;
    ProgressPacer pacer_;
};

// The extractor's arguments after the common ones. `ffmpeg` is the verified FFmpeg program.
std::vector<std::string> download_extra_args(const EngineRequest& request, bool audio_format, bool ffmpeg);
std::vector<std::string> media_download_args(const EngineRequest& request, const FormatSpec& spec,
                                             const std::filesystem::path& scratch,
                                             const std::optional<std::filesystem::path>& ffmpeg);
std::vector<std::string> subtitle_download_args(const EngineRequest& request, const FormatSpec& spec,
                                                const std::filesystem::path& scratch,
                                                const std::optional<std::filesystem::path>& ffmpeg);

// The largest "media.<1-8 letters or digits>" regular file of the scratch folder (names compared
// in ASCII lower case; unfinished ".part", ".ytdl", ".temp", ".tmp" and fragment files passed
// over; on equal sizes the first listed); none when there is no such file.
tl::expected<std::optional<std::filesystem::path>, std::error_code> pick_produced_file(
    const std::filesystem::path& scratch);
// The first regular file listed whose extension is srt, vtt, ass, ssa or ttml.
tl::expected<std::optional<std::filesystem::path>, std::error_code> pick_subtitle_file(
    const std::filesystem::path& scratch);

class YtDlpEngine final : public DownloadEngine {
public:
    explicit YtDlpEngine(ComponentRoots roots) : roots_(std::move(roots)) {}
    std::string name() const override { return "ytdlp"; }
    asio::awaitable<EngineResult> start(const EngineRequest& request, const ProgressCallback& progress,
                                        std::shared_ptr<CancelSignal> cancel) override;

private:
    ComponentRoots roots_;
};

}  // namespace kestova::download
