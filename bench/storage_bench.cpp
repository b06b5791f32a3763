// Storage costs on a generated library of 100,000 media rows: one filtered, sorted page; a search
// with the full-text index and the fuzzy fill; inserting the library; opening and migrating an
// empty database. Goals: page ≤ 10 ms (≤ 20 ms from row 50,000), search ≤ 25 ms (medians),
// insert ≤ 3 s.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kestova/storage/database.hpp"
#include "kestova/storage/media_fuzzy.hpp"
#include "kestova/storage/media_query.hpp"
#include "kestova/storage/media_store.hpp"
#include "support/generated_library.hpp"

namespace {

namespace fs = std::filesystem;
namespace bench = kestova::bench;
using namespace kestova::storage;

// A private folder for the run, removed at exit.
const fs::path& scratch() {
    static const bench::ScratchFolder s("kv-storage-bench");
    return s.path();
}

const std::vector<NewMedia>& generated() {
    static const std::vector<NewMedia> rows = bench::generated_library();
    return rows;
}

// Inserts the library through upsert_media inside one transaction, as a folder scan batches it.
void fill(Connection& c) { bench::insert_rows(c, generated()); }

// The library at rest, with the tag columns that the page and search read filled.
Connection& library() {
    static Connection c = bench::open_filled(
        scratch() / "library.db", generated(),
        "UPDATE media SET artist = 'artist' || (id % 2000), album = 'album' || (id % 8000), "
        "duration_secs = 60 + id % 400, year = 1960 + id % 60, play_count = id % 7");
    return c;
}

// 200 audio rows by the given order, from row 1000 on.
void run_page(benchmark::State& state, MediaPageQuery q) {
    Connection& c = library();
    q.kind = MediaKind::Audio;
    q.limit = 200;
    q.offset = 1000;
    for (auto _ : state) {
        auto page = query_media_page(c, q);
        if (!page || page->rows.size() != 200) state.SkipWithError("page failed");
        benchmark::DoNotOptimize(page);
    }
}

void BM_MediaPage(benchmark::State& state) {
    MediaPageQuery q;
    q.never_played = false;
    q.sort = MediaSort::Title;
    run_page(state, q);
}
BENCHMARK(BM_MediaPage)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same page from the middle of the list, as a list scrolled half-way asks for it.
void BM_MediaPageAt50000(benchmark::State& state) {
    Connection& c = library();
    MediaPageQuery q;
    q.kind = MediaKind::Audio;
    q.sort = MediaSort::Title;
    q.limit = 200;
    q.offset = 50000;
    for (auto _ : state) {
        auto page = query_media_page(c, q);
        if (!page || page->rows.size() != 200) state.SkipWithError("page failed");
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_MediaPageAt50000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_MediaPageAddedOrder(benchmark::State& state) {
    MediaPageQuery q;
    q.sort = MediaSort::Added;
    run_page(state, q);
}
BENCHMARK(BM_MediaPageAddedOrder)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The two halves of the search below, apart.
void BM_SearchFtsPage(benchmark::State& state) {
    Connection& c = library();
    MediaPageQuery q;
    q.text = "beatls sale";
    q.sort = MediaSort::Title;
    q.limit = 50;
    for (auto _ : state) benchmark::DoNotOptimize(query_media_page(c, q));
}
BENCHMARK(BM_SearchFtsPage)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FuzzySearch(benchmark::State& state) {
    Connection& c = library();
    for (auto _ : state) benchmark::DoNotOptimize(fuzzy_search_media(c, "beatls sale", 50));
}
BENCHMARK(BM_FuzzySearch)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The search as the library runs it: full-text rows first, then fuzzy rows to fill the page.
void BM_SearchFtsAndFuzzyFill(benchmark::State& state) {
    Connection& c = library();
    MediaPageQuery q;
    q.text = "beatls sale";  // a typo: the index finds little, the fuzzy pass fills
    q.sort = MediaSort::Title;
    q.limit = 50;
    for (auto _ : state) {
        auto page = query_media_page(c, q);
        if (!page) state.SkipWithError("search failed");
        auto fill = fuzzy_search_media(c, q.text, 50 - static_cast<uint32_t>(page->rows.size()));
        if (!fill || fill->empty()) state.SkipWithError("fuzzy failed");
        benchmark::DoNotOptimize(fill);
    }
}
BENCHMARK(BM_SearchFtsAndFuzzyFill)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Closes a database of one run and removes it with its write-ahead log.
void discard(Connection& c, const fs::path& p) {
    c.close();
    fs::remove(p);
    fs::remove(p.string() + "-wal");
    fs::remove(p.string() + "-shm");
}

void BM_Insert100k(benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path p = scratch() / ("insert" + std::to_string(run++) + ".db");
        auto c = open_database(p.string());
        if (!c) std::abort();
        state.ResumeTiming();
        fill(*c);
        state.PauseTiming();
        discard(*c, p);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Insert100k)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_OpenAndMigrateEmpty(benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
        const fs::path p = scratch() / ("empty" + std::to_string(run++) + ".db");
        auto c = open_database(p.string());
        if (!c) {
            state.SkipWithError("open failed");
            break;
        }
        state.PauseTiming();
        discard(*c, p);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenAndMigrateEmpty)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
