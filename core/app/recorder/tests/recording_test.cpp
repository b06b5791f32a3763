// Real recordings: a private Xvfb display and a PulseAudio daemon on a null sink that plays a sine
// (started here, ended with the program), the shipped ffmpeg, the results read back with ffprobe
// and ffmpeg's volume meter.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include <csignal>
#include <dirent.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <cmath>

#include "kestova/download/components.hpp"
#include "kestova/library/probe_run.hpp"
#include "kestova/platform/process.hpp"
#include "kestova/platform/window_lookup.hpp"
#include "kestova/recorder/recorder.hpp"
#include "support/recording_desk.hpp"

namespace kestova::recorder {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Job;

struct Tools {
    fs::path ffmpeg, ffprobe;
};

std::optional<Tools> shipped() {
#ifdef KV_TEST_SHIPPED_TOOLS_DIR
    const auto found = download::ffmpeg_executable({"/nonexistent", fs::path(KV_TEST_SHIPPED_TOOLS_DIR)});
    if (!found) return std::nullopt;
    return Tools{fs::path(*found), fs::path(*found).parent_path() / "ffprobe"};
#else
    return std::nullopt;
#endif
}

fs::path temp_folder(const char* name) {
    std::string tmpl = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) return {};
    return tmpl;
}

using testing::Desk;

Desk& desk() {
    static Desk d(shipped() ? shipped()->ffmpeg : fs::path());
    return d;
}

std::optional<pid_t> segment_pid(const fs::path& folder);

class StatusLog {
public:
    void add(const api::RecorderStatus& s) {
        std::lock_guard lock(mutex_);
        seen_.push_back(s);
        changed_.notify_all();
    }
    std::vector<std::string> states() {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (auto& s : seen_) out.push_back(s.state);
        return out;
    }
    std::size_t size() {
        std::lock_guard lock(mutex_);
        return seen_.size();
    }
    bool wait_state(const std::string& state, std::size_t from, std::chrono::seconds limit = 60s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] {
            for (std::size_t i = from; i < seen_.size(); ++i)
                if (seen_[i].state == state) return true;
            return false;
        });
    }
    std::optional<api::RecorderStatus> last() {
        std::lock_guard lock(mutex_);
        if (seen_.empty()) return std::nullopt;
        return seen_.back();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<api::RecorderStatus> seen_;
};

