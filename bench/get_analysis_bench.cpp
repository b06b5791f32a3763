// get_analysis_bench: from a submitted link on the Get home to the analysis screen showing its
// offers, for a direct file on a loopback server, through the real core as the app runs it: the
// link check, the navigation, the analysis model, the wait for the downloads service and the
// analysis itself. Beside it the core's own analysis of the same link (getAnalyze alone).
// Goal (median): paste to offers shown ≤ 150 ms beyond the core's own analysis time.
#include <benchmark/benchmark.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

#include <optional>
#include <string>

#include "http_server.hpp"
#include "kestova/app_services/app_providers.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/downloads/downloads.hpp"
#include "kestova/downloads/get_analysis_model.hpp"
#include "kestova/downloads/get_home_model.hpp"
#include "kestova/router/router.hpp"
#include "kestova/state/container.hpp"
#include "support/event_loop.hpp"

namespace {

using namespace kestova;
using bench::spin;

// Times two paths over one shared World: the core's getAnalyze on its own, and the whole way from
// a submitted link to a filled offers model. World starts the core on a temporary folder, opens
// the database, builds the state container and waits for the downloads service, while its own HTTP
// server offers the file behind the link. main builds World once the Qt application exists and
// before the benchmarks run, so this setup stays out of the timings. Both benchmarks wait by
// spinning the event loop until a flag or a model state changes.
struct World {
    // Declared first so that it is destroyed last: the folder outlives the container and the
    // server.
    QTemporaryDir dir;
    std::unique_ptr<state::Container> container;
    testing::HttpTestServer server{[](const testing::SeenRequest& r) {
        auto reply = testing::serve_resource(testing::Resource{std::string(256 * 1024, 'x'), "\"e\"", {}, true}, r);
        reply.headers.emplace_back("Content-Type", "audio/mpeg");
        return reply;
    }};
    std::string link;

    World() {
        qputenv("APPDATA", dir.path().toUtf8());
        std::optional<api::DatabaseOpen> open;
        bool done = false;
        // What the coroutine needs comes in as parameters, which are copied into its frame.
        // Captures would live in the temporary lambda object, which is gone after this statement
        // while the coroutine may still be suspended.
        [](QString folder, std::optional<api::DatabaseOpen>* out, bool* d) -> QCoro::Task<void> {
            try {
                ui::CoreLocation where{KV_BRIDGE_LIBRARY, "built core"};
                co_await ui::CorvaLib::instance().init(std::move(where));
                out->emplace(co_await ui::CorvaLib::instance().api().appOpenDatabase(folder.toStdString()));
            } catch (const std::exception& e) {
                // The flag is set after a failure too, so the wait ends at once; the empty `open`
                // then aborts the run.
                std::fprintf(stderr, "get_analysis_bench: %s\n", e.what());
            }
            *d = true;
        }(dir.path(), &open, &done);
        spin([&] { return done; }, 60000);
        if (!open) std::abort();
        container = std::make_unique<state::Container>(std::vector<state::Override>{
            state::overrideWithValue(app::databasePathProvider, open->databasePath),
            state::overrideWithValue(router::initialRouteProvider, QStringLiteral("/get"))});
        container->read(downloads::downloadsProvider);
        link = server.base() + "/song.mp3";
        // The service is up before anything is measured.
        bool started = false;
        [](state::Container* c, bool* d) -> QCoro::Task<void> {
            co_await c->notifier(downloads::downloadsProvider).started();
            *d = true;
        }(container.get(), &started);
        spin([&] { return started; }, 60000);
    }
};

// Built on the first call and shared by both benchmarks, so they use the same core, container and
// link.
World& world() {
    static World w;
    return w;
}

void CoreAnalysis(benchmark::State& st) {
    World& w = world();
    for (auto _ : st) {
        bool done = false;
        [](std::string link, bool* d) -> QCoro::Task<void> {
            try {
                co_await ui::CorvaLib::instance().api().getAnalyze(link);
            } catch (...) {
            }
            *d = true;
        }(w.link, &done);
        if (!spin([&] { return done; }, 60000)) st.SkipWithError("no answer");
    }
}
// The iteration count is fixed: three repetitions of 30 analyses, reported only as aggregates such
// as the median.
BENCHMARK(CoreAnalysis)->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(3)->ReportAggregatesOnly(true);

void PasteToOffers(benchmark::State& st) {
    World& w = world();
    router::Router& router = *w.container->read(router::routerProvider);
    for (auto _ : st) {
        // Leaves the analysis route of the previous iteration; otherwise the path wait below would
        // be met before this submit had navigated.
        router.go(QStringLiteral("/get"));
        downloads::GetHomeModel home;
        home.setContainer(w.container.get());
        home.componentComplete();
        home.submit(QString::fromStdString(w.link));
        if (!spin([&] { return router.path() == QStringLiteral("/get/analysis"); }, 60000)) st.SkipWithError("no route");
        // The link and tab are taken back from the routed location, so the timing covers their
        // trip through the route parameters.
        const router::Match m = router::match(router.table(), router.location());
        downloads::GetAnalysisModel analysis;
        analysis.setContainer(w.container.get());
        analysis.setUrl(m.params.value(QStringLiteral("url")).toString());
        analysis.setTab(m.params.value(QStringLiteral("tab")).toString());
        analysis.componentComplete();
        // Any state but waiting ends this wait, an outcome without offers included; the check for
        // empty rows below catches that case.
        if (!spin([&] { return analysis.viewKind() != downloads::AnalysisView::waiting; }, 60000)) st.SkipWithError("no outcome");
        // Declared after `analysis`, whose address it is given, and so destroyed before it.
        downloads::AnalysisResultModel result;
        result.setAnalysis(&analysis);
        result.componentComplete();
        if (result.rows().isEmpty()) st.SkipWithError("no offers");
    }
}
BENCHMARK(PasteToOffers)->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // Must be set before the application object is made, as Qt picks its platform plugin there; a
    // value given by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    world();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // World is a static and outlives `app`, so the container is released here while the Qt
    // application still exists.
    world().container.reset();
    return 0;
}
