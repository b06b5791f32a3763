// Storage costs on a generated library of 100,000 media rows: one filtered, sorted page; a search
// with the full-text index and the fuzzy fill; inserting the library; opening and migrating an
// empty database. Goals: page ≤ 10 ms, search ≤ 25 ms (medians), insert ≤ 3 s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "kestova/storage/database.hpp"
#include "kestova/storage/media_fuzzy.hpp"
#include "kestova/storage/media_query.hpp"
#include "kestova/storage/media_store.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kestova::storage;

constexpr int kRows = 100000;

// A private folder for the run, removed at exit.
struct Scratch {
    fs::path path;
    Scratch() {
        std::string tmpl = (fs::temp_directory_path() / "kv-storage-bench-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const fs::path& scratch() {
    static const Scratch s;
    return s.path;
}

const std::vector<NewMedia>& generated() {
    static const std::vector<NewMedia> rows = [] {
        const std::vector<std::string> words = {"love", "night", "heart", "dream", "fire", "rain", "summer", "baby",
                                                "time", "light", "dance", "world", "soul", "blue", "river", "road",
                                                "home", "star", "moon", "girl", "forever", "tonight", "remix", "live",
                                                "déjà", "café", "été", "naïve", "Straße", "Noël", "Beatles", "Sale"};
        std::mt19937 rng(42);
        auto word = [&] { return words[rng() % words.size()]; };
        std::vector<NewMedia> out;
        out.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            NewMedia m;
            std::string artist = "artist" + std::to_string(rng() % 2000);
            std::string album = "album" + std::to_string(rng() % 8000);
            m.title = word() + " " + word() + (rng() % 3 == 0 ? " " + word() : "");
            m.path = "/music/" + artist + "/" + album + "/" + std::to_string(i) + " " + m.title + ".mp3";
            m.kind = rng() % 5 == 0 ? MediaKind::Video : MediaKind::Audio;
            m.size_bytes = 1000000 + rng() % 9000000;
            if (rng() % 10 == 0) m.source_host = "example.org";
            out.push_back(std::move(m));
        }
        return out;
    }();
    return rows;
}

// Inserts the library through upsert_media inside one transaction, as a folder scan batches it,
// then fills the tag columns that the page and search read.
void fill(Connection& c) {
    auto tx = Transaction::begin(c);
    for (const auto& m : generated()) {
        if (!upsert_media(c, m)) std::abort();
    }
    if (!tx->commit()) std::abort();
}

Connection& library() {
    static Connection c = [] {
        auto opened = open_database((scratch() / "library.db").string());
        if (!opened) std::abort();
        fill(*opened);
        if (!opened->execute_batch(
                "UPDATE media SET artist = 'artist' || (id % 2000), album = 'album' || (id % 8000), "
                "duration_secs = 60 + id % 400, year = 1960 + id % 60, play_count = id % 7")) {
            std::abort();
        }
        // A library at rest: its write-ahead log folded back into the file.
        if (!opened->execute_batch("PRAGMA wal_checkpoint(TRUNCATE)")) std::abort();
        return std::move(*opened);
    }();
    return c;
}

void BM_MediaPage(benchmark::State& state) {
    Connection& c = library();
    MediaPageQuery q;
    q.kind = MediaKind::Audio;
    q.never_played = false;
    q.sort = MediaSort::Title;
    q.limit = 200;
    q.offset = 1000;
    for (auto _ : state) {
        auto page = query_media_page(c, q);
        if (!page || page->rows.size() != 200) state.SkipWithError("page failed");
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_MediaPage)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_MediaPageAddedOrder(benchmark::State& state) {
    Connection& c = library();
    MediaPageQuery q;
    q.kind = MediaKind::Audio;
    q.sort = MediaSort::Added;
    q.limit = 200;
    q.offset = 1000;
    for (auto _ : state) {
        auto page = query_media_page(c, q);
        if (!page || page->rows.size() != 200) state.SkipWithError("page failed");
        benchmark::DoNotOptimize(page);
    }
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
        c->close();
        fs::remove(p);
        fs::remove(p.string() + "-wal");
        fs::remove(p.string() + "-shm");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Insert100k)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_OpenAndMigrateEmpty(benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
        const fs::path p = scratch() / ("empty" + std::to_string(run++) + ".db");
        auto c = open_database(p.string());
        if (!c) state.SkipWithError("open failed");
        state.PauseTiming();
        c->close();
        fs::remove(p);
        fs::remove(p.string() + "-wal");
        fs::remove(p.string() + "-shm");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenAndMigrateEmpty)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
