#include "kestova/recorder/recording.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>
#include <tuple>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kestova/common/text.hpp"
#include "kestova/converter/conversion_args.hpp"
#include "kestova/converter/conversion_job.hpp"
#include "kestova/converter/output_names.hpp"
#include "kestova/platform/disk.hpp"
#include "kestova/platform/files.hpp"
#include "kestova/platform/window_lookup.hpp"

namespace kestova::recorder {

namespace fs = std::filesystem;
using converter::file_argument;

struct SegmentProgress {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<std::chrono::steady_clock::time_point> at;  // the first written frame
    std::chrono::microseconds written{0};                     // the output's time written by now
    bool ended = false;                                       // FFmpeg's error output ended
    // The segment was taken as started while its FFmpeg had not ended: a later end is a death.
    // Set and read with `ended` under `mutex`, so that one of the two always comes first.
    bool confirmed = false;
};

namespace {

constexpr std::size_t kErrorChars = 300;
constexpr std::size_t kStderrCap = 64 * 1024;
constexpr int kPlacingAttempts = 100;

std::string num(int64_t n) { return std::to_string(n); }

void remove_quietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

std::string first_chars(std::string_view text) { return std::string(text::first_scalars(text, kErrorChars)); }

}  // namespace

uint32_t recording_kbps(const RecordingPlan& plan) {
    const double pixels = plan.source == "window" ? 1920.0 * 1080.0 : static_cast<double>(plan.width) * plan.height;
    const double factor = plan.quality == "high" ? 0.14 : plan.quality == "original" ? 0.25 : 0.08;
    const double k = pixels * plan.fps * factor / 1000.0;
    const double whole = std::floor(std::clamp(k, 0.0, 4294967295.0));
    return std::clamp<uint32_t>(static_cast<uint32_t>(whole), 1000, 60000);
}

std::string segment_name(std::size_t n) {
    char name[32];
    std::snprintf(name, sizeof name, "part-%03zu.mkv", n);
    return name;
}

Args segment_arguments(const RecordingPlan& plan, const std::string& encoder, const std::string& display,
                       std::optional<uint32_t> window_id, const std::optional<fs::path>& sound, const fs::path& segment) {
    // Both inputs are read from their first packet on: analysing the grab for frame rates would take
    // some twenty frames before the sound input is even opened, and the sound would start that much
    // early against the picture.
    // The progress lines on standard output tell when the first frame is written: the segment's
    // recorded time starts there.
    Args a{"-hide_banner", "-loglevel", "error", "-y", "-nostats", "-progress", "pipe:1", "-stats_period", "0.05",
           "-thread_queue_size", "512", "-probesize", "32",
           "-analyzeduration", "0", "-f", "x11grab", "-framerate", num(plan.fps), "-draw_mouse", plan.cursor ? "1" : "0"};
    if (window_id) {
        a.insert(a.end(), {"-window_id", num(*window_id), "-i", display});
    } else {
        a.insert(a.end(), {"-video_size", num(plan.width) + "x" + num(plan.height), "-grab_x", num(plan.x), "-grab_y",
                           num(plan.y), "-i", display});
    }
    if (sound) {
        // The raw sound arrives at its own pace: probing it for FFmpeg's usual 5 MB would hold the
        // start back for seconds while the picture piles up.
        a.insert(a.end(), {"-thread_queue_size", "1024", "-probesize", "32", "-analyzeduration", "0", "-f", "f32le",
                           "-ar", "48000", "-ac", "2", "-protocol_whitelist", "file", "-i", file_argument(*sound)});
    }
    a.insert(a.end(), {"-map", "0:v"});
    if (sound) a.insert(a.end(), {"-map", "1:a"});
    a.insert(a.end(), {"-vf", "crop=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p", "-c:v", encoder});
    if (encoder == "h264_qsv") a.insert(a.end(), {"-preset", "veryfast"});
    if (encoder == "h264_nvenc") a.insert(a.end(), {"-preset", "p4", "-tune", "ll"});
    // The software encoder of Linux keeps up with a live grab only at a fast preset, and it must not
    // hold frames back: FFmpeg reads next from the input whose output has muxed the least, so the
    // sound is read only as far as the picture has left the encoder, and what is still queued when
    // "q" comes is dropped. x264's usual frame threads, look-ahead and B-frames hold about 1.2 s
    // (36 frames at 30 fps here), which the sound lost at the end of every segment.
    if (encoder == "libx264") a.insert(a.end(), {"-preset", "veryfast", "-tune", "zerolatency"});
    const uint64_t k = recording_kbps(plan);
    a.insert(a.end(), {"-b:v", num(k) + "k", "-maxrate", num(k + k / 2) + "k", "-bufsize", num(2 * k) + "k", "-g",
                       num(2 * plan.fps)});
    if (sound) a.insert(a.end(), {"-c:a", "aac", "-b:a", "160k"});
    a.insert(a.end(), {"-f", "matroska", file_argument(segment)});
    return a;
}

std::string concat_list(const std::vector<fs::path>& segments) {
    std::string out;
    for (const auto& s : segments) {
        out += "file '";
        for (char c : s.string()) {
            if (c == '\'') {
                out += "'\\''";
            } else {
                out += c;
            }
        }
        out += "'\n";
    }
    return out;
}

Args final_arguments(const RecordingPlan& plan, const fs::path& input, bool is_list, const fs::path& part,
                     uint64_t length_ms) {
    Args a{"-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
    if (is_list) a.insert(a.end(), {"-f", "concat", "-safe", "0"});
    a.insert(a.end(), {"-protocol_whitelist", "file", "-i", file_argument(input)});
    const auto& f = plan.format;
    if (f == "mp4") {
        a.insert(a.end(), {"-map", "0", "-c", "copy", "-movflags", "+faststart", "-f", "mp4"});
    } else if (f == "mkv") {
        a.insert(a.end(), {"-map", "0", "-c", "copy", "-f", "matroska"});
    } else if (f == "webm") {
        a.insert(a.end(), {"-map", "0:v", "-map", "0:a?", "-c:v", "libvpx-vp9", "-b:v", "0", "-crf", "33", "-deadline",
                           "good", "-cpu-used", "5", "-row-mt", "1", "-c:a", "libopus", "-b:a", "128k", "-f", "webm"});
    } else {
        a.insert(a.end(), {"-map", "0:v", "-vf",
                           // A recording stopped within a frame of its start holds one frame:
                           // "pass" keeps it where the rate change would drop it and write nothing.
                           "fps=" + num(std::min<uint32_t>(plan.fps, 15)) + ":eof_action=pass" +
                               ",scale='min(960,iw)':-2:flags=lanczos,split[a][b];[a]palettegen=stats_mode=diff[p];"
                               "[b][p]paletteuse=dither=bayer",
                           "-loop", "0", "-f", "gif"});
    }
    if (length_ms > 0) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%llu.%03llu", static_cast<unsigned long long>(length_ms / 1000),
                      static_cast<unsigned long long>(length_ms % 1000));
        a.insert(a.end(), {"-t", seconds});
    }
    a.push_back(file_argument(part));
    return a;
}

