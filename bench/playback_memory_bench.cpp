// The taste profile's update after a play, with the profile at its bounds: 3,000 tracks, 800 of
// them with 16 links each. Goal: at most 5 ms per update (the change and the text written to the
// store), and the stored text at most 1 MiB (counter "bytes").
//   BM_FinishedAndEncode  a known track finished after another: score, day part, links, the text
//   BM_NewTrackAndEncode  a new track starts: the 3,001st entry makes the profile drop one
//   BM_Encode             the text alone
//   BM_Parse              reading the stored text back (the load at start-up)
#include "kestova/playback/taste.hpp"

#include <QtCore/QDateTime>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

using namespace kestova::playback;

namespace {

const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'750'000'000'000);

// 3,000 tracks played over a year, with real-valued faded scores; 800 tracks with 16 links.
Taste full_profile() {
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int64_t> age(0, 365LL * 24 * 3600 * 1000);
    std::uniform_real_distribution<double> score(-5, 10);
    std::uniform_int_distribution<int> count(0, 40);
    const int64_t now = kNow.toMSecsSinceEpoch();
    std::vector<TasteTracks::Entry> tracks;
    for (int64_t id = 1; id <= 3000; ++id) {
        const int64_t played = now - age(random);
        tracks.push_back({id * 7 + 100000, TrackTaste{{count(random), count(random), count(random), count(random)},
                                                     score(random), played, played}});
    }
    std::vector<TasteLinks::Entry> links;
    for (int64_t i = 0; i < 800; ++i) {
        OrderedMap<int64_t, double> inner;
        for (int64_t j = 1; j <= 16; ++j) inner.set(((i + j * 37) % 3000 + 1) * 7 + 100000, 1.0 + (i + j) % 9);
        links.push_back({(i + 1) * 7 + 100000, std::move(inner)});
    }
    return Taste(TasteTracks(std::move(tracks)), TasteLinks(std::move(links)));
}

void BM_FinishedAndEncode(benchmark::State& state) {
    const Taste taste = full_profile();
    int64_t i = 0;
    QString text;
    for (auto _ : state) {
        const int64_t id = (i % 3000 + 1) * 7 + 100000, previous = ((i + 1) % 3000 + 1) * 7 + 100000;
        const Taste next = taste.finished(id, kNow, previous);
        text = next.encode();
        benchmark::DoNotOptimize(text);
        ++i;
    }
    state.counters["bytes"] = static_cast<double>(text.toUtf8().size());
}
BENCHMARK(BM_FinishedAndEncode)->Unit(benchmark::kMillisecond);

void BM_NewTrackAndEncode(benchmark::State& state) {
    const Taste taste = full_profile();
    int64_t i = 0;
    for (auto _ : state) {
        const Taste next = taste.started(900'000'000 + i++, kNow);
        benchmark::DoNotOptimize(next.encode());
    }
}
BENCHMARK(BM_NewTrackAndEncode)->Unit(benchmark::kMillisecond);

void BM_Encode(benchmark::State& state) {
    const Taste taste = full_profile();
    for (auto _ : state) benchmark::DoNotOptimize(taste.encode());
}
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);

void BM_Parse(benchmark::State& state) {
    const QString text = full_profile().encode();
    for (auto _ : state) benchmark::DoNotOptimize(Taste::parse(text));
    state.counters["bytes"] = static_cast<double>(text.toUtf8().size());
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
