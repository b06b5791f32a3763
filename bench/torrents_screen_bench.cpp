// torrents_screen_bench: the torrents screen with 200 torrents whose figures all change at every
// poll, in a real window: run it under Xvfb,
// `xvfb-run -a -s "-screen 0 1400x900x24" build/bench/torrents_screen_bench`.
// Goal: the UI thread ≤ 4 ms per frame (p95) while the list is polled every second.
//
// PollFrame: one poll answered (a scripted list of the session, so only the UI side is measured:
// the cards rebuilt and compared, the changed rows reported) and the frame that shows it, until
// its swap. The scene graph runs on the UI thread (QSG_RENDER_LOOP=basic), so the swap ends the
// measure. PollWork: the poll's own work on the UI thread, without the frame. IdleFrame: a frame
// with no new answer, for comparison (what drawing the window costs on this machine).
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "kestova/state/container.hpp"
#include "kestova/torrents/torrents_data.hpp"
#include "kestova/torrents/torrents_screen_model.hpp"
#include "support/screen_steps.hpp"

Q_IMPORT_QML_PLUGIN(Kestova_TorrentsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DownloadsPlugin)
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

constexpr int kTorrents = 200;

// A running session of 200 torrents in every state; each answer moves every figure on.
// The answer is made ahead (prepare), outside the measure: making it is the core's work.
class ScriptedTorrents final : public torrents::TorrentsApi {
public:
    QCoro::Task<api::TorrentSnapshot> list() override {
        if (!next_) prepare();
        api::TorrentSnapshot s = std::move(*next_);
        next_.reset();
        co_return s;
    }
    void prepare() {
        ++round_;
        api::TorrentSnapshot s;
        s.running = true;
        static const char* const kStates[] = {"downloading", "downloading", "finished", "paused", "checking", "error"};
        for (int i = 0; i < kTorrents; ++i) {
            api::TorrentRow r;
            r.hash = std::to_string(100000 + i);
            r.name = "Torrent number " + std::to_string(i) + " with a long enough name to be cut";
            r.folder = "/tmp/torrents/" + std::to_string(i);
            r.state = kStates[i % 6];
            r.totalBytes = 700'000'000ULL + static_cast<uint64_t>(i) * 1000;
            r.doneBytes = std::min<uint64_t>(r.totalBytes, static_cast<uint64_t>(round_) * 1'000'000ULL * (i % 7 + 1));
            r.uploadedBytes = static_cast<uint64_t>(round_) * 20000ULL;
            r.downloadRate = 100000.0 + (round_ * 37 + i) % 5000 * 100.0;
            r.uploadRate = 20000.0 + (round_ * 11 + i) % 300 * 10.0;
            r.peers = static_cast<uint32_t>((round_ + i) % 40);
            s.torrents.push_back(std::move(r));
        }
        next_ = std::move(s);
    }
    QCoro::Task<void> enable() override { co_return; }
    QCoro::Task<void> limits(int64_t, int64_t) override { co_return; }

private:
    int round_ = 0;
    std::optional<api::TorrentSnapshot> next_;
};

struct World {
    std::shared_ptr<ScriptedTorrents> torrents = std::make_shared<ScriptedTorrents>();
    std::unique_ptr<state::Container> container;
    std::unique_ptr<QQuickView> view;
    torrents::TorrentsScreenModel* model = nullptr;

    bool open() {
        std::vector<state::Override> o;
        o.push_back(state::overrideWithValue(torrents::torrentsApiProvider,
                                             std::shared_ptr<torrents::TorrentsApi>(torrents)));
        container = std::make_unique<state::Container>(std::move(o));
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/"));
        container->attach(view->engine());
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(1280, 800);
        view->setSource(QUrl(QStringLiteral("qrc:/Kestova/Torrents/TorrentsScreen.qml")));
        view->show();
        QQuickItem* root = view->rootObject();
        model = root ? root->findChild<torrents::TorrentsScreenModel*>() : nullptr;
        if (!model) return false;
        model->setPollInterval(1000000);  // the benchmark polls
        return spin([&] { return model->torrentCount() == kTorrents; }, 10000);
    }

    // One frame, after `before`; answers its milliseconds on the UI thread, -1 on no swap.
    template <class Before>
    double frame(Before before) {
        bool swapped = false;
        auto c = QObject::connect(view.get(), &QQuickWindow::frameSwapped, view.get(), [&] { swapped = true; },
                                  Qt::DirectConnection);
        torrents->prepare();
        QElapsedTimer clock;
        clock.start();
        before();
        view->update();
        const bool ok = spin([&] { return swapped; }, 2000);
        const double ms = clock.nsecsElapsed() / 1e6;
        QObject::disconnect(c);
        return ok ? ms : -1;
    }
};

World& world() {
    static World w;
    return w;
}

void report(benchmark::State& state, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
}

template <class Before>
void frames(benchmark::State& state, Before before) {
    World& w = world();
    std::vector<double> ms;
    for (auto _ : state) {
        const double t = w.frame(before);
        if (t < 0) {
            state.SkipWithError("no frame");
            return;
        }
        ms.push_back(t);
        state.SetIterationTime(t / 1e3);
    }
    report(state, std::move(ms));
    state.counters["cards"] = w.model->torrentCount();
}

void PollFrame(benchmark::State& state) { frames(state, [] { world().model->poll(); }); }
BENCHMARK(PollFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// The UI thread's work of one poll alone: the answer folded into the cards and the bindings of
// the cards in view updated (no frame).
void PollWork(benchmark::State& state) {
    World& w = world();
    std::vector<double> ms;
    for (auto _ : state) {
        w.torrents->prepare();
        QElapsedTimer clock;
        clock.start();
        w.model->poll();
        const double t = clock.nsecsElapsed() / 1e6;
        ms.push_back(t);
        state.SetIterationTime(t / 1e3);
        QCoreApplication::processEvents();
    }
    report(state, std::move(ms));
}
BENCHMARK(PollWork)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void IdleFrame(benchmark::State& state) { frames(state, [] {}); }
BENCHMARK(IdleFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QSG_RENDER_LOOP", "basic");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!world().open()) {
        std::fprintf(stderr, "the torrents screen did not show its cards\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    world().view.reset();
    return 0;
}
