/*
 * Runs the extractor as a child process for one download and turns its output into progress
 * reports and a finished file. The start method decodes the format, creates a scratch folder and
 * chooses between a media and a subtitle run. Both runs let the child write into the scratch
 * folder and then share one last step, which picks the result, moves it to its final name and
 * removes the folder. After a failed or canceled run the folder stays, so a later media run with
 * the same part path can continue from it.
 */
#include "kestova/download/ytdlp_engine.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include <asio/experimental/awaitable_operators.hpp>

#include "extractor_child.hpp"
#include "tool_transfer.hpp"
#include "kestova/common/text.hpp"
#include "kestova/download/extractor.hpp"
#include "kestova/download/extractor_errors.hpp"
#include "kestova/download/final_placement.hpp"
#include "kestova/platform/process.hpp"

namespace kestova::download {

namespace fs = std::filesystem;
using namespace asio::experimental::awaitable_operators;

namespace {

constexpr std::size_t kMaxProgressLine = 4096;

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Converts without undefined behavior: 12.9 becomes 12, and 1e30 becomes the largest value. The
// bound is 2 to the 64th, the first double that no longer fits.
uint64_t to_count(double value) {
    if (!(value > 0)) return 0;  // negative and NaN
    if (value >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(value);
}

uint64_t saturating_add(uint64_t a, uint64_t b) {
    // Compares with the room left above b, because the sum itself would wrap around.
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

std::string name_text(const fs::path& path) {
    // Lower case makes the name tests ignore case, and the lossy decoding lets a name with invalid
    // UTF-8 be compared too.
    return text::ascii_lower(platform::decode_utf8_lossy(path.filename().string()));
}

bool is_regular_entry(const fs::directory_entry& entry) {
    std::error_code ec;
    // symlink_status does not follow links, so a symbolic link is refused even when it points to a
    // regular file. An entry that cannot be read is refused too.
    return entry.symlink_status(ec).type() == fs::file_type::regular;
}

// Accepts "media." plus one to eight ASCII letters or digits. "media.mp4" passes, while
// "media.f137.mp4" fails on its second dot; a name of that form can be one stream that is still to
// be merged.
bool is_produced_media_name(std::string_view name) {
    constexpr std::string_view prefix = "media.";
    if (name.size() < prefix.size() + 1 || name.size() > prefix.size() + 8 || name.substr(0, prefix.size()) != prefix) {
        return false;
    }
    const std::string_view ext = name.substr(prefix.size());
    if (!std::all_of(ext.begin(), ext.end(), is_ascii_alnum)) return false;
    // "media.part" passes the letter test above, so the unfinished endings need this check of
    // their own.
    for (std::string_view unfinished : {".part", ".ytdl", ".temp", ".tmp"}) {
        if (name.size() >= unfinished.size() && name.substr(name.size() - unfinished.size()) == unfinished) return false;
    }
    return name.find(".part-frag") == std::string_view::npos;
}

bool is_subtitle_name(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    // Only the text after the last dot counts, so "media.en.srt" is accepted.
    const std::string_view ext = name.substr(dot + 1);
    return ext == "srt" || ext == "vtt" || ext == "ass" || ext == "ssa" || ext == "ttml";
}

// The subtitle languages embedded into a media download: the language and English.
bool is_short_language(std::string_view language) {
    // "de" passes, while "pt-BR" and "DE" do not. Letters alone also keep commas and wildcards out
    // of the language list that download_extra_args builds.
    return !language.empty() && language.size() <= 3 &&
           std::all_of(language.begin(), language.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Moves the file the pick chose into place and drops the scratch folder (file work, on the
// request's blocking executor), then reports the end.
template <class Pick>
asio::awaitable<EngineResult> place(Pick pick, std::string_view none_found, bool none_unsupported,
                                    const EngineRequest& request, const fs::path& scratch,
                                    const ProgressCallback& progress, bool supports_resume) {
    // The work may run on another thread, so it holds copies. The progress callback is left to the
    // code after the await, on the caller's executor.
    auto work = [pick, none = std::string(none_found), none_unsupported, scratch, dest_dir = request.dest_dir,
                 file_name = request.file_name]() -> EngineResult {
        auto produced = pick(scratch);
        // Two levels: an error means the folder could not be listed, an empty optional means it
        // holds no fitting file.
        if (!produced) return tl::unexpected(download_error_from_io(produced.error()));
        if (!*produced) return tl::unexpected(none_unsupported ? DownloadError::unsupported(none) : DownloadError::io(none));
        std::error_code ec;
        // Read before the move, because the scratch path no longer names the file afterwards.
        const uint64_t size = fs::file_size(**produced, ec);
        if (ec) return tl::unexpected(download_error_from_io(ec));
        auto placed = move_to_final_name(**produced, dest_dir, final_file_name(file_name, **produced));
        if (!placed) return tl::unexpected(download_error_from_io(placed.error()));
        // The error is dropped: the file is already in place, and a leftover folder must not turn
        // success into failure.
        fs::remove_all(scratch, ec);
        return EngineOutput{*placed, size};
    };
    EngineResult out = co_await detail::on_blocking_if_any(request.blocking, std::move(work));
    if (!out) co_return out;
    // This last report does not pass through the pacer, so the listener sees downloaded equal to
    // total even when the last progress line was held back.
    ProgressReport done;
    done.total = out->size;
    done.downloaded = out->size;
    done.supports_resume = supports_resume;
    progress(done);
    co_return out;
}

// Feeds the child's standard output line by line into the progress state and passes on the reports
// that are due.
asio::awaitable<std::error_code> read_lines(detail::ExtractorChild& child, ExtractorProgress& state,
                                            const ProgressCallback& progress) {
    platform::CappedLineSplitter splitter;
    std::vector<std::string> lines;
    auto handle = [&] {
        for (const auto& line : lines) {
            if (auto report = state.line(line, PacingClock::now())) progress(*report);
        }
        // Cleared after use, because the splitter appends to the same vector with the next chunk.
        lines.clear();
    };
    std::function<bool(std::string_view)> sink = [&](std::string_view chunk) {
        splitter.feed(chunk, lines);
        handle();
        return true;
    };
    const auto error = co_await detail::read_stream(*child.out(), sink);
    if (error) child.kill_tree();  // the run fails: nothing may keep it waiting for the exit
    // Called after the stream has ended, and handled once more, so that a line the splitter
    // releases only now still counts.
    splitter.finish(lines);
    handle();
    co_return error;
}

asio::awaitable<std::error_code> read_tail(detail::ExtractorChild& child, platform::StderrTail& tail) {
    std::function<bool(std::string_view)> sink = [&](std::string_view chunk) {
        tail.feed(chunk);
        return true;
    };
    co_await detail::read_stream(*child.err(), sink);  // a read error only ends the tail
    tail.finish();
    // Reports success in any case: losing part of the error text must not fail a run whose output
    // was fine.
    co_return std::error_code{};
}

asio::awaitable<std::error_code> run_media(detail::ExtractorChild& child, ExtractorProgress& state,
                                           const ProgressCallback& progress, platform::StderrTail& tail) {
    // Both pipes are drained while waiting for the exit, because a child whose pipe fills up would
    // block and never end. Errors arrive as values and not as exceptions, so one failing branch
    // does not cancel the others.
    auto [out_error, tail_error, exit_error] =
        co_await (read_lines(child, state, progress) && read_tail(child, tail) && child.exited());
    (void)tail_error;
    // The read error goes first: read_lines kills the child after one, so the exit is then just a
    // consequence.
    co_return out_error ? out_error : exit_error;
}

// One attempt's inputs, shared by the media and the subtitle downloads.
struct Attempt {
    // Mostly references into the caller's data and the frame of YtDlpEngine::start, which stays
    // alive because start awaits the download to its end.
    const ComponentRoots& roots;
    const EngineRequest& request;
    const FormatSpec& spec;
    const fs::path& scratch;
    const ProgressCallback& progress;
    std::shared_ptr<CancelSignal> cancel;
};

// Runs the child with both pipes read, racing it against the cancel signal. The process tree is
// ended after either outcome, before the result is looked at.
asio::awaitable<EngineResult> media_download(ExtractorCommand command, const Attempt& a) {
    const auto& request = a.request;
    const auto& scratch = a.scratch;
    command.arguments = media_download_args(request, a.spec, scratch, verified_ffmpeg(a.roots));
    detail::ChildOptions options;
    options.below_normal = request.eco;
    options.cancel = a.cancel;
    auto child = co_await detail::ExtractorChild::start(command, options);
    if (!child) co_return tl::unexpected(std::move(child.error()));
    platform::StderrTail tail;
    ExtractorProgress state(PacingClock::now(), request.progress_interval);
    auto raced = co_await (run_media(**child, state, a.progress, tail) || a.cancel->wait());
    (*child)->end_tree();
    // Index 1 is the cancel branch. It is checked before the exit status, so a run stopped that
    // way is reported as canceled and not as an extractor error.
    if (raced.index() == 1) co_return tl::unexpected(DownloadError::canceled());
    if (const auto error = std::get<0>(raced)) co_return tl::unexpected(download_error_from_io(error));
    const auto status = (*child)->status();
    // A missing status counts as a failure, like a non-zero exit. The kept error lines are turned
    // round before they are classified.
    if (!status || !status->success()) {
        auto lines = tail.lines();
        std::reverse(lines.begin(), lines.end());
        co_return tl::unexpected(classify_extractor_error(lines));
    }
    // A successful exit without a media file is an I/O error here, unlike in the subtitle run.
    auto placed = place(pick_produced_file, kNoProducedFile, false, request, scratch, a.progress, true);
    co_return co_await std::move(placed);
}

asio::awaitable<EngineResult> subtitle_download(ExtractorCommand command, const Attempt& a) {
    const auto& request = a.request;
    const auto& scratch = a.scratch;
    command.arguments = subtitle_download_args(request, a.spec, scratch, verified_ffmpeg(a.roots));
    detail::ChildOptions options;
    // Standard output is not piped, so there are no progress lines; the one report of a subtitle
    // run comes from place.
    options.stdout_piped = false;
    options.below_normal = request.eco;
    options.cancel = a.cancel;
    auto child = co_await detail::ExtractorChild::start(command, options);
    if (!child) co_return tl::unexpected(std::move(child.error()));
    // Left empty: the run has no time limit and ends by itself or through the cancel signal.
    const std::optional<std::chrono::milliseconds> no_limit;
    auto got = co_await detail::collect(**child, 0, no_limit, a.cancel);
    if (!got) co_return tl::unexpected(std::move(got.error()));
    if (!got->status.success()) co_return tl::unexpected(detail::failed_run_error(got->err));
    // Finding no file is normal for a video without the wanted subtitles, so it becomes an
    // unsupported error.
    auto placed = place(pick_subtitle_file, kNoSubtitles, true, request, scratch, a.progress, false);
    co_return co_await std::move(placed);
}

// Shows the folder entries one by one to `pick`, which may set the chosen path and returns false
// to stop the listing.
template <class Pick>
tl::expected<std::optional<fs::path>, std::error_code> pick_in(const fs::path& scratch, Pick pick) {
    std::error_code ec;
    fs::directory_iterator it(scratch, ec);
    if (ec) return tl::unexpected(ec);
    std::optional<fs::path> chosen;
    for (const auto end = fs::directory_iterator(); it != end; it.increment(ec)) {
        if (!pick(*it, chosen)) break;
    }
    // A failed increment turns the iterator into the end iterator and leaves the loop quietly.
    // Without this check a broken listing would look like a complete one.
    if (ec) return tl::unexpected(ec);
    return chosen;
}

}  // namespace

// Appends to the whole path: "a.part" becomes "a.part.d". The same part path leads to the same
// folder, which is how a repeated run finds its earlier data.
fs::path scratch_folder(const fs::path& part_path) { return fs::path(part_path.string() + ".d"); }

std::optional<double> parse_progress_number(std::string_view field) {
    if (field.empty() || field == "NA" || field == "None") return std::nullopt;
    // from_chars does not accept a leading plus sign.
    if (field.front() == '+') field.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // The whole field must be a number, so "12MiB" gives nothing. Negative values, "inf" and "nan"
    // do parse; to_count deals with them.
    if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

ProgressReport ExtractorProgress::report(double rate) const {
    ProgressReport r;
    // The larger of the two is used, so the total is never below the downloaded count when the
    // extractor's figure is too low.
    r.total = saturating_add(offset_, std::max(last_total_, last_downloaded_));
    r.downloaded = saturating_add(offset_, last_downloaded_);
    r.rate = rate;
    r.supports_resume = true;
    r.processing = processing_;
    return r;
}

// Reads one output line and returns a report when one is due. Lines starting with KVDL carry byte
// counts and KVPP marks post-processing; other lines are ignored, as are those over the length
// limit.
std::optional<ProgressReport> ExtractorProgress::line(std::string_view line, PacingClock::time_point now) {
    if (line.size() > kMaxProgressLine) return std::nullopt;
    const std::string_view t = text::trim_white(line);
    if (t.size() < 4) return std::nullopt;
    if (t.substr(0, 4) == "KVPP") {
        // The first such line gives a report at once, without asking the pacer, and repeats are
        // dropped. The flag is not cleared here, so later reports carry it as well.
        if (processing_) return std::nullopt;
        processing_ = true;
        return report(0.0);
    }
    if (t.substr(0, 4) != "KVDL") return std::nullopt;
    std::vector<std::string_view> fields;
    std::string_view rest = t.substr(4);
    while (!rest.empty()) {
        std::size_t start = 0;
        while (start < rest.size() && is_ascii_space(rest[start])) ++start;
        std::size_t end = start;
        while (end < rest.size() && !is_ascii_space(rest[end])) ++end;
        if (end > start) fields.push_back(rest.substr(start, end - start));
        rest.remove_prefix(end);
    }
    // Counts fields from 1; a field the line does not have is treated like an unknown number.
    auto field = [&](std::size_t n) { return n <= fields.size() ? parse_progress_number(fields[n - 1]) : std::nullopt; };
    const auto downloaded_field = field(1);
    // Without a downloaded count the line is dropped before any state changes.
    if (!downloaded_field) return std::nullopt;
    auto total_field = field(2);
    // The third field stands in when the second has no number.
    if (!total_field) total_field = field(3);
    const uint64_t downloaded = to_count(*downloaded_field);
    // A falling count means the next file has begun, such as audio after video, and the finished
    // one moves into the offset. With offset_ at 0, 100 of 100 followed by 5 of 40 sets it to 100,
    // and the report says 105 of 140.
    if (downloaded < last_downloaded_) offset_ = saturating_add(offset_, std::max(last_total_, last_downloaded_));
    last_downloaded_ = downloaded;
    // With no known total, the total follows the downloaded count.
    last_total_ = total_field ? to_count(*total_field) : downloaded;
    // Sampled for held-back lines too, and on the sum over all files, so the start of a new file
    // does not look like a step backwards.
    const double rate = rate_.sample(now, saturating_add(offset_, downloaded));
    // Asked after the state is updated, so a line that is held back still counts in the next
    // report.
    if (!pacer_.due(now)) return std::nullopt;
    return report(rate);
}

std::vector<std::string> download_extra_args(const EngineRequest& request, bool audio_format, bool ffmpeg) {
    std::vector<std::string> args;
    // A limit of zero means no limit.
    if (request.speed_limit && *request.speed_limit != 0) {
        args.emplace_back("--limit-rate");
        args.push_back(std::to_string(*request.speed_limit));
    }
    // Embedding needs ffmpeg and a video file to hold the subtitles, so audio downloads go
    // without.
    if (request.subtitle_language && ffmpeg && !audio_format && is_short_language(*request.subtitle_language)) {
        const std::string& l = *request.subtitle_language;
        // For "de" the list is "de.*,de,en.*,en": the language and English, each with its
        // variants.
        args.insert(args.end(), {"--write-subs", "--sub-langs", l + ".*," + l + ",en.*,en", "--embed-subs"});
    }
    return args;
}

std::vector<std::string> media_download_args(const EngineRequest& request, const FormatSpec& spec,
                                             const fs::path& scratch, const std::optional<fs::path>& ffmpeg) {
    // The output name "media.%(ext)s" must keep the prefix that is_produced_media_name looks for.
    // The --continue option picks up partial files left in the scratch folder, and a fragment
    // count of 0 is raised to 1.
    std::vector<std::string> args = {"--newline",
                                     "--progress",
                                     "--progress-template",
                                     std::string(kDownloadProgressTemplate),
                                     "--progress-template",
                                     std::string(kPostprocessProgressTemplate),
                                     "--continue",
                                     "-N",
                                     std::to_string(std::max<uint64_t>(request.fragments, 1)),
                                     "-f",
                                     spec.s,
                                     "-P",
                                     scratch.string(),
                                     "-o",
                                     "media.%(ext)s"};
    if (spec.m) args.insert(args.end(), {"--merge-output-format", *spec.m});
    const auto extra = download_extra_args(request, spec.x.has_value(), ffmpeg.has_value());
    args.insert(args.end(), extra.begin(), extra.end());
    if (spec.x) {
        // A bitrate of 192 becomes "192K"; without one, "0" asks for the best quality.
        args.insert(args.end(), {"-x", "--audio-format", *spec.x, "--audio-quality",
                                 spec.b ? std::to_string(*spec.b) + "K" : std::string("0")});
    }
    if (ffmpeg) {
        // A thread count of 0 is raised to 1, because ffmpeg takes 0 as leave to choose the number
        // itself.
        args.insert(args.end(), {"--ffmpeg-location", ffmpeg->string(), "--postprocessor-args",
                                 "ffmpeg:-threads " + std::to_string(std::max<uint64_t>(request.threads, 1))});
    }
    // Everything after "--" is taken as an address and not as an option, so further options must
    // be added before this line.
    args.insert(args.end(), {"--", request.url.href()});
    return args;
}

std::vector<std::string> subtitle_download_args(const EngineRequest& request, const FormatSpec& spec,
                                                const fs::path& scratch, const std::optional<fs::path>& ffmpeg) {
    std::vector<std::string> args = {"--skip-download", "--write-subs", "--sub-langs", spec.t.value_or(""),
                                     "-P", scratch.string(), "-o", "media.%(ext)s"};
    // Without ffmpeg the subtitles keep the format they came in, which is why is_subtitle_name
    // accepts more than srt.
    if (ffmpeg) args.insert(args.end(), {"--convert-subs", "srt", "--ffmpeg-location", ffmpeg->string()});
    args.insert(args.end(), {"--", request.url.href()});
    return args;
}

// Chooses the largest finished media file; of two equal sizes the one listed first stays.
tl::expected<std::optional<fs::path>, std::error_code> pick_produced_file(const fs::path& scratch) {
    uint64_t best = 0;
    return pick_in(scratch, [&](const fs::directory_entry& entry, std::optional<fs::path>& chosen) {
        if (!is_produced_media_name(name_text(entry.path())) || !is_regular_entry(entry)) return true;
        std::error_code ec;
        uint64_t size = entry.file_size(ec);
        // A file whose size cannot be read counts as empty, but it stays a candidate.
        if (ec) size = 0;
        // The first candidate is taken whatever its size, so an empty file is still found when it
        // is the only one.
        if (!chosen || size > best) {
            chosen = entry.path();
            best = size;
        }
        return true;
    });
}

// Takes the first subtitle file listed and stops. Directory order is unspecified, so with several
// files the choice is open.
tl::expected<std::optional<fs::path>, std::error_code> pick_subtitle_file(const fs::path& scratch) {
    return pick_in(scratch, [&](const fs::directory_entry& entry, std::optional<fs::path>& chosen) {
        if (!is_subtitle_name(name_text(entry.path())) || !is_regular_entry(entry)) return true;
        chosen = entry.path();
        return false;
    });
}

asio::awaitable<EngineResult> YtDlpEngine::start(const EngineRequest& request, const ProgressCallback& progress,
                                                 std::shared_ptr<CancelSignal> cancel) {
    // Decoded before the disk is touched, so a format that cannot be read leaves no folder behind.
    auto spec = decode_format_spec(request.format_id.value_or(""));
    if (!spec) co_return tl::unexpected(DownloadError::unsupported(spec.error()));
    const fs::path scratch = scratch_folder(request.part_path);
    auto make = [scratch] {
        std::error_code ec;
        fs::create_directories(scratch, ec);
        return ec;
    };
    // A folder from an earlier run is no error here, and its contents are kept for continuing.
    if (const auto ec = co_await detail::on_blocking_if_any(request.blocking, std::move(make)))
        co_return tl::unexpected(download_error_from_io(ec));
    auto command = extractor_command(roots_);
    if (!command) co_return tl::unexpected(std::move(command.error()));
    const Attempt attempt{roots_, request, *spec, scratch, progress, std::move(cancel)};
    // The field t holds the subtitle languages; when it is set, no media is downloaded.
    if (spec->t) co_return co_await subtitle_download(std::move(*command), attempt);
    co_return co_await media_download(std::move(*command), attempt);
}

}  // namespace kestova::download