class Recordings : public ::testing::Test {
protected:
    void SetUp() override {
        if (!desk().missing.empty()) GTEST_SKIP() << desk().missing;
        ASSERT_EQ(desk().problem, "");
        tools = *shipped();
        folder = temp_folder("kv-recordings");
        RecorderServices s;
        s.ffmpeg = [this] { return std::optional<fs::path>(tools.ffmpeg); };
        s.encoder = [](const fs::path&) { return std::string("libx264"); };
        s.runtime = []() -> Status { return {}; };
        s.find_window = [](const std::string& t) { return platform::find_window_by_title(t); };
        s.emit = [this](const api::RecorderStatus& st) { log.add(st); };
        s.register_file = [this](const fs::path& p) { registered.push_back(p); };
        recorder = std::make_unique<Recorder>(std::move(s));
    }
    void TearDown() override {
        recorder.reset();
        if (!folder.empty()) fs::remove_all(folder);
    }
    api::RecordOptions region(std::string format = "mp4") const {
        api::RecordOptions o;
        o.mode = "region";
        o.width = 320;
        o.height = 240;
        o.format = std::move(format);
        o.fps = 30;
        o.quality = "medium";
        o.systemAudio = true;
        o.folder = folder.string();
        return o;
    }
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    library::ProbeResult probe(const fs::path& p) const {
        auto r = library::probe_media_blocking(tools.ffprobe, p.string());
        EXPECT_TRUE(r) << (r ? "" : r.error().message());
        return r ? *r : library::ProbeResult{};
    }
    // ffmpeg's mean volume of the first audio stream, dB.
    double mean_volume(const fs::path& p) const {
        platform::ProcessSpec spec{tools.ffmpeg, {"-hide_banner", "-nostdin", "-i", p.string(), "-map", "0:a:0", "-af", "volumedetect", "-f", "null", "-"},
                                   platform::Stdio::null, platform::Stdio::null, platform::Stdio::pipe, false};
        auto done = platform::run_to_completion(spec, 0, platform::Deadline::after(60s), 10s);
        if (!done) return -200;
        const std::regex mean("mean_volume: (-?[0-9.]+) dB");
        for (const auto& line : done->outputs.stderr_tail) {
            std::smatch m;
            if (std::regex_search(line, m, mean)) return std::stod(m[1]);
        }
        return -200;
    }
    // Where each stream of `p` ends (start + duration), seconds; the video's first.
    std::pair<double, double> stream_ends(const fs::path& p) const {
        platform::ProcessSpec spec{tools.ffprobe, {"-v", "error", "-show_entries", "stream=codec_type,start_time,duration", "-of", "csv=p=0", p.string()},
                                   platform::Stdio::null, platform::Stdio::pipe, platform::Stdio::null, false};
        auto done = platform::run_to_completion(spec, 1 << 16, platform::Deadline::after(30s), 5s);
        double video = -1, audio = -1;
        if (!done) return {video, audio};
        std::istringstream lines(done->outputs.stdout_bytes);
        for (std::string line; std::getline(lines, line);) {
            const auto a = line.find(','), b = line.find(',', a + 1);
            if (a == std::string::npos || b == std::string::npos) continue;
            const double end = std::atof(line.c_str() + a + 1) + std::atof(line.c_str() + b + 1);
            (line.rfind("video", 0) == 0 ? video : audio) = end;
        }
        return {video, audio};
    }
    // The times (seconds) and values of one key that FFmpeg's metadata filter prints for `filter`
    // run over stream `map` of `p`.
    std::vector<std::pair<double, double>> metadata_series(const fs::path& p, const std::string& map, const std::string& flag,
                                                           const std::string& filter, const std::string& key) const {
        const fs::path out = folder / ("metadata-" + std::to_string(::getpid()) + ".txt");
        const std::string print = std::string(flag == "-vf" ? ",metadata" : ",ametadata") + "=mode=print:key=" + key + ":file=" + out.string();
        platform::ProcessSpec spec{tools.ffmpeg, {"-hide_banner", "-nostdin", "-loglevel", "error", "-i", p.string(), "-map", map,
                                                  flag, filter + print, "-f", "null", "-"},
                                   platform::Stdio::null, platform::Stdio::null, platform::Stdio::pipe, false};
        std::vector<std::pair<double, double>> series;
        auto done = platform::run_to_completion(spec, 0, platform::Deadline::after(60s), 10s);
        if (!done) return series;
        std::ifstream in(out);
        double t = -1;
        for (std::string line; std::getline(in, line);) {
            if (const auto at = line.find("pts_time:"); at != std::string::npos) t = std::atof(line.c_str() + at + 9);
            if (const auto at = line.find(key + "="); at != std::string::npos) series.emplace_back(t, std::atof(line.c_str() + at + key.size() + 1));
        }
        fs::remove(out);
        return series;
    }
    // The first time at which `series` reaches `threshold`; -1 when it never does.
    static double first_at(const std::vector<std::pair<double, double>>& series, double threshold) {
        for (const auto& [t, v] : series)
            if (v >= threshold) return t;
        return -1;
    }
    Tools tools;
    fs::path folder;
    StatusLog log;
    std::vector<fs::path> registered;
    std::unique_ptr<Recorder> recorder;
};

