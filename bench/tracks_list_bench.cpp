// tracks_list_bench: the tracks screen over 100,000 tracks in a real window (run under Xvfb:
// `xvfb-run -a -s "-screen 0 1400x900x24" build/bench/tracks_list_bench [page-downs]`).
//
// The scene graph runs on the UI thread (QSG_RENDER_LOOP=basic), so one frame is measured end to
// end: the UI thread's share is its processor time from the step (a Page Down, a scroll-bar drag
// step) to the end of the scene-graph sync (the key handling, animation, polish with delegate
// creation, sync, and every page answer handled meanwhile; the wait for the next frame slot is
// idle and not counted); the total is the wall time to the swap, software rendering included. Also reported: the longest
// time a page was waited for, and the resident size with the list open.
//
// A step can draw more than one frame: a key click spins the event loop after the press and after
// the release, so a slow handler sees its frame drawn inside the click, and the pointer resting
// over the list gives a second frame for the row that comes under it. The software rendering of
// the frames before the last one is not the UI's work and is taken out of its share; the frames
// per step are reported.
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/library/tracks_model.hpp"
#include "kestova/state/container.hpp"
#include "support/event_loop.hpp"
#include "support/generated_library.hpp"
#include "support/screen_steps.hpp"

Q_IMPORT_QML_PLUGIN(Kestova_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_RouterPlugin)

namespace {

using namespace kestova;

using bench::find_item;
using bench::spin;

double thread_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size())));
    return v[i];
}

long rss_kb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

struct Frames {
    std::vector<double> ui, total, beforeSync;
    double longestPageWait = 0;
    long frames = 0;
    void report(const char* name) const {
        std::printf("%-22s steps %5zu (%.2f frames each)  ui p50 %5.2f p95 %5.2f max %6.2f ms (before the sync p50 %5.2f p95 %5.2f)   "
                    "total p50 %6.2f p95 %6.2f ms   longest page wait %6.1f ms\n",
                    name, ui.size(), ui.empty() ? 0.0 : static_cast<double>(frames) / static_cast<double>(ui.size()), percentile(ui, 50), percentile(ui, 95), percentile(ui, 100),
                    percentile(beforeSync, 50), percentile(beforeSync, 95), percentile(total, 50),
                    percentile(total, 95), longestPageWait);
    }
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QSG_RENDER_LOOP", "basic");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const int pageDowns = argc > 1 ? std::atoi(argv[1]) : 1500;

    // 100,000 audio rows at rest, with tags and quality columns.
    const bench::ScratchFolder scratch("kv-tracks-list-bench");
    {
        std::vector<storage::NewMedia> rows = bench::generated_library();
        for (auto& r : rows) r.kind = storage::MediaKind::Audio;
        bench::open_filled(
            scratch.path() / "kestova.db", rows,
            "UPDATE media SET artist = 'artist ' || (id % 2000), album = 'album ' || (id % 8000), "
            "duration_secs = 60 + id % 400, audio_codec = CASE WHEN id % 3 = 0 THEN 'flac' ELSE 'mp3' END, "
            "bit_depth = CASE WHEN id % 3 = 0 THEN 16 END, sample_rate = CASE WHEN id % 3 = 0 THEN 44100 END, "
            "bit_rate = 320");
    }
    bool ready = false;
    std::string db;
    [](bool* done, std::string* path, std::string folder) -> QCoro::Task<void> {
        ui::CoreLocation where{KV_BRIDGE_LIBRARY, "built core"};
        co_await ui::CorvaLib::instance().init(std::move(where));
        const api::DatabaseOpen open = co_await ui::CorvaLib::instance().api().appOpenDatabase(folder);
        *path = open.databasePath;
        *done = true;
    }(&ready, &db, scratch.path().string());
    if (!spin([&] { return ready; }, 60000)) return 1;

