// groups_screen_bench: the albums screen over 100,000 tracks in 8,300 albums, from navigation (the
// screen's component is created in the window) to the first frame that shows the grid of album
// tiles, in a real window: run it under Xvfb,
// `xvfb-run -a -s "-screen 0 1400x900x24" build/bench/groups_screen_bench`.
// Goal: ≤ 150 ms (median) for a first visit.
//
// FirstVisit: a fresh state container each time, so the groups are asked of the core (its answer
// cache warm, as after any earlier visit or the welcome screen). Revisit: the same container, the
// groups kept in memory. The scene graph runs on the UI thread (QSG_RENDER_LOOP=basic), so the
// swap of the frame ends the measure. KV_BENCH_PARTS=1 prints each navigation's parts: the screen
// made, the grid filled, the frame swapped.
//
// Refresh: the screen stays open and the library is refreshed (as after a scan's batch, a noted
// play or a retag: the groups are asked again, through the changes since the last answer), until
// the grid has taken the answer and a frame was swapped; AfterInsert adds a track before each
// (outside the measure), AfterPlay notes a play of one. KV_BENCH_TRACKS sets the library's size;
// KV_BENCH_LIBRARY names a library file made earlier (copied into the run's folder).
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <memory>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/library/groups_models.hpp"
#include "kestova/state/container.hpp"
#include "support/generated_library.hpp"
#include "support/screen_steps.hpp"

Q_IMPORT_QML_PLUGIN(Kestova_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_CoversPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_RouterPlugin)

namespace {

using namespace kestova;

using bench::find_item;
using bench::spin;

struct World {
    std::string db;
    std::unique_ptr<state::Container> container;
    std::unique_ptr<QQuickView> view;
    int shownAlbums = 0;

    std::unique_ptr<state::Container> fresh() const {
        std::vector<state::Override> overrides;
        overrides.push_back(state::overrideWithValue(app::databasePathProvider, db));
        return std::make_unique<state::Container>(std::move(overrides));
    }

    // One navigation: the screen made in the window, until a frame with the tiles was swapped.
    // Answers the milliseconds, or -1 when the grid never showed.
    double navigate() {
        view->setSource(QUrl());
        QCoreApplication::processEvents();
        container->attach(view->engine());
        bool swapped = false;
        auto connection = QObject::connect(view.get(), &QQuickWindow::frameSwapped, view.get(),
                                           [&] { swapped = true; }, Qt::DirectConnection);
        QElapsedTimer clock;
        clock.start();
        view->setInitialProperties({{"fixed", QVariantMap{{"kind", "album"}}}});
        view->setSource(QUrl(QStringLiteral("qrc:/Kestova/Library/GroupsScreen.qml")));
        const double created = clock.nsecsElapsed() / 1e6;
        QQuickItem* root = view->rootObject();
        auto* model = root ? root->findChild<library::GroupsModel*>() : nullptr;
        QQuickItem* grid = root ? find_item(root, QStringLiteral("groupsGrid")) : nullptr;
        if (!model || !grid) return -1;
        auto ready = [&] { return model->viewState() == QLatin1String("grid") && grid->property("count").toInt() > 0; };
        if (!spin(ready, 10000)) return -1;
        const double filled = clock.nsecsElapsed() / 1e6;
        swapped = false;
        view->update();
        if (!spin([&] { return swapped; }, 2000)) return -1;
        const double ms = clock.nsecsElapsed() / 1e6;
        QObject::disconnect(connection);
        shownAlbums = model->rowCount();
        if (qEnvironmentVariableIsSet("KV_BENCH_PARTS"))
            std::printf("created %.1f  grid filled %.1f  swapped %.1f ms\n", created, filled, ms);
        return ms;
    }

