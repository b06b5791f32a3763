// The daily mix over a library of 100,000 tracks with a full taste profile (3000 tracks, 800 with
// 16 links each, the real profile type) and a play history of 50 plays: the listening home computes it on the UI thread.
#include <benchmark/benchmark.h>

#include <QtCore/QDateTime>

#include <random>

#include "kestova/playback/smart_queue.hpp"

namespace {

using namespace kestova;

// The seed and the clock are both fixed, so each benchmark's own static copy holds the same data
// within one build. The order of the random draws matters: one draw added or removed changes
// everything generated after it.
struct Fixture {
    std::vector<api::LibraryItem> items;
    playback::Taste taste;
    std::vector<int64_t> recent;
    QDateTime now = QDateTime(QDate(2026, 5, 2), QTime(19, 30));

    Fixture() {
        std::mt19937 rng(42);
        items.reserve(100000);
        for (int64_t id = 1; id <= 100000; ++id) {
            api::LibraryItem t;
            t.id = id;
            // 4000 artists with 4 albums each give about 25 tracks per artist and 6 per album.
            const int artist = int(rng() % 4000), album = int(rng() % 4);
            t.title = "Title " + std::to_string(id);
            t.artist = "Artist Name " + std::to_string(artist);
            t.album = "Album " + std::to_string(artist) + "-" + std::to_string(album);
            t.path = "/home/user/Music/Artist Name " + std::to_string(artist) + "/Album " + std::to_string(album) +
                     "/" + std::to_string(id) + ".flac";
            t.video = rng() % 50 == 0;
            t.missing = rng() % 200 == 0;
            t.favorite = rng() % 30 == 0;
            // The second draw happens only when the first gives 0, so about a quarter of the
            // tracks get a count from 0 to 19.
            t.playCount = rng() % 4 == 0 ? rng() % 20 : 0;
            items.push_back(std::move(t));
        }
        // The profile as the taste controller holds it: the real type, read through its reader.
        playback::TasteTracks tracks;
        playback::TasteLinks links;
        for (int i = 0; i < 3000; ++i) {
            // Ids are drawn with repeats possible, so 3000 draws can name fewer than 3000
            // different tracks.
            const int64_t id = 1 + rng() % 100000;
            playback::TrackTaste t;
            // The cast to int comes before the subtraction because the generator's result is
            // unsigned: a draw of 20 must give -30, thus -3.0, and not wrap round. Scores run from
            // -5.0 to 9.9.
            t.score = double(int(rng() % 150) - 50) / 10.0;
            t.updatedMs = now.toMSecsSinceEpoch() - int64_t(rng() % (60LL * 86400)) * 1000;
            // Seconds are widened to 64 bits before becoming milliseconds, as 90 days is
            // 7,776,000,000 ms.
            t.lastPlayedMs = now.toMSecsSinceEpoch() - int64_t(rng() % (90LL * 86400)) * 1000;
            t.parts = {int(rng() % 5), int(rng() % 5), int(rng() % 5), int(rng() % 5)};
            tracks.set(id, t);
            if (i < 800)
                for (int k = 0; k < 16; ++k) links.slot(id).set(1 + rng() % 100000, 1.0 + rng() % 4);
            // The recent plays are the first 50 drawn ids, so they also have links.
            if (i < 50) recent.push_back(id);
        }
        taste = playback::Taste(std::move(tracks), std::move(links));
    }
};

void BM_DailyMix100k(benchmark::State& state) {
    // Static, so the library is built once, outside the timed loop, even when the framework calls
    // the function again.
    static const Fixture f;
    uint64_t seed = 0;
    for (auto _ : state) {
        // A new seed for each iteration spreads the timing over different draws, and the sequence
        // restarts at 1 on each call.
        playback::SeededRandom random(++seed);
        auto picks = playback::dailyMixPicks(f.items, f.now, 3, random, f.recent, playback::ProfileTaste(f.taste));
        benchmark::DoNotOptimize(picks);
    }
}
BENCHMARK(BM_DailyMix100k)->Unit(benchmark::kMillisecond);

void BM_DailyMixNoHistory(benchmark::State& state) {
    static const Fixture f;
    uint64_t seed = 0;
    for (auto _ : state) {
        playback::SeededRandom random(++seed);
        // Only the list of recent plays is empty; the taste profile stays full.
        auto picks = playback::dailyMixPicks(f.items, f.now, 3, random, {}, playback::ProfileTaste(f.taste));
        benchmark::DoNotOptimize(picks);
    }
}
BENCHMARK(BM_DailyMixNoHistory)->Unit(benchmark::kMillisecond);

// What one pass over the items' flags and texts costs on this machine: the floor of the mix.
void BM_PassOverItems100k(benchmark::State& state) {
    static const Fixture f;
    for (auto _ : state) {
        std::size_t sum = 0;
        for (const api::LibraryItem& t : f.items)
            if (!t.video && !t.missing) sum += t.playCount + t.favorite + (t.artist ? t.artist->size() : 0) + t.path.size();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PassOverItems100k)->Unit(benchmark::kMillisecond);

void BM_RadioPicks3000(benchmark::State& state) {
    static const Fixture f;
    // Copied before the loop, so the copy is not timed.
    const std::vector<api::LibraryItem> first(f.items.begin(), f.items.begin() + 3000);
    // Ids start at 1, so items[10] has id 11, the one passed to radioPicks below.
    const std::vector<playback::TrackKey> seeds{playback::TrackKey::ofItem(f.items[10]),
                                                playback::TrackKey::ofItem(f.items[20])};
    playback::SeededRandom random(1);
    for (auto _ : state) {
        auto picks = playback::radioPicks(25, {11}, first, f.now, random, seeds, playback::ProfileTaste(f.taste));
        benchmark::DoNotOptimize(picks);
    }
}
BENCHMARK(BM_RadioPicks3000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
