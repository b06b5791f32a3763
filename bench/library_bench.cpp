// Library query costs on a generated library of 100,000 media rows: a filtered page of 200
// tracks, the album groups and the artist groups with their picture search.
// Goals: tracks ≤ 10 ms, album groups ≤ 50 ms (medians).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kestova/library/library_queries.hpp"
#include "kestova/storage/database.hpp"
#include "kestova/storage/media_store.hpp"
#include "support/generated_library.hpp"

namespace {

namespace fs = std::filesystem;
namespace bench = kestova::bench;
using namespace kestova::storage;
using namespace kestova::library;

// A private folder for the run, removed at exit.
const fs::path& scratch() {
    static const bench::ScratchFolder s("kv-library-bench");
    return s.path();
}

// The library at rest: rows stored through upsert_media in one transaction, the tag and quality
// columns filled, the write-ahead log folded back into the file.
Connection& library() {
    static Connection c = bench::open_filled(
        scratch() / "library.db", bench::generated_library(),
        "UPDATE media SET artist = 'artist' || (id % 2000), album = 'album' || (id % 8000), "
        "album_artist = CASE WHEN id % 50 = 0 THEN 'Various Artists' END, "
        "duration_secs = 60 + id % 400, year = 1960 + id % 60, play_count = id % 7, "
        "track_no = 1 + id % 14, audio_codec = CASE WHEN id % 3 = 0 THEN 'flac' ELSE 'mp3' END, "
        "bit_depth = CASE WHEN id % 3 = 0 THEN 16 + 8 * (id % 2) END, "
        "sample_rate = CASE WHEN id % 3 = 0 THEN 44100 END, bit_rate = 320, "
        "thumbnail = '/covers/' || (id % 8000) || '.jpg'");
    return c;
}

void run_tracks(benchmark::State& state, const TracksRequest& r, std::size_t expected) {
    Connection& c = library();
    for (auto _ : state) {
        auto page = library_tracks(c, r);
        if (!page || page->items.size() != expected) state.SkipWithError("page failed");
        benchmark::DoNotOptimize(page);
    }
}

// 200 tracks never played, by title: the common screen with one filter.
void BM_TracksNeverPlayed(benchmark::State& state) {
    TracksRequest r;
    r.never_played = true;
    r.sort = "title";
    r.limit = 200;
    run_tracks(state, r, 200);
}
BENCHMARK(BM_TracksNeverPlayed)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// 200 high-resolution tracks, newest first, from the middle of the list.
void BM_TracksHiResAdded(benchmark::State& state) {
    TracksRequest r;
    r.hi_res = true;
    r.sort = "added";
    r.offset = 2000;
    r.limit = 200;
    run_tracks(state, r, 200);
}
BENCHMARK(BM_TracksHiResAdded)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One artist group's tracks (about 40 rows), by artist.
void BM_TracksOneArtist(benchmark::State& state) {
    TracksRequest r;
    r.artist = "artist1234";
    r.sort = "artist";
    r.limit = 200;
    Connection& c = library();
    for (auto _ : state) {
        auto page = library_tracks(c, r);
        if (!page || page->items.empty()) state.SkipWithError("page failed");
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_TracksOneArtist)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void run_groups(benchmark::State& state, const char* grouping) {
    Connection& c = library();
    for (auto _ : state) {
        auto groups = library_groups(c, grouping);
        if (!groups || groups->empty()) state.SkipWithError("groups failed");
        benchmark::DoNotOptimize(groups);
    }
}

void BM_GroupsAlbum(benchmark::State& state) { run_groups(state, "album"); }
BENCHMARK(BM_GroupsAlbum)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Includes the picture search: one (artist, path) pair per row, two folders checked per artist.
void BM_GroupsArtist(benchmark::State& state) { run_groups(state, "artist"); }
BENCHMARK(BM_GroupsArtist)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
