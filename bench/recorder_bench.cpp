// The recorder's goal on a private desktop (support/recording_desk.hpp: Xvfb, a PulseAudio null
// sink playing a sine) with a moving picture drawn on the screen: recording a 1280×720 region at
// 30 fps for 60 s through the recorder (grab, sound capture, mix, FIFO) against a plain
// `ffmpeg -f x11grab` with the same encoder settings for the same time, in the same run:
// - cpu_ratio: processor time of the recording (its FFmpeg runs and the recorder's own threads)
//   over that of the plain grab;
// - drift_ms: the difference between the final file's audio and video durations.
#include <benchmark/benchmark.h>

#include <atomic>
#include <random>
#include <sstream>

#include <sys/resource.h>

#include "kestova/download/components.hpp"
#include "kestova/recorder/recorder.hpp"
#include "support/recording_desk.hpp"

namespace {

namespace fs = std::filesystem;
namespace rec = kestova::recorder;
using namespace std::chrono_literals;

double cpu_seconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

fs::path ffmpeg_path() {
    const auto found = kestova::download::ffmpeg_executable({"/nonexistent", fs::path(KV_SHIPPED_TOOLS_DIR)});
    return found ? fs::path(*found) : fs::path();
}

// Rectangles of changing colours on the root window, 30 times a second, until told to stop; its
// own processor time is given back so that it is left out of the recorder's.
class Animation {
public:
    Animation() : thread_([this] { run(); }) {}
    double stop() {
        done_ = true;
        thread_.join();
        return cpu_;
    }

private:
    void run() {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, s->root, 0, nullptr);
        std::mt19937 random(7);
        while (!done_) {
            for (int i = 0; i < 40; ++i) {
                const uint32_t colour = random() & 0xffffff;
                xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
                const xcb_rectangle_t r{static_cast<int16_t>(random() % 1200), static_cast<int16_t>(random() % 660), 80, 60};
                xcb_poly_fill_rectangle(c, s->root, gc, 1, &r);
            }
            xcb_flush(c);
            std::this_thread::sleep_for(33ms);
        }
        xcb_disconnect(c);
        cpu_ = thread_cpu_seconds();
    }
    std::atomic<bool> done_{false};
    double cpu_ = 0;
    std::thread thread_;
};

rec::RecordingPlan plan() {
    rec::RecordingPlan p;
    p.source = "region";
    p.width = 1280;
    p.height = 720;
    p.fps = 30;
    p.quality = "medium";
    p.format = "mp4";
    p.system_audio = true;
    return p;
}

// Audio duration minus video duration of `file`, seconds.
double av_drift(const fs::path& ffprobe, const fs::path& file) {
    kestova::platform::ProcessSpec spec{ffprobe, {"-v", "error", "-show_entries", "stream=codec_type,start_time,duration", "-of", "csv=p=0", file.string()},
                                        kestova::platform::Stdio::null, kestova::platform::Stdio::pipe,
                                        kestova::platform::Stdio::null, false};
    auto done = kestova::platform::run_to_completion(spec, 1 << 16, kestova::platform::Deadline::after(30s), 5s);
    if (!done) return 1e9;
    std::istringstream lines(done->outputs.stdout_bytes);
    // codec_type,start_time,duration: the drift is where each stream ends.
    double video = 0, audio = 0;
    for (std::string line; std::getline(lines, line);) {
        const auto first = line.find(',');
        if (first == std::string::npos) continue;
        const auto second = line.find(',', first + 1);
        const double end = std::atof(line.c_str() + first + 1) + std::atof(line.c_str() + second + 1);
        (line.rfind("video", 0) == 0 ? video : audio) = end;
    }
    return audio - video;
}

void BM_RecordingAgainstPlainGrab(benchmark::State& state) {
    const auto seconds = std::chrono::seconds(state.range(0));
    const fs::path ffmpeg = ffmpeg_path();
    static kestova::testing::Desk desk(ffmpeg);
    if (!desk.missing.empty() || !desk.problem.empty()) {
        state.SkipWithError((desk.missing + desk.problem).c_str());
        return;
    }
    const fs::path out = fs::temp_directory_path() / "kv-recorder-bench";
    for (auto _ : state) {
        fs::remove_all(out);
        fs::create_directories(out);
        // Plain: the segment's grab and encoder settings without the sound input, for as long.
        auto args = rec::segment_arguments(plan(), "libx264", kestova::platform::current_display(), std::nullopt,
                                           std::nullopt, out / "plain.mkv");
        args.insert(args.end() - 3, {"-t", std::to_string(seconds.count())});
        // Standard error piped: the run reads it to the end, which is the grab's end.
        kestova::platform::ProcessSpec spec{ffmpeg, args, kestova::platform::Stdio::null, kestova::platform::Stdio::null,
                                            kestova::platform::Stdio::pipe, false};
        Animation plain_picture;
        const double c0 = cpu_seconds(RUSAGE_CHILDREN);
        auto plain = kestova::platform::run_to_completion(spec, 0, kestova::platform::Deadline::after(seconds + 60s), 30s);
        const double plain_cpu = cpu_seconds(RUSAGE_CHILDREN) - c0;
        plain_picture.stop();
        if (!plain || !plain->status.success()) {
            std::string why = plain ? plain->status.describe() : plain.error().error.message();
            if (plain && !plain->outputs.stderr_tail.empty()) why += ": " + plain->outputs.stderr_tail.back();
            state.SkipWithError(("the plain grab failed: " + why).c_str());
            return;
        }

        rec::RecorderServices services;
        services.ffmpeg = [ffmpeg] { return std::optional<fs::path>(ffmpeg); };
        services.encoder = [](const fs::path&) { return std::string("libx264"); };
        services.runtime = []() -> kestova::Status { return {}; };
        services.find_window = [](const std::string&) { return std::optional<uint32_t>(); };
        rec::Recorder recorder(services);
        kestova::api::RecordOptions o;
        o.mode = "region";
        o.width = 1280;
        o.height = 720;
        o.fps = 30;
        o.quality = "medium";
        o.format = "mp4";
        o.systemAudio = true;
        o.folder = out.string();
        Animation picture;
        const double s0 = cpu_seconds(RUSAGE_SELF), k0 = cpu_seconds(RUSAGE_CHILDREN);
        const auto t0 = std::chrono::steady_clock::now();
        if (!recorder.start(o)) {
            state.SkipWithError("the recording did not start");
            return;
        }
        std::this_thread::sleep_until(t0 + seconds);
        auto done = recorder.stop("bench");
        const double own_cpu = cpu_seconds(RUSAGE_SELF) - s0;
        const double children_cpu = cpu_seconds(RUSAGE_CHILDREN) - k0;
        const double picture_cpu = picture.stop();
        if (!done) {
            state.SkipWithError(done.error().message().c_str());
            return;
        }
        const double recorder_cpu = own_cpu - picture_cpu + children_cpu;
        state.counters["plain_cpu_s"] = plain_cpu;
        state.counters["recorder_cpu_s"] = recorder_cpu;
        state.counters["recorder_own_threads_cpu_s"] = own_cpu - picture_cpu;
        state.counters["cpu_ratio"] = recorder_cpu / plain_cpu;
        state.counters["recorded_s"] = done->duration;
        state.counters["drift_ms"] = av_drift(ffmpeg.parent_path() / "ffprobe", done->path) * 1000;
    }
    fs::remove_all(out);
}
BENCHMARK(BM_RecordingAgainstPlainGrab)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