    std::vector<state::Override> overrides;
    overrides.push_back(state::overrideWithValue(app::databasePathProvider, db));
    state::Container container(std::move(overrides));
    const long rssBefore = rss_kb();

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    container.attach(view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 800);
    view.setInitialProperties({{"fixed", QVariantMap{{"favoritesOnly", false}}}});
    view.setSource(QUrl(QStringLiteral("qrc:/Kestova/Library/TracksScreen.qml")));
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) return 1;
    auto* model = view.rootObject()->findChild<library::TracksModel*>();
    if (!spin([&] { return model && model->total() > 0 && !model->loading(); }, 30000)) return 1;
    std::printf("rows %d\n", model->total());
    auto* list = qobject_cast<QQuickItem*>(find_item(view.rootObject(), "tracksList"));
    QQuickItem* handle = find_item(view.rootObject(), "scrollHandle");
    list->forceActiveFocus();

    QElapsedTimer clock;
    clock.start();
    double synced = -1, swapped = -1, syncing = -1;
    // Processor time spent drawing since the step began, and its value at the last sync's start and end.
    double drawn = 0, drawnAtSyncing = 0, drawnAtSynced = 0;
    int swaps = 0;
    QObject::connect(&view, &QQuickWindow::beforeSynchronizing, &view, [&] {
        syncing = thread_ms();
        drawnAtSyncing = drawn;
    }, Qt::DirectConnection);
    QObject::connect(&view, &QQuickWindow::afterSynchronizing, &view, [&] {
        synced = thread_ms();
        drawnAtSynced = drawn;
    }, Qt::DirectConnection);
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        swapped = clock.nsecsElapsed() / 1e6;
        if (synced >= 0) drawn += thread_ms() - synced;
        ++swaps;
    }, Qt::DirectConnection);

    // One step and the frame it causes; then the rows on screen must be loaded: how long that took
    // counts as the page wait.
    auto frame = [&](Frames& f, const std::function<void()>& step) {
        synced = swapped = syncing = -1;
        drawn = drawnAtSyncing = drawnAtSynced = 0;
        swaps = 0;
        const double t0 = clock.nsecsElapsed() / 1e6;
        const double cpu0 = thread_ms();
        step();
        view.update();
        // Blocking waits: the idle time until the frame slot costs no processor time.
        QElapsedTimer limit;
        limit.start();
        while (swapped < 0 && limit.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (synced >= 0) f.ui.push_back(synced - cpu0 - drawnAtSynced);
        if (syncing >= 0) f.beforeSync.push_back(syncing - cpu0 - drawnAtSyncing);
        f.frames += swaps;
        if (swapped >= 0) f.total.push_back(swapped - t0);
        const int first = static_cast<int>(list->property("contentY").toDouble() / 44);
        const double w0 = clock.nsecsElapsed() / 1e6;
        auto visibleLoaded = [&] {
            for (int r = std::max(0, first); r < std::min(model->total(), first + 16); ++r)
                if (!model->itemAt(r)) return false;
            return true;
        };
        if (!visibleLoaded()) {
            spin(visibleLoaded, 5000);
            f.longestPageWait = std::max(f.longestPageWait, clock.nsecsElapsed() / 1e6 - w0);
        }
    };

    Frames keys;
    for (int i = 0; i < pageDowns && model->cursor() < model->total() - 1; ++i)
        frame(keys, [&] { QTest::keyClick(&view, Qt::Key_PageDown); });
    keys.report("Page Down");
    std::printf("cursor at row %d of %d after %zu page downs\n", model->cursor(), model->total(), keys.ui.size());

    // The same distance as a Page Down, moved by the view alone: what the rows cost by themselves.
    Frames pages;
    list->setProperty("contentY", 0);
    for (int i = 0; i < 300; ++i)
        frame(pages, [&] { list->setProperty("contentY", list->property("contentY").toDouble() + 15 * 44); });
    pages.report("one page by the view");

    Frames drag;
    const double travel = handle->height() - 32;
    list->setProperty("contentY", 0);
    for (int i = 0; i <= 40; ++i)
        frame(drag, [&] { QMetaObject::invokeMethod(handle, "scrollTo", Q_ARG(QVariant, travel * 0.5 * i / 40.0)); });
    for (int i = 40; i >= 0; --i)
        frame(drag, [&] { QMetaObject::invokeMethod(handle, "scrollTo", Q_ARG(QVariant, travel * 0.5 * i / 40.0)); });
    drag.report("scroll bar to middle");

    const long rss = rss_kb();
    std::printf("resident size with the list open: %.1f MB (%.1f MB before the screen), %d rows loaded, %d page requests\n",
                rss / 1024.0, rssBefore / 1024.0, model->loadedCount(), model->pageRequests());
    return 0;
}
