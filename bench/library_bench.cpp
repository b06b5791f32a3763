// Library query costs as the UI sees them: calls through the core's C entries (encoding, the
// worker pool, the database slot, the reply frame and its decoding included) on a generated music
// library of 100,000 tracks in 8,300 albums by 2,100 artists.
// Goals (medians): a 200-track page by title ≤ 10 ms from the top and ≤ 20 ms from row 50,000;
// newest first ≤ 5 ms; album groups ≤ 50 ms; artist groups (with the picture search) ≤ 100 ms.
// The "AfterPlay" cases count a play before each call, as playback does all the time; the
// "AfterInsert" cases add a track before each call: the cost of the first call after a change.
// After an insert the page totals are counted again, while the groups and the artist folders take
// in the added row alone. The "Changes" cases of the groups ask only for what changed since their
// last answer and merge it into the groups they keep, as the library screens do; "AfterPlays200"
// plays 200 tracks of as many albums before each call, "AfterInsert1000" adds 1,000 tracks (as a
// scan's walk adds its rows before their tags are read).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "kestova/api/functions.hpp"
#include "kestova/api/group_changes.hpp"
#include "kestova/storage/database.hpp"
#include "kestova/storage/database_stamp.hpp"
#include "kestova/storage/media_fuzzy.hpp"
#include "kestova/storage/media_store.hpp"
#include "support/bridge_calls.hpp"
#include "support/generated_library.hpp"

namespace {

namespace fs = std::filesystem;
namespace bench = kestova::bench;
namespace api = kestova::api;
namespace fn = kestova::api::fn;

// A private folder for the run, removed at exit.
const fs::path& scratch() {
    static const bench::ScratchFolder s("kv-library-bench");
    return s.path();
}

// The database path the calls name; the library is generated on first use and the bench's own
// connection closed, so the core's slot is the only user.
const std::string& library() {
    static const std::string path = [] {
        return bench::music_library_file(scratch() / "library.db").string();
    }();
    return path;
}

struct Tracks {
    std::string search;
    bool favorites = false;
    std::optional<std::string> album, artist;
    std::string sort = "title";
    bool reverse = false;
    std::optional<int64_t> added_since;
    bool never_played = false, hi_res = false;
    uint32_t offset = 0, limit = 200;
};

api::LibraryPage tracks(const Tracks& t) {
    return bench::bridge_call<fn::libraryTracks>({library(), t.search, t.favorites, t.album, t.artist, t.sort,
                                                  t.reverse, t.added_since, t.never_played, t.hi_res, t.offset,
                                                  t.limit});
}

// The write made before each measured call: none, a play of one track, or a new track (through
// the slot's connection, as playback and a file added by hand make them).
enum class Change { None, Play, Insert, Plays200, Insert1000 };

void change(Change kind) {
    static int inserted = 0;
    static int64_t played = 0;
    const auto insert = [] {
        const std::string file = (scratch() / ("added-" + std::to_string(++inserted) + ".mp3")).string();
        bench::bridge_call<fn::libraryAddFile>({library(), file, "Added", false, uint64_t{1000}});
    };
    if (kind == Change::Play) bench::bridge_call<fn::libraryNotePlayed>({library(), int64_t{4242}});
    if (kind == Change::Insert) insert();
    if (kind == Change::Insert1000) {
        for (int i = 0; i < 1000; ++i) insert();
    }
    if (kind == Change::Plays200) {
        // Albums hold about twelve tracks: one track in 13 lies in another album each time. (The
        // connection remembers the last 256 declared changes; more are built again.)
        const int64_t tracks = bench::music_shape().tracks;
        for (int i = 0; i < 200; ++i) {
            played = (played + 13) % tracks;
            bench::bridge_call<fn::libraryNotePlayed>({library(), played + 1});
        }
    }
}

void run_tracks(benchmark::State& state, const Tracks& t, Change before = Change::None) {
    tracks(t);  // the slot opens the file outside the measured calls
    for (auto _ : state) {
        if (before != Change::None) {
            state.PauseTiming();
            change(before);
            state.ResumeTiming();
        }
        auto page = tracks(t);
        if (page.items.size() != t.limit) state.SkipWithError("short page");
        benchmark::DoNotOptimize(page);
    }
}

#define KV_PAGE_BENCH(Name, ...)                                      \
    void Name(benchmark::State& state) { run_tracks(state, __VA_ARGS__); } \
    BENCHMARK(Name)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true)

