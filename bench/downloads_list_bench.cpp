// The downloads list in a real window with 500 tasks, 50 of them progressing at 4 events a
// second each: the UI thread's time per frame (folding the events, rebuilding the rows that
// changed, the bindings they touch, and the scene graph's sync, during which the UI thread
// waits) and whether every event reached the rows. Run it under Xvfb:
//   xvfb-run -a build/bench/downloads_list_bench
// The events enter where the core's stream hands them over (DownloadsController::apply); the
// core itself is not loaded, so its start is logged as failed and the state holds only these.
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QtPlugin>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "kestova/downloads/downloads.hpp"
#include "kestova/downloads/downloads_screen_model.hpp"
#include "kestova/state/container.hpp"

// Drives the real downloads screen with a simulated 60 Hz clock and times the UI thread's share of
// each frame. A controller is filled with tasks and the screen is loaded on top of it. Each step
// then applies the progress events due in its time slice, flushes the screen's model and waits for
// the window to swap. The number of events in a step depends on simulated time, so a slow machine
// gets the same load as a fast one. The byte totals sent are kept per task and at the end compared
// with the controller's state and the percent texts of the rows.
Q_IMPORT_QML_PLUGIN(Kestova_DownloadsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_RouterPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_CoversPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_PlaybackPlugin)

namespace {

namespace api = kestova::api;
using namespace kestova::downloads;

constexpr int kTasks = 500;
constexpr int kMoving = 50;
constexpr int kPerSecond = 4;
constexpr uint64_t kTotal = 1ull << 30;

// The digits after the letter are the task's index: the final check of the rows turns "t007" back
// into 7 by dropping the first character.
std::string id_of(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "t%03d", i);
    return b;
}

// Tasks below kMoving start as downloading and the rest as queued, matching the ones that later
// get progress events.
api::GetEvent task_event(int i) {
    api::GetEvent e;
    e.kind = api::GetEventKind::task;
    api::TaskInfo t;
    t.id = id_of(i);
    t.title = "Download number " + std::to_string(i);
    t.formatLabel = "1080p \u00B7 MP4";
    t.state = i < kMoving ? "downloading" : "queued";
    t.position = i + 1;
    t.fileName = t.id + ".mp4";
    t.totalBytes = kTotal;
    e.taskId = t.id;
    e.task = t;
    return e;
}

