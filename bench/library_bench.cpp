// Library query costs as the UI sees them: calls through the core's C entries (encoding, the
// worker pool, the database slot, the reply frame and its decoding included) on a generated music
// library of 100,000 tracks in 8,300 albums by 2,100 artists.
// Goals (medians): a 200-track page by title ≤ 10 ms from the top and ≤ 20 ms from row 50,000;
// newest first ≤ 5 ms; album groups ≤ 50 ms; artist groups (with the picture search) ≤ 100 ms.
// The "AfterPlay" cases count a play before each call, as playback does all the time; the
// "AfterInsert" cases add a track before each call: the cost of the first call after a change;
// the "Growth" cases mix new files, plays and the indexer's probe of the new files (see below).
// After an insert the page totals are counted again, while the groups and the artist folders take
// in the added row alone. The "Changes" cases of the groups ask only for what changed since their
// last answer and merge it into the groups they keep, as the library screens do; "AfterPlays200"
// plays 200 tracks of as many albums before each call, "AfterInsert1000" adds 1,000 tracks (as a
// scan's walk adds its rows before their tags are read). The "Edit" cases make one change of a
// kind the library makes before each round's reads, with the indexer running: a new file, a file
// stored again at a path the library holds (present, or marked missing by the health check), a
// tag edit, a removal, a relocation and a favourite; run them at a million tracks with
// KV_BENCH_TRACKS=1000000 (and KV_BENCH_LIBRARY to keep the generated file between runs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
        // connection remembers the last 4096 declared changes; more are built again.)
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
// The core's indexer, started once for the run (it stays for the benchmarks after).
void start_indexer() {
    static const bool started = [] {
        const fs::path data = scratch() / "indexer-data";
        fs::create_directories(data);
        bench::bridge_call<fn::indexerStart>({library(), data.string(), std::nullopt});
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

enum class OnIndexer { TagEdit, Removal };

void run_on_indexer(benchmark::State& state, OnIndexer kind) {
    start_indexer();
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

// A library that grows as it is used: each round stores a new file as a finished download does
// (libraryAddFile of a real one-second MP3 that ffmpeg made, with its tags), notes plays before
// and after it as playback does, and then reads the search, the album groups and the artist
// groups as the screens do: first after the changes, then once more unchanged. The counters give,
// per read, the median and the worst of the first reads (…_ms, …_worst_ms) and the median of the
// repeated ones (…_again_ms). With the indexer running, the round waits until it has probed and
// tagged the new file (a write of its own connection): before the plays and reads, or after them
// (the reads then come first, as when a screen refreshes on the download's completion, and the
// next round's reads follow the indexer's write to a row they already took in).
enum class Indexer { None, ProbesFirst, ProbesAfterReads };
struct Growth {
    int plays_before = 0;  // plays of older tracks before the file is stored
    int plays_after = 0;   // plays after it: of the new track, then of older ones
    bool positions = false;  // each play saves the playback position too, as the player does
    Indexer indexer = Indexer::None;
};

// The one-second MP3 the rounds store, made once.
const fs::path& sample_file() {
    static const fs::path file = [] {
        const fs::path f = scratch() / "sample.mp3";
        const std::string cmd = "ffmpeg -v error -nostdin -y -f lavfi -i sine=frequency=440:duration=1 "
                                "-metadata title='Grown Song' -metadata artist='Grown Artist' "
                                "-metadata album='Grown Album' -b:a 64k '" + f.string() + "'";
        if (std::system(cmd.c_str()) != 0 || !fs::exists(f)) std::abort();
        return f;
    }();
    return file;
}

double median_of(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Reads the search, the album groups and the artist groups once each, as the screens do, adding
// each read's time in milliseconds to reads[0], [1] and [2].
void read_screens(benchmark::State& state, std::vector<double>* reads) {
    using Clock = std::chrono::steady_clock;
    const auto ms_since = [](Clock::time_point t) {
        return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    };
    auto t = Clock::now();
    const auto hits = bench::bridge_call<fn::librarySearch>({library(), "Beatels sael", uint32_t{200}});
    reads[0].push_back(ms_since(t));
    t = Clock::now();
    const auto albums = bench::bridge_call<fn::libraryGroups>({library(), "album"});
    reads[1].push_back(ms_since(t));
    t = Clock::now();
    const auto artists = bench::bridge_call<fn::libraryGroups>({library(), "artist"});
    reads[2].push_back(ms_since(t));
    if (hits.hits.empty() || albums.empty() || artists.empty()) state.SkipWithError("no answer");
}

void run_growth(benchmark::State& state, Growth g) {
    using Clock = std::chrono::steady_clock;
    const auto ms_since = [](Clock::time_point t) {
        return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    };
    const auto search = [] { return bench::bridge_call<fn::librarySearch>({library(), "Beatels sael", uint32_t{200}}); };
    const auto groups = [](const char* kind) { return bench::bridge_call<fn::libraryGroups>({library(), kind}); };
    if (g.indexer != Indexer::None) start_indexer();
    const fs::path& sample = sample_file();
    fs::create_directories(scratch() / "downloads");
    // Everything kept before the first round.
    search();
    groups("album");
    groups("artist");
    static int stored = 0;
    static int64_t played = 0;
    const int64_t tracks = bench::music_shape().tracks;
    const auto play = [&](int64_t id) {
        bench::bridge_call<fn::libraryNotePlayed>({library(), id});
        if (g.positions) {
            bench::bridge_call<fn::playbackSet>(
                {library(), api::PlaybackEntries{{"kv:position:" + std::to_string(id), std::string("12.5")}}});
        }
    };
    const auto play_older = [&] {
        played = (played + 7919) % tracks;
        play(played + 1);
    };
    std::vector<double> first[3], again[3];
    int64_t last_id = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < g.plays_before; ++i) play_older();
        const fs::path file = scratch() / "downloads" / ("grown-" + std::to_string(++stored) + ".mp3");
        fs::copy_file(sample, file);
        last_id = bench::bridge_call<fn::libraryAddFile>(
            {library(), file.string(), "grown " + std::to_string(stored), false, uint64_t(fs::file_size(file))});
        // The indexer's probe gives the track its duration and its tags its album.
        const auto probed = [&] {
            const auto start = Clock::now();
            for (;;) {
                const auto item = bench::bridge_call<fn::libraryItem>({library(), last_id});
                if (item && item->duration && item->album) return true;
                if (ms_since(start) > 20000) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        };
        if (g.indexer == Indexer::ProbesFirst && !probed()) {
            state.SkipWithError("the indexer did not probe the new file");
            return;
        }
        if (g.plays_after > 0) play(last_id);
        for (int i = 1; i < g.plays_after; ++i) play_older();
        state.ResumeTiming();
        for (auto* reads : {first, again}) read_screens(state, reads);
        state.PauseTiming();
        if (g.indexer == Indexer::ProbesAfterReads && !probed()) {
            state.SkipWithError("the indexer did not probe the new file");
            return;
        }
        state.ResumeTiming();
    }
    const char* names[3] = {"search", "albums", "artists"};
    for (int k = 0; k < 3; ++k) {
        state.counters[std::string(names[k]) + "_ms"] = median_of(first[k]);
        state.counters[std::string(names[k]) + "_worst_ms"] = *std::max_element(first[k].begin(), first[k].end());
        state.counters[std::string(names[k]) + "_again_ms"] = median_of(again[k]);
    }
}

#define KV_GROWTH_BENCH(Name, ...)                                          \
    void Name(benchmark::State& state) { run_growth(state, __VA_ARGS__); } \
    BENCHMARK(Name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8)->Repetitions(1)

KV_GROWTH_BENCH(BM_GrowthAddsAlone, Growth{});
KV_GROWTH_BENCH(BM_GrowthPlayThenAdd, Growth{.plays_before = 1});
KV_GROWTH_BENCH(BM_GrowthAddThenPlays, Growth{.plays_after = 2});
KV_GROWTH_BENCH(BM_GrowthPlaysAroundAdd, Growth{.plays_before = 3, .plays_after = 3});
KV_GROWTH_BENCH(BM_GrowthPlaysWithPositionsAroundAdd, Growth{.plays_before = 1, .plays_after = 2, .positions = true});
// Last: the indexer, once started, stays for the rest of the run.
KV_GROWTH_BENCH(BM_GrowthIndexerFirst, Growth{.indexer = Indexer::ProbesFirst});
KV_GROWTH_BENCH(BM_GrowthIndexerFirstAndPlays, Growth{.plays_before = 1, .plays_after = 2, .indexer = Indexer::ProbesFirst});
KV_GROWTH_BENCH(BM_GrowthIndexerAfterReads, Growth{.indexer = Indexer::ProbesAfterReads});
KV_GROWTH_BENCH(BM_GrowthIndexerAfterReadsAndPlays,
                Growth{.plays_before = 1, .plays_after = 2, .indexer = Indexer::ProbesAfterReads});

// One kind of change before each round's reads, with the indexer running as the app runs it: each
// round makes one change through the C entries (to an older track of the generated library where
// the change needs one, a new one each round), then reads the search, the album groups and the
// artist groups once each, then once more unchanged. The counters give the median (…_ms) and the
// worst (…_worst_ms) of the first reads and the median of the repeated ones (…_again_ms), which
// tell the cost of the change from that of the read itself. Goals: search ≤ 60 ms, album groups
// ≤ 50 ms, artist groups ≤ 100 ms.
enum class Edit {
    NewFile,             // libraryAddFile of a new file
    StoredAgain,         // libraryAddFile of a path the library holds (a second download to one name)
    MarkedMissing,       // healthCheck of a track whose file is gone
    MissingStoredAgain,  // healthCheck of it, then libraryAddFile of its path
    TagEdit,             // tagsSave without writing the file: a new title and artist
    Removal,             // healthRemove of an older track
    Relocation,          // healthRelocate of an older track to a file elsewhere
    Favorite,            // librarySetFavorite
};

void run_edit(benchmark::State& state, Edit kind) {
    const auto search = [] { return bench::bridge_call<fn::librarySearch>({library(), "Beatels sael", uint32_t{200}}); };
    const auto groups = [](const char* k) { return bench::bridge_call<fn::libraryGroups>({library(), k}); };
    start_indexer();
    const fs::path& sample = sample_file();
    fs::create_directories(scratch() / "edits");
    search();
    groups("album");
    groups("artist");
    static int round = 0;
    const int64_t tracks = bench::music_shape().tracks;
    std::vector<double> reads[3], again[3];
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        // An older track of the generated library, another one each round of every kind: the next
        // present one from there (a library kept between runs has lost or marked some already).
        int64_t id = 1 + (static_cast<int64_t>(round) * 104729 + static_cast<int64_t>(kind) * 7) % tracks;
        auto item = bench::bridge_call<fn::libraryItem>({library(), id});
        for (int tries = 0; (!item || item->missing) && tries < 1000; ++tries) {
            id = 1 + id % tracks;
            item = bench::bridge_call<fn::libraryItem>({library(), id});
        }
        if (!item || item->missing) {
            state.SkipWithError("no older track");
            return;
        }
        const auto store = [&](const std::string& path, uint64_t size) {
            bench::bridge_call<fn::libraryAddFile>({library(), path, item->title, false, size});
        };
        switch (kind) {
            case Edit::NewFile: {
                const fs::path file = scratch() / "edits" / ("new-" + std::to_string(round) + ".mp3");
                fs::copy_file(sample, file);
                bench::bridge_call<fn::libraryAddFile>(
                    {library(), file.string(), "new " + std::to_string(round), false, uint64_t(fs::file_size(file))});
                break;
            }
            case Edit::StoredAgain: store(item->path, 1234567 + static_cast<uint64_t>(round)); break;
            case Edit::MarkedMissing: bench::bridge_call<fn::healthCheck>({id}); break;
            case Edit::MissingStoredAgain:
                bench::bridge_call<fn::healthCheck>({id});
                store(item->path, 7654321 + static_cast<uint64_t>(round));
                break;
            case Edit::TagEdit: {
                api::TagFields fields;
                fields.title = "Retagged " + std::to_string(round);
                fields.artist = "Other Artist " + std::to_string(round % 3);
                fields.album = item->album;
                bench::bridge_call<fn::tagsSave>({id, fields, false, std::nullopt});
                break;
            }
            case Edit::Removal: bench::bridge_call<fn::healthRemove>({std::vector<int64_t>{id}}); break;
            case Edit::Relocation: {
                const fs::path file = scratch() / "edits" / ("moved-" + std::to_string(round)) / "track.mp3";
                fs::create_directories(file.parent_path());
                fs::copy_file(sample, file);
                bench::bridge_call<fn::healthRelocate>({id, file.string()});
                break;
            }
            case Edit::Favorite: bench::bridge_call<fn::librarySetFavorite>({library(), id, true}); break;
        }
        state.ResumeTiming();
        read_screens(state, reads);
        read_screens(state, again);
    }
    const char* names[3] = {"search", "albums", "artists"};
    for (int k = 0; k < 3; ++k) {
        state.counters[std::string(names[k]) + "_ms"] = median_of(reads[k]);
        state.counters[std::string(names[k]) + "_worst_ms"] = *std::max_element(reads[k].begin(), reads[k].end());
        state.counters[std::string(names[k]) + "_again_ms"] = median_of(again[k]);
    }
}

#define KV_EDIT_BENCH(Name, kind)                                  \
    void Name(benchmark::State& state) { run_edit(state, kind); } \
    BENCHMARK(Name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6)->Repetitions(1)

KV_EDIT_BENCH(BM_EditNewFile, Edit::NewFile);
KV_EDIT_BENCH(BM_EditStoredAgain, Edit::StoredAgain);
KV_EDIT_BENCH(BM_EditMarkedMissing, Edit::MarkedMissing);
KV_EDIT_BENCH(BM_EditMissingStoredAgain, Edit::MissingStoredAgain);
KV_EDIT_BENCH(BM_EditTags, Edit::TagEdit);
KV_EDIT_BENCH(BM_EditRemoval, Edit::Removal);
KV_EDIT_BENCH(BM_EditRelocation, Edit::Relocation);
KV_EDIT_BENCH(BM_EditFavorite, Edit::Favorite);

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
