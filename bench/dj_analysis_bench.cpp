// The DJ track analysis on tracks made by ffmpeg's aevalsrc:
//   BM_DjTempoAccuracy/<track>   tempo and beat grid against the truth of each generated track
//                                (counters: bpm found, bpm error, worst beat error, beats matched);
//                                a half or double tempo counts as an error
//   BM_DjAnalyseFourMinutes      decode + envelopes + analysis of a 4-minute track
//   BM_DjConverterAlone          the same converter run alone, its output read and dropped
//   BM_DjDspFourMinutes          the analysis of the 4-minute track's envelopes alone
// The converter is the build's shipped copy (tools folder beside kestova_media), else ffmpeg on PATH.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "fixture_library.hpp"
#include "kestova/dj/dj_decoder.hpp"

extern char** environ;

namespace fs = std::filesystem;
using kestova::fixtures::BeatTrack;
using namespace kestova::dj;

namespace {

// The name is both the label in the report and the stem of the generated file. It must be unique,
// since trackFile reuses a file that already exists under that name.
struct Named {
    const char* name;
    BeatTrack track;
};

// Zero for the last three arguments means no silence before, none after and no tempo change.
BeatTrack make(BeatTrack::Pattern p, double bpm, double seconds = 30, double before = 0, double after = 0,
               double change = 0) {
    BeatTrack t;
    t.pattern = p;
    t.bpm = bpm;
    t.seconds = seconds;
    t.silenceBefore = before;
    t.silenceAfter = after;
    t.bpmAfterHalf = change;
    return t;
}

const std::vector<Named>& tracks() {
    // The benchmark's argument is an index into this list, so a track added here is measured only
    // once the DenseRange at its registration is widened too.
    static const std::vector<Named> list{
        {"kick84", make(BeatTrack::Pattern::kick, 84)},     {"kick100", make(BeatTrack::Pattern::kick, 100)},
        {"click120", make(BeatTrack::Pattern::click, 120)}, {"kick128", make(BeatTrack::Pattern::kick, 128)},
        {"kick140", make(BeatTrack::Pattern::kick, 140)},   {"click160", make(BeatTrack::Pattern::click, 160)},
        {"kick174", make(BeatTrack::Pattern::kick, 174)},   {"swing96", make(BeatTrack::Pattern::swing, 96)},
        {"silences126", make(BeatTrack::Pattern::kick, 126, 30, 4, 3)},
        {"change120to132", make(BeatTrack::Pattern::kick, 120, 40, 0, 0, 132)},
    };
    return list;
}

// Made on first use. mkdtemp replaces the X characters inside the string itself, so the string
// holds the real folder name afterwards; main removes the folder at the end.
const fs::path& folder() {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "kv-dj-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        return fs::path(pattern);
    }();
    return dir;
}

const std::string& decoder() {
    static const std::string path = [] {
        if (auto found = findDjDecoder(KV_TOOLS_DIR)) return found->string();
        return std::string("/usr/bin/ffmpeg");
    }();
    return path;
}

// Generates the track the first time it is asked for and reuses the file afterwards, so benchmarks
// sharing a track do not pay for it twice.
fs::path trackFile(const Named& n) {
    const fs::path f = folder() / (std::string(n.name) + ".wav");
    if (!fs::exists(f)) kestova::fixtures::make_beat_track(f, n.track);
    return f;
}

const fs::path& fourMinutes() {
    static const fs::path f = trackFile({"four-minutes", make(BeatTrack::Pattern::kick, 124, 240)});
    return f;
}