void BM_DownloadsListFrames(benchmark::State& st) {
    for (auto _ : st) {
        // Declared before the view, so it is destroyed after the view whose engine it is attached
        // to.
        kestova::state::Container container;
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        container.attach(view.engine());
        DownloadsController& controller = container.notifier(downloadsProvider);
        for (int i = 0; i < kTasks; ++i) controller.apply(task_event(i));
        view.resize(1280, 900);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setSource(QUrl(QStringLiteral("qrc:/Kestova/Downloads/DownloadsScreen.qml")));
        view.show();
        if (!QTest::qWaitForWindowExposed(&view)) {
            st.SkipWithError("no window");
            return;
        }
        auto* model = view.rootObject()->findChild<DownloadsScreenModel*>();
        if (!model) {
            st.SkipWithError("no model");
            return;
        }
        // Run before timing starts, so that work left from filling the list does not land in the
        // first measured frame.
        model->flush();

        // The UI thread waits while the scene graph syncs: that time counts.
        QElapsedTimer syncClock;
        double syncMs = 0;
        // With a threaded render loop these signals come from the render thread while the UI
        // thread is blocked. A direct connection runs the slots at that moment, which gives the
        // true duration and lets syncMs be written without a lock; a queued one would run only
        // after the wait.
        QObject::connect(&view, &QQuickWindow::beforeSynchronizing, &view, [&] { syncClock.start(); }, Qt::DirectConnection);
        QObject::connect(&view, &QQuickWindow::afterSynchronizing, &view,
                         [&] { syncMs += syncClock.nsecsElapsed() / 1e6; }, Qt::DirectConnection);

        std::vector<uint64_t> sent(kMoving, 0);
        std::vector<double> frames, logic, syncs, applies;
        int64_t events = 0;
        // Unset, zero or non-numeric values give 600 frames, which is 10 simulated seconds. At
        // least one frame is always run, as the percentiles and the maximum need a non-empty list.
        const int frameCount = qEnvironmentVariableIntValue("KV_BENCH_FRAMES") > 0 ? qEnvironmentVariableIntValue("KV_BENCH_FRAMES") : 600;
        const double frameMs = 1000.0 / 60.0;
        const double everyMs = 1000.0 / kPerSecond;
        double clockMs = 0;
        QElapsedTimer wall;
        wall.start();
        for (int f = 0; f < frameCount; ++f) {
            QElapsedTimer busy;
            busy.start();
            // The events of this frame's time slice, each task on its own phase.
            const double from = clockMs, to = clockMs + frameMs;
            for (int k = 0; k < kMoving; ++k) {
                // Spreads the tasks evenly over the 250 ms period: 5 ms apart, so task 3 reports
                // at 15, 265, 515 ms and so on.
                const double phase = k * everyMs / kMoving;
                // Starts at the task's first report at or after the slice's start. For task 3 and
                // a slice from 250 ms, ceil(235 / 250) is 1, so t is 265. The end is exclusive,
                // and the check below skips a time that rounding put just before the slice, which
                // belongs to the previous one.
                for (double t = phase + std::ceil((from - phase) / everyMs) * everyMs; t < to; t += everyMs) {
                    if (t < from) continue;
                    api::GetEvent e;
                    e.kind = api::GetEventKind::progress;
                    e.taskId = id_of(k);
                    // Events carry the running total, not the increment. 1 MiB four times a second
                    // agrees with the rate reported below.
                    sent[static_cast<std::size_t>(k)] += 1 << 20;
                    e.downloaded = sent[static_cast<std::size_t>(k)];
                    e.total = kTotal;
                    e.bytesPerSec = 4.0 * (1 << 20);
                    e.etaSecs = 100;
                    controller.apply(e);
                    ++events;
                }
            }
            clockMs = to;
            const double applyMs = busy.nsecsElapsed() / 1e6;
            model->flush();  // as the frame timer would
            applies.push_back(applyMs);
            // Cleared here so that only syncs during the coming draw are added to this frame.
            syncMs = 0;
            const double logicMs = busy.nsecsElapsed() / 1e6;
            // Let the window draw this frame.
            QElapsedTimer paint;
            paint.start();
            bool swapped = false;
            // The view as context brings the slot to the UI thread, so the flag is set while the
            // loop below processes events. That loop gives up after 200 ms, and the frame is
            // recorded even without a swap.
            auto c = QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { swapped = true; });
            view.update();
            while (!swapped && paint.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QObject::disconnect(c);
            // Leaves out the rest of the wait for the swap, such as rendering and vertical sync.
            frames.push_back(logicMs + syncMs);
            logic.push_back(logicMs);
            syncs.push_back(syncMs);
        }
        const double wallSecs = wall.elapsed() / 1000.0;

        // Every event reached the state and the rows.
        model->flush();
        // Counts mismatches, not single events: a moving task can add one for its state and one
        // for its row.
        int64_t dropped = 0;
        const DownloadsState& s = container.read(downloadsProvider);
        for (int k = 0; k < kMoving; ++k) {
            const DownloadTask* t = s.find(id_of(k));
            if (!t || static_cast<uint64_t>(t->downloaded) != sent[static_cast<std::size_t>(k)]) ++dropped;
        }
        for (int i = 0; i < model->rowCount(); ++i) {
            const QString id = model->data(model->index(i), DownloadsScreenModel::TaskIdRole).toString();
            const int k = id.mid(1).toInt();
            if (k >= kMoving) continue;
            const QString percent = model->data(model->index(i), DownloadsScreenModel::PercentRole).toString();
            // Rounded down: after 40 events, 40 MiB of 1024 MiB is 3.9, so the row must read "3%".
            const auto expected = QString::number(static_cast<int64_t>(std::floor(sent[static_cast<std::size_t>(k)] * 100.0 / kTotal))) + "%";
            if (percent != expected) ++dropped;
        }

        // Takes a copy, so sorting leaves the caller's list in frame order. For 600 values the
        // index is 0.95 * 599, cut to 569.
        auto p95 = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[static_cast<std::size_t>(0.95 * (v.size() - 1))];
        };
        st.counters["events_rows_ms_p95"] = p95(logic);
        st.counters["sync_ms_p95"] = p95(syncs);
        st.counters["events_ms_p95"] = p95(applies);
        std::sort(frames.begin(), frames.end());
        auto at = [&](double q) { return frames[static_cast<std::size_t>(q * (frames.size() - 1))]; };
        st.counters["frame_ms_p50"] = at(0.50);
        st.counters["frame_ms_p95"] = at(0.95);
        st.counters["frame_ms_max"] = frames.back();
        st.counters["events"] = static_cast<double>(events);
        // Divided by simulated time, not wall time.
        st.counters["events_per_s"] = static_cast<double>(events) / (frameCount * frameMs / 1000.0);
        st.counters["dropped_events"] = static_cast<double>(dropped);
        st.counters["rows"] = model->rowCount();
        st.counters["wall_s"] = wallSecs;
    }
}
// One iteration is already a whole run of many frames, and the counters are overwritten by each
// iteration.
BENCHMARK(BM_DownloadsListFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin when constructed. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