TEST_F(Recordings, ARegionWithSystemSoundPausedAndResumed) {
    std::ofstream(folder / "clip.mp4") << "taken";
    ASSERT_TRUE(recorder->start(region()));  // answers once the first frame is written
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(recorder->pause());
    EXPECT_TRUE(recorder->pause());  // again: nothing
    const auto paused = recorder->status();
    EXPECT_EQ(paused.state, "paused");
    EXPECT_NEAR(static_cast<double>(paused.elapsedMs), 2000, 400);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(recorder->status().elapsedMs, paused.elapsedMs);  // the pause is not counted
    ASSERT_TRUE(recorder->resume());
    std::this_thread::sleep_for(2s);
    auto done = recorder->stop("clip");
    ASSERT_TRUE(done) << done.error().message();
    EXPECT_EQ(fs::path(done->path).filename(), "clip (1).mp4");
    EXPECT_NEAR(done->duration, 4.0, 0.6);
    EXPECT_EQ(done->format, "mp4");
    EXPECT_EQ(done->sizeBytes, fs::file_size(done->path));
    const auto p = probe(done->path);
    EXPECT_EQ(p.video_codec, "h264");
    EXPECT_EQ(p.width, 320u);
    EXPECT_EQ(p.audio_codec, "aac");
    ASSERT_TRUE(p.duration);
    // The answer is what the file lasts, not the clock, which a loaded machine starts the tenths
    // FFmpeg takes between its first grab and its first written frame late.
    EXPECT_NEAR(*p.duration, done->duration, 0.05);
    EXPECT_GT(mean_volume(done->path), -35.0);  // the sine, not silence (about -91 dB)
    EXPECT_EQ(registered, std::vector<fs::path>{done->path});
    EXPECT_EQ(listing(), (std::vector<std::string>{"clip (1).mp4", "clip.mp4"}));  // no segment, no pipe
    EXPECT_EQ(log.states(), (std::vector<std::string>{"recording", "paused", "recording", "finalizing", "idle"}));
    EXPECT_EQ(recorder->stop("clip").error().message(), "not recording");
    EXPECT_EQ(recorder->pause().error().message(), "not recording");
}

TEST_F(Recordings, TheSoundEndsWithThePicture) {
    // A live grab at the goal's size: the video encoder holds frames back, and the sound read beside
    // the grab must not fall behind by as much and be cut off at the quit.
    auto o = region();
    o.width = 1280;
    o.height = 720;
    ASSERT_TRUE(recorder->start(o));
    std::this_thread::sleep_for(2s);
    auto done = recorder->stop("ends");
    ASSERT_TRUE(done) << done.error().message();
    const auto [video, audio] = stream_ends(done->path);
    EXPECT_GT(video, 1.5);  // a picture of some length (a loaded machine starts the grab late)
    EXPECT_NEAR(audio, video, 0.1);
}

TEST_F(Recordings, AWindowByItsTitleAndTheMicrophoneSwitch) {
    api::RecordOptions o = region("mkv");
    o.mode = "window";
    o.window = "No such window here";
    EXPECT_EQ(recorder->start(o).error().message(), "record_failed: no window is titled \"No such window here\"");
    EXPECT_EQ(listing(), std::vector<std::string>{});
    o.window = "Kestova test window";
    o.mic = true;
    recorder->set_mic_muted(true);
    EXPECT_TRUE(recorder->status().micMuted);
    ASSERT_TRUE(recorder->start(o));
    EXPECT_TRUE(recorder->status().micMuted);  // it stays across starts
    recorder->set_mic_muted(false);
    EXPECT_FALSE(log.last()->micMuted);
    std::this_thread::sleep_for(500ms);
    auto done = recorder->stop("window");
    ASSERT_TRUE(done) << done.error().message();
    const auto p = probe(done->path);
    EXPECT_EQ(p.container, "matroska");
    EXPECT_EQ(p.width, 200u);
    EXPECT_EQ(p.height, 150u);
}

TEST_F(Recordings, RefusalsAndASecondStart) {
    auto narrow = region();
    narrow.width = 15;
    EXPECT_EQ(recorder->start(narrow).error().message(), "zone too small");
    auto fps = region();
    fps.fps = 25;
    EXPECT_EQ(recorder->start(fps).error().message(), "fps 25 not supported");
    EXPECT_EQ(recorder->resume().error().message(), "not recording");
    EXPECT_EQ(log.size(), 0u);

    std::thread first([&] { EXPECT_TRUE(recorder->start(region())); });
    std::this_thread::sleep_for(300ms);  // the first one is being prepared
    EXPECT_EQ(recorder->start(region()).error().message(), "already recording");
    first.join();
    EXPECT_EQ(recorder->start(region()).error().message(), "already recording");
    EXPECT_TRUE(recorder->resume());  // recording: nothing to do
    ASSERT_TRUE(recorder->stop("twice"));
}