void BM_DjTempoAccuracy(benchmark::State& state) {
    const Named& n = tracks()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(n.name);
    const fs::path file = trackFile(n);
    DjAnalysisResult r;
    // Keeps the last result for the accuracy counters, which are computed after the timed loop.
    for (auto _ : state) r = djDecode(decoder(), file.string(), {});
    const std::vector<double> truth = kestova::fixtures::beat_times(n.track);
    std::vector<double> grid = truth;
    // Adds one beat after the last true one, at the tempo in force at the end, so a grid that runs
    // one beat past the track is not counted as an error. For 120 changing to 132 that beat comes
    // 60 / 132 = 0.455 s later. The true_beats counter leaves it out.
    grid.push_back(truth.back() + 60 / (n.track.bpmAfterHalf > 0 ? n.track.bpmAfterHalf : n.track.bpm));
    double worst = 0;
    std::size_t matched = 0;
    // The search goes from found beats to true ones. With true beats at 0, 500 and 1000 ms, a beat
    // found at 512 is 12 ms off and matches, while one at 750 is 250 ms off and does not. Missed
    // beats do not show in worst_beat_ms; compare beats with true_beats for those.
    for (std::uint32_t ms : r.wave.beats) {
        double nearest = 1e9;
        for (double t : grid) nearest = std::min(nearest, std::abs(t * 1000 - ms));
        worst = std::max(worst, nearest);
        if (nearest <= 20) ++matched;
    }
    // When no tempo was found this is 0, so the error equals the full true tempo.
    const double bpm = r.analysis.bpm.value_or(0);
    state.counters["bpm"] = bpm;
    // Measured against the first tempo, also for the track whose tempo changes halfway.
    state.counters["bpm_error"] = std::abs(bpm - n.track.bpm);
    state.counters["worst_beat_ms"] = worst;
    state.counters["beats"] = static_cast<double>(r.wave.beats.size());
    state.counters["true_beats"] = static_cast<double>(truth.size());
    state.counters["within_20ms"] = static_cast<double>(matched);
    state.counters["confidence"] = r.analysis.confidence;
}
// Real time is needed because the decoding runs in a child process, whose processor time is not
// charged to the benchmark's thread.
BENCHMARK(BM_DjTempoAccuracy)->DenseRange(0, 9)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DjAnalyseFourMinutes(benchmark::State& state) {
    const fs::path& file = fourMinutes();
    for (auto _ : state) benchmark::DoNotOptimize(djDecode(decoder(), file.string(), {}));
}
BENCHMARK(BM_DjAnalyseFourMinutes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

// Runs the converter as the analysis does and hands each chunk of its output to `chunk`.
template <class F>
void runConverter(const fs::path& file, F&& chunk) {
    const std::vector<std::string> args = djDecoderArguments(file.string(), ebur128FrameLog(decoder()));
    std::vector<std::string> all{decoder()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `all`, so that vector has to be complete before this
    // loop: growing it later could move the strings. The null entry after the last argument is
    // required by posix_spawn.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    // The actions run in the child in the order they are added: input from /dev/null, the pipe as
    // standard output, errors dropped, and the read end closed.
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid{};
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
    // The close of the parent's write end that follows is essential: while it stays open the pipe
    // still has a writer, and the read loop would never see the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::vector<std::uint8_t> buffer(1 << 16);
    // Chunks are at most 65536 bytes and may be cut at any byte, so the callback must cope with a
    // value split between two calls.
    for (ssize_t n; (n = ::read(out[0], buffer.data(), buffer.size())) > 0;)
        chunk(buffer.data(), static_cast<std::size_t>(n));
    ::close(out[0]);
    // Waiting reaps the child, so repeated iterations do not pile up zombie processes.
    int status = 0;
    ::waitpid(pid, &status, 0);
}

void BM_DjConverterAlone(benchmark::State& state) {
    const fs::path& file = fourMinutes();
    for (auto _ : state) {
        std::size_t total = 0;
        runConverter(file, [&](const std::uint8_t*, std::size_t n) { total += n; });
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_DjConverterAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

void BM_DjDspFourMinutes(benchmark::State& state) {
    // The envelopes as the run reads them.
    static const DjBands bands = [] {
        // Runs once for the process and before the timed loop, so neither the converter nor the
        // reading counts, even if the library calls this function again to settle the iteration
        // count.
        DjBandReader reader;
        runConverter(fourMinutes(), [&](const std::uint8_t* data, std::size_t n) { reader.feed(data, n); });
        return reader.take();
    }();
    for (auto _ : state) benchmark::DoNotOptimize(analyseBands(bands, -10.0, -1.0));
    state.counters["frames"] = static_cast<double>(bands.length());
}
BENCHMARK(BM_DjDspFourMinutes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Written out instead of using BENCHMARK_MAIN so that the temporary folder can be removed after
// the last benchmark. If none of them needed the folder, the call to folder() creates it just to
// remove it; a failed removal is ignored.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(folder(), ec);
    return 0;
}
