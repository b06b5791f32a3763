// Downloading a loopback HLS clip (video with a separate audio rendition, merged into mp4 by
// FFmpeg): the ytdlp engine beside the shipped yt-dlp program run directly with the same
// arguments, in the same run. The clip is made by ffmpeg at start; the server serves it from
// memory. Compare the two wall times (real time per iteration).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "http_server.hpp"
#include "kestova/download/extractor.hpp"
#include "kestova/download/format_request.hpp"
#include "kestova/download/ytdlp_engine.hpp"
#include "kestova/platform/process.hpp"
#include "run_coroutine.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kestova::download;

// State shared by both benchmarks. The server's handler reads files without a lock, which holds
// only because the map is filled before the server is created and not changed afterwards.
struct Setup {
    fs::path dir;
    ComponentRoots roots;
    std::unique_ptr<kestova::testing::HttpTestServer> server;
    std::map<std::string, std::string> files;
    int round = 0;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Builds everything on the first call. Both benchmarks call it ahead of their loops, so making the
// clip is not measured. The object is never deleted, so the server and the map it reads last until
// the process ends.
Setup& setup() {
    static Setup* s = [] {
        // This inner s hides the static one, which is not yet set while the lambda runs; the
        // server's handler captures this pointer.
        auto* s = new Setup;
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/kv-hls-bench-XXXXXX";
        if (::mkdtemp(tmpl) == nullptr) std::abort();
        s->dir = tmpl;
        const std::string d = s->dir.string();
        const std::string ff = "ffmpeg -hide_banner -loglevel error -y ";
        // At 25 frames per second, -g 50 puts a key frame at least every 2 s, matching the segment
        // length: the 10 s of video can be cut into five segments.
        const std::string commands[] = {
            ff + "-f lavfi -i testsrc=size=640x360:rate=25:duration=10 -c:v libx264 -preset ultrafast -g 50 -f hls "
                 "-hls_time 2 -hls_playlist_type vod -hls_segment_filename " + d + "/v%d.ts " + d + "/v.m3u8",
            ff + "-f lavfi -i sine=duration=10 -c:a aac -f hls -hls_time 2 -hls_playlist_type vod "
                 "-hls_segment_filename " + d + "/a%d.ts " + d + "/a.m3u8",
        };
        for (const auto& c : commands) {
            if (std::system(c.c_str()) != 0) std::abort();
        }
        // The temporary stream is closed at the end of this statement, so the playlist is complete
        // on disk when the loop below reads the folder. Its AUDIO group is what makes the sound a
        // separate rendition.
        std::ofstream(s->dir / "master.m3u8")
            << "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"main\",DEFAULT=YES,AUTOSELECT=YES,"
               "URI=\"a.m3u8\"\n#EXT-X-STREAM-INF:BANDWIDTH=900000,RESOLUTION=640x360,"
               "CODECS=\"avc1.42c01e,mp4a.40.2\",AUDIO=\"aud\"\nv.m3u8\n";
        for (const auto& entry : fs::directory_iterator(s->dir)) {
            s->files[entry.path().filename().string()] = slurp(entry.path());
        }
        // Nothing in this setup creates the main folder; the shipped tools come in through the
        // secondary root, whose path is set at compile time.
        s->roots.main = s->dir / "components";
        s->roots.secondary = fs::path(KV_BENCH_SHIPPED_TOOLS_DIR);
        s->server = std::make_unique<kestova::testing::HttpTestServer>([s](const kestova::testing::SeenRequest& r) {
            kestova::testing::ScriptedReply reply;
            // Drops the leading slash to get the file name: "/v.m3u8" looks up "v.m3u8". The
            // target must not be empty, as substr(1) would throw, and one with a query string
            // would get the 404.
            const auto it = s->files.find(r.target.substr(1));
            if (it == s->files.end()) {
                reply.status = 404;
                return reply;
            }
            reply.body = it->second;
            reply.headers.emplace_back("Content-Type", r.target.ends_with(".m3u8") ? "application/vnd.apple.mpegurl"
                                                                                   : "video/mp2t");
            return reply;
        });
        return s;
    }();
    return *s;
}

// Each call gets a new folder (out1, out2 and so on, counted across both benchmarks), so no run
// finds files of an earlier one. It is called inside the timed loops, which adds the same small
// cost to both sides.
EngineRequest next_request() {
    Setup& s = setup();
    const fs::path out = s.dir / ("out" + std::to_string(++s.round));
    fs::create_directories(out);
    EngineRequest r;
    r.url = s.server->url("/master.m3u8");
    r.part_path = out / "clip.mp4.part";
    r.dest_dir = out;
    r.file_name = "clip.mp4";
    // The selector asks for the best format with video plus the best audio, or else the best
    // single file; with this clip the first choice is what brings in the merge.
    r.format_id = encode_format_spec({"bv*+ba/b", "mp4", {}, {}, {}});
    r.fragments = 2;
    r.threads = 2;
    return r;
}

void BM_YtDlpEngine(benchmark::State& state) {
    Setup& s = setup();
    if (!is_extractor_installed(s.roots) || !has_ffmpeg(s.roots)) {
        state.SkipWithError("no shipped yt-dlp and FFmpeg");
        return;
    }
    YtDlpEngine engine(s.roots);
    const ProgressCallback progress = [](const ProgressReport&) {};
    for (auto _ : state) {
        const EngineRequest request = next_request();
        auto result = kestova::testing::run_coroutine(engine.start(request, progress, CancelSignal::create()));
        if (!result) state.SkipWithError(result.error().text().c_str());
        // Timed as well, but done on both sides.
        fs::remove_all(request.dest_dir);
    }
}

void BM_PlainYtDlp(benchmark::State& state) {
    Setup& s = setup();
    auto command = extractor_command(s.roots);
    if (!command || !has_ffmpeg(s.roots)) {
        state.SkipWithError("no shipped yt-dlp and FFmpeg");
        return;
    }
    namespace platform = kestova::platform;
    // The help text is fetched once, before the loop, so this extra start of the program is not
    // part of the measured time; it is used below to choose the common arguments.
    platform::ProcessSpec help{command->program, {"--help"}, platform::Stdio::null, platform::Stdio::pipe,
                               platform::Stdio::pipe, false};
    auto helped = platform::run_to_completion(help, 1 << 20, platform::Deadline::after(std::chrono::seconds(30)),
                                              std::chrono::seconds(5));
    if (!helped) std::abort();
    const auto common = usable_common_args(command->common, helped->outputs.stdout_bytes);
    for (auto _ : state) {
        const EngineRequest request = next_request();
        // Built anew in each iteration, as the request's own arguments are appended to it and
        // would otherwise pile up.
        platform::ProcessSpec spec{command->program, common, platform::Stdio::null, platform::Stdio::pipe,
                                   platform::Stdio::pipe, false};
        // Turns the same request that the engine is given into arguments. The dereference relies
        // on next_request() having set format_id, and value() on that text having come from
        // encode_format_spec().
        const auto own = media_download_args(request, decode_format_spec(*request.format_id).value(),
                                             scratch_folder(request.part_path), verified_ffmpeg(s.roots));
        spec.arguments.insert(spec.arguments.end(), own.begin(), own.end());
        auto done = platform::run_to_completion(spec, 32 << 20, platform::Deadline::after(std::chrono::minutes(2)),
                                                std::chrono::seconds(30));
        // The first test covers a run that gave no result, the second a program that ended with a
        // failure.
        if (!done || !done->status.success()) state.SkipWithError("yt-dlp failed");
        fs::remove_all(request.dest_dir);
    }
}

// Run with --benchmark_enable_random_interleaving=true so that both see the same machine load.
BENCHMARK(BM_PlainYtDlp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4)->Repetitions(3);
// Real time, because much of the work happens in child processes, which this process's CPU time
// would miss. Four iterations in three repetitions make 12 measured downloads a side.
BENCHMARK(BM_YtDlpEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
