#include "kestova/recorder/recording.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <system_error>

#include <unistd.h>

#include "kestova/common/text.hpp"
#include "kestova/converter/conversion_args.hpp"
#include "kestova/converter/conversion_job.hpp"
#include "kestova/converter/output_names.hpp"
#include "kestova/platform/disk.hpp"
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
};

namespace {

constexpr std::size_t kErrorChars = 300;
constexpr std::size_t kStderrCap = 64 * 1024;
constexpr int kPlacingAttempts = 100;

// Segment states shared with its reader thread.
enum SegmentState : int { starting = 0, confirmed = 1, ended_early = 3 };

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
    auto state = std::make_shared<std::atomic<int>>(starting);
    auto first = std::make_shared<SegmentProgress>();
    running->written = first;
    running->closing = std::make_shared<std::atomic<bool>>(false);
    auto text = running->error_text;
    running->reader = std::thread([err_fd, text, state, first, generation, on_died, closed = running->closing] {
        char buffer[16384];
        for (;;) {
            const ssize_t r = ::read(err_fd, buffer, sizeof buffer);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            if (text->size() < kStderrCap) text->append(buffer, static_cast<std::size_t>(std::min<ssize_t>(r, kStderrCap - text->size())));
        }
        ::close(err_fd);
        {
            std::lock_guard lock(first->mutex);
            first->ended = true;
        }
        first->changed.notify_all();
        int was = starting;
        if (state->compare_exchange_strong(was, ended_early)) return;
        if (was == confirmed && !closed->load() && on_died) on_died(generation, platform::decode_utf8_lossy(*text));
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

    // Confirmed by its first written frame, or still running after 1.2 s.
    std::optional<std::chrono::steady_clock::time_point> first_frame;
    {
        std::unique_lock lock(first->mutex);
        first->changed.wait_until(lock, running->started + kSegmentConfirm, [&] { return first->at || first->ended; });
        first_frame = first->at;
    }
    auto ended = running->job->wait(platform::Deadline::after(std::chrono::milliseconds(0)));
    int was = starting;
    const bool still_running = (!ended || !*ended) && state->compare_exchange_strong(was, confirmed);
    if (still_running) {
        if (!first_frame) {
            // Running but nothing written yet (a loaded machine starts the encoder late): the
            // recorded time starts with the first frame, not before it.
            std::unique_lock lock(first->mutex);
            first->changed.wait_until(lock, running->started + kFirstFrameLimit, [&] { return first->at || first->ended; });
            first_frame = first->at;
        }
        recording.segments.push_back(segment);
        const auto started = first_frame.value_or(std::chrono::steady_clock::now());
        recording.running = std::move(running);
        return started;
    }
    // Ended within its first 1.2 s.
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

// ---- finishing -----------------------------------------------------------------------------------

std::vector<fs::path> usable_segments(const std::vector<fs::path>& segments) {
    std::vector<fs::path> usable;
    for (const auto& s : segments) {
        std::error_code ec;
        const auto size = fs::file_size(s, ec);
        if (!ec && size > kUsableSegmentBytes) usable.push_back(s);
    }
    return usable;
}

Result<api::Recording> finish_recording(ActiveRecording& recording, const std::string& stem, uint64_t recorded_ms,
                                        const RegisterFile& register_file) {
    const std::vector<fs::path> usable = usable_segments(recording.segments);
    std::error_code ec;
    if (usable.empty()) {
        fs::remove_all(recording.temporary, ec);
        return fail("nothing recorded");
    }
    const auto& plan = recording.plan;
    // Only plain names inside the private folder reach FFmpeg's join list (the list is read
    // relative to its own folder): the user's folder name, whatever it holds (a newline, a quote),
    // appears only in the final move.
    const fs::path part = recording.temporary / ("final.part." + plan.format);
    fs::path input = usable.front();
    const bool is_list = usable.size() > 1;
    if (is_list) {
        std::vector<fs::path> names;
        for (const auto& u : usable) names.push_back(u.filename());
        input = recording.temporary / "list.txt";
        std::ofstream list(input, std::ios::binary | std::ios::trunc);
        list << concat_list(names);
        list.close();
        if (!list) return fail(input.string() + ": the join list could not be written");
    }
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
    if (!status || !*status || !(*status)->success()) {
        remove_quietly(part);
        return fail("finish_failed: " + first_chars(platform::decode_utf8_lossy(errors)));
    }
    // FFmpeg ends with success after a trailer it could not write (a full disk, an output that
    // got no frame): the segments stay for another try rather than an unreadable file told saved.
    auto unwritten = converter::write_failure(errors);
    if (!unwritten) unwritten = converter::check_written_file(part);
    if (unwritten) {
        remove_quietly(part);
        return fail("finish_failed: " + first_chars(*unwritten));
    }
    // The final name is chosen now and taken without replacing anything: a file that appeared
    // under it meanwhile (another recording, a conversion, the user) moves on to the next name.
    std::optional<fs::path> final_path;
    for (int attempt = 0; attempt < kPlacingAttempts && !final_path; ++attempt) {
        auto free = converter::unique_output_path(plan.folder, stem, std::string_view(plan.format));
        if (!free) return fail(converter::naming_error_text(free.error()));
        ec = platform::rename_no_replace(part, *free);
        if (!ec) {
            final_path = *free;
        } else if (ec != std::errc::file_exists) {
            return fail(free->string() + ": " + ec.message());
        }
    }
    if (!final_path) return fail("too many files with the same name");
    fs::remove_all(recording.temporary, ec);
    const auto size = fs::file_size(*final_path, ec);
    if (ec) return fail(ec.message());
    if (register_file) register_file(*final_path);
    return api::Recording{final_path->string(), static_cast<double>(recorded_ms) / 1000.0, size, plan.format};
}

}  // namespace kestova::recorder

// ---- recovery -----------------------------------------------------------------------------------

namespace kestova::recorder {

namespace {

// The prober shipped beside FFmpeg.
fs::path prober_beside(const fs::path& ffmpeg) {
    return ffmpeg.parent_path() / ("ffprobe" + ffmpeg.extension().string());
}

// What the prober prints for `arguments` on `file`; none when it fails.
std::optional<std::string> probe_out(const fs::path& ffprobe, Args arguments, const fs::path& file) {
    arguments.insert(arguments.begin(), {"-v", "error"});
    arguments.push_back(file_argument(file));
    platform::ProcessSpec spec{ffprobe, std::move(arguments), platform::Stdio::null, platform::Stdio::pipe,
                               platform::Stdio::null, true};
    auto done = platform::run_to_completion(spec, 1 << 16, platform::Deadline::after(std::chrono::seconds(60)),
                                            std::chrono::seconds(5));
    if (!done || !done->status.success()) return std::nullopt;
    return done->outputs.stdout_bytes;
}

// Whether the segment holds a video frame the join can read (its first packet is enough).
bool holds_a_frame(const fs::path& ffprobe, const fs::path& segment) {
    const auto out = probe_out(ffprobe, {"-select_streams", "v:0", "-read_intervals", "%+#1", "-show_entries", "packet=pts",
                                         "-of", "csv=p=0"}, segment);
    return out && !text::trim_white(*out).empty();
}

double media_seconds(const fs::path& ffprobe, const fs::path& file) {
    const auto out = probe_out(ffprobe, {"-show_entries", "format=duration", "-of", "csv=p=0"}, file);
    if (!out) return 0;
    const double seconds = std::atof(out->c_str());
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

// The format and rate the recording was made with; Matroska (a copy of the segments) when the
// plan file is missing or holds anything else.
void read_plan_file(const fs::path& temporary, RecordingPlan& plan) {
    plan.format = "mkv";
    std::ifstream in(temporary / kPlanFileName);
    std::string format;
    uint32_t fps = 0;
    if (!(in >> format >> fps)) return;
    if (format == "mp4" || format == "mkv" || format == "webm" || format == "gif") plan.format = format;
    if (fps == 24 || fps == 30 || fps == 60) plan.fps = fps;
}

void remove_folder(const fs::path& folder) {
    std::error_code ec;
    if (fs::remove_all(folder, ec) != static_cast<std::uintmax_t>(-1) && !ec) return;
    // A folder of ours made unreadable: opened up again so that it can go.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(folder, ec);
}

}  // namespace

void write_plan_file(const fs::path& temporary, const RecordingPlan& plan) {
    std::ofstream out(temporary / kPlanFileName, std::ios::binary | std::ios::trunc);
    out << plan.format << ' ' << plan.fps << '\n';
}

api::RecoveredRecording recover_folder(const fs::path& temporary, const fs::path& ffmpeg, const std::string& stem,
                                       bool remove_lost, const RegisterFile& register_file) {
    api::RecoveredRecording answer;
    answer.folder = temporary.string();
    std::vector<fs::path> parts;
    std::error_code ec;
    for (fs::directory_iterator it(temporary, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code type_ec;
        if (name.rfind("part-", 0) == 0 && it->path().extension() == ".mkv" && it->is_regular_file(type_ec))
            parts.push_back(it->path());
    }
    std::sort(parts.begin(), parts.end());
    const fs::path ffprobe = prober_beside(ffmpeg);
    ActiveRecording recording;
    for (const auto& part : usable_segments(parts))
        if (holds_a_frame(ffprobe, part)) recording.segments.push_back(part);
    if (recording.segments.empty()) {
        answer.outcome = "lost";
        if (remove_lost) remove_folder(temporary);
        return answer;
    }
    read_plan_file(temporary, recording.plan);
    recording.plan.folder = temporary.parent_path();
    recording.ffmpeg = ffmpeg;
    recording.temporary = temporary;
    auto finished = finish_recording(recording, stem, 0, register_file);
    if (!finished) {
        answer.outcome = "failed";
        answer.error = finished.error().text();
        return answer;
    }
    finished->duration = media_seconds(ffprobe, finished->path);
    answer.outcome = "saved";
    answer.recording = std::move(*finished);
    return answer;
}

}  // namespace kestova::recorder
