// Reading the tags of 2,000 small MP3 files (a folder scan's tag phase). Goal: at least 1,500
// files per second. The files are made once with ffmpeg and copied; the page cache is warm.
#include <kestova/library/tags.hpp>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr int kFiles = 2000;

// Lives as a static in the benchmark function, so the files are made on first entry, before the
// timed loop, and serve later runs of the function too; the folder goes when the program exits.
struct Library {
    fs::path dir;
    std::vector<fs::path> files;

    Library() {
        char tmpl[] = "/tmp/kv-tags-bench-XXXXXX";
        if (::mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
        dir = tmpl;
        const fs::path seed = dir / "seed.mp3";
        const std::string cmd =
            "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i sine=duration=1 -c:a libmp3lame "
            "-b:a 128k -metadata title=Song -metadata artist=Artist -metadata album=Album "
            "-metadata date=2020 -metadata track=3/12 '" + seed.string() + "'";
        // A missing ffmpeg ends here as well, since the shell then answers with a non-zero status.
        if (std::system(cmd.c_str()) != 0) throw std::runtime_error("ffmpeg failed");
        for (int i = 0; i < kFiles; ++i) {
            files.push_back(dir / ("track-" + std::to_string(i) + ".mp3"));
            fs::copy_file(seed, files.back());
        }
    }
    ~Library() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void BM_ReadTags2000Mp3(benchmark::State& state) {
    static Library library;
    std::size_t found = 0;
    for (auto _ : state) {
        for (const auto& file : library.files) {
            auto tags = kestova::library::read_tags(file);
            found += tags.has_value();
            benchmark::DoNotOptimize(tags);
        }
    }
    // Checked once after the loop, to keep the test out of the timing: three iterations must have
    // found tags 6000 times, and a single miss marks the run as failed.
    if (found != static_cast<std::size_t>(state.iterations()) * kFiles)
        state.SkipWithError("a file gave no tags");
    state.SetItemsProcessed(state.iterations() * kFiles);
    // kIsRate divides the total by the measured time: 6000 files in 4 seconds show as 1500, just
    // the goal.
    state.counters["files/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kFiles), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadTags2000Mp3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