TEST_F(Recordings, AGifHasNoSoundAndIsNotRegistered) {
    auto o = region("gif");
    o.mic = true;
    ASSERT_TRUE(recorder->start(o));
    for (const auto& e : fs::recursive_directory_iterator(folder)) EXPECT_NE(e.path().extension(), ".f32") << e.path();
    auto done = recorder->stop("moving");
    ASSERT_TRUE(done) << done.error().message();
    EXPECT_EQ(probe(done->path).video_codec, "gif");
    EXPECT_EQ(listing(), std::vector<std::string>{"moving.gif"});
}

// A stop that comes within a frame of the start leaves a segment of one frame: the file made of
// it holds that frame. A join that FFmpeg ends with success without writing its output (a full
// disk, a GIF that got no frame) is no saved recording, and the segment stays.
TEST_F(Recordings, AOneFrameRecordingIsReadableAndAnUnwrittenResultIsNoSuccess) {
    // An FFmpeg that says it could not write its trailer and leaves an empty output, ending with 0,
    // as this FFmpeg does on a full disk.
    const fs::path unwritten = folder / "ffmpeg-full-disk";
    {
        std::ofstream script(unwritten);
        script << "#!/bin/sh\nfor last; do :; done\nlast=${last#file:}\n: > \"$last\"\n"
                  "echo \"Error writing trailer of $last: No space left on device\" >&2\nexit 0\n";
    }
    fs::permissions(unwritten, fs::perms::owner_all);
    struct Case {
        const char* format;
        bool full_disk;
    } cases[] = {{"gif", false}, {"mp4", false}, {"gif", true}, {"mkv", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + (c.full_disk ? " on a full disk" : " of one frame"));
        ActiveRecording active;
        active.plan.format = c.format;
        active.plan.fps = 30;
        active.plan.folder = folder;
        active.ffmpeg = c.full_disk ? unwritten : tools.ffmpeg;
        active.temporary = folder / ".kestova-rec-1";
        fs::create_directories(active.temporary);
        const fs::path segment = active.temporary / segment_name(0);
        auto made = platform::run_to_completion({tools.ffmpeg,
                                                 {"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                                  "testsrc=size=320x240:rate=30", "-frames:v", "1", "-c:v", "libx264", "-f",
                                                  "matroska", segment.string()},
                                                 platform::Stdio::null, platform::Stdio::null, platform::Stdio::null, false},
                                                0, platform::Deadline::after(60s), 10s);
        ASSERT_TRUE(made && made->status.success());
        active.segments.push_back(segment);
        auto done = finish_recording(active, "short", 30, nullptr);
        if (!c.full_disk) {
            ASSERT_TRUE(done) << done.error().message();
            EXPECT_GT(done->sizeBytes, 0u);
            EXPECT_TRUE(probe(done->path).video_codec) << done->path;
            fs::remove(done->path);
        } else {
            ASSERT_FALSE(done);
            EXPECT_NE(done.error().message().find("No space left on device"), std::string::npos) << done.error().message();
            EXPECT_TRUE(fs::exists(segment)) << "the segment stays for the next start to save";
            for (const auto& e : fs::directory_iterator(folder)) EXPECT_NE(e.path().extension(), "." + std::string(c.format)) << e.path();
        }
        fs::remove_all(active.temporary);
    }
}