    // The open screen's groups asked again: until the model has taken the answer and, when it
    // changed what the grid shows, a frame was swapped. Answers the milliseconds, or -1.
    double refresh() {
        QQuickItem* root = view->rootObject();
        auto* model = root ? root->findChild<library::GroupsModel*>() : nullptr;
        if (!model) return -1;
        const auto groups = library::groupsProvider(library::GroupKind::album);
        bool shown = false, swapped = false;
        auto resetConnection = QObject::connect(model, &QAbstractItemModel::modelReset, model, [&] { shown = true; });
        auto rowsConnection = QObject::connect(model, &QAbstractItemModel::dataChanged, model, [&] { shown = true; });
        auto swapConnection = QObject::connect(view.get(), &QQuickWindow::frameSwapped, view.get(),
                                               [&] { swapped = true; }, Qt::DirectConnection);
        QElapsedTimer clock;
        clock.start();
        container->invalidate(groups);
        const bool answered = spin([&] { return !container->read(groups).isLoading(); }, 10000);
        QCoreApplication::processEvents();
        // A changed row out of sight draws nothing by itself: the frame is asked for.
        if (answered && shown) {
            view->update();
            spin([&] { return swapped; }, 2000);
        }
        const double ms = clock.nsecsElapsed() / 1e6;
        QObject::disconnect(resetConnection);
        QObject::disconnect(rowsConnection);
        QObject::disconnect(swapConnection);
        shownAlbums = model->rowCount();
        return answered ? ms : -1;
    }
};

World& world() {
    static World w;
    return w;
}

// One navigation per iteration; `before` runs ahead of each, outside the measure.
template <class Before>
void navigations(benchmark::State& state, Before before) {
    World& w = world();
    for (auto _ : state) {
        before(w);
        const double ms = w.navigate();
        if (ms < 0) {
            state.SkipWithError("the grid did not show");
            return;
        }
        state.SetIterationTime(ms / 1e3);
    }
    state.counters["albums"] = w.shownAlbums;
}

void FirstVisit(benchmark::State& state) {
    navigations(state, [](World& w) { w.container = w.fresh(); });
}
BENCHMARK(FirstVisit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void Revisit(benchmark::State& state) {
    World& w = world();
    w.container = w.fresh();
    if (w.navigate() < 0) {
        state.SkipWithError("the grid did not show");
        return;
    }
    navigations(state, [](World&) {});
}
BENCHMARK(Revisit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// The screen opened once in a fresh container, then refreshed; `before` runs ahead of each
// refresh, outside the measure.
template <class Before>
void refreshes(benchmark::State& state, Before before) {
    World& w = world();
    w.container = w.fresh();
    if (w.navigate() < 0) {
        state.SkipWithError("the grid did not show");
        return;
    }
    for (auto _ : state) {
        before(w);
        const double ms = w.refresh();
        if (ms < 0) {
            state.SkipWithError("the groups did not answer");
            return;
        }
        state.SetIterationTime(ms / 1e3);
    }
    state.counters["albums"] = w.shownAlbums;
}

// A call into the core from the benchmark, waited for.
template <class Call>
void settled(Call call) {
    bool done = false;
    [](bool* done, Call call) -> QCoro::Task<void> {
        co_await call();
        *done = true;
    }(&done, std::move(call));
    spin([&] { return done; }, 10000);
}

void Refresh(benchmark::State& state) {
    refreshes(state, [](World&) {});
}
BENCHMARK(Refresh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void RefreshAfterInsert(benchmark::State& state) {
    refreshes(state, [](World& w) {
        static int added = 0;
        const std::string file = (std::filesystem::path(w.db).parent_path() / ("added-" + std::to_string(++added) + ".mp3")).string();
        settled([&w, file]() { return ui::CorvaLib::instance().api().libraryAddFile(w.db, file, "Added", false, uint64_t{1000}); });
    });
}
BENCHMARK(RefreshAfterInsert)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void RefreshAfterPlay(benchmark::State& state) {
    refreshes(state, [](World& w) {
        static int64_t played = 0;
        played = (played + 13) % 1000;
        settled([&w]() { return ui::CorvaLib::instance().api().libraryNotePlayed(w.db, played + 1); });
    });
}
BENCHMARK(RefreshAfterPlay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QSG_RENDER_LOOP", "basic");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    const bench::ScratchFolder scratch("kv-groups-screen-bench");
    if (const char* kept = std::getenv("KV_BENCH_LIBRARY"); kept && *kept) {
        std::filesystem::copy_file(kept, scratch.path() / "kestova.db");
    } else {
        bench::open_music_library(scratch.path() / "kestova.db").close();
    }
    bool ready = false;
    [](bool* done, std::string* path, std::string folder) -> QCoro::Task<void> {
        ui::CoreLocation where{KV_BRIDGE_LIBRARY, "built core"};
        co_await ui::CorvaLib::instance().init(std::move(where));
        const api::DatabaseOpen open = co_await ui::CorvaLib::instance().api().appOpenDatabase(folder);
        *path = open.databasePath;
        *done = true;
    }(&ready, &world().db, scratch.path().string());
    if (!spin([&] { return ready; }, 120000)) return 1;

    World& w = world();
    w.view = std::make_unique<QQuickView>();
    w.view->engine()->addImportPath(QStringLiteral("qrc:/"));
    w.view->setResizeMode(QQuickView::SizeRootObjectToView);
    w.view->resize(1280, 800);
    w.view->show();
    if (!QTest::qWaitForWindowExposed(w.view.get())) return 1;
    // The first visit of the run also compiles the screen's QML: measured apart, once.
    w.container = w.fresh();
    const double first = w.navigate();
    std::printf("first navigation of the run (QML compiled, the core's groups computed): %.1f ms, %d albums\n", first,
                w.shownAlbums);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    w.view.reset();
    w.container.reset();
    return 0;
}