// ---- segments ------------------------------------------------------------------------------------

namespace {

// Until what FFmpeg has written reaches the moment of this call, or it ended, or kCatchUpLimit
// passed: at "q" it drops what it grabbed but has not encoded yet.
void wait_until_written(const RunningSegment& segment) {
    if (!segment.written) return;
    auto& progress = *segment.written;
    const auto now = std::chrono::steady_clock::now();
    std::unique_lock lock(progress.mutex);
    if (!progress.at) return;
    const auto target = std::chrono::duration_cast<std::chrono::microseconds>(now - *progress.at);
    progress.changed.wait_until(lock, now + kCatchUpLimit, [&] { return progress.ended || progress.written >= target; });
}

void end_segment(ActiveRecording& recording, bool quit_first) {
    auto segment = std::move(recording.running);
    if (!segment) return;
    segment->closing->store(true);
    if (segment->job) {
        if (quit_first) {
            wait_until_written(*segment);
            (void)segment->job->write_stdin("q");
            segment->job->close_stdin();
            auto ended = segment->job->wait(platform::Deadline::after(kQuitGrace));
            if (!ended || !*ended) segment->job->kill();
        } else {
            segment->job->kill();
        }
        (void)segment->job->wait(platform::Deadline::never());
    }
    if (segment->sound) segment->sound->stop();
    if (segment->reader.joinable()) segment->reader.join();
    if (segment->progress.joinable()) segment->progress.join();
    segment->job.reset();
    remove_quietly(segment->fifo);
}

}  // namespace

ActiveRecording::~ActiveRecording() { end_segment(*this, false); }

void close_segment(ActiveRecording& recording) { end_segment(recording, true); }
void kill_segment(ActiveRecording& recording) { end_segment(recording, false); }

Result<std::chrono::steady_clock::time_point> run_recording_segment(
    ActiveRecording& recording, std::shared_ptr<std::atomic<bool>> mic_muted, SourceFactory sources,
    std::function<void(uint64_t, std::string)> on_died) {
    const std::size_t n = recording.segments.size();
    const fs::path segment = recording.temporary / segment_name(n);
    auto running = std::make_unique<RunningSegment>();
    std::optional<fs::path> fifo;
    if (recording.plan.with_sound()) {
        char name[32];
        std::snprintf(name, sizeof name, "sound-%03zu.f32", n);
        fifo = recording.temporary / name;
        remove_quietly(*fifo);  // left by an earlier attempt of this number
        auto sound = SoundCapture::start(*fifo, recording.plan.system_audio, recording.plan.mic, mic_muted, sources);
        if (!sound) return fail(std::move(sound.error()));
        running->sound = std::move(*sound);
        running->fifo = *fifo;
        // The picture starts once the sound does: until then a monitor gives nothing, and the
        // recording would begin with the silence of the output's render-ahead.
        (void)running->sound->wait_until_heard(kSoundConnect);
    }
    platform::ProcessSpec spec;
    spec.program = recording.ffmpeg;
    spec.arguments = segment_arguments(recording.plan, recording.encoder, platform::current_display(), recording.window_id,
                                       fifo, segment);
    spec.stdin_mode = platform::Stdio::pipe;
    spec.stdout_mode = platform::Stdio::pipe;
    spec.stderr_mode = platform::Stdio::pipe;
    spec.below_normal_priority = false;  // a live grab must keep up
    auto job = platform::spawn_in_kill_job(spec);
    if (!job) {
        if (running->sound) running->sound->stop();
        if (fifo) remove_quietly(*fifo);
        return fail(std::move(job.error()));
    }
    running->started = std::chrono::steady_clock::now();
    const int err_fd = job->take_stderr();
    const int out_fd = job->take_stdout();
    running->job.emplace(std::move(*job));
    const uint64_t generation = ++recording.generation;
    auto first = std::make_shared<SegmentProgress>();
    running->written = first;
    running->closing = std::make_shared<std::atomic<bool>>(false);
    auto text = running->error_text;
    running->reader = std::thread([err_fd, text, first, generation, on_died, closed = running->closing] {
        char buffer[16384];
        for (;;) {
            const ssize_t r = ::read(err_fd, buffer, sizeof buffer);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            if (text->size() < kStderrCap) text->append(buffer, static_cast<std::size_t>(std::min<ssize_t>(r, kStderrCap - text->size())));
        }
        ::close(err_fd);
        bool died = false;
        {
            std::lock_guard lock(first->mutex);
            first->ended = true;
            died = first->confirmed;
        }
        first->changed.notify_all();
        // An end after the segment was confirmed is a death; before, the start itself fails with
        // the text.
        if (died && !closed->load() && on_died) on_died(generation, platform::decode_utf8_lossy(*text));
    });
    // Drained to its end, so that FFmpeg never waits on a full pipe.
    running->progress = std::thread([out_fd, first, spawned = running->started] {
        char buffer[4096];
        std::string line;
        long frames = 0;
        for (;;) {
            const ssize_t r = ::read(out_fd, buffer, sizeof buffer);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            for (ssize_t i = 0; i < r; ++i) {
                if (buffer[i] != '\n') {
                    if (line.size() < 256) line += buffer[i];
                    continue;
                }
                // "frame=N" opens a block; its "out_time_us=" says how much was written by now.
                if (line.rfind("frame=", 0) == 0) frames = std::atol(line.c_str() + 6);
                if (line.rfind("out_time_us=", 0) == 0 && frames > 0) {
                    const auto written = std::chrono::microseconds(std::max(0LL, std::atoll(line.c_str() + 12)));
                    std::lock_guard lock(first->mutex);
                    if (!first->at)
                        first->at = std::max(spawned, std::chrono::steady_clock::now() -
                                                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(written));
                    first->written = written;
                    first->changed.notify_all();
                }
                line.clear();
            }
        }
        ::close(out_fd);
    });

    // Confirmed by its first written frame, where its recorded time starts. An FFmpeg that ends
    // before it has written one has recorded nothing and fails the start, however long it took to
    // end (a loaded machine can take more than a second to reach an encoder it lacks); one still
    // running without a frame after kFirstFrameLimit is taken as started then.
    // Whether FFmpeg has ended is told by its error output's end, which the reader has seen, or by
    // its exit: the kernel closes a dying process's files before it signals the exit, so the exit
    // alone can still say "running" for a while after the output ended. Both are read and the
    // segment confirmed under the lock the reader takes to tell the end, so an FFmpeg that ended
    // first is never confirmed, and one that ends after is told as a death.
    std::optional<std::chrono::steady_clock::time_point> first_frame;
    bool still_running = false;
    {
        std::unique_lock lock(first->mutex);
        first->changed.wait_until(lock, running->started + kFirstFrameLimit, [&] { return first->at || first->ended; });
        first_frame = first->at;
        if (!first->ended) {
            auto exited = running->job->wait(platform::Deadline::after(std::chrono::milliseconds(0)));
            still_running = !exited || !*exited;  // a failed question counts as running
            first->confirmed = still_running;
        }
    }
    if (still_running) {
        recording.segments.push_back(segment);
        const auto started = first_frame.value_or(std::chrono::steady_clock::now());
        recording.running = std::move(running);
        return started;
    }
    // Ended before it was confirmed.
    running->closing->store(true);
    running->job->kill();
    (void)running->job->wait(platform::Deadline::never());
    if (running->sound) running->sound->stop();
    if (running->reader.joinable()) running->reader.join();
    if (running->progress.joinable()) running->progress.join();
    const std::string message = std::string(text::trim_white(platform::decode_utf8_lossy(*text)));
    running->job.reset();
    remove_quietly(segment);
    if (fifo) remove_quietly(*fifo);
    return fail("record_failed: " + first_chars(message));
}

