// Library health on a generated library of 100,000 probed media rows: healthCheck of one row,
// the duplicate search (alone and inside healthCounts) and healthMissing with 1,000 missing rows.
// Two libraries: "typical", where titles are mostly unique and 2 % of the rows are second copies
// of another track, and "repeating", whose titles are drawn from a small word list so that nearly
// every row passes the SQL prefilter and reaches the in-memory grouping. Goal: ≤ 1 s each.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kestova/library/duplicates.hpp"
#include "kestova/library/health.hpp"
#include "kestova/library/indexer.hpp"
#include "kestova/library/missing_files.hpp"
#include "kestova/storage/database.hpp"
#include "support/generated_library.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kestova;

constexpr int kRows = bench::kLibraryRows;

// A private folder for the run, removed at exit.
const fs::path& scratch() {
    static const bench::ScratchFolder s("kv-health-bench");
    return s.path();
}

enum class Titles { Typical, Repeating };

// Inserts the rows in one transaction, as probed rows: duration, codecs, size, artist.
void fill(storage::Connection& c, Titles titles) {
    const std::vector<std::string>& words = bench::title_words();
    std::mt19937 rng(42);
    auto word = [&] { return words[rng() % words.size()]; };
    auto tx = storage::Transaction::begin(c);
    if (!tx) std::abort();
    for (int i = 0; i < kRows; ++i) {
        std::string title, artist = "artist" + std::to_string(rng() % 2000);
        double duration = 60 + rng() % 400;
        if (titles == Titles::Repeating) {
            title = word() + " " + word() + (rng() % 3 == 0 ? " " + word() : "");
        } else if (i % 50 == 49) {
            // A second copy of an earlier track: same title and artist, a little longer.
            int of = static_cast<int>(rng() % static_cast<unsigned>(i));
            title = "track " + std::to_string(of) + " " + words[of % words.size()];
            artist = "artist" + std::to_string(of % 2000);
            duration = 60 + of % 400 + 0.5;
        } else {
            title = "track " + std::to_string(i) + " " + words[i % words.size()];
            artist = "artist" + std::to_string(i % 2000);
            duration = 60 + i % 400;
        }
        bool video = rng() % 5 == 0;
        bool flac = !video && rng() % 4 == 0;
        std::string path = "/music/" + artist + "/" + std::to_string(i) + " " + title + (video ? ".mp4" : flac ? ".flac" : ".mp3");
        auto r = c.execute(
            "INSERT INTO media (path, title, kind, size_bytes, duration_secs, audio_codec, video_codec, height, "
            "artist, probed, tags_read, added_at, modified_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 1, 1, ?10, ?10)",
            path, title, std::string(video ? "video" : "audio"), static_cast<int64_t>(1'000'000 + rng() % 9'000'000),
            duration, video ? std::optional<std::string>("aac") : std::optional<std::string>(flac ? "flac" : "mp3"),
            video ? std::optional<std::string>("h264") : std::nullopt,
            video ? std::optional<int64_t>(rng() % 2 ? 1080 : 720) : std::nullopt, artist, int64_t{i});
        if (!r) std::abort();
    }
    if (!tx->commit()) std::abort();
    bench::checkpoint(c);
}

library::Library& library(Titles titles) {
    auto make = [](Titles t, const char* name) {
        const fs::path folder = scratch() / name;
        fs::create_directories(folder);
        auto c = storage::open_database((folder / "kestova.db").string());
        if (!c) std::abort();
        fill(*c, t);
        return std::make_unique<library::Library>(library::ToolLocator{folder / "components", std::nullopt},
                                                  folder / "thumbnails", std::move(*c), [] {});
    };
    static auto typical = make(Titles::Typical, "typical");
    static auto repeating = make(Titles::Repeating, "repeating");
    return titles == Titles::Typical ? *typical : *repeating;
}

// Runs a benchmark on the typical library (argument 0) and on the repeating one (1).
void on_both_libraries(benchmark::internal::Benchmark* b) {
    b->ArgName("repeating")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

void BM_HealthCheck(benchmark::State& state) {
    library::Library& lib = library(Titles::Typical);
    // One row whose file is really there, so the check reads the disk and finds it present.
    const fs::path file = scratch() / "present.mp3";
    { std::ofstream(file) << "x"; }
    int64_t id = lib.with_connection([&](storage::Connection& c) {
        if (!c.execute("UPDATE media SET path = ?2 WHERE id = ?1", int64_t{777}, file.string())) std::abort();
        return int64_t{777};
    });
    for (auto _ : state) {
        auto r = library::health_check(lib, id);
        if (!r || !*r) state.SkipWithError("check failed");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_HealthCheck)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FindDuplicateSets(benchmark::State& state) {
    library::Library& lib = library(static_cast<Titles>(state.range(0)));
    std::size_t sets = 0;
    for (auto _ : state) {
        auto r = library::find_duplicate_sets(lib);
        if (!r) state.SkipWithError("search failed");
        sets = r->size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["sets"] = static_cast<double>(sets);
}
BENCHMARK(BM_FindDuplicateSets)->Apply(on_both_libraries);

void BM_HealthCounts(benchmark::State& state) {
    library::Library& lib = library(static_cast<Titles>(state.range(0)));
    for (auto _ : state) {
        auto r = library::health_counts(lib);
        if (!r) state.SkipWithError("counts failed");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_HealthCounts)->Apply(on_both_libraries);

void BM_HealthMissing(benchmark::State& state) {
    library::Library& lib = library(Titles::Repeating);
    // 1,000 missing rows: half under an absent mount (one volume test), half lost.
    static const bool marked = lib.with_connection([](storage::Connection& c) {
        return c.execute_batch(
                    "UPDATE media SET missing = 1 WHERE id % 100 = 0;"
                    "UPDATE media SET path = '/mnt/kv-bench-absent/' || id || '.mp3' WHERE id % 200 = 0")
            .has_value();
    });
    if (!marked) std::abort();
    for (auto _ : state) {
        auto r = library::health_missing(lib);
        if (!r || r->empty()) state.SkipWithError("missing failed");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_HealthMissing)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
