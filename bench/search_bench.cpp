// search_bench: the search page's results for a typed query over a music library of 100,000
// tagged tracks (2,100 artists, 8,300 albums): from the settled query to the page's sections and
// chips, through the real core (librarySearch, 200 hits at most), the ranking of the hits and the
// word test of every album and artist name. The album and artist lists are loaded once before,
// as the page finds them kept by the albums screen. Each iteration searches afresh (the kept
// entry of the query is thrown away first).
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/library/groups.hpp"
#include "kestova/library/search_data.hpp"
#include "kestova/library/search_model.hpp"
#include "kestova/state/container.hpp"
#include "support/generated_library.hpp"

namespace {

using namespace kestova;

template <class Pred>
bool spin(Pred done, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

struct World {
    bench::ScratchFolder scratch{"kv-search-bench"};
    std::string db;
    std::unique_ptr<state::Container> container;
    World() {
        bench::open_music_library(scratch.path() / "kestova.db");
        bool ready = false;
        [](bool* done, std::string* path, std::string folder) -> QCoro::Task<void> {
            ui::CoreLocation where{KV_BRIDGE_LIBRARY, "built core"};
            co_await ui::CorvaLib::instance().init(std::move(where));
            const api::DatabaseOpen open = co_await ui::CorvaLib::instance().api().appOpenDatabase(folder);
            *path = open.databasePath;
            *done = true;
        }(&ready, &db, scratch.path().string());
        if (!spin([&] { return ready; }, 120000)) std::abort();
        std::vector<state::Override> overrides;
        overrides.push_back(state::overrideWithValue(app::databasePathProvider, db));
        container = std::make_unique<state::Container>(std::move(overrides));
        for (auto kind : {library::GroupKind::album, library::GroupKind::artist}) {
            const auto p = library::groupsProvider(kind);
            state::Subscription keep = container->watch(p, [](const auto&) {}, true);
            if (!spin([&] { return !container->read(p).isLoading(); }, 120000)) std::abort();
        }
    }
};

World& world() {
    static World w;
    return w;
}

void BM_SearchPage(benchmark::State& state, const char* query) {
    World& w = world();
    library::SearchModel model;
    model.setContainer(w.container.get());
    model.componentComplete();
    std::size_t hits = 0, groups = 0;
    for (auto _ : state) {
        model.setQuery(QString());
        w.container->invalidate(library::searchProvider);
        QElapsedTimer t;
        t.start();
        model.setQuery(QString::fromUtf8(query));
        // The entry keeps its previous value while it computes again: wait for the new one.
        const auto entry = library::searchProvider(model.query().trimmed());
        if (!spin([&] { return !w.container->read(entry).isLoading(); }, 10000)) state.SkipWithError("no answer");
        const QVariantList sections = model.sections();
        const QVariantList chips = model.chips();
        const QVariantMap best = model.best();
        benchmark::DoNotOptimize(sections);
        benchmark::DoNotOptimize(chips);
        benchmark::DoNotOptimize(best);
        state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
        if (const auto* d = model.data()) {
            hits = d->music.size() + d->focus.size() + d->cinema.size();
            groups = d->albums.size() + d->artists.size();
        }
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["groups"] = static_cast<double>(groups);
}

// The parts: the core's search alone, and the ranking and group test alone.
void BM_CoreSearch(benchmark::State& state, const char* query) {
    World& w = world();
    const auto api = w.container->read(library::searchApiProvider);
    for (auto _ : state) {
        bool done = false;
        QElapsedTimer t;
        t.start();
        [](std::shared_ptr<library::SearchApi> a, QString q, bool* d) -> QCoro::Task<void> {
            api::SearchResults r = co_await a->search(q);
            benchmark::DoNotOptimize(r);
            *d = true;
        }(api, QString::fromUtf8(query), &done);
        if (!spin([&] { return done; }, 10000)) state.SkipWithError("no answer");
        state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
    }
}
void BM_RankAndGroups(benchmark::State& state, const char* query) {
    World& w = world();
    const auto& albums = **w.container->read(library::groupsProvider(library::GroupKind::album)).value();
    const auto& artists = **w.container->read(library::groupsProvider(library::GroupKind::artist)).value();
    api::SearchResults none;
    for (auto _ : state) benchmark::DoNotOptimize(library::build_search_data(QString::fromUtf8(query), none, albums, artists));
}
BENCHMARK_CAPTURE(BM_CoreSearch, artist, "artist 1")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CoreSearch, love, "love")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RankAndGroups, artist, "artist 1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RankAndGroups, love, "love")->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_SearchPage, love, "love")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_SearchPage, cafe, "cafe")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_SearchPage, two_words, "love night")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_SearchPage, artist, "artist 1")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
