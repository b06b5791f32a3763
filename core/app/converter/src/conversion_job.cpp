/*
 * Runs one FFmpeg conversion, from its input files to a finished output file or, for frames, a
 * folder of images. The run claims the final name, lets FFmpeg write under a hidden name in the
 * same folder, and moves the result into place once the exit status, the error text and, for a
 * single file, the file itself have passed. Notes kept along the way tell a later start what a
 * killed run left behind. Small rule functions decide extension, stem, progress and messages. A
 * StopSignal carries a stop from another thread to the child process: it is watched after the
 * spawn and must be unwatched before the child is destroyed.
 */
#include "kestova/converter/conversion_job.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <system_error>
#include <tuple>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kestova/common/text.hpp"
#include "kestova/converter/conversion_args.hpp"
#include "kestova/converter/left_parts.hpp"
#include "kestova/converter/output_names.hpp"
#include "kestova/platform/files.hpp"
#include "kestova/platform/process.hpp"

namespace kestova::converter {

namespace fs = std::filesystem;

// ---- stop signal ---------------------------------------------------------------------------------

void StopSignal::fire() {
    // The callback runs with the mutex held, so unwatch() cannot return while it is still at work.
    // For the same reason it must not call back into this signal: std::mutex cannot be locked
    // twice by one thread. A second fire() returns early and does not run it again.
    std::lock_guard lock(mutex_);
    if (fired_) return;
    fired_ = true;
    if (on_fire_) on_fire_();
}

bool StopSignal::fired() const {
    std::lock_guard lock(mutex_);
    return fired_;
}

// Covers both orders of events. If fire() came first, the callback runs at once on the calling
// thread, is not stored, and the answer is false. The test and the store share one lock, so a stop
// arriving between them cannot be lost.
bool StopSignal::watch(std::function<void()> on_fire) {
    std::lock_guard lock(mutex_);
    if (fired_) {
        on_fire();
        return false;
    }
    on_fire_ = std::move(on_fire);
    return true;
}

// Once this returns, whatever the callback refers to may be destroyed. The fired flag is left as
// it is, so fired() still answers afterwards.
void StopSignal::unwatch() {
    std::lock_guard lock(mutex_);
    on_fire_ = nullptr;
}

// ---- rules ---------------------------------------------------------------------------------------

namespace {

bool is_target_format(std::string_view category, std::string_view action) {
    static const std::vector<std::string_view> operations = {"join", "cut", "crop", "compress", "frames", "extract",
                                                             "resize"};
    (void)category;
    return std::find(operations.begin(), operations.end(), action) == operations.end();
}

// Accepts one to five ASCII letters or digits after the last dot and lowers them: "clip.MOV" gives
// "mov", while "clip", "clip." and "clip.backup" give nothing.
std::optional<std::string> source_extension(const fs::path& input) {
    std::string ext = input.extension().string();
    if (ext.empty()) return std::nullopt;
    ext.erase(0, 1);
    if (ext.empty() || ext.size() > 5) return std::nullopt;
    for (char c : ext) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return std::nullopt;
    }
    return text::ascii_lower(ext);
}

}  // namespace

// No value means the output is a folder, and run_conversion_job takes its frames branch from that
// alone. An action not named here is its own extension, so "webm" gives "webm".
std::optional<std::string> output_extension(std::string_view category, std::string_view action,
                                            const fs::path& first_input) {
    if (action == "frames") return std::nullopt;
    if (action == "join" || action == "compress" || action == "extract") {
        return std::string(category == "audio" ? "mp3" : "mp4");
    }
    if (action == "cut" || action == "crop" || action == "resize") {
        // These operations keep the extension of the first input, so a cut of "talk.m4a" stays
        // "m4a"; the fallback serves only when source_extension() finds none it accepts.
        const char* fallback = category == "audio" ? "mp3" : category == "image" ? "png" : "mp4";
        return source_extension(first_input).value_or(fallback);
    }
    (void)is_target_format;
    return std::string(action);
}