// ---- the private folder's own files ------------------------------------------------------------

namespace {

constexpr std::string_view kFolderPrefix = ".kestova-rec-";
constexpr const char* kListName = "list.txt";
// The mark while it is written: "joined.<join folder>", synced, then renamed into place.
constexpr std::string_view kMarkDraftPrefix = "joined.";
constexpr std::size_t kPlanFileLimit = 64;
// The longest mark: the join folder's name and three numbers of at most 20 digits each.
constexpr std::size_t kMarkLimit = 128;
// A folder holding more recorder names than this is not examined: a recording has one segment per
// start and resume, and each costs a prober run.
constexpr std::size_t kMaxSegments = 1000;
// Entries looked at in one folder before it counts as not examined.
constexpr std::size_t kMaxEntries = 4 * kMaxSegments;
// The longest time the prober may take over one folder's segments.
constexpr std::chrono::seconds kExamineBudget{120};

std::atomic<FinishPointHook> finish_point_hook{nullptr};

void finish_point(const char* point) {
    if (const auto hook = finish_point_hook.load()) hook(point);
}

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool all_alnum(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

// "<prefix><3 or more digits><suffix>".
bool numbered_name(std::string_view name, std::string_view prefix, std::string_view suffix) {
    if (name.size() < prefix.size() + 3 + suffix.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - suffix.size()) != suffix)
        return false;
    return all_digits(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
}

bool is_segment_name(std::string_view name) { return numbered_name(name, "part-", ".mkv"); }
bool is_sound_name(std::string_view name) { return numbered_name(name, "sound-", ".f32"); }

bool is_format(std::string_view f) { return f == "mp4" || f == "mkv" || f == "webm" || f == "gif"; }

bool is_part_name(std::string_view name) {
    constexpr std::string_view prefix = "final.part.";
    return name.substr(0, prefix.size()) == prefix && is_format(name.substr(prefix.size()));
}

std::error_code last_error() { return {errno, std::system_category()}; }

// An error's text as a person may see it: its message and causes, never a back trace.
std::string plain_text(const Error& error) { return format_error_text(error.message(), error.causes(), std::nullopt); }

// Files found by name in a recording folder (the plan, the mark, segments, a join) are read
// through `platform::open_regular_file` / `read_regular_file`: never through a link at their name,
// never waiting on a FIFO, only regular files. Other names of such a file (a backup's hard links)
// are accepted: reading it changes nothing.

// Flushes a file or a folder (its names) to the disk. A folder is opened through a link at its
// name (a recordings folder may be one); a file system that cannot flush a folder (EINVAL, ENOTSUP,
// ENOSYS: some FUSE and network mounts) has nothing to flush.
std::error_code sync_path(const fs::path& path, bool folder) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : O_NOFOLLOW | O_NONBLOCK));
    if (fd < 0) return last_error();
    std::error_code ec;
    if (::fsync(fd) != 0 && !(folder && (errno == EINVAL || errno == ENOTSUP || errno == ENOSYS)))
        ec = last_error();
    ::close(fd);
    return ec;
}

