// cinema_screen_bench: the cinema screen over 2,000 films and 200 series of 50 episodes (10,000
// episodes), in a real window: run it under Xvfb,
// `xvfb-run -a -s "-screen 0 1400x900x24" build/bench/cinema_screen_bench`.
// Goals: the first frame of the screen ≤ 150 ms after the route opens (median); scrolling
// p95 ≤ 8 ms per frame.
//
// The catalogue comes from a generated answer of the catalogue interface (the core's own
// classification of the library is measured by catalogue_bench), so the measure is the screen's:
// the view model laying the catalogue out, the list made and the first frame swapped. FirstVisit:
// a fresh state container each time. Scroll: the list moved by 90 px a frame down the films, the
// time from the move to the swapped frame (through the series into the films); the counter p95_ms holds the 95th percentile. The
// scene graph runs on the UI thread (QSG_RENDER_LOOP=basic), so the swap ends each measure.
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/cinema/cinema_models.hpp"
#include "kestova/playback/playback_core.hpp"
#include "kestova/state/container.hpp"
#include "support/screen_steps.hpp"

Q_IMPORT_QML_PLUGIN(Kestova_CinemaPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_CoversPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_RouterPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_PlaybackPlugin)

namespace {

using namespace kestova;
using bench::find_item;
using bench::spin;

api::CinemaItem video(int64_t id, std::string title, api::CinemaKind kind) {
    api::CinemaItem c;
    c.item.id = id;
    c.item.title = std::move(title);
    c.item.path = "/videos/" + std::to_string(id) + ".mkv";
    c.item.video = true;
    c.item.duration = 5400 + id % 1800;
    c.kind = kind;
    c.year = 1960 + static_cast<int32_t>(id % 60);
    c.addedAt = 1700000000000 + id * 1000;
    return c;
}

// 2,000 films and 200 series of 50 episodes.
class GeneratedCinema final : public cinema::CinemaApi {
public:
    GeneratedCinema() {
        for (int i = 0; i < 2000; ++i) {
            char name[48];
            std::snprintf(name, sizeof name, "Film %04d", i);
            library_.films.push_back(video(i + 1, name, api::CinemaKind::film));
        }
        for (int s = 0; s < 200; ++s) {
            api::SeriesSummary summary;
            char name[48];
            std::snprintf(name, sizeof name, "Series %03d", s);
            summary.name = name;
            summary.seasonCount = 5;
            summary.episodeCount = 50;
            summary.lastAdded = 1700000000000 + s;
            library_.series.push_back(summary);
        }
    }
    QCoro::Task<api::CinemaLibrary> library() override { co_return library_; }
    QCoro::Task<std::optional<api::SeriesDetail>> series(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<api::CinemaItem>> item(int64_t) override { co_return std::nullopt; }

private:
    api::CinemaLibrary library_;
};

struct World {
    std::unique_ptr<state::Container> container;
    std::unique_ptr<QQuickView> view;
    int rows = 0;

    std::unique_ptr<state::Container> fresh() const {
        std::vector<state::Override> overrides;
        overrides.push_back(state::overrideWithValue(cinema::cinemaApiProvider,
                                                     std::shared_ptr<cinema::CinemaApi>(std::make_shared<GeneratedCinema>())));
        overrides.push_back(state::overrideWithValue(playback::mediaEngineProvider, std::shared_ptr<playback::MediaEngine>()));
        overrides.push_back(state::overrideWithValue(app::databasePathProvider, std::string("/nonexistent/kestova.db")));
        return std::make_unique<state::Container>(std::move(overrides));
    }

    bool frame() {
        bool swapped = false;
        auto connection = QObject::connect(view.get(), &QQuickWindow::frameSwapped, view.get(),
                                           [&] { swapped = true; }, Qt::DirectConnection);
        view->update();
        const bool ok = spin([&] { return swapped; }, 2000);
        QObject::disconnect(connection);
        return ok;
    }

    // From the screen's creation to the swap of a frame that shows film tiles; -1 when none showed.
    double navigate() {
        view->setSource(QUrl());
        QCoreApplication::processEvents();
        container->attach(view->engine());
        QElapsedTimer clock;
        clock.start();
        view->setSource(QUrl(QStringLiteral("qrc:/Kestova/Cinema/CinemaScreen.qml")));
        QQuickItem* root = view->rootObject();
        auto* model = root ? root->findChild<cinema::CinemaModel*>() : nullptr;
        if (!model) return -1;
        if (!spin([&] { return model->phase() == QLatin1String("content") && find_item(root, "cinemaTile_series"); }, 10000))
            return -1;
        if (!frame()) return -1;
        rows = model->rows().size();
        return clock.nsecsElapsed() / 1e6;
    }
};

World& world() {
    static World w;
    return w;
}

void FirstVisit(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        w.container = w.fresh();
        const double ms = w.navigate();
        if (ms < 0) {
            state.SkipWithError("the tiles did not show");
            return;
        }
        state.SetIterationTime(ms / 1e3);
    }
    state.counters["rows"] = w.rows;
}
BENCHMARK(FirstVisit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void Scroll(benchmark::State& state) {
    World& w = world();
    w.container = w.fresh();
    if (w.navigate() < 0) {
        state.SkipWithError("the tiles did not show");
        return;
    }
    QQuickItem* list = find_item(w.view->rootObject(), QStringLiteral("cinemaList"));
    if (!list) {
        state.SkipWithError("no list");
        return;
    }
    std::vector<double> frames;
    double y = 0;
    for (auto _ : state) {
        y += 90;
        QElapsedTimer clock;
        clock.start();
        list->setProperty("contentY", y);
        if (!w.frame()) {
            state.SkipWithError("no frame");
            return;
        }
        const double ms = clock.nsecsElapsed() / 1e6;
        frames.push_back(ms);
        state.SetIterationTime(ms / 1e3);
    }
    std::sort(frames.begin(), frames.end());
    state.counters["p95_ms"] = frames[static_cast<std::size_t>(0.95 * (frames.size() - 1))];
    state.counters["max_ms"] = frames.back();
}
BENCHMARK(Scroll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QSG_RENDER_LOOP", "basic");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    World& w = world();
    w.view = std::make_unique<QQuickView>();
    w.view->engine()->addImportPath(QStringLiteral("qrc:/"));
    w.view->setResizeMode(QQuickView::SizeRootObjectToView);
    w.view->resize(1280, 800);
    w.view->show();
    if (!QTest::qWaitForWindowExposed(w.view.get())) return 1;
    // The first visit of the run also compiles the screen's QML: measured apart, once.
    w.container = w.fresh();
    std::printf("first navigation of the run (QML compiled): %.1f ms\n", w.navigate());
    if (qEnvironmentVariableIsSet("KV_BENCH_PARTS")) {
        auto* model = w.view->rootObject()->findChild<cinema::CinemaModel*>();
        QElapsedTimer t;
        t.start();
        model->setWidth(1100);
        std::printf("layout of the rows: %.1f ms\n", t.nsecsElapsed() / 1e6);
        t.restart();
        (void)model->rows();
        std::printf("rows read: %.1f ms\n", t.nsecsElapsed() / 1e6);
        t.restart();
        w.frame();
        std::printf("frame after the layout: %.1f ms\n", t.nsecsElapsed() / 1e6);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    w.view.reset();
    w.container.reset();
    return 0;
}
