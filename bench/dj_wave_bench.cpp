// The wave strip at 1200 by 128 in a real window with both decks playing: how often its two lanes
// are painted and the window's frames swapped per second, and this process's CPU time per second
// of wall time; then both decks paused. The decks' snapshots come every 250 ms with the position
// of a playing deck, as the engines report them. Four-minute waves with a beat every 0.48 s.
// Run under Xvfb with software GL:
//   xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 build/bench/dj_wave_bench
//     with the arguments [seconds per phase] [window height: 720, or 128 for the strip alone]
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "dj_playheads_view.hpp"
#include "support/quick_scene.hpp"
#include "dj_wave_view.hpp"

Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DjPlugin)

using namespace kestova;
using namespace kestova::dj;

namespace {

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::shared_ptr<const DjWave> four_minutes(unsigned seed) {
    std::mt19937 random(seed);
    DjWave w;
    const std::size_t n = 240 * 50;
    for (std::size_t i = 0; i < n; ++i) {
        const auto loud = static_cast<std::uint8_t>(120 + random() % 130);
        w.amplitude.push_back(loud);
        w.treble.push_back(static_cast<std::uint8_t>(loud / 2 + random() % 40));
    }
    for (std::uint32_t ms = 120; ms < 240000; ms += 480) w.beats.push_back(ms);
    return std::make_shared<const DjWave>(std::move(w));
}

const char* kScene = R"(
        import QtQuick
        import Kestova.Dj
        Rectangle {
            color: "#101010"
            property alias heads: heads
            DjPlayheads { id: heads }
            DjWaveStrip { objectName: "strip"; width: parent.width; height: 128; playheads: heads }
        })";

struct Phase {
    double paintsPerSecond, framesPerSecond, cpuPercent;
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    // The window's height: 720 (the app's smallest window) by default, 128 for the strip alone.
    const int windowHeight = argc > 2 ? std::atoi(argv[2]) : 720;

    QQuickView view;
    QQuickItem* root = show_scene(view, kScene, {1200, windowHeight});
    if (!root) return 1;

    auto* heads = root->property("heads").value<DjPlayheadsView*>();
    auto* model = root->findChild<DjWaveStripModel*>();
    auto* painter = root->findChild<DjStripPainter*>();
    DjLanes lanes{};
    for (int k = 0; k < 2; ++k) {
        DjLane& l = lanes[static_cast<std::size_t>(k)];
        l.deck = k;
        l.title = k == 0 ? QStringLiteral("Night drive") : QStringLiteral("Coastline");
        l.wave = four_minutes(static_cast<unsigned>(k + 1));
        l.loaded = l.analysed = true;
        l.seconds = 240;
        l.bpm = 125;
    }
    model->setLanes(lanes);

    // Building what one paint draws, alone.
    {
        QElapsedTimer t;
        t.start();
        const int rounds = 200;
        std::size_t batches = 0;
        for (int i = 0; i < rounds; ++i) batches += djStripLayers(1200, 128, lanes, {30.0 + i * 0.03, 70.0 + i * 0.03}).size();
        std::printf("djStripLayers 1200x128: %.3f ms a paint (%zu batches)\n",
                    static_cast<double>(t.nsecsElapsed()) / 1e6 / rounds, batches / rounds);
    }

    int frames = 0;
    QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { ++frames; });

    // The engines' reports: every 250 ms the position of each deck (B 40 s ahead of A).
    bool playing = true;
    QElapsedTimer clock;
    clock.start();
    double position = 30;
    const auto report = [&] {
        std::vector<DjDeck> decks(2);
        for (int k = 0; k < 2; ++k) {
            api::LibraryItem item;
            item.id = k + 1;
            decks[static_cast<std::size_t>(k)].item = item;
            auto& s = decks[static_cast<std::size_t>(k)].snapshot;
            s.status = playing ? engine::PlaybackStatus::playing : engine::PlaybackStatus::paused;
            s.duration = std::chrono::seconds(240);
            s.position = std::chrono::microseconds(static_cast<long long>((position + 40 * k) * 1e6));
        }
        heads->takeDecks(freeze(std::move(decks)));
    };
    QTimer reports;
    reports.setInterval(250);
    double last = 0;
    QObject::connect(&reports, &QTimer::timeout, [&] {
        const double now = static_cast<double>(clock.elapsed()) / 1000.0;
        if (playing) position += now - last;
        last = now;
        report();
    });
    reports.start();
    report();

    const auto measure = [&](double s) {
        QTest::qWait(1000);  // settle
        const int p0 = painter->paints(), f0 = frames;
        const double c0 = cpu_seconds();
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(static_cast<int>(s * 1000));
        const double w = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        return Phase{(painter->paints() - p0) / w, (frames - f0) / w, 100 * (cpu_seconds() - c0) / w};
    };

    const Phase run = measure(seconds);
    playing = false;
    report();
    const Phase idle = measure(seconds);

    std::printf("window 1200x%d\n", windowHeight);
    std::printf("wave strip 1200x128, both decks playing (%.0f s): %.1f paints/s, %.1f frames/s, CPU %.1f %% of a core\n",
                seconds, run.paintsPerSecond, run.framesPerSecond, run.cpuPercent);
    std::printf("both decks paused (%.0f s):                     %.1f paints/s, %.1f frames/s, CPU %.1f %% of a core\n",
                seconds, idle.paintsPerSecond, idle.framesPerSecond, idle.cpuPercent);
    return 0;
}