// The audio list by title, from the top and scrolled to its middle.
KV_PAGE_BENCH(BM_TitlePage, Tracks{});
KV_PAGE_BENCH(BM_TitlePageAt50000, Tracks{.offset = 50000});
// A jump to the middle of the list (by its offset), and the pages that follow one another from
// there, as scrolling on asks for them.
KV_PAGE_BENCH(BM_TitlePageAtMiddle, Tracks{.offset = static_cast<uint32_t>(bench::music_shape().tracks / 2)});
void BM_TitlePageNextFromMiddle(benchmark::State& state) {
    Tracks t{.offset = static_cast<uint32_t>(bench::music_shape().tracks / 2)};
    tracks(t);
    for (auto _ : state) {
        t.offset += t.limit;
        auto page = tracks(t);
        if (page.items.size() != t.limit) state.SkipWithError("short page");
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_TitlePageNextFromMiddle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40)->Repetitions(5)->ReportAggregatesOnly(true);
KV_PAGE_BENCH(BM_TitlePageAfterPlay, Tracks{}, Change::Play);
KV_PAGE_BENCH(BM_TitlePageAfterInsert, Tracks{}, Change::Insert);
KV_PAGE_BENCH(BM_NewestFirst, Tracks{.sort = "added"});
KV_PAGE_BENCH(BM_NewestFirstAfterPlay, Tracks{.sort = "added"}, Change::Play);
KV_PAGE_BENCH(BM_NewestFirstAfterInsert, Tracks{.sort = "added"}, Change::Insert);
// One filter: never played, by title.
KV_PAGE_BENCH(BM_NeverPlayed, Tracks{.never_played = true});
// High-resolution tracks, newest first, from row 2,000.
KV_PAGE_BENCH(BM_HighResolutionNewest, Tracks{.sort = "added", .hi_res = true, .offset = 2000});
// Most played first.
KV_PAGE_BENCH(BM_MostPlayed, Tracks{.sort = "plays"});

// One artist group's tracks (about fifty), by artist.
void BM_OneArtist(benchmark::State& state) {
    const Tracks t{.artist = "Artist 1234", .sort = "artist"};
    for (auto _ : state) {
        auto page = tracks(t);
        if (page.items.empty()) state.SkipWithError("no tracks");
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_OneArtist)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

void run_groups(benchmark::State& state, const char* grouping, Change before = Change::None) {
    bench::bridge_call<fn::libraryGroups>({library(), grouping});
    for (auto _ : state) {
        if (before != Change::None) {
            state.PauseTiming();
            change(before);
            state.ResumeTiming();
        }
        auto groups = bench::bridge_call<fn::libraryGroups>({library(), grouping});
        if (groups.empty()) state.SkipWithError("no groups");
        benchmark::DoNotOptimize(groups);
    }
}

#define KV_GROUPS_BENCH(Name, ...)                                          \
    void Name(benchmark::State& state) { run_groups(state, __VA_ARGS__); } \
    BENCHMARK(Name)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true)

// The groups kept by the caller and brought up to date by the changes since its last answer.
void run_group_changes(benchmark::State& state, const char* grouping, Change before = Change::None) {
    auto first = bench::bridge_call<fn::libraryGroupChanges>({library(), grouping, uint64_t{0}});
    uint64_t token = first.token;
    std::vector<api::LibraryGroup> kept;
    api::merge_group_changes(kept, std::move(first));
    std::size_t changed = 0;
    for (auto _ : state) {
        if (before != Change::None) {
            state.PauseTiming();
            change(before);
            state.ResumeTiming();
        }
        auto changes = bench::bridge_call<fn::libraryGroupChanges>({library(), grouping, token});
        token = changes.token;
        changed += changes.groups.size();
        api::merge_group_changes(kept, std::move(changes));
        if (kept.empty()) state.SkipWithError("no groups");
    }
    state.counters["changed"] = benchmark::Counter(static_cast<double>(changed), benchmark::Counter::kAvgIterations);
}

#define KV_GROUP_CHANGES_BENCH(Name, Runs, ...)                                   \
    void Name(benchmark::State& state) { run_group_changes(state, __VA_ARGS__); } \
    BENCHMARK(Name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(Runs)->Repetitions(5)->ReportAggregatesOnly(true)

KV_GROUPS_BENCH(BM_AlbumGroups, "album");
KV_GROUPS_BENCH(BM_AlbumGroupsAfterPlay, "album", Change::Play);
KV_GROUPS_BENCH(BM_AlbumGroupsAfterInsert, "album", Change::Insert);
// Includes the picture search: one (artist, path) pair per row, two folders checked per artist.
KV_GROUPS_BENCH(BM_ArtistGroups, "artist");
KV_GROUPS_BENCH(BM_ArtistGroupsAfterPlay, "artist", Change::Play);
KV_GROUPS_BENCH(BM_ArtistGroupsAfterInsert, "artist", Change::Insert);
KV_GROUP_CHANGES_BENCH(BM_AlbumGroupChanges, 20, "album");
KV_GROUP_CHANGES_BENCH(BM_AlbumGroupChangesAfterPlay, 20, "album", Change::Play);
KV_GROUP_CHANGES_BENCH(BM_AlbumGroupChangesAfterInsert, 20, "album", Change::Insert);
KV_GROUP_CHANGES_BENCH(BM_AlbumGroupChangesAfterPlays200, 3, "album", Change::Plays200);
KV_GROUP_CHANGES_BENCH(BM_AlbumGroupChangesAfterInsert1000, 3, "album", Change::Insert1000);
KV_GROUP_CHANGES_BENCH(BM_ArtistGroupChanges, 20, "artist");
KV_GROUP_CHANGES_BENCH(BM_ArtistGroupChangesAfterPlay, 20, "artist", Change::Play);
KV_GROUP_CHANGES_BENCH(BM_ArtistGroupChangesAfterInsert, 20, "artist", Change::Insert);
KV_GROUP_CHANGES_BENCH(BM_ArtistGroupChangesAfterPlays200, 3, "artist", Change::Plays200);
KV_GROUP_CHANGES_BENCH(BM_ArtistGroupChangesAfterInsert1000, 3, "artist", Change::Insert1000);

// The search with its fuzzy fill: a misspelt word that the full-text index does not find, so the
// fuzzy matcher scores every row.
void run_search(benchmark::State& state, Change before = Change::None) {
    const auto call = [] { return bench::bridge_call<fn::librarySearch>({library(), "Beatels sael", uint32_t{200}}); };
    call();
    for (auto _ : state) {
        if (before != Change::None) {
            state.PauseTiming();
            change(before);
            state.ResumeTiming();
        }
        auto hits = call();
        if (hits.hits.empty()) state.SkipWithError("no hits");
        benchmark::DoNotOptimize(hits);
    }
}

#define KV_SEARCH_BENCH(Name, ...)                                          \
    void Name(benchmark::State& state) { run_search(state __VA_OPT__(,) __VA_ARGS__); } \
    BENCHMARK(Name)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true)

KV_SEARCH_BENCH(BM_SearchFuzzy);
KV_SEARCH_BENCH(BM_SearchFuzzyAfterPlay, Change::Play);
KV_SEARCH_BENCH(BM_SearchFuzzyAfterInsert, Change::Insert);
// 1,000 tracks added before each call (as a scan's batch): a few iterations, each adding takes long.
void BM_SearchFuzzyAfter1000Inserts(benchmark::State& state) { run_search(state, Change::Insert1000); }
BENCHMARK(BM_SearchFuzzyAfter1000Inserts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The fuzzy search on a connection of the bench's own after a removal or a tag edit declared on
// it, as the core's removal and tag editor declare theirs: the kept rows take in the change alone.
// Each iteration first adds a track (and lets a search take it in), then removes or retags it.
enum class Declared { Removal, TagEdit };

void run_declared(benchmark::State& state, Declared kind) {
    namespace st = kestova::storage;
    // One connection for every run, so that its rows are read once; the tracks an earlier run
    // added are removed first (adding one again would change an older row, not add one).
    static auto c = [] {
        auto opened = st::open_database(library());
        if (opened && !opened->execute("DELETE FROM media WHERE path LIKE ?1", (scratch() / "declared-%").string()))
            std::abort();
        return opened;
    }();
    if (!c) {
        state.SkipWithError("no database");
        return;
    }
    const auto search = [&] { return st::fuzzy_search_media(*c, "Beatels sael", 200); };
    search();
    static int added = 0;  // a new path for every iteration of every run
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = (scratch() / ("declared-" + std::to_string(++added) + ".mp3")).string();
        auto row = st::upsert_media(*c, {path, "Beatles Sale Again", st::MediaKind::Audio});
        if (!row || !search()) {
            state.SkipWithError("no row");
            return;
        }
        const auto before = st::stamp_before_write(*c);
        st::DeclaredChange declared;
        declared.media_id = row->id;
        declared.was = std::make_shared<const st::MediaRecord>(*row);
        if (kind == Declared::Removal) {
            declared.kind = st::ChangeKind::Removed;
            if (!c->execute("DELETE FROM media WHERE id = ?1", row->id)) state.SkipWithError("no delete");
        } else {
            declared.columns = st::media_column::kTags;
            if (!c->execute("UPDATE media SET title = 'Beetles Sale', artist = 'Other' WHERE id = ?1", row->id))
                state.SkipWithError("no update");
        }
        st::declare_change_since(*c, before, std::move(declared));
        state.ResumeTiming();
        auto hits = search();
        if (!hits || hits->empty()) {
            state.SkipWithError(hits ? "no hits" : hits.error().message().c_str());
            break;
        }
        benchmark::DoNotOptimize(hits);
    }
}

#define KV_DECLARED_BENCH(Name, kind)                                        \
    void Name(benchmark::State& state) { run_declared(state, kind); }       \
    BENCHMARK(Name)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true)