// A flash on the screen and a beep of 3 kHz played at the same instant come out together; the
// file lasts the time recorded across a pause.
TEST_F(Recordings, SoundAndPictureStayTogetherAndTheFileLastsTheTimeRecorded) {
    xcb_connection_t* x = desk().x;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const xcb_window_t flash = xcb_generate_id(x);
    const uint32_t white[] = {screen->white_pixel, 1};
    xcb_create_window(x, XCB_COPY_FROM_PARENT, flash, screen->root, 10, 10, 60, 60, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, white);
    xcb_flush(x);
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48000, 2};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = 48000 * 8 / 50;  // 20 ms
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    int code = 0;
    pa_simple* speaker = pa_simple_new(nullptr, "recorder test", PA_STREAM_PLAYBACK, "speakers", "beep", &spec, nullptr, &attr, &code);
    ASSERT_TRUE(speaker) << pa_strerror(code);
    std::vector<float> beep(48000 * 3 / 10 * 2);
    for (std::size_t i = 0; i < beep.size() / 2; ++i) beep[2 * i] = beep[2 * i + 1] = 0.5f * std::sin(2 * M_PI * 3000 * i / 48000.0);

    const auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(recorder->start(region()));
    const auto answered = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(1500ms);
    const auto latency = pa_simple_get_latency(speaker, &code);
    xcb_map_window(x, flash);
    xcb_flush(x);
    ASSERT_EQ(pa_simple_write(speaker, beep.data(), beep.size() * sizeof(float), &code), 0) << pa_strerror(code);
    std::this_thread::sleep_for(500ms);
    const auto first_pause = std::chrono::steady_clock::now();
    ASSERT_TRUE(recorder->pause());
    xcb_unmap_window(x, flash);
    xcb_flush(x);
    std::this_thread::sleep_for(1s);
    const auto resumed_at = std::chrono::steady_clock::now();
    ASSERT_TRUE(recorder->resume());
    const auto resumed = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(2s);
    const auto stopped_at = std::chrono::steady_clock::now();
    auto done = recorder->stop("flash");
    pa_simple_free(speaker);
    xcb_destroy_window(x, flash);
    xcb_flush(x);
    ASSERT_TRUE(done) << done.error().message();

    const auto video = metadata_series(done->path, "0:v:0", "-vf", "crop=40:40:20:20,signalstats", "lavfi.signalstats.YAVG");
    const auto audio = metadata_series(done->path, "0:a:0", "-af", "highpass=f=2000,highpass=f=2000,asetnsamples=n=240,astats=metadata=1:reset=1",
                                       "lavfi.astats.Overall.RMS_level");
    const double seen = first_at(video, 128), heard = first_at(audio, -25);
    ASSERT_GE(seen, 0) << "no flash in the picture";
    ASSERT_GE(heard, 0) << "no beep in the sound";
    using secs = std::chrono::duration<double>;
    const double recorded = secs(first_pause - answered).count() + secs(stopped_at - resumed).count();
    const auto p = probe(done->path);
    ASSERT_TRUE(p.duration);
    // Where the sine that plays throughout is first heard, and its longest silence: the sound
    // server's player renders two seconds ahead, which a monitor opened with the picture would
    // miss at the start and at the join.
    const auto tone = metadata_series(done->path, "0:a:0", "-af", "lowpass=f=1000,asetnsamples=n=480,astats=metadata=1:reset=1",
                                      "lavfi.astats.Overall.RMS_level");
    double longest = 0, since = 0;
    for (const auto& [t, level] : tone) {
        if (level >= -40) since = t + 0.01;
        longest = std::max(longest, t + 0.01 - since);
    }
    const double tone_starts = first_at(tone, -40);
    std::printf("flash at %.3f s, beep at %.3f s (output latency %.1f ms): sound %+.0f ms from the picture; the tone from %.3f s, "
                "longest silence %.3f s; file %.3f s, recorded %.3f s (from the calls' answers), %.3f s (from the calls), "
                "recorder's count %.3f s\n",
                seen, heard, latency / 1000.0, (heard - seen) * 1000, tone_starts, longest, *p.duration, recorded,
                secs(first_pause - began).count() + secs(stopped_at - resumed_at).count(), done->duration);
    EXPECT_NEAR(heard - seen, 0.0, 0.1);
    EXPECT_LT(tone_starts, 0.15);
    EXPECT_LT(longest, 0.15);
    // The answer is what the file lasts (the recent list shows it), which holds each segment from
    // its first grab. The caller's span starts later, at the first written frame, which FFmpeg
    // reaches some tenths of a second after its grab on a loaded machine.
    EXPECT_NEAR(*p.duration, done->duration, 0.05);
    EXPECT_NEAR(done->duration, recorded, 0.4);
}

// The segment's ffmpeg, found by the recording's own folder in its command line.
std::optional<pid_t> segment_pid(const fs::path& folder) {
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process that ends meanwhile fails the read (ESRCH), which the stream throws.
        std::string cmdline;
        try {
            std::ifstream in(e.path() / "cmdline", std::ios::binary);
            cmdline.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } catch (const std::exception&) {
            continue;
        }
        if (cmdline.find("x11grab") != std::string::npos && cmdline.find(folder.string() + "/.kestova-rec-") != std::string::npos)
            return static_cast<pid_t>(std::stoi(name));
    }
    return std::nullopt;
}