std::string output_stem(std::string_view action, const api::ConvertOptions& options, const fs::path& first_input) {
    std::string stem = first_input.stem().string();
    // A stem that is not valid UTF-8 is replaced as a whole, not repaired, before any suffix is
    // added.
    if (stem.empty() || !text::valid_utf8(stem)) stem = "conversion";
    if (action == "cut") return stem + " (extrait)";
    if (action == "join") return stem + " (fusion)";
    if (action == "crop") {
        // The colon of the ratio is not allowed in names on some file systems: "talk.mp4" cropped
        // to "16:9" becomes "talk (16x9)".
        std::string crop = options.crop;
        std::replace(crop.begin(), crop.end(), ':', 'x');
        return stem + " (" + crop + ")";
    }
    if (action == "resize") return stem + " (" + std::to_string(options.width) + " px)";
    if (action == "frames") return stem + " (images)";
    if (action == "compress") return stem + " (compressé)";
    return stem;
}

// Seconds of output to expect, the base of the progress percentage. For a cut, toMs 0 means up to
// the end: fromMs 5000 on a 60 s source gives 55. A start beyond the end gives 0, which
// progress_of_line() answers with no progress at all.
double expected_duration(const api::ConvertJob& job, const api::ConvertOptions& options) {
    if (job.action == "join") return job.source.totalDuration;
    if (job.action == "cut") {
        const double end = options.toMs != 0 ? static_cast<double>(options.toMs) / 1000.0 : job.source.duration;
        return std::max(0.0, end - static_cast<double>(options.fromMs) / 1000.0);
    }
    return job.source.duration;
}

// Turns one line of FFmpeg's progress output into a percentage: "out_time_us=30000000" with 120
// expected seconds is 30 s, so 25. Other keys, and values that are not wholly a number, give
// nothing.
std::optional<double> progress_of_line(std::string_view line, double expected_seconds) {
    constexpr std::string_view key = "out_time_us=";
    if (line.substr(0, key.size()) != key) return std::nullopt;
    std::string_view value = text::trim_white(line.substr(key.size()));
    // std::from_chars takes a minus sign but not a plus sign, so the latter is removed by hand.
    if (!value.empty() && value.front() == '+') value.remove_prefix(1);
    int64_t us = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), us);
    if (ec != std::errc{} || end != value.data() + value.size() || value.empty()) return std::nullopt;
    // Written as a negation so that NaN is refused along with zero and negative durations, before
    // the division.
    if (!(expected_seconds > 0)) return std::nullopt;
    const double percent = static_cast<double>(us) / 1e6 / expected_seconds * 100.0;
    // Capped at 99 because the time written may reach the expected length before the file is
    // finished and moved; 100 is left to the caller to set on success.
    return std::clamp(percent, 0.0, 99.0);
}

// Picks the last line that is not blank, since FFmpeg tends to name the final cause at the end of
// its output.
std::string failure_message(std::string_view stderr_text) {
    std::string_view rest = stderr_text;
    std::string_view last;
    while (!rest.empty()) {
        const auto nl = rest.find('\n');
        const std::string_view line = text::trim_white(rest.substr(0, nl));
        if (!line.empty()) last = line;
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    return last.empty() ? std::string("FFmpeg failed") : std::string(last);
}

std::string cut_error_text(std::string_view text) { return std::string(text::first_scalars(text, kErrorChars)); }

// Returns the whole first line that contains one of the marks, trimmed, so the caller can show it
// as the reason. It is consulted only after a successful exit.
std::optional<std::string> write_failure(std::string_view stderr_text) {
    static constexpr std::string_view kMarks[] = {"Error writing trailer", "Error closing file", "No space left on device",
                                                  "Disk quota exceeded", "File too large", "Input/output error"};
    std::string_view rest = stderr_text;
    while (!rest.empty()) {
        const auto nl = rest.find('\n');
        const std::string_view line = text::trim_white(rest.substr(0, nl));
        for (const auto mark : kMarks) {
            if (line.find(mark) != std::string_view::npos) return std::string(line);
        }
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    return std::nullopt;
}

// No value means the file passed. O_NOFOLLOW refuses a symbolic link put in place of the output,
// and the file must be regular and not empty. fsync() makes write errors that the kernel has held
// back show up here, before the file gets its final name.
std::optional<std::string> check_written_file(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return path.filename().string() + ": " + std::strerror(errno);
    struct stat st {};
    std::optional<std::string> refused;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        refused = "FFmpeg wrote no file";
    } else if (st.st_size == 0) {
        refused = "FFmpeg wrote an empty file";
    } else if (::fsync(fd) != 0) {
        refused = std::string("the output could not be written: ") + std::strerror(errno);
    }
    ::close(fd);
    return refused;
}

// FFmpeg reads an image output name as a pattern, so a percent sign in the folder must be doubled
// to stand for itself: "50% off" becomes "50%% off".
std::string literal_pattern_part(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '%') out.push_back('%');
        out.push_back(c);
    }
    return out;
}