KV_DECLARED_BENCH(BM_FuzzyAfterDeclaredRemoval, Declared::Removal);
KV_DECLARED_BENCH(BM_FuzzyAfterDeclaredTagEdit, Declared::TagEdit);

// The search after a connection of the bench's own retagged an older track: a writer the core
// does not see, so the fuzzy rows are read again from every row (compare BM_BareFuzzyRows).
void BM_SearchFuzzyAfterOtherConnectionEdit(benchmark::State& state) {
    static auto other = kestova::storage::open_database(library());
    const auto call = [] { return bench::bridge_call<fn::librarySearch>({library(), "Beatels sael", uint32_t{200}}); };
    call();
    int edits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!other || !other->execute("UPDATE media SET album = ?1 WHERE id = 4242", "Edited " + std::to_string(++edits)))
            state.SkipWithError("no edit");
        state.ResumeTiming();
        auto hits = call();
        if (hits.hits.empty()) state.SkipWithError("no hits");
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_SearchFuzzyAfterOtherConnectionEdit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The search after a tag edit or a removal made on the running indexer's connection (the tag
// editor's save without writing the file, the health screen's removal): the fuzzy rows on the
// slot's connection read the written row alone. (The bench's own connections above are outside
// the core's copy of the storage code, so the core takes their writes for another process's.)
enum class OnIndexer { TagEdit, Removal };

