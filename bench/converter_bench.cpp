// The converter's goals, with the shipped ffmpeg on inputs made at the first run:
// - a conversion through the queue against the same ffmpeg command run plainly, alternated in the
//   same run (the ratio of their wall times; the progress reading must cost nothing), with the
//   spacing of its progress events and whether its "done" event arrived;
// - converterAdd of 200 files while the UI's other converter calls keep being made: the slowest
//   of those calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "fixture_library.hpp"
#include "kestova/converter/conversion_args.hpp"
#include "kestova/converter/converter_queue.hpp"
#include "kestova/download/components.hpp"
#include "kestova/library/probe_run.hpp"
#include "kestova/platform/process.hpp"

namespace {

namespace fs = std::filesystem;
namespace cv = kestova::converter;
using Clock = std::chrono::steady_clock;

// The ffprobe path is built from the folder of the ffmpeg that was found, so the two must lie side
// by side. A failed lookup throws, and nothing in this file catches it, so the program ends
// instead of timing some other converter.
cv::ConverterTools tools() {
    const auto found = kestova::download::ffmpeg_executable({"/nonexistent", fs::path(KV_SHIPPED_TOOLS_DIR)});
    if (!found) throw std::runtime_error("no shipped ffmpeg");
    return {fs::path(*found), fs::path(*found).parent_path() / "ffprobe"};
}

// The inputs are made on the first call and kept for the whole process, so that cost stays outside
// the intervals measured by hand below.
const kestova::fixtures::ConversionInputs& inputs() {
    static const auto made = kestova::fixtures::make_conversion_inputs(fs::temp_directory_path() / "kv-conversion-inputs");
    return made;
}

// Clears whatever an interrupted run left under this name, so old outputs cannot affect a new
// measurement. The name must therefore belong to this benchmark alone.
fs::path scratch(const char* name) {
    const fs::path p = fs::temp_directory_path() / name;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// The record shared between the queue's emit callback and the benchmark thread; the mutex guards
// the list. Both benchmarks declare it before the queue, so it is destroyed after the queue that
// refers to it.
struct Events {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<Clock::time_point, kestova::api::ConvertJob>> seen;
};

cv::ConverterServices services(const cv::ConverterTools& t, Events& events) {
    cv::ConverterServices s;
    s.tools = [t] { return std::optional<cv::ConverterTools>(t); };
    // A failed probe becomes an empty optional, so the error itself is dropped here.
    s.probe = [](const fs::path& ffprobe, const fs::path& file) -> std::optional<cv::ProbedSource> {
        auto r = kestova::library::probe_media_blocking(ffprobe, file.string());
        if (!r) return std::nullopt;
        return cv::ProbedSource{r->duration, r->width, r->height};
    };
    // One job at a time, so the comparison is one ffmpeg against one ffmpeg.
    s.parallel_jobs = []() -> kestova::Result<uint32_t> { return 1u; };
    // Posted work gets a detached thread of its own. Nothing joins it, so the benchmark learns of
    // a conversion's progress through emit.
    s.runtime = []() -> kestova::Result<cv::Poster> {
        return cv::Poster([](std::function<void()> w) { std::thread(std::move(w)).detach(); });
    };
    // Must stay equal to the encoder name given to the plain command, or the two sides would do
    // different work.
    s.encoder = [](const fs::path&) { return std::string("libx264"); };
    // The time is taken under the lock, so the list's order is also time order and the gaps
    // computed from it cannot be negative.
    s.emit = [&events](const kestova::api::ConvertJob& job) {
        std::lock_guard lock(events.mutex);
        events.seen.emplace_back(Clock::now(), job);
        events.changed.notify_all();
    };
    return s;
}

kestova::api::ConvertOptions options(const fs::path& out) {
    kestova::api::ConvertOptions o;
    o.quality = "small";
    o.outDir = out.string();
    return o;
}

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The 30 s clip to mp4 (small), through the queue and plainly, alternated.
void BM_QueueAgainstPlainFfmpeg(benchmark::State& state) {
    const auto t = tools();
    const auto& in = inputs();
    const fs::path out = scratch("kv-converter-bench");
    // Stays at 1e9 when no gap was measured, so that value in the counter means there was no
    // sample.
    double queue_total = 0, plain_total = 0, min_gap = 1e9;
    int done_events = 0, runs = 0;
    for (auto _ : state) {
        // Plain: the same head, arguments and output, standard output discarded, the same priority.
        Events events;
        cv::ConverterQueue queue(services(t, events));
        // The file is added before the plain run because the probed height, width, bit rate and
        // duration of the job feed the plain command's arguments.
        auto added = queue.add("video", "mp4", {in.longClip.string()}, options(out));
        const auto job = added->front();
        cv::ConversionInput ci{"video", "mp4", {fs::canonical(in.longClip)}, options(out), "libx264",
                               job.source.height, job.source.width, job.source.kbps, job.source.duration};
        kestova::platform::ProcessSpec spec;
        spec.program = t.ffmpeg;
        // The order matters to ffmpeg, which applies options to the file that follows them: head,
        // then body, then the output path last.
        spec.arguments = cv::conversion_head();
        const auto body = cv::build_conversion_args(ci);
        spec.arguments.insert(spec.arguments.end(), body.begin(), body.end());
        spec.arguments.push_back(cv::file_argument(out / "plain.mp4"));
        // Piped so that the last line of the error output can be put into the failure message
        // below.
        spec.stderr_mode = kestova::platform::Stdio::pipe;
        const auto p0 = Clock::now();
        auto plain = kestova::platform::run_to_completion(spec, 0, kestova::platform::Deadline::never(),
                                                          std::chrono::seconds(10));
        const double plain_s = seconds_since(p0);
        if (!plain || !plain->status.success()) {
            std::string why = plain ? plain->status.describe() : plain.error().error.message();
            if (plain && !plain->outputs.stderr_tail.empty()) why += ": " + plain->outputs.stderr_tail.back();
            state.SkipWithError(("plain ffmpeg failed: " + why).c_str());
            break;
        }

        // The clock starts before start(), so the queue's own work in launching the process counts
        // against it.
        const auto q0 = Clock::now();
        (void)queue.start(false);
        // The predicate looks through the kept events under the lock, so a "done" that arrived
        // before this wait began is still seen.
        std::unique_lock lock(events.mutex);
        events.changed.wait(lock, [&] {
            return std::any_of(events.seen.begin(), events.seen.end(), [&](auto& e) { return e.second.state == "done"; });
        });
        const double queue_s = seconds_since(q0);
        // A gap runs from the event before, whatever its state, to a "converting" event. With
        // events at 0, 0.1, 0.6 and 1.1 s, the last two "converting", the gaps are both 0.5 s; the
        // 0.1 s before index 1 is not considered.
        for (std::size_t i = 2; i < events.seen.size(); ++i) {
            if (events.seen[i].second.state != "converting") continue;
            min_gap = std::min(min_gap, std::chrono::duration<double>(events.seen[i].first - events.seen[i - 1].first).count());
        }
        done_events += static_cast<int>(std::count_if(events.seen.begin(), events.seen.end(),
                                                      [](auto& e) { return e.second.state == "done"; }));
        // Lets a late emit take the mutex while the folder is being cleared.
        lock.unlock();
        // The reported time is both runs together; the comparison itself is in the counters.
        state.SetIterationTime(plain_s + queue_s);
        queue_total += queue_s;
        plain_total += plain_s;
        ++runs;
        fs::remove_all(out);
        fs::create_directories(out);
    }
    state.counters["queue_s"] = queue_total / runs;
    state.counters["plain_s"] = plain_total / runs;
    // A ratio of totals, so longer runs weigh more: plain 2 and 4 s against queue 2.2 and 4 s
    // gives 6.2 / 6 = 1.033, not the 1.05 that averaging the two ratios would give.
    state.counters["ratio"] = queue_total / plain_total;
    state.counters["min_progress_gap_s"] = min_gap;
    state.counters["done_events_per_run"] = static_cast<double>(done_events) / runs;
    fs::remove_all(out);
}
BENCHMARK(BM_QueueAgainstPlainFfmpeg)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);

// converterAdd of 200 files (each probed) while the list and the running flag are asked for as the
// screens do, one call after another: the slowest call.
void BM_OtherCallsDuringAddOf200(benchmark::State& state) {
    const auto t = tools();
    const fs::path sources = scratch("kv-converter-bench-200");
    std::vector<std::string> paths;
    for (int i = 0; i < 200; ++i) {
        const fs::path p = sources / ("voice " + std::to_string(i) + ".wav");
        // Links give 200 distinct paths without copying the audio. A hard link cannot cross file
        // systems, so the source must be on the one that holds the scratch folder.
        fs::create_hard_link(inputs().wav, p);
        paths.push_back(p.string());
    }
    double slowest_ms = 0, add_s = 0;
    long calls = 0;
    std::vector<double> latencies;
    for (auto _ : state) {
        Events events;
        cv::ConverterQueue queue(services(t, events));
        (void)queue.add("audio", "mp3", {inputs().flac.string()}, options(sources / "out"));
        // Set to false by the adding thread once add() has returned; the polling loop below ends
        // when it sees that.
        std::atomic<bool> adding{true};
        const auto a0 = Clock::now();
        std::thread adder([&] {
            auto added = queue.add("audio", "mp3", paths, options(sources / "out"));
            // A shorter list would mean the latencies were taken under a smaller load, so the
            // process stops instead of reporting them.
            if (!added || added->size() != 200) std::abort();
            adding = false;
        });
        while (adding) {
            // One sample spans the three calls together, so it is an upper bound for each of them.
            const auto c0 = Clock::now();
            benchmark::DoNotOptimize(queue.jobs());
            benchmark::DoNotOptimize(queue.running());
            queue.remove("c0-0");
            const double ms = seconds_since(c0) * 1000;
            slowest_ms = std::max(slowest_ms, ms);
            latencies.push_back(ms);
            ++calls;
            // The pause lies outside the sample and keeps the polling from running as a tight loop
            // against the adder.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The thread refers to the queue and the flag on this stack frame, so it must end before
        // they go; destroying a joinable std::thread would also terminate the process.
        adder.join();
        add_s += seconds_since(a0);
        state.SetIterationTime(seconds_since(a0));
    }
    state.counters["add_200_s"] = add_s / static_cast<double>(state.iterations());
    state.counters["slowest_other_call_ms"] = slowest_ms;
    state.counters["other_calls"] = static_cast<double>(calls);
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        // Integer arithmetic picks the index and keeps it below the size: 1000 samples give index
        // 990, and 10 samples give index 9, the largest.
        state.counters["p99_other_call_ms"] = latencies[latencies.size() * 99 / 100];
        state.counters["p999_other_call_ms"] = latencies[latencies.size() * 999 / 1000];
    }
    fs::remove_all(sources);
}
BENCHMARK(BM_OtherCallsDuringAddOf200)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