// A segment's FFmpeg that dies (a closed window, a screen change) pauses the recording: the
// segments so far stay and a stop joins them.
TEST_F(Recordings, AKilledFfmpegKeepsTheSegmentsSoFar) {
    ASSERT_TRUE(recorder->start(region()));
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(recorder->pause());
    ASSERT_TRUE(recorder->resume());
    std::this_thread::sleep_for(1s);
    const auto pid = segment_pid(folder);
    ASSERT_TRUE(pid);
    const auto before = log.size();
    ::kill(*pid, SIGKILL);
    ASSERT_TRUE(log.wait_state("paused", before));
    const auto paused = recorder->status();
    EXPECT_EQ(paused.state, "paused");
    EXPECT_GT(paused.elapsedMs, 2500u);  // both segments counted
    auto done = recorder->stop("kept");
    ASSERT_TRUE(done) << done.error().message();
    EXPECT_EQ(fs::path(done->path).filename(), "kept.mp4");
    const auto p = probe(done->path);
    ASSERT_TRUE(p.duration);
    EXPECT_GT(*p.duration, 1.5);  // the first segment at least
    EXPECT_EQ(listing(), std::vector<std::string>{"kept.mp4"});
    EXPECT_EQ(registered, std::vector<fs::path>{done->path});
}

// The join list holds only the segments' own names: a folder name that the list could not hold
// (a newline, an apostrophe) reaches only the final move.
TEST_F(Recordings, AFolderNameTheJoinListCannotHold) {
    const fs::path odd = folder / "line\nbreak 'quoted'";
    auto o = region("mkv");
    o.folder = odd.string();
    ASSERT_TRUE(recorder->start(o));
    ASSERT_TRUE(recorder->pause());
    ASSERT_TRUE(recorder->resume());
    auto done = recorder->stop("joined");
    ASSERT_TRUE(done) << done.error().message();
    EXPECT_EQ(fs::path(done->path), odd / "joined.mkv");
    EXPECT_EQ(probe(done->path).container, "matroska");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(odd)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"joined.mkv"});
}

TEST_F(Recordings, AnAbortWhileRecordingAndWhileFinalizing) {
    recorder->sink_registered();  // status now and the ticker
    ASSERT_TRUE(recorder->start(region()));
    ASSERT_TRUE(log.wait_state("recording", 1));
    recorder->abort();
    const auto after = log.size();
    EXPECT_EQ(log.last()->state, "idle");
    EXPECT_EQ(log.last()->elapsedMs, 0u);
    EXPECT_EQ(listing(), std::vector<std::string>{});
    EXPECT_FALSE(segment_pid(folder));
    std::this_thread::sleep_for(1200ms);
    EXPECT_EQ(log.size(), after);  // the ticker is quiet while idle

    ASSERT_TRUE(recorder->start(region("webm")));
    std::this_thread::sleep_for(1s);
    const auto mark = log.size();
    std::optional<Result<api::Recording>> stopped;
    std::thread stopper([&] { stopped = recorder->stop("kept"); });
    ASSERT_TRUE(log.wait_state("finalizing", mark));
    recorder->abort();  // the stop holds the recording: nothing happens
    stopper.join();
    ASSERT_TRUE(stopped && *stopped) << (stopped && !*stopped ? stopped->error().message() : "");
    EXPECT_EQ(probe((*stopped)->path).video_codec, "vp9");
    EXPECT_EQ(listing(), std::vector<std::string>{"kept.webm"});
}