void run_on_indexer(benchmark::State& state, OnIndexer kind) {
    static const bool started = [] {
        const fs::path data = scratch() / "indexer-data";
        fs::create_directories(data);
        bench::bridge_call<fn::indexerStart>({library(), data.string(), std::nullopt});
        return true;
    }();
    benchmark::DoNotOptimize(started);
    const auto call = [] { return bench::bridge_call<fn::librarySearch>({library(), "Beatels sael", uint32_t{200}}); };
    call();
    static int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        if (kind == OnIndexer::TagEdit) {
            api::TagFields fields;
            fields.title = "Retagged " + std::to_string(round);
            fields.artist = "Other";
            bench::bridge_call<fn::tagsSave>({int64_t{4242}, fields, false, std::nullopt});
        } else {
            const std::string file = (scratch() / ("removed-" + std::to_string(round) + ".mp3")).string();
            const int64_t id = bench::bridge_call<fn::libraryAddFile>({library(), file, "Beatles Sale Again", false, uint64_t{1000}});
            call();  // the added row is taken in first
            bench::bridge_call<fn::healthRemove>({std::vector<int64_t>{id}});
        }
        state.ResumeTiming();
        auto hits = call();
        if (hits.hits.empty()) state.SkipWithError("no hits");
        benchmark::DoNotOptimize(hits);
    }
}

