// The DJ track table at library scale: 100,000 tracks filtered again at every keystroke of the
// search, with the search texts kept (the same source list) and made anew (a new list each time),
// and a rebuild for a change of the mixer's state while a search is on.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "dj_track_table.hpp"
#include "support/generated_library.hpp"

namespace {

using namespace kestova;

dj::Frozen<std::vector<api::LibraryItem>> library(int n) {
    const auto& words = bench::title_words();
    std::mt19937 rng(42);
    std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
    std::vector<api::LibraryItem> items;
    items.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        api::LibraryItem t;
        t.id = i + 1;
        t.title = words[pick(rng)] + " " + words[pick(rng)] + " " + words[pick(rng)];
        t.artist = "Artist " + words[pick(rng)] + " " + std::to_string(i % 2100);
        t.path = "/music/" + std::to_string(i) + ".flac";
        t.duration = 180.0 + i % 120;
        items.push_back(std::move(t));
    }
    return dj::freeze(std::move(items));
}

dj::DjState stateWith(const dj::Frozen<std::vector<api::LibraryItem>>& lib) {
    dj::DjStateChange c;
    c.library = lib;
    std::map<dj::TrackId, dj::DjAnalysis> analyses;
    for (std::size_t i = 0; i < lib->size(); i += 2) {
        dj::DjAnalysis a;
        a.bpm = 90.0 + static_cast<double>(i % 70);
        a.confidence = 0.8;
        a.energy = static_cast<double>(i % 97) / 97.0;
        analyses.emplace((*lib)[i].id, a);
    }
    c.analyses = dj::freeze(std::move(analyses));
    return dj::DjState{}.copy(c);
}

// Typing "love the" one letter at a time, then erasing it.
const std::vector<QString>& keystrokes() {
    static const std::vector<QString> k = [] {
        const QString word = QStringLiteral("love the");
        std::vector<QString> out;
        for (int i = 1; i <= word.size(); ++i) out.push_back(word.left(i));
        for (int i = static_cast<int>(word.size()) - 1; i >= 0; --i) out.push_back(word.left(i));
        return out;
    }();
    return k;
}

// One keystroke per iteration, cycling through the typing and erasing.
void BM_DjTableKeystroke(benchmark::State& st) {
    const auto lib = library(static_cast<int>(st.range(0)));
    const dj::DjState s = stateWith(lib);
    dj::DjTrackTable table;
    table.setSource(lib);
    table.rebuildWith(s);
    table.setQuery(QStringLiteral("x"));  // the search texts are made once for this source
    std::size_t k = 0;
    for (auto _ : st) {
        table.setQuery(keystrokes()[k++ % keystrokes().size()]);
        benchmark::DoNotOptimize(table.count());
    }
}
BENCHMARK(BM_DjTableKeystroke)->Arg(100000)->Unit(benchmark::kMillisecond);

// The browser's form: the source as a list of ids, handed again with every keystroke.
void BM_DjTableKeystrokeIds(benchmark::State& st) {
    const auto lib = library(static_cast<int>(st.range(0)));
    const dj::DjState s = stateWith(lib);
    QList<qint64> ids;
    for (const auto& t : *lib) ids.push_back(t.id);
    dj::DjTrackTable table;
    table.setTracks(QVariant::fromValue(ids));
    table.rebuildWith(s);
    table.setQuery(QStringLiteral("x"));
    std::size_t k = 0;
    for (auto _ : st) {
        table.setTracks(QVariant::fromValue(ids));
        table.setQuery(keystrokes()[k++ % keystrokes().size()]);
        benchmark::DoNotOptimize(table.count());
    }
}
BENCHMARK(BM_DjTableKeystrokeIds)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_DjTableKeystrokeNewSource(benchmark::State& st) {
    const auto lib = library(static_cast<int>(st.range(0)));
    const dj::DjState s = stateWith(lib);
    dj::DjTrackTable table;
    table.rebuildWith(s);
    table.setQuery(QStringLiteral("love"));
    for (auto _ : st) {
        st.PauseTiming();
        auto copy = dj::freeze(*lib);  // a browser that hands a new list at every keystroke
        st.ResumeTiming();
        table.setSource(copy);
        benchmark::DoNotOptimize(table.count());
    }
}
BENCHMARK(BM_DjTableKeystrokeNewSource)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_DjTableStateChange(benchmark::State& st) {
    const auto lib = library(static_cast<int>(st.range(0)));
    dj::DjState s = stateWith(lib);
    dj::DjTrackTable table;
    table.setSource(lib);
    table.rebuildWith(s);
    table.setQuery(QStringLiteral("love"));
    int n = 0;
    for (auto _ : st) {
        dj::DjStateChange c;  // one more track queued: listView changes
        c.queue = dj::freeze(std::vector<api::LibraryItem>{(*lib)[static_cast<std::size_t>(n++ % 1000)]});
        s = s.copy(c);
        table.follow(s);
        benchmark::DoNotOptimize(table.count());
    }
}
BENCHMARK(BM_DjTableStateChange)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