// An FFmpeg that ends before its segment is confirmed by a first written frame (an encoder it
// lacks, a device it cannot open), however soon or late it ends, fails the start or the resume with
// "record_failed: " and its own words; its segment file is gone, the list keeps its length and the
// next try takes the same number; a failed start leaves no folder.
TEST_F(Recordings, AnFfmpegEndingBeforeItsSegmentIsConfirmed) {
    ActiveRecording active;
    auto plan = check_record_options(region("mkv"));
    ASSERT_TRUE(plan) << plan.error().message();
    active.plan = *plan;
    active.plan.system_audio = false;
    active.temporary = folder / ".kestova-rec-2";
    fs::create_directories(active.temporary);
    for (std::size_t i = 0; i < 3; ++i) active.segments.push_back(active.temporary / segment_name(i));
    // A converter that starts its output file and gives up only after the first second.
    const fs::path late = folder / "late-converter";
    std::ofstream(late) << "#!/bin/sh\nfor a do last=$a; done\nprintf partial > \"$last\"\nsleep 2\n"
                           "echo 'kv: the grab ended before its first frame' >&2\nexit 1\n";
    fs::permissions(late, fs::perms::owner_all);
    struct Case {
        const char* what;
        fs::path ffmpeg;
        std::string encoder, words;
    };
    for (const auto& c : {Case{"an encoder FFmpeg lacks", tools.ffmpeg, "kv_no_such_encoder", "kv_no_such_encoder"},
                          Case{"an end after the first second", late, "libx264", "kv: the grab ended before its first frame"}}) {
        SCOPED_TRACE(c.what);
        active.ffmpeg = c.ffmpeg;
        active.encoder = c.encoder;
        auto failed = run_recording_segment(active, std::make_shared<std::atomic<bool>>(false), sound_server_source, nullptr);
        ASSERT_FALSE(failed) << "the start was accepted";
        const std::string message = failed.error().message();
        EXPECT_EQ(message.rfind("record_failed: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.words), std::string::npos) << message;
        EXPECT_LE(message.size(), std::string("record_failed: ").size() + 300);
        EXPECT_FALSE(fs::exists(active.temporary / segment_name(3)));
        EXPECT_EQ(active.segments.size(), 3u);
        EXPECT_FALSE(active.running);
    }
    fs::remove(late);
    active.ffmpeg = tools.ffmpeg;
    active.encoder = "libx264";
    ASSERT_TRUE(run_recording_segment(active, std::make_shared<std::atomic<bool>>(false), sound_server_source, nullptr));
    ASSERT_EQ(active.segments.size(), 4u);
    EXPECT_EQ(active.segments.back(), active.temporary / segment_name(3)) << "the same number again";
    close_segment(active);
    fs::remove_all(active.temporary);

    RecorderServices s;
    s.ffmpeg = [this] { return std::optional<fs::path>(tools.ffmpeg); };
    s.encoder = [](const fs::path&) { return std::string("kv_no_such_encoder"); };
    s.runtime = []() -> Status { return {}; };
    s.find_window = [](const std::string&) { return std::optional<uint32_t>(); };
    s.emit = [this](const api::RecorderStatus& st) { log.add(st); };
    Recorder refused(std::move(s));
    const auto started = refused.start(region());
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().message().rfind("record_failed: ", 0), 0u) << started.error().message();
    EXPECT_EQ(refused.status().state, "idle");
    EXPECT_EQ(listing(), std::vector<std::string>{}) << "no folder, no segment, no sound FIFO";
    EXPECT_EQ(log.size(), 0u);
}

// A stop with no usable segment (each missing, 1024 bytes or less, or not a file of the folder's:
// a link) answers "nothing recorded" and removes the folder, leaving what the links point at.
TEST_F(Recordings, AStopWithNoUsableSegment) {
    ActiveRecording active;
    active.plan.format = "mp4";
    active.plan.fps = 30;
    active.plan.folder = folder;
    active.ffmpeg = tools.ffmpeg;
    std::string tmpl = recording_folder_template(folder, 1766000000000).string();
    ASSERT_TRUE(::mkdtemp(tmpl.data()));
    active.temporary = tmpl;
    ASSERT_TRUE(write_plan_file(active.temporary, active.plan));
    std::ofstream(active.temporary / segment_name(0)) << std::string(kUsableSegmentBytes, 'x');
    std::ofstream(folder / "elsewhere.mkv") << std::string(8 * kUsableSegmentBytes, 'x');
    fs::create_symlink(folder / "elsewhere.mkv", active.temporary / segment_name(2));
    for (std::size_t i = 0; i < 3; ++i) active.segments.push_back(active.temporary / segment_name(i));
    const auto done = finish_recording(active, "clip", 2000, [this](const fs::path& p) { registered.push_back(p); });
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message(), "nothing recorded");
    EXPECT_TRUE(registered.empty());
    EXPECT_EQ(fs::file_size(folder / "elsewhere.mkv"), 8 * kUsableSegmentBytes);
    // Only the link, which is not the recorder's, keeps the folder.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(active.temporary)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{segment_name(2)});
}

}  // namespace
}  // namespace kestova::recorder