// Writes `bytes` into a file created at `path` exclusively (never through a link, never over
// anything), flushed to the disk when `synced`; a file that cannot be written whole is removed again.
Status write_new_file(const fs::path& path, std::string_view bytes, unsigned mode = 0600, bool synced = false) {
    auto fd = platform::create_exclusive_file(path, mode);
    if (!fd) return fail(path.string() + ": " + fd.error().message());
    const auto failed = [&](std::error_code ec, bool open) {
        if (open) ::close(*fd);
        ::unlink(path.c_str());
        return fail(path.string() + ": " + ec.message());
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(*fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return failed(n < 0 ? last_error() : std::make_error_code(std::errc::io_error), true);
        done += static_cast<std::size_t>(n);
    }
    if (synced && ::fsync(*fd) != 0) return failed(last_error(), true);
    if (::close(*fd) != 0) return failed(last_error(), false);
    return {};
}

// Removes the entries of the folder open at `dir` that `own` names, each only when it is what the
// recorder makes there: a regular file (its other names, a backup's hard links, keep it) or a FIFO
// for the sound, never a link or a folder.
void remove_own_entries(int dir, const std::function<bool(std::string_view)>& own, bool with_fifos) {
    const int listing = ::dup(dir);
    if (listing < 0) return;
    DIR* d = ::fdopendir(listing);
    if (!d) {
        ::close(listing);
        return;
    }
    ::rewinddir(d);  // the copy shares the offset that an earlier listing left at the end
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
        if (own(e->d_name)) names.emplace_back(e->d_name);
    }
    ::closedir(d);
    for (const auto& name : names) {
        struct stat st {};
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const bool fifo = with_fifos && S_ISFIFO(st.st_mode) && is_sound_name(name);
        if (S_ISREG(st.st_mode) || fifo) ::unlinkat(dir, name.c_str(), 0);
    }
}

int open_folder(const fs::path& folder) { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }

bool is_joining_name(std::string_view name) {
    constexpr std::string_view prefix = "joining-";
    return name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix && all_alnum(name.substr(prefix.size()));
}

// Empties a join's own folder of what the join wrote there and removes it.
void remove_joining_folder(int temporary, const char* name) {
    const int joining = ::openat(temporary, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (joining < 0) return;
    remove_own_entries(joining, [](std::string_view n) { return n == kListName || is_part_name(n); }, false);
    ::close(joining);
    ::unlinkat(temporary, name, AT_REMOVEDIR);
}

void remove_joining_folders(int temporary) {
    std::vector<std::string> names;
    if (const int listing = ::dup(temporary); listing >= 0) {
        DIR* d = ::fdopendir(listing);
        if (!d) {
            ::close(listing);
            return;
        }
        ::rewinddir(d);  // the copy shares the offset that an earlier listing left at the end
        while (const dirent* e = ::readdir(d)) {
            if (is_joining_name(e->d_name)) names.emplace_back(e->d_name);
        }
        ::closedir(d);
    }
    for (const auto& name : names) remove_joining_folder(temporary, name.c_str());
}

// A fresh folder of the join's own (mkdtemp: 0700, a new name) in the recording folder, where the
// join list and FFmpeg's output are created: nothing found in the recording folder is written to.
Result<fs::path> make_joining_folder(const fs::path& temporary) {
    std::string tmpl = (temporary / "joining-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return fail(tmpl + ": " + std::strerror(errno));
    return fs::path(tmpl);
}

// A regular file's identity: the mark names the joined file by it, so that it is known wherever a
// move or a copy took it.
struct FileId {
    uint64_t dev = 0, ino = 0, size = 0;
    bool operator==(const FileId&) const = default;
};

FileId id_from(const struct stat& st) {
    return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size)};
}

// The identity of the regular file at `path` (not through a link); none for anything else.
std::optional<FileId> id_at(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return id_from(st);
}