// ---- the run -------------------------------------------------------------------------------------

namespace {

// The flag separates the two endings: false carries a message to show, true means the run was
// stopped and has none.
ConversionResult failed(std::string message) { return tl::unexpected(ConversionFailure{false, std::move(message)}); }
ConversionResult stopped() { return tl::unexpected(ConversionFailure{true, {}}); }

std::string system_text(int err) { return std::strerror(err); }

std::mutex step_hook_mutex;
std::function<void(std::string_view)> step_hook;

void reached(std::string_view step) {
    // The hook is copied under the lock and called outside it, so a hook may itself call
    // set_conversion_step_hook() without a deadlock.
    std::function<void(std::string_view)> hook;
    {
        std::lock_guard lock(step_hook_mutex);
        hook = step_hook;
    }
    if (hook) hook(step);
}

// lstat() looks at the entry itself and does not follow a link. The pair {0, 0} stands for an
// identity that could not be read.
std::pair<uint64_t, uint64_t> identity_of(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {0, 0};
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// Adds up the direct entries only. An entry whose size cannot be read counts as nothing, and an
// error while walking ends the sum early, so the result can be too low but is never an error.
uint64_t folder_bytes(const fs::path& folder) {
    uint64_t total = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code size_ec;
        const auto size = it->file_size(size_ec);
        if (!size_ec) total += size;
    }
    return total;
}

struct Outputs {
    std::string stderr_kept;
    // Set when poll() itself fails. The child has been killed by then, and the run is treated as
    // failed whatever its exit status says.
    bool io_failed = false;
};

// Reads standard output line by line (progress) and standard error (the first 16 KiB kept, the
// rest drained) until both end.
Outputs read_outputs(platform::Job& job, const std::function<void(std::string_view)>& on_line) {
    // Both pipes are polled together because a child blocks once either of them is full; reading
    // one to its end first could leave the two processes waiting for each other.
    Outputs got;
    int out_fd = job.stdout_fd();
    int err_fd = job.stderr_fd();
    std::string line;
    std::array<char, 8192> buffer;
    while (out_fd >= 0 || err_fd >= 0) {
        pollfd p[2];
        nfds_t n = 0;
        if (out_fd >= 0) p[n++] = {out_fd, POLLIN, 0};
        if (err_fd >= 0) p[n++] = {err_fd, POLLIN, 0};
        const int rc = ::poll(p, n, -1);
        if (rc < 0) {
            if (errno == EINTR) continue;
            got.io_failed = true;
            job.kill();
            break;
        }
        for (nfds_t i = 0; i < n; ++i) {
            // A hang-up also sets revents without POLLIN, and the read() that follows then returns
            // 0, which is how the end of a pipe is noticed.
            if (p[i].revents == 0) continue;
            const bool is_out = p[i].fd == out_fd;
            const ssize_t r = ::read(p[i].fd, buffer.data(), buffer.size());
            if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (r <= 0) {
                (is_out ? out_fd : err_fd) = -1;
                continue;
            }
            const std::string_view chunk(buffer.data(), static_cast<std::size_t>(r));
            // Bytes beyond the limit are still read and thrown away, so that the child can go on
            // writing.
            if (!is_out) {
                if (got.stderr_kept.size() < kStderrKeptBytes)
                    got.stderr_kept.append(chunk.substr(0, kStderrKeptBytes - got.stderr_kept.size()));
                continue;
            }
            // A line may be spread over several chunks, so it is gathered across reads. Past 8192
            // characters the rest is dropped up to the next newline, which bounds the memory used.
            for (char c : chunk) {
                if (c == '\n') {
                    if (!line.empty() && line.back() == '\r') line.pop_back();
                    on_line(line);
                    line.clear();
                } else if (line.size() < 8192) {
                    line.push_back(c);
                }
            }
        }
    }
    // The last line may end without a newline.
    if (!line.empty()) on_line(line);
    return got;
}

void remove_quietly(const fs::path& path, bool folder) {
    std::error_code ec;
    if (folder) {
        fs::remove_all(path, ec);
    } else {
        fs::remove(path, ec);
    }
}

}  // namespace

