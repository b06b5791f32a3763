// online_tiles_bench: the online search screen, from the moment the core answers a search to the
// first frame that shows the result tiles, in a real window: run it under Xvfb,
// `xvfb-run -a -s "-screen 0 1400x900x24" build/bench/online_tiles_bench`.
// Goal: ≤ 100 ms (median) for 20 and for 30 results.
//
// The online API's search is held until the screen waits on it, then answers (the clock starts
// there); the screen folds the answer into its tiles and the list lays them out. The scene graph
// runs on the UI thread (QSG_RENDER_LOOP=basic), so the swap of the frame ends the measure.
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <qcoro/qcorosignal.h>

#include <memory>

#include "kestova/online/online_data.hpp"
#include "kestova/online/online_screen_model.hpp"
#include "kestova/state/container.hpp"
#include "support/screen_steps.hpp"

Q_IMPORT_QML_PLUGIN(Kestova_OnlinePlugin)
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

class Gate : public QObject {
    Q_OBJECT
public:
    bool waiting = false;
    QElapsedTimer answered;
signals:
    void opened();
};

// Search answers `count` tracks once the gate opens.
class HeldApi final : public online::OnlineApi {
public:
    HeldApi(state::Container& c, Gate* gate) : OnlineApi(c), gate_(gate) {}
    int count = 20;
    QCoro::Task<std::vector<api::OnlineTrack>> search(QString query, int, bool) override {
        std::vector<api::OnlineTrack> out;
        for (int i = 0; i < count; ++i) {
            api::OnlineTrack t;
            t.videoId = QStringLiteral("v%1").arg(i, 10, 10, QLatin1Char('0')).toStdString();
            t.title = (query + QStringLiteral(" — result %1").arg(i)).toStdString();
            t.channel = "Channel " + std::to_string(i);
            t.durationSecs = 180 + i;
            out.push_back(std::move(t));
        }
        gate_->waiting = true;
        co_await qCoro(gate_, &Gate::opened);
        gate_->answered.start();
        co_return out;
    }
    QCoro::Task<std::map<QString, api::LibraryItem>> local(QStringList) override { co_return {}; }
    bool available() override { return true; }

private:
    Gate* gate_;
};

void tiles_after_answer(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Gate gate;
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.resize(1280, 800);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.show();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const state::Provider<std::shared_ptr<online::OnlineApi>> held(
            [&gate, count](state::Ref ref) -> std::shared_ptr<online::OnlineApi> {
                auto api = std::make_shared<HeldApi>(ref.container(), &gate);
                api->count = count;
                return api;
            });
        auto container = std::make_unique<state::Container>(std::vector<state::Override>{
            state::overrideWith(online::onlineApiProvider, held),
            state::overrideWithValue(online::onlineStatusProvider, online::OnlineStatus::ready)});
        view.setSource(QUrl());
        QCoreApplication::processEvents();
        container->attach(view.engine());
        gate.waiting = false;
        view.setInitialProperties({{"params", QVariantMap{{"q", QStringLiteral("bench %1").arg(++round)}}}});
        view.setSource(QUrl(QStringLiteral("qrc:/Kestova/Online/OnlineScreen.qml")));
        QQuickItem* list = view.rootObject() ? find_item(view.rootObject(), QStringLiteral("onlineResults")) : nullptr;
        if (!list || !spin([&] { return gate.waiting; }, 10000)) {
            state.SkipWithError("the screen did not search");
            return;
        }
        bool swapped = false;
        bool shown = false;
        auto c1 = QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { swapped = shown; }, Qt::DirectConnection);
        state.ResumeTiming();
        emit gate.opened();
        const bool ok = spin([&] {
            if (!shown && list->property("count").toInt() == count && list->isVisible()) shown = true;
            return swapped;
        }, 10000);
        const double ms = gate.answered.nsecsElapsed() / 1e6;
        state.PauseTiming();
        QObject::disconnect(c1);
        if (!ok) {
            state.SkipWithError("the tiles never showed");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        view.setSource(QUrl());
        QCoreApplication::processEvents();
        container.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(tiles_after_answer)->Arg(20)->Arg(30)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)
    ->ComputeStatistics("median", [](const std::vector<double>& v) {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    });

}  // namespace

int main(int argc, char** argv) {
    qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "online_tiles_bench.moc"
