// Catalogue costs. The library-wide search with its fuzzy fill on a generated library of 100,000
// media rows (goal ≤ 25 ms median), and the cinema catalogue over 5,000 videos laid out on disk as
// films, series with season folders and personal videos, artwork lookups included.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kestova/library/cinema_catalogue.hpp"
#include "kestova/library/library_search.hpp"
#include "kestova/storage/database.hpp"
#include "kestova/storage/media_store.hpp"
#include "support/generated_library.hpp"

namespace {

namespace fs = std::filesystem;
namespace bench = kestova::bench;
using namespace kestova::storage;

constexpr int kVideos = 5000;

// A private folder for the run, removed at exit.
const fs::path& scratch() {
    static const bench::ScratchFolder s("kv-catalogue-bench");
    return s.path();
}

Connection& library() {
    static Connection c = bench::open_filled(
        scratch() / "library.db", bench::generated_library({.source_hosts = false, .video_extension = true}),
        "UPDATE media SET artist = 'artist' || (id % 2000), album = 'album' || (id % 8000), "
        "duration_secs = 60 + id % 400, year = 1960 + id % 60, play_count = id % 7, "
        "genre = CASE WHEN id % 50 = 0 THEN 'Podcast' ELSE 'Pop' END");
    return c;
}

void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

// 5,000 videos on disk: 2,000 films in folders of their own (every other one with a poster),
// 100 series of 25 episodes in season folders with folder art, 500 personal clips in one folder.
Connection& cinema() {
    static Connection c = [] {
        const fs::path root = scratch() / "videos";
        std::vector<NewMedia> rows;
        rows.reserve(kVideos);
        auto add = [&](const fs::path& p, std::string title) {
            touch(p);
            NewMedia m;
            m.path = p.string();
            m.title = std::move(title);
            m.kind = MediaKind::Video;
            rows.push_back(std::move(m));
        };
        for (int f = 0; f < 2000; ++f) {
            const std::string name = "Film " + std::to_string(f) + " (" + std::to_string(1950 + f % 70) + ")";
            add(root / "Films" / name / (name + ".mkv"), name);
            if (f % 2 == 0) touch(root / "Films" / name / (name + "-poster.jpg"));
        }
        for (int s = 0; s < 100; ++s) {
            const std::string show = "Show " + std::to_string(s);
            touch(root / "Series" / show / "poster.jpg");
            for (int e = 0; e < 25; ++e) {
                const int season = 1 + e / 10;
                char marker[16];
                std::snprintf(marker, sizeof marker, "S%02dE%02d", season, e % 10 + 1);
                const std::string stem = "Show." + std::to_string(s) + "." + marker + ".Episode.Title.1080p";
                add(root / "Series" / show / ("Season " + std::to_string(season)) / (stem + ".mkv"), stem);
            }
        }
        for (int p = 0; p < 500; ++p) add(root / "Clips" / ("clip" + std::to_string(p) + ".mp4"), "clip" + std::to_string(p));
        return bench::open_filled(scratch() / "cinema.db", rows,
                           "UPDATE media SET duration_secs = CASE WHEN path LIKE '%/Films/%' THEN 6000 "
                           "WHEN path LIKE '%/Series/%' THEN 1500 ELSE 90 END, width = 1920, height = 1080, "
                           "video_codec = 'h264', added_at = id");
    }();
    return c;
}

// The search as the UI asks it (limit 200): a typo that the index misses, so the fuzzy pass runs
// over every row and fills the page.
void BM_LibrarySearchFuzzyFill(benchmark::State& state) {
    Connection& c = library();
    for (auto _ : state) {
        auto r = kestova::library::library_search(c, "beatls sale", 200);
        if (!r || r->hits.empty()) state.SkipWithError("search failed");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_LibrarySearchFuzzyFill)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A query the index answers in full (more than four matches): no fuzzy pass.
void BM_LibrarySearchIndexOnly(benchmark::State& state) {
    Connection& c = library();
    for (auto _ : state) {
        auto r = kestova::library::library_search(c, "summer rain", 200);
        if (!r || r->hits.empty()) state.SkipWithError("search failed");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_LibrarySearchIndexOnly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CinemaLibrary5000(benchmark::State& state) {
    Connection& c = cinema();
    for (auto _ : state) {
        auto r = kestova::library::cinema_library(c);
        if (!r || r->films.size() != 2000 || r->series.size() != 100) state.SkipWithError("catalogue failed");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_CinemaLibrary5000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The rows alone, read and classified, without the artwork lookups of the catalogue.
void BM_ListCinemaItems5000(benchmark::State& state) {
    Connection& c = cinema();
    for (auto _ : state) {
        auto r = kestova::library::list_cinema_items(c);
        if (!r || r->size() != kVideos) state.SkipWithError("listing failed");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ListCinemaItems5000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CinemaSeries(benchmark::State& state) {
    Connection& c = cinema();
    for (auto _ : state) {
        auto r = kestova::library::cinema_series(c, "show 42");
        if (!r || !*r || (*r)->episodes.size() != 25) state.SkipWithError("series failed");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_CinemaSeries)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