#define KV_ON_INDEXER_BENCH(Name, kind)                                 \
    void Name(benchmark::State& state) { run_on_indexer(state, kind); } \
    BENCHMARK(Name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true)

KV_ON_INDEXER_BENCH(BM_SearchFuzzyAfterIndexerTagEdit, OnIndexer::TagEdit);
KV_ON_INDEXER_BENCH(BM_SearchFuzzyAfterIndexerRemoval, OnIndexer::Removal);

// The same reads on a bare connection of the bench's own, with no cache and no bridge: the
// yardsticks of the figures above (a page by offset, the count, the scan of the group index,
// and the rows the fuzzy matcher reads).
void run_bare(benchmark::State& state, const std::string& sql, int64_t bound = -1) {
    auto c = kestova::storage::open_database(library());
    if (!c) {
        state.SkipWithError("no database");
        return;
    }
    for (auto _ : state) {
        auto st = c->prepare(sql);
        if (!st || (bound >= 0 && !st->bind(1, bound))) {
            state.SkipWithError("no statement");
            return;
        }
        int64_t rows = 0;
        while (*st->step()) ++rows;
        benchmark::DoNotOptimize(rows);
    }
}

#define KV_BARE_BENCH(Name, ...)                                          \
    void Name(benchmark::State& state) { run_bare(state, __VA_ARGS__); } \
    BENCHMARK(Name)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true)

KV_BARE_BENCH(BM_BareTitlePageAtMiddle,
              "SELECT * FROM media m WHERE m.missing = 0 AND m.kind = 'audio' ORDER BY m.title COLLATE NOCASE, m.id "
              "LIMIT 200 OFFSET ?1",
              bench::music_shape().tracks / 2);
KV_BARE_BENCH(BM_BareCount, "SELECT count(*) FROM media m WHERE m.missing = 0 AND m.kind = 'audio'");
KV_BARE_BENCH(BM_BareGroupIndexScan,
              "SELECT album, album_artist, artist, duration_secs, year, thumbnail, added_at, play_count, size_bytes "
              "FROM media WHERE kind = 'audio' AND missing = 0 AND album IS NOT NULL");
KV_BARE_BENCH(BM_BareFuzzyRows, "SELECT id, title, coalesce(artist, ''), coalesce(album, '') FROM media WHERE missing = 0");

}  // namespace

BENCHMARK_MAIN();
