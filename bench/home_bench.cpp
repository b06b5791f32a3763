// home_bench: the listen home's data (homeProvider) over a music library of 100,000 tracks with a
// play history of 200 entries, through the real core as the app reads it: the history and the
// saved positions from the playback store, the library items one by one, two pages of 50.
// Goal (median): ≤ 100 ms per computation. The phone home snapshot (phoneHomeProvider, with the
// 1,500-track playable page, the groups and the daily mix) is measured beside it.
//
// The history has 150 distinct ids and only its oldest two have a position, so the resume walk
// reads a position for every distinct id: the most reads the walk can make.
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>

#include <cstdio>
#include <optional>
#include <string>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/home/home_data.hpp"
#include "kestova/home/phone_home.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/playback/playback_memory.hpp"
#include "kestova/playback/playback_state.hpp"
#include "kestova/playback/stores.hpp"
#include "kestova/state/container.hpp"
#include "support/event_loop.hpp"
#include "support/generated_library.hpp"

namespace {

using namespace kestova;

using bench::spin;

template <class T>
std::optional<T> await(QCoro::Task<T> task) {
    std::optional<T> out;
    bool done = false;
    [](QCoro::Task<T> t, std::optional<T>* o, bool* d) -> QCoro::Task<void> {
        try {
            o->emplace(co_await t);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "home_bench: %s\n", e.what());
        }
        *d = true;
    }(std::move(task), &out, &done);
    spin([&] { return done; }, 120000);
    return out;
}

struct World {
    bench::ScratchFolder scratch{"kv-home-bench"};
    std::unique_ptr<state::Container> container;

    World() {
        { bench::open_music_library(scratch.path() / "kestova.db"); }
        auto open = await([](std::string folder) -> QCoro::Task<api::DatabaseOpen> {
            ui::CoreLocation where{KV_BRIDGE_LIBRARY, "built core"};
            co_await ui::CorvaLib::instance().init(std::move(where));
            co_return co_await ui::CorvaLib::instance().api().appOpenDatabase(folder);
        }(scratch.path().string()));
        if (!open) std::abort();
        std::vector<state::Override> overrides;
        overrides.push_back(state::overrideWithValue(app::databasePathProvider, open->databasePath));
        overrides.push_back(state::overrideWithValue(playback::mediaEngineProvider, std::shared_ptr<playback::MediaEngine>()));
        container = std::make_unique<state::Container>(std::move(overrides));

        // 200 plays of 150 distinct tracks spread over the library, newest first; 60 favourites.
        std::vector<playback::PlayEntry> history;
        QDateTime at = QDateTime::currentDateTime();
        for (int i = 0; i < 200; ++i) {
            playback::PlayEntry e;
            e.id = 1 + (static_cast<int64_t>(i % 150) * 661) % bench::kLibraryRows;
            e.title = QStringLiteral("t%1").arg(e.id);
            e.at = at.addSecs(-600 * i);
            e.duration = 200;
            history.push_back(e);
        }
        playback::PlaybackBatch batch{{QStringLiteral("kv:playHistory:v1"), playback::encodeHistory(history)}};
        batch.emplace_back(playback::positionKey(history[148].id), QStringLiteral("42"));
        batch.emplace_back(playback::positionKey(history[149].id), QStringLiteral("17"));
        if (!await([](std::shared_ptr<playback::PlaybackStore> s, playback::PlaybackBatch b) -> QCoro::Task<bool> {
                co_await s->write(std::move(b));
                co_return true;
            }(container->read(playback::playbackStoreProvider), batch)))
            std::abort();
        auto lib = container->read(library::libraryApiProvider);
        for (int64_t id = 1; id <= 60 * 97; id += 97)
            await([](std::shared_ptr<ui::LibraryApi> l, int64_t i) -> QCoro::Task<bool> {
                co_await l->setFavorite(i, true);
                co_return true;
            }(lib, id));
    }
};

World& world() {
    static World w;
    return w;
}

template <class P>
void compute(benchmark::State& st, const P& provider) {
    state::Container& c = *world().container;
    for (auto _ : st) {
        c.invalidate(provider);
        c.read(provider);
        if (!spin([&] { return !c.read(provider).isLoading(); }, 60000)) st.SkipWithError("no answer");
        if (c.read(provider).hasError()) st.SkipWithError(c.read(provider).errorText().toUtf8().constData());
    }
}

void HomeData(benchmark::State& st) {
    compute(st, home::homeProvider);
    const auto* v = world().container->read(home::homeProvider).value();
    if (v) st.counters["resume"] = static_cast<double>(v->resume.size());
}
BENCHMARK(HomeData)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true);

void PhoneHome(benchmark::State& st) { compute(st, home::phoneHomeProvider); }
BENCHMARK(PhoneHome)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    world();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    world().container.reset();
    return 0;
}