void set_conversion_step_hook(std::function<void(std::string_view step)> hook) {
    std::lock_guard lock(step_hook_mutex);
    step_hook = std::move(hook);
}

ConversionResult run_conversion_job(const ConversionRun& run, StopSignal& stop,
                                    const std::function<void(double)>& progress) {
    const auto& job = run.job;
    const auto& options = run.options;
    if (run.inputs.empty()) return failed("no files");
    const fs::path& first = run.inputs.front();

    // 1. The output folder, made absolute and canonical before any name is derived from it.
    std::error_code ec;
    // A relative folder is resolved against the working directory. The folder is created before
    // fs::canonical(), which fails on a path that does not exist.
    fs::path out_dir = fs::absolute(fs::path(std::string(text::trim_white(options.outDir))), ec);
    if (ec) return failed(ec.message());
    fs::create_directories(out_dir, ec);
    if (ec) return failed(out_dir.string() + ": " + ec.message());
    out_dir = fs::canonical(out_dir, ec);
    if (ec) return failed(ec.message());

    // 2.–3. Extension and name; the note first, then the final name claimed so that nothing else
    // takes it meanwhile, then where FFmpeg writes: a hidden part file, or for frames a hidden
    // folder, moved into place only once complete. A kill at any moment leaves nothing that the
    // next start cannot tell as this run's.
    const auto extension = output_extension(job.category, job.action, first);
    const std::string stem = output_stem(job.action, options, first);
    const bool frames = !extension;
    RunningParts parts;
    parts.folder = out_dir;
    // The job id keeps parallel runs in one folder apart, as in ".c1700000000000-0.part.mp4". The
    // real extension stays last, since FFmpeg takes the container from it when none is named.
    parts.part = "." + job.id + ".part." + (frames ? std::string("frames") : *extension);
    const fs::path temporary = out_dir / parts.part;
    auto note_claim = [&](const ClaimedOutput& candidate) {
        parts.claim = candidate;
        note_running_parts(job.id, parts);
    };
    auto claim = extension ? claim_output_path(out_dir, stem, std::string_view(*extension), note_claim)
                           : claim_output_path(out_dir, stem, std::nullopt, note_claim);
    if (!claim) {
        forget_running_parts(job.id);
        return failed(claim.error());
    }
    // The claim's identity is noted at once: only by it can the next start tell the claim as ours.
    parts.claim = *claim;
    note_running_parts(job.id, parts);
    // Used while nothing has been created under the temporary name. An entry already there is
    // therefore left alone, as it is not known to belong to this run; discard below also removes
    // the temporary.
    auto give_up = [&](ConversionResult result) {
        release_claim(*claim);
        forget_running_parts(job.id);
        return result;
    };
    if (stop.fired()) return give_up(stopped());
    fs::path output_argument;
    if (frames) {
        if (::mkdir(temporary.c_str(), 0700) != 0) return give_up(failed("the output folder cannot be written: " + system_text(errno)));
        // Only the folder part is escaped; "%04d" must stay a pattern and yields 0001.jpg,
        // 0002.jpg and so on.
        output_argument = fs::path(literal_pattern_part(temporary.string())) / "%04d.jpg";
    } else {
        // The file is made empty before FFmpeg starts so that its identity can be noted. The
        // descriptor is closed because FFmpeg opens the path itself.
        auto made = platform::create_exclusive_file(temporary, 0600);
        if (!made) return give_up(failed("the output folder cannot be written: " + made.error().message()));
        ::close(*made);
        output_argument = temporary;
    }
    // Taken before the next note, so that the running stage and the identity of the part are
    // recorded together.
    std::tie(parts.part_device, parts.part_inode) = identity_of(temporary);
    reached("claimed");
    parts.stage = RunningParts::Stage::running;
    note_running_parts(job.id, parts);
    auto discard = [&] {
        remove_quietly(temporary, frames);
        release_claim(*claim);
        forget_running_parts(job.id);
    };

    // 4.–5. The command line.
    const double duration = expected_duration(job, options);
    ConversionInput in{job.category, job.action, run.inputs, options, run.encoder, job.source.height, job.source.width,
                       job.source.kbps, duration};
    platform::ProcessSpec spec;
    spec.program = run.ffmpeg;
    spec.arguments = conversion_head();
    const auto body = build_conversion_args(in);
    spec.arguments.insert(spec.arguments.end(), body.begin(), body.end());
    // The output must come last: FFmpeg applies the options before a file name to that file.
    spec.arguments.push_back(file_argument(output_argument));
    spec.stdin_mode = platform::Stdio::null;
    spec.stdout_mode = platform::Stdio::pipe;
    spec.stderr_mode = platform::Stdio::pipe;
    spec.below_normal_priority = true;

    // 6. Start; from here on a stop kills the group.
    if (stop.fired()) {
        discard();
        return stopped();
    }
    auto spawned = platform::spawn_in_kill_job(spec);
    if (!spawned) {
        discard();
        return failed(spawned.error().message());
    }
    // Held in an optional so that the child can be ended at a chosen point, before its files are
    // removed or moved.
    std::optional<platform::Job> child(std::move(*spawned));
    if (child->stdout_fd() < 0 || child->stderr_fd() < 0) {
        discard();
        return failed("no output");
    }
    platform::Job* running = &*child;
    // The captured pointer is valid only until child.reset(), hence the unwatch() before it. The
    // answer can be ignored: if a stop came between the check above and here, the kill has already
    // run, the pipes close and the read loop ends.
    stop.watch([running] { running->kill(); });

    // 7.–8. Progress at most once per second; the first line always counts.
    std::optional<std::chrono::steady_clock::time_point> last_update;
    const auto outputs = read_outputs(*child, [&](std::string_view line) {
        const auto percent = progress_of_line(line, duration);
        if (!percent) return;
        const auto now = std::chrono::steady_clock::now();
        if (last_update && now - *last_update < std::chrono::seconds(1)) return;
        last_update = now;
        progress(*percent);
    });

    // 9. The exit; the group is ended with it.
    auto status = child->wait(platform::Deadline::never());
    stop.unwatch();
    // Read after unwatch(), so a stop that arrived just as FFmpeg finished still counts, and the
    // output is thrown away even if the exit was a success.
    const bool was_stopped = stop.fired();
    child.reset();  // nothing of its group is left
    if (was_stopped) {
        discard();
        return stopped();
    }
    // Two layers are tested: an error from waiting, which has its own message, and a wait that
    // ended without an exit status.
    if (!status || !*status) {
        discard();
        return failed(status ? std::string("FFmpeg failed") : status.error().message());
    }

    // 10.–11.
    if (!(*status)->success() || outputs.io_failed) {
        discard();
        return failed(failure_message(platform::decode_utf8_lossy(outputs.stderr_kept)));
    }
    // This FFmpeg exits 0 when the end of the file could not be written (a full disk): what it
    // said and what it wrote decide.
    const std::string errors = platform::decode_utf8_lossy(outputs.stderr_kept);
    if (auto refused = write_failure(errors)) {
        discard();
        return failed(*refused);
    }
    // Frames are written to a folder, which check_written_file() would refuse as not being a
    // regular file.
    if (!frames) {
        if (auto refused = check_written_file(temporary)) {
            discard();
            return failed(*refused);
        }
    }
    // Complete: from here on a kill leaves the part for the next start to place.
    parts.stage = RunningParts::Stage::complete;
    note_running_parts(job.id, parts);
    reached("complete");
    auto placed = place_claimed_output(temporary, *claim);
    if (!placed) {
        // The part stays whole, and noted: the next start tries its name again.
        return failed(placed.error().message());
    }
    // Only now, with the output under its final name, may the note go; dropping it earlier would
    // leave a killed run's part unknown to the next start.
    forget_running_parts(job.id);
    if (frames) return ConversionOutput{*placed, folder_bytes(*placed)};
    const auto size = fs::file_size(*placed, ec);
    if (ec) return failed(ec.message());
    return ConversionOutput{*placed, size};
}

}  // namespace kestova::converter