// The name in `folder` (through a link at its name: a recordings folder may be one) of the file
// with identity `id`, if it has one there.
std::optional<fs::path> find_by_id(const fs::path& folder, const FileId& id) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return std::nullopt;
    DIR* d = ::fdopendir(dir);
    if (!d) {
        ::close(dir);
        return std::nullopt;
    }
    std::optional<fs::path> found;
    while (const dirent* e = ::readdir(d)) {
        if (static_cast<uint64_t>(e->d_ino) != id.ino) continue;
        struct stat st {};
        if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && id_from(st) == id) {
            found = folder / e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// The mark: the join folder's name, then the joined file's device, inode and size, and a line
// feed. An earlier version wrote the name alone; its file is then the join folder's.
struct Mark {
    std::string joining;
    std::optional<FileId> file;
};

std::string mark_text(const fs::path& joining, const FileId& id) {
    return joining.filename().string() + ' ' + std::to_string(id.dev) + ' ' + std::to_string(id.ino) + ' ' +
           std::to_string(id.size) + '\n';
}

std::optional<uint64_t> decimal(std::string_view s) {
    if (!all_digits(s) || s.size() > 20) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (v > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
        v = v * 10 + digit;
    }
    return v;
}

// The mark of the recording folder; none when there is none, or what stands at its name is no
// mark (a link, a FIFO, a folder, an empty or garbled file).
std::optional<Mark> read_mark(const fs::path& temporary) {
    const auto text = platform::read_regular_file(temporary / kJoinedMark, kMarkLimit);
    if (!text || text->empty() || text->back() != '\n') return std::nullopt;
    std::vector<std::string_view> words;
    std::string_view rest(text->data(), text->size() - 1);
    while (!rest.empty()) {
        const auto space = rest.find(' ');
        words.push_back(rest.substr(0, space));
        if (space == std::string_view::npos) break;
        rest.remove_prefix(space + 1);
        if (rest.empty()) return std::nullopt;  // a trailing blank
    }
    if ((words.size() != 1 && words.size() != 4) || !is_joining_name(words[0])) return std::nullopt;
    Mark mark{std::string(words[0]), std::nullopt};
    if (words.size() == 4) {
        const auto dev = decimal(words[1]), ino = decimal(words[2]), size = decimal(words[3]);
        if (!dev || !ino || !size) return std::nullopt;
        mark.file = FileId{*dev, *ino, *size};
    }
    return mark;
}

bool is_mark_draft_name(std::string_view name) {
    return name.substr(0, kMarkDraftPrefix.size()) == kMarkDraftPrefix && is_joining_name(name.substr(kMarkDraftPrefix.size()));
}

// Writes the mark naming the join folder `joining` and the file `id`: drafted beside it under a
// name of the join's, synced, renamed over what stands at the mark's name when that holds nothing (a link, a
// FIFO, a device, an empty folder, a file of at most a mark's size: a garbled mark), and the
// recording folder synced. Anything else there is kept, and the mark is not written.
Status write_mark(const fs::path& temporary, const fs::path& joining, const FileId& id) {
    const fs::path draft = temporary / (std::string(kMarkDraftPrefix) + joining.filename().string());
    const fs::path at = temporary / kJoinedMark;
    struct stat st {};
    if (::lstat(draft.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(draft.c_str());  // a draft of an earlier mark of this join
    if (auto drafted = write_new_file(draft, mark_text(joining, id), 0600, true); !drafted) return drafted;
    if (::lstat(at.c_str(), &st) == 0) {
        const bool holds_nothing = S_ISLNK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode) ||
                                   S_ISBLK(st.st_mode) || (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= kMarkLimit);
        if (S_ISDIR(st.st_mode)) {
            ::rmdir(at.c_str());  // only an empty one goes
        } else if (!holds_nothing) {
            ::unlink(draft.c_str());
            return fail(at.string() + ": " + std::make_error_code(std::errc::file_exists).message());
        }
    }
    if (::rename(draft.c_str(), at.c_str()) != 0) {
        const auto ec = last_error();
        ::unlink(draft.c_str());
        return fail(at.string() + ": " + ec.message());
    }
    if (const auto ec = sync_path(temporary, true)) return fail(temporary.string() + ": " + ec.message());
    return {};
}

}  // namespace

void set_finish_point_hook(FinishPointHook hook) { finish_point_hook.store(hook); }

fs::path recording_folder_template(const fs::path& folder, uint64_t start_ms) {
    return folder / (std::string(kFolderPrefix) + std::to_string(start_ms) + "-XXXXXX");
}

std::optional<uint64_t> recording_folder_start_ms(std::string_view name) {
    if (name.substr(0, kFolderPrefix.size()) != kFolderPrefix) return std::nullopt;
    const std::string_view rest = name.substr(kFolderPrefix.size());
    const auto dash = rest.find('-');
    const std::string_view ms = rest.substr(0, dash);
    if (ms.size() > 20 || !all_digits(ms)) return std::nullopt;
    // The current form ends in mkdtemp's six letters; the earlier one had no tail.
    if (dash != std::string_view::npos) {
        const std::string_view tail = rest.substr(dash + 1);
        if (tail.size() != 6 || !all_alnum(tail)) return std::nullopt;
    }
    return decimal(ms);
}

bool is_recording_folder_name(std::string_view name) { return recording_folder_start_ms(name).has_value(); }

std::string recording_stem(std::string_view word, uint64_t start_ms) {
    const auto seconds = static_cast<std::time_t>(start_ms / 1000);
    std::tm local {};
    if (!::localtime_r(&seconds, &local)) {
        const std::time_t now = std::time(nullptr);
        ::localtime_r(&now, &local);
    }
    char when[64];
    std::snprintf(when, sizeof when, " %d-%02d-%02d %02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min);
    return std::string(word) + when;
}

void remove_recording_folder(const fs::path& temporary) {
    int dir = open_folder(temporary);
    if (dir < 0 && errno == EACCES) {
        // A folder of ours made unreadable: opened up again so that it can go.
        struct stat st {};
        if (::lstat(temporary.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
            ::chmod(temporary.c_str(), 0700);
            dir = open_folder(temporary);
        }
    }
    if (dir < 0) return;
    // The plan goes first: a removal cut off leaves no folder that a later start would take for a
    // recording to save; the mark goes last, so that a finished one is still known as finished.
    remove_own_entries(dir, [](std::string_view n) { return n == kPlanFileName; }, false);
    remove_own_entries(dir, [](std::string_view n) {
        return is_segment_name(n) || is_sound_name(n) || n == kListName || is_part_name(n) || is_mark_draft_name(n);
    }, true);
    remove_joining_folders(dir);
    remove_own_entries(dir, [](std::string_view n) { return n == kJoinedMark; }, false);
    ::close(dir);
    ::rmdir(temporary.c_str());
}

// ---- finishing -----------------------------------------------------------------------------------

std::vector<fs::path> usable_segments(const std::vector<fs::path>& segments) {
    std::vector<fs::path> usable;
    for (const auto& s : segments) {
        auto fd = platform::open_regular_file(s, platform::OtherNames::accepted);
        if (!fd) continue;
        struct stat st {};
        const bool big_enough = ::fstat(*fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > kUsableSegmentBytes;
        ::close(*fd);
        if (big_enough) usable.push_back(s);
    }
    return usable;
}

namespace {

fs::path prober_beside(const fs::path& ffmpeg);
double media_seconds(const fs::path& ffprobe, const fs::path& file);

// Where a move across file systems copies the joined file first: "<recording folder>.<format>",
// beside the folder, on the recordings folder's own file system.
fs::path copy_path(const fs::path& temporary, const std::string& format) {
    return temporary.parent_path() / (temporary.filename().string() + "." + format);
}

// Copies the regular file `from` into a file created at `to` exclusively (never through a link),
// with the permissions of a new file, flushed to the disk; the copy's identity. A copy that cannot
// be made whole is removed again.
Result<FileId> copy_into(const fs::path& from, const fs::path& to) {
    auto in = platform::open_regular_file(from, platform::OtherNames::accepted);
    if (!in) return fail(from.string() + ": " + in.error().message());
    auto out = platform::create_exclusive_file(to, 0666);
    if (!out) {
        ::close(*in);
        return fail(to.string() + ": " + out.error().message());
    }
    struct stat made {};
    if (::fstat(*out, &made) != 0) {
        const auto ec = last_error();
        ::close(*in);
        ::close(*out);
        ::unlink(to.c_str());
        return fail(to.string() + ": " + ec.message());
    }
    std::error_code ec;
    std::vector<char> buffer(1 << 18);
    for (;;) {
        const ssize_t n = ::read(*in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ec = last_error();
        if (n <= 0) break;
        for (ssize_t done = 0; !ec && done < n;) {
            const ssize_t w = ::write(*out, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) ec = w < 0 ? last_error() : std::make_error_code(std::errc::io_error);
            else done += w;
        }
        if (ec) break;
    }
    struct stat source {}, copy {};
    if (!ec && ::fsync(*out) != 0) ec = last_error();
    if (!ec && (::fstat(*in, &source) != 0 || ::fstat(*out, &copy) != 0)) ec = last_error();
    if (!ec && copy.st_size != source.st_size) ec = std::make_error_code(std::errc::io_error);
    ::close(*in);
    if (::close(*out) != 0 && !ec) ec = last_error();
    if (ec) {
        // Only the file made here goes: the same inode at that name.
        if (const auto now = id_at(to); now && now->dev == uint64_t(made.st_dev) && now->ino == uint64_t(made.st_ino))
            ::unlink(to.c_str());
        return fail(to.string() + ": " + ec.message());
    }
    return id_from(copy);
}

// The joined file `part` (with identity `id`) of a folder on another file system than the
// recordings folder: copied beside the folder, checked, and named in the mark before anything of
// the folder goes. A copy that an earlier run left unfinished (the mark did not name it yet) is
// the recorder's own and goes first.
Result<std::pair<fs::path, FileId>> copy_across(const fs::path& temporary, const fs::path& part, const std::string& format) {
    const fs::path copy = copy_path(temporary, format);
    struct stat st {};
    if (::lstat(copy.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(copy.c_str());
    auto made = copy_into(part, copy);
    if (!made) return fail(std::move(made.error()));
    if (auto marked = write_mark(temporary, part.parent_path(), *made); !marked) {
        if (id_at(copy) == *made) ::unlink(copy.c_str());
        return fail(std::move(marked.error()));
    }
    finish_point("copied");
    return std::pair(copy, *made);
}

// Moves the whole joined file `file` (identity `id`: the join's part in the marked recording
// folder, or its copy beside the folder) to a free name in the plan's folder, without replacing
// anything; across file systems by a copy. The folder goes only once the file at the final name
// is that file and its name is on the disk. A move that fails leaves the file and the mark where
// they are, for the next start to place. The answer's length is what the file lasts (the clock,
// counted from FFmpeg's first written frame, misses the grab's first moments), or the clock when
// the prober cannot tell.
Result<api::Recording> place_joined(const fs::path& temporary, fs::path file, FileId id, const RecordingPlan& plan,
                                    const std::string& stem, uint64_t recorded_ms, const fs::path& ffmpeg,
                                    const RegisterFile& register_file) {
    std::optional<fs::path> final_path;
    const fs::path copy = copy_path(temporary, plan.format);
    for (int attempt = 0; attempt < kPlacingAttempts && !final_path; ++attempt) {
        auto free = converter::unique_output_path(plan.folder, stem, std::string_view(plan.format));
        if (!free) return fail(converter::naming_error_text(free.error()));
        const auto ec = platform::move_file_no_replace(file, *free);
        if (!ec) {
            final_path = *free;
        } else if (ec == std::errc::cross_device_link && file != copy) {
            // The recording folder is on another file system than the recordings folder (a
            // union mount's branches, a mount inside the folder).
            auto copied = copy_across(temporary, file, plan.format);
            if (!copied) return fail(std::move(copied.error()));
            std::tie(file, id) = *copied;
        } else if (ec != std::errc::file_exists) {
            return fail(free->string() + ": " + ec.message());
        }
    }
    if (!final_path) return fail("too many files with the same name");
    if (id_at(*final_path) != id) return fail(final_path->string() + ": the file placed there is not the recording");
    if (const auto ec = sync_path(plan.folder, true)) return fail(plan.folder.string() + ": " + ec.message());
    finish_point("placed");
    remove_recording_folder(temporary);
    if (register_file) register_file(*final_path);
    const double lasts = ffmpeg.empty() ? 0 : media_seconds(prober_beside(ffmpeg), *final_path);
    return api::Recording{final_path->string(), lasts > 0 ? lasts : static_cast<double>(recorded_ms) / 1000.0, id.size,
                          plan.format};
}

}  // namespace

Result<api::Recording> finish_recording(ActiveRecording& recording, const std::string& stem, uint64_t recorded_ms,
                                        const RegisterFile& register_file) {
    const std::vector<fs::path> usable = usable_segments(recording.segments);
    if (usable.empty()) {
        remove_recording_folder(recording.temporary);
        return fail("nothing recorded");
    }
    const auto& plan = recording.plan;
    auto joining = make_joining_folder(recording.temporary);
    if (!joining) return fail(std::move(joining.error()));
    // Until the mark names it, a join that fails leaves nothing of its own behind.
    struct Unmarked {
        const fs::path& temporary;
        const fs::path& joining;
        bool kept = false;
        ~Unmarked() {
            if (kept) return;
            if (const int dir = open_folder(temporary); dir >= 0) {
                remove_joining_folder(dir, joining.filename().c_str());
                ::close(dir);
            }
        }
    } unmarked{recording.temporary, *joining};
    // Only plain names inside the private folder reach FFmpeg's join list (the list is read
    // relative to its own folder): the user's folder name, whatever it holds (a newline, a quote),
    // appears only in the final move.
    const fs::path part = *joining / ("final.part." + plan.format);
    fs::path input = usable.front();
    const bool is_list = usable.size() > 1;
    if (is_list) {
        std::vector<fs::path> names;
        for (const auto& u : usable) names.push_back(fs::path("..") / u.filename());
        input = *joining / kListName;
        if (auto written = write_new_file(input, concat_list(names)); !written)
            return fail(input.string() + ": the join list could not be written");
    }
    // FFmpeg writes (with -y) onto a file made here exclusively in the join's own folder, with the
    // permissions of a new file, which the recording keeps.
    if (auto claimed = write_new_file(part, "", 0666); !claimed) return fail(std::move(claimed.error()));
    platform::ProcessSpec spec;
    spec.program = recording.ffmpeg;
    // A stop waits for FFmpeg to write up to its moment, and a loaded machine's encoder then
    // writes a burst beyond it: the file ends with the time recorded.
    spec.arguments = final_arguments(plan, input, is_list, part, recorded_ms);
    spec.stderr_mode = platform::Stdio::pipe;
    spec.below_normal_priority = true;
    auto job = platform::spawn_in_kill_job(spec);
    if (!job) return fail(std::move(job.error()));
    std::string errors;
    {
        const int fd = job->stderr_fd();
        char buffer[16384];
        for (;;) {
            const ssize_t r = ::read(fd, buffer, sizeof buffer);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            if (errors.size() < kStderrCap) errors.append(buffer, static_cast<std::size_t>(r));
        }
    }
    auto status = job->wait(platform::Deadline::never());
    if (!status || !*status || !(*status)->success())
        return fail("finish_failed: " + first_chars(platform::decode_utf8_lossy(errors)));
    // FFmpeg ends with success after a trailer it could not write (a full disk, an output that
    // got no frame): the segments stay for another try rather than an unreadable file told saved.
    // The check flushes the file to the disk.
    auto unwritten = converter::write_failure(errors);
    if (!unwritten) unwritten = converter::check_written_file(part);
    if (unwritten) return fail("finish_failed: " + first_chars(*unwritten));
    const auto id = id_at(part);
    if (!id) return fail(part.string() + ": FFmpeg wrote no file");
    if (const auto ec = sync_path(*joining, true)) return fail(joining->string() + ": " + ec.message());
    // The mark says the join is whole, where, and which file it is: from here on a later start
    // places this file (or, once it has moved, finds it by its identity) and never joins the
    // segments a second time.
    if (auto marked = write_mark(recording.temporary, *joining, *id); !marked) return fail(std::move(marked.error()));
    unmarked.kept = true;
    finish_point("joined");
    // The final name is chosen now and taken without replacing anything: a file that appeared
    // under it meanwhile (another recording, a conversion, the user) moves on to the next name.
    return place_joined(recording.temporary, part, *id, plan, stem, recorded_ms, recording.ffmpeg, register_file);
}

}  // namespace kestova::recorder

// ---- recovery -----------------------------------------------------------------------------------

namespace kestova::recorder {

namespace {

// The prober shipped beside FFmpeg.
fs::path prober_beside(const fs::path& ffmpeg) {
    return ffmpeg.parent_path() / ("ffprobe" + ffmpeg.extension().string());
}

// What the prober printed when it ran to its end with success, or why it did not run to its end
// (it is missing, cannot start its program, was killed, took too long). Neither: it ran and could
// not read the file (it exits with 1 then).
struct Probed {
    std::optional<std::string> out;
    std::string failure;
};

Probed probe_out(const fs::path& ffprobe, Args arguments, const fs::path& file, platform::Deadline deadline) {
    arguments.insert(arguments.begin(), {"-v", "error"});
    arguments.push_back(file_argument(file));
    platform::ProcessSpec spec{ffprobe, std::move(arguments), platform::Stdio::null, platform::Stdio::pipe,
                               platform::Stdio::null, true};
    auto done = platform::run_to_completion(spec, 1 << 16, deadline, std::chrono::seconds(5));
    Probed probed;
    if (!done) {
        probed.failure = done.error().kind == platform::ReadFailure::timed_out ? "it took too long"
                                                                                : done.error().error.message();
    } else if (done->status.success()) {
        probed.out = std::move(done->outputs.stdout_bytes);
    } else if (done->status.code != 1) {
        probed.failure = done->status.describe();
    }
    return probed;
}

double seconds_in(const Probed& probed) {
    if (!probed.out) return 0;
    const double seconds = std::atof(probed.out->c_str());
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

Probed probe_length(const fs::path& ffprobe, const fs::path& file) {
    return probe_out(ffprobe, {"-show_entries", "format=duration", "-of", "csv=p=0"}, file,
                     platform::Deadline::after(std::chrono::seconds(60)));
}

double media_seconds(const fs::path& ffprobe, const fs::path& file) { return seconds_in(probe_length(ffprobe, file)); }

// The format and rate of the plan file the recorder wrote ("<format> <fps>" and a line feed); none
// when there is no such file (missing, a link, a FIFO, a device, too long, anything else).
std::optional<RecordingPlan> read_plan_file(const fs::path& temporary) {
    auto text = platform::read_regular_file(temporary / kPlanFileName, kPlanFileLimit);
    if (!text || text->empty() || text->back() != '\n') return std::nullopt;
    const std::string_view line(text->data(), text->size() - 1);
    const auto space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view format = line.substr(0, space), fps = line.substr(space + 1);
    if (!is_format(format) || (fps != "24" && fps != "30" && fps != "60")) return std::nullopt;
    RecordingPlan plan;
    plan.format = std::string(format);
    plan.fps = static_cast<uint32_t>(std::stoul(std::string(fps)));
    return plan;
}

// Whether a segment is a regular file larger than 1024 bytes that starts like Matroska (the EBML
// magic): anything else needs no prober to be unusable.
bool may_hold_a_frame(const fs::path& segment) {
    auto fd = platform::open_regular_file(segment, platform::OtherNames::accepted);
    if (!fd) return false;
    struct stat st {};
    unsigned char magic[4] = {};
    const bool read = ::fstat(*fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > kUsableSegmentBytes &&
                      ::read(*fd, magic, sizeof magic) == static_cast<ssize_t>(sizeof magic);
    ::close(*fd);
    return read && magic[0] == 0x1A && magic[1] == 0x45 && magic[2] == 0xDF && magic[3] == 0xA3;
}

api::RecoveredRecording answer_for(const fs::path& temporary, const char* outcome) {
    api::RecoveredRecording answer;
    answer.folder = temporary.string();
    answer.outcome = outcome;
    return answer;
}

api::RecoveredRecording failed_answer(const fs::path& temporary, std::string error) {
    auto answer = answer_for(temporary, "failed");
    answer.error = std::move(error);
    return answer;
}

// A placed recording, with the length the prober reads from it.
api::RecoveredRecording saved_answer(const fs::path& temporary, api::Recording recording, const fs::path& ffprobe) {
    recording.duration = media_seconds(ffprobe, recording.path);
    auto answer = answer_for(temporary, "saved");
    answer.recording = std::move(recording);
    return answer;
}

// A folder with a mark: the marked file is the recording, wherever it is. Found under a name in the
// recordings folder, it was placed (a stop or a recovery ended before removing the folder): saved,
// and the folder goes. Its copy across file systems takes a free name. The join's own file is
// placed when the prober reads it as a whole media file. None: the mark leads to no usable join
// (its join folder is missing or not the folder's own, its file is gone, empty or no media), and
// the segments are recovered as if there were no mark.
std::optional<api::RecoveredRecording> recover_marked(const fs::path& temporary, const Mark& mark, const RecordingPlan& plan,
                                                      const std::string& stem, const fs::path& ffprobe,
                                                      const RegisterFile& register_file) {
    const fs::path joining = temporary / mark.joining;
    struct stat folder {};
    if (::lstat(joining.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != ::geteuid())
        return std::nullopt;
    // On the disk before anything is done after it: a mark that a crash left only in memory
    // would otherwise name a file the disk never held.
    (void)sync_path(temporary / kJoinedMark, false);
    (void)sync_path(temporary, true);
    const fs::path part = joining / ("final.part." + plan.format);
    const auto part_id = id_at(part);
    const std::optional<FileId> id = mark.file ? mark.file : part_id;  // an earlier version's mark names no file
    if (!id) return std::nullopt;
    if (const auto found = find_by_id(plan.folder, *id)) {
        if (*found == copy_path(temporary, plan.format)) {
            auto placed = place_joined(temporary, *found, *id, plan, stem, 0, {}, register_file);
            if (!placed) return failed_answer(temporary, plain_text(placed.error()));
            return saved_answer(temporary, std::move(*placed), ffprobe);
        }
        remove_recording_folder(temporary);
        if (register_file) register_file(*found);
        return saved_answer(temporary, api::Recording{found->string(), 0, id->size, plan.format}, ffprobe);
    }
    if (part_id != id) return std::nullopt;
    const auto probed = probe_length(ffprobe, part);
    if (!probed.failure.empty())
        return failed_answer(temporary, "the joined file could not be examined: " + ffprobe.string() + ": " + probed.failure);
    if (seconds_in(probed) <= 0) return std::nullopt;
    auto placed = place_joined(temporary, part, *id, plan, stem, 0, {}, register_file);  // measured below
    if (!placed) return failed_answer(temporary, plain_text(placed.error()));
    return saved_answer(temporary, std::move(*placed), ffprobe);
}

}  // namespace

Status write_plan_file(const fs::path& temporary, const RecordingPlan& plan) {
    return write_new_file(temporary / kPlanFileName, plan.format + ' ' + std::to_string(plan.fps) + '\n');
}

std::optional<api::RecoveredRecording> recover_folder(const fs::path& temporary, const fs::path& ffmpeg,
                                                      const std::string& stem, bool remove_lost,
                                                      const RegisterFile& register_file) {
    struct stat st {};
    if (::lstat(temporary.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return std::nullopt;
    auto plan = read_plan_file(temporary);
    const auto mark = read_mark(temporary);
    if (!plan) {
        // Without a plan the folder is the recorder's only when it is marked: a removal that was
        // cut off after the file was placed, which goes on.
        if (mark) remove_recording_folder(temporary);
        return std::nullopt;
    }
    plan->folder = temporary.parent_path();
    const fs::path ffprobe = prober_beside(ffmpeg);
    if (mark) {
        if (auto marked = recover_marked(temporary, *mark, *plan, stem, ffprobe, register_file)) return marked;
    }

    std::vector<fs::path> parts;
    std::size_t entries = 0;
    std::error_code ec;
    for (fs::directory_iterator it(temporary, ec), end; !ec && it != end; it.increment(ec)) {
        if (++entries > kMaxEntries) return failed_answer(temporary, "the folder holds too many files to examine");
        const std::string name = it->path().filename().string();
        if (is_segment_name(name)) parts.push_back(it->path());
    }
    if (ec) return failed_answer(temporary, temporary.string() + ": " + ec.message());
    if (parts.size() > kMaxSegments) return failed_answer(temporary, "the folder holds too many segments to examine");
    std::sort(parts.begin(), parts.end());

    // Only a prober that ran and found no frame makes a segment unusable: one that cannot run (it
    // is missing, broken, killed) or takes too long leaves the folder whole for a later try.
    const auto deadline = platform::Deadline::after(kExamineBudget);
    ActiveRecording recording;
    for (const auto& part : parts) {
        if (!may_hold_a_frame(part)) continue;
        const auto probed = probe_out(ffprobe, {"-select_streams", "v:0", "-read_intervals", "%+#1", "-show_entries",
                                                "packet=pts", "-of", "csv=p=0"}, part, deadline);
        if (!probed.failure.empty())
            return failed_answer(temporary, "the segments could not be examined: " + ffprobe.string() + ": " + probed.failure);
        if (probed.out && !text::trim_white(*probed.out).empty()) recording.segments.push_back(part);
    }
    if (recording.segments.empty()) {
        if (remove_lost) remove_recording_folder(temporary);
        return answer_for(temporary, "lost");
    }
    recording.plan = std::move(*plan);
    recording.ffmpeg = ffmpeg;
    recording.temporary = temporary;
    auto finished = finish_recording(recording, stem, 0, register_file);
    if (!finished) return failed_answer(temporary, plain_text(finished.error()));
    return saved_answer(temporary, std::move(*finished), ffprobe);
}

}  // namespace kestova::recorder
